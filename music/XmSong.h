// The in-memory XM song: stream callbacks, the records the loader builds, and the
// loader itself. The replayer (XmReplayer.h) and the mixer (XmMixer.h) work only on
// these records.
#pragma once

#include <cstdint>

// Where the module bytes come from: five callbacks, all set or all empty.
struct XmStreamCallbacks {
    void* (*open)(intptr_t argument);                               // null on failure
    void (*close)(void* handle);
    int32_t (*read)(void* destination, int32_t count, void* handle); // bytes copied
    void (*seek)(void* handle, int32_t offset, int32_t origin);     // 0 start, 1 current, 2 end
    int32_t (*tell)(void* handle);
};

extern XmStreamCallbacks XmStream;

// Serves one module held in memory through XmStream. The bytes must outlive every
// XmLoad that reads them.
void XmInstallMemoryStream(const uint8_t* module, int32_t size);
void* XmMemOpen(intptr_t argument);
void XmMemClose(void* handle);
int32_t XmMemRead(void* destination, int32_t count, void* handle);
void XmMemSeek(void* handle, int32_t offset, int32_t origin);
int32_t XmMemTell(void* handle);

// Limits of the model; the loader keeps every stored value inside them.
constexpr int XmMaxOrders = 256;
constexpr int XmMaxChannels = 32;
constexpr int XmMaxPatterns = 256;
constexpr int XmMaxRows = 256;
constexpr int XmMaxInstruments = 128;
constexpr int XmMaxSamples = 16;
constexpr int XmKeyMapSize = 96;
constexpr int XmMaxEnvelopePoints = 12;

constexpr uint8_t XmKeyOff = 255;

enum XmLoopMode : uint8_t { XmLoopNone = 1, XmLoopForward = 2, XmLoopPingPong = 4 };

struct XmSample {
    int16_t* data;          // length + 8 values: the tail is zero padding and the loop guard
    int32_t length;         // frames
    int32_t loopStart;      // frames
    int32_t loopLength;     // frames; without a loop: start 0, length = length
    uint8_t volume;         // 0-64
    int8_t finetune;
    int32_t panning;        // 0-255
    uint8_t bits;           // 16 once loaded
    uint8_t loopMode;       // XmLoopMode
    int8_t relativeNote;    // semitones added to the pattern note
};

struct XmEnvelopePoint {
    uint16_t x;             // ticks
    uint16_t y;             // 0-64
};

enum XmEnvelopeType : uint8_t { XmEnvelopeOn = 1, XmEnvelopeSustain = 2, XmEnvelopeLoop = 4 };

struct XmInstrument {
    uint32_t sampleCount;
    XmSample* samples[XmMaxSamples];   // slots from sampleCount on point to XmEmptySample
    uint8_t keyMap[XmKeyMapSize];      // sample slot for each note 0-95
    XmEnvelopePoint volumeEnvelope[XmMaxEnvelopePoints];
    XmEnvelopePoint panningEnvelope[XmMaxEnvelopePoints];
    uint8_t volumePoints, panningPoints;
    uint8_t volumeSustain, volumeLoopStart, volumeLoopEnd;
    uint8_t panningSustain, panningLoopStart, panningLoopEnd;
    uint8_t volumeType, panningType;   // XmEnvelopeType bits
    uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
    uint16_t fadeout;                  // the stored value doubled
};

// One pattern cell, as stored after unpacking.
struct XmCell {
    uint8_t note;           // 0 none, 1-96, XmKeyOff
    uint8_t instrument;     // 0 none, 1-128
    uint8_t volume;         // volume-column byte
    uint8_t effect;         // 0-9, A-Z as 10-35
    uint8_t parameter;
};
static_assert(sizeof(XmCell) == 5);

struct XmPattern {
    uint32_t rows;
    XmCell* cells;          // rows x channels, row-major
};

struct XmSong;
using XmTickHandler = void (*)(XmSong* song);

struct XmSong {
    XmPattern* patterns;            // patternSlots entries
    XmInstrument* instruments;      // instrumentCount entries
    int32_t samplesLeftInTick;      // mixer frames before the next tick
    int32_t tickLength;             // frames per tick
    int16_t songLength;
    int16_t restartPosition;
    int16_t channelCount;
    int32_t patternsUsed;
    int32_t patternSlots;
    int16_t instrumentCount;
    uint16_t flags;                 // XmLinearFrequencies
    int16_t defaultSpeed;
    int16_t defaultBpm;
    uint8_t orders[XmMaxOrders];
    uint8_t initialGlobalVolume;
    // Replay state (XmReplayer.h), zero until XmStart.
    int32_t globalVolume;
    uint8_t globalVolumeSlideMemory;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t position;
    int32_t patternDelayTicks;
    int32_t nextRow;
    int32_t nextPosition;
    int32_t elapsedMilliseconds;
    // Where the song stands in frames of a play from its start (XmRenderBlock, XmSeek):
    // the frame a seek to this moment names.
    int64_t songFrame;
    XmTickHandler tickHandler;
    uint32_t replayRules;           // XmReplayRule bits (XmReplayer.h); 0 after XmLoad
};

constexpr uint16_t XmLinearFrequencies = 1;

// Used for missing sample slots and for instrument numbers beyond the song's instruments.
extern XmSample XmEmptySample;
extern XmInstrument XmEmptyInstrument;

// The song the player plays (XmStart) and the demo asks about.
extern XmSong* XmCurrentSong;

// Reads a module through XmStream. Null when the stream cannot be opened or the bytes are
// not a module the player can hold.
XmSong* XmLoad();

// Stops playback (XmStop) and frees the song; false for null. Clears XmCurrentSong when it
// names this song.
bool XmFree(XmSong* song);
