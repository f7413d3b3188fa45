// XM module loading: the memory stream, XmLoad and XmFree.
//
// The loader keeps every stored count, size and index inside the model's limits, so that
// the replayer and the mixer never index outside an array, and it allocates only what the
// bytes it has read could describe:
// - more than 32 channels, more than 256 stored patterns, a pattern of more than 256 rows,
//   a packed pattern with fewer bytes left than cells, more than 16 samples in an
//   instrument, or a header cut short by the end of the file: the load fails;
// - song length above 256 is taken as 256, a song length of 0 as 1, a restart position
//   beyond the song as 0, a default BPM outside 32-255 as the nearest of the two;
// - instruments beyond 128 are not read (no pattern cell can name them);
// - pattern notes 98-254 become "no note"; a pattern stored with 0 rows is an empty
//   64-row pattern, its packed bytes skipped; patterns without cell data share one
//   read-only set of empty cells, so that the loader allocates cells only for bytes it
//   has read;
// - envelopes keep at most 12 points, their y values at most 64, their x values never
//   falling, and their loop start on a point that exists;
// - a sample longer than the bytes left in the file keeps what is there; loops are cut to
//   the sample's end (a loop left empty plays as no loop).
#include "XmSong.h"

#include "XmOutput.h"
#include "XmReplayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

XmStreamCallbacks XmStream;
XmSample XmEmptySample;
XmInstrument XmEmptyInstrument;
XmSong* XmCurrentSong;

namespace {

// The header sizes of the format's usual files, and the least a header can hold.
constexpr uint32_t XmPatternHeaderBytes = 9;
constexpr uint32_t XmSampleHeaderBytes = 40;

struct XmMemoryStream {
    int32_t size;
    int32_t position;
    const uint8_t* data;
};

XmMemoryStream XmMemory;
const uint8_t* XmModuleData;
int32_t XmModuleSize;

} // namespace

void XmInstallMemoryStream(const uint8_t* module, int32_t size)
{
    XmModuleData = module;
    XmModuleSize = module ? std::max(size, 0) : 0;
    XmStream = {XmMemOpen, XmMemClose, XmMemRead, XmMemSeek, XmMemTell};
    if (!XmStream.open || !XmStream.close || !XmStream.read || !XmStream.seek || !XmStream.tell)
        XmStream = {};
}

void* XmMemOpen(intptr_t)
{
    XmMemory = {XmModuleSize, 0, XmModuleData};
    return &XmMemory;
}

void XmMemClose(void*)
{
}

int32_t XmMemRead(void* destination, int32_t count, void* handle)
{
    auto* stream = static_cast<XmMemoryStream*>(handle);
    if (count <= 0)
        return 0;
    if (int64_t(stream->position) + count >= stream->size)
        count = stream->size - stream->position;
    if (count <= 0)
        return 0;
    std::memcpy(destination, stream->data + stream->position, size_t(count));
    stream->position += count;
    return count;
}

void XmMemSeek(void* handle, int32_t offset, int32_t origin)
{
    auto* stream = static_cast<XmMemoryStream*>(handle);
    int64_t position = stream->position;
    if (origin == 0)
        position = offset;
    else if (origin == 1)
        position += offset;
    else if (origin == 2)
        position = int64_t(stream->size) + offset;
    // Clamped below as well as above: a position before the data would make the next
    // read copy from outside it.
    stream->position = int32_t(std::clamp<int64_t>(position, 0, stream->size));
}

int32_t XmMemTell(void* handle)
{
    return static_cast<XmMemoryStream*>(handle)->position;
}

namespace {

// Reads through XmStream and remembers whether any read came back short.
struct XmReader {
    void* handle;
    int32_t size;
    bool shortRead;

    void Read(void* destination, int32_t count)
    {
        int32_t got = std::max(XmStream.read(destination, count, handle), 0);
        if (got < count) {
            std::memset(static_cast<uint8_t*>(destination) + got, 0, size_t(count - got));
            shortRead = true;
        }
    }
    uint8_t U8()
    {
        uint8_t b;
        Read(&b, 1);
        return b;
    }
    uint16_t U16()
    {
        uint8_t b[2];
        Read(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t U32()
    {
        uint8_t b[4];
        Read(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t Tell() { return XmStream.tell(handle); }
    void Seek(int64_t position)
    {
        XmStream.seek(handle, int32_t(std::clamp<int64_t>(position, 0, size)), 0);
    }
    void Skip(int64_t count) { Seek(Tell() + count); }
    int64_t Left() { return int64_t(size) - Tell(); }
};

bool XmReadHeader(XmReader& in, XmSong* song)
{
    in.Seek(60);
    uint32_t headerSize = in.U32();
    uint16_t songLength = in.U16();
    uint16_t restart = in.U16();
    uint16_t channels = in.U16();
    song->patternSlots = in.U16(); // stored patterns until the table is sized
    uint16_t instruments = in.U16();
    song->flags = in.U16();
    song->defaultSpeed = int16_t(in.U16());
    uint16_t bpm = in.U16();
    in.Read(song->orders, XmMaxOrders);
    in.Seek(60 + int64_t(headerSize));
    if (in.shortRead || channels > XmMaxChannels || song->patternSlots > XmMaxPatterns)
        return false;
    song->songLength = int16_t(std::clamp<int>(songLength, 1, XmMaxOrders));
    song->restartPosition = int16_t(restart < song->songLength ? restart : 0);
    song->channelCount = int16_t(channels);
    song->instrumentCount = int16_t(std::min<int>(instruments, XmMaxInstruments));
    song->defaultBpm = int16_t(std::clamp<int>(bpm, 32, 255));
    return true;
}

// A packed cell starts with a byte of these bits saying which of its five bytes follow;
// without XmPackedCell the byte is the note and all five are there.
constexpr uint8_t XmPackedCell = 0x80;
constexpr uint8_t XmPackedNote = 0x01;
constexpr uint8_t XmPackedInstrument = 0x02;
constexpr uint8_t XmPackedVolume = 0x04;
constexpr uint8_t XmPackedEffect = 0x08;
constexpr uint8_t XmPackedParameter = 0x10;

void XmReadCell(XmReader& in, XmCell* cell)
{
    uint8_t b = in.U8();
    if (b & XmPackedCell) {
        if (b & XmPackedNote)
            cell->note = in.U8();
        if (b & XmPackedInstrument)
            cell->instrument = in.U8();
        if (b & XmPackedVolume)
            cell->volume = in.U8();
        if (b & XmPackedEffect)
            cell->effect = in.U8();
        if (b & XmPackedParameter)
            cell->parameter = in.U8();
    } else {
        cell->note = b;
        cell->instrument = in.U8();
        cell->volume = in.U8();
        cell->effect = in.U8();
        cell->parameter = in.U8();
    }
    if (cell->note == 97)
        cell->note = XmKeyOff;
    else if (cell->note > 97 && cell->note != XmKeyOff)
        cell->note = 0;
    if (cell->instrument > XmMaxInstruments)
        cell->instrument = 0;
}

// Every pattern without cell data (missing, stored with 0 rows or without packed bytes)
// shares these empty cells, which nothing writes: a few header bytes never make the
// loader allocate a whole pattern.
XmCell XmEmptyCells[XmMaxRows * XmMaxChannels];

void XmSetEmptyPattern(XmPattern* pattern, uint32_t rows)
{
    pattern->rows = rows;
    pattern->cells = XmEmptyCells;
}

bool XmAllocatePattern(XmPattern* pattern, uint32_t rows, int channels)
{
    pattern->rows = rows;
    pattern->cells = static_cast<XmCell*>(std::calloc(size_t(rows) * channels + 1, sizeof(XmCell)));
    return pattern->cells != nullptr;
}

bool XmReadPatterns(XmReader& in, XmSong* song)
{
    int stored = song->patternSlots;
    int used = 0;
    for (int i = 0; i < song->songLength; ++i)
        used = std::max(used, song->orders[i] + 1);
    song->patternsUsed = used;
    song->patternSlots = std::max(used, stored);
    song->patterns = static_cast<XmPattern*>(std::calloc(size_t(song->patternSlots), sizeof(XmPattern)));
    if (!song->patterns)
        return false;
    int channels = song->channelCount;
    for (int p = 0; p < stored; ++p) {
        // The packed data follows the header, whose length the file states (9 in the
        // usual case; a shorter stated length is taken as 9).
        int64_t start = in.Tell();
        uint32_t headerLength = std::max<uint32_t>(in.U32(), XmPatternHeaderBytes);
        in.U8(); // packing type
        uint32_t rows = in.U16();
        uint32_t packedSize = in.U16();
        in.Seek(start + headerLength);
        if (in.shortRead || rows > XmMaxRows)
            return false;
        if (rows == 0) {
            in.Skip(packedSize);
            XmSetEmptyPattern(&song->patterns[p], 64);
            continue;
        }
        if (packedSize == 0) {
            XmSetEmptyPattern(&song->patterns[p], rows);
            continue;
        }
        uint32_t cellCount = rows * uint32_t(channels);
        if (in.Left() < cellCount || !XmAllocatePattern(&song->patterns[p], rows, channels))
            return false;
        for (uint32_t c = 0; c < cellCount; ++c)
            XmReadCell(in, &song->patterns[p].cells[c]);
        if (in.shortRead)
            return false;
    }
    for (int p = stored; p < used; ++p)
        XmSetEmptyPattern(&song->patterns[p], 64);
    return true;
}

void XmReadEnvelope(XmReader& in, XmEnvelopePoint* points)
{
    for (int i = 0; i < XmMaxEnvelopePoints; ++i) {
        points[i].x = in.U16();
        points[i].y = in.U16();
    }
}

// Keeps the envelope inside its arrays and its steps finite: y within 0-64, x never
// falling (a falling x would never be met by the running position), the loop start on
// an existing point.
// An envelope with fewer than `fewestPoints` points is switched off.
void XmClampEnvelope(XmEnvelopePoint* points, uint8_t& count, uint8_t& loopStart, uint8_t& type,
                     uint8_t fewestPoints)
{
    count = std::min<uint8_t>(count, XmMaxEnvelopePoints);
    if (count < fewestPoints)
        type = 0;
    for (int i = 0; i < XmMaxEnvelopePoints; ++i) {
        points[i].y = std::min<uint16_t>(points[i].y, 64);
        if (i > 0)
            points[i].x = std::max(points[i].x, points[i - 1].x);
    }
    if (count > 0 && loopStart >= count)
        loopStart = uint8_t(count - 1);
}

// Returns the size of each sample header as the file states it (40 in the usual case; a
// smaller stated size is taken as 40).
uint32_t XmReadInstrumentHeader(XmReader& in, XmInstrument* instrument)
{
    uint32_t sampleHeaderSize = std::max<uint32_t>(in.U32(), XmSampleHeaderBytes);
    in.Read(instrument->keyMap, XmKeyMapSize);
    XmReadEnvelope(in, instrument->volumeEnvelope);
    XmReadEnvelope(in, instrument->panningEnvelope);
    uint8_t b[14];
    in.Read(b, sizeof b);
    instrument->volumePoints = b[0];
    instrument->panningPoints = b[1];
    instrument->volumeSustain = b[2];
    instrument->volumeLoopStart = b[3];
    instrument->volumeLoopEnd = b[4];
    instrument->panningSustain = b[5];
    instrument->panningLoopStart = b[6];
    instrument->panningLoopEnd = b[7];
    instrument->volumeType = b[8];
    instrument->panningType = b[9];
    instrument->vibratoType = b[10];
    instrument->vibratoSweep = b[11];
    instrument->vibratoDepth = b[12];
    instrument->vibratoRate = b[13];
    instrument->fadeout = uint16_t(in.U16() * 2);
    // A volume envelope of one point keeps its type: whether it plays depends on the
    // replay rules (XmRuleOnePointEnvelope).
    XmClampEnvelope(instrument->volumeEnvelope, instrument->volumePoints, instrument->volumeLoopStart,
                    instrument->volumeType, 1);
    XmClampEnvelope(instrument->panningEnvelope, instrument->panningPoints, instrument->panningLoopStart,
                    instrument->panningType, 2);
    return sampleHeaderSize;
}

// Lengths stay as stored bytes (unsigned) until the data is read: XmReadSampleData
// turns them into frames once it knows how many bytes the file still holds.
struct XmSampleBytes {
    uint32_t length, loopStart, loopLength;
};

void XmReadSampleHeader(XmReader& in, XmSample* sample, XmSampleBytes* bytes)
{
    bytes->length = in.U32();
    bytes->loopStart = in.U32();
    bytes->loopLength = in.U32();
    sample->volume = in.U8();
    sample->finetune = int8_t(in.U8());
    uint8_t type = in.U8();
    sample->loopMode = XmLoopNone;
    sample->bits = 8;
    if (type & 1)
        sample->loopMode = XmLoopForward;
    if (type & 2)
        sample->loopMode = XmLoopPingPong;
    if (type & 16)
        sample->bits = 16;
    sample->panning = in.U8();
    sample->relativeNote = int8_t(in.U8());
    in.Skip(23);
}

void XmSetLoop(XmSample* sample, const XmSampleBytes& bytes)
{
    uint32_t scale = sample->bits == 16 ? 2 : 1;
    uint32_t length = uint32_t(sample->length);
    uint32_t loopStart = std::min(bytes.loopStart / scale, length);
    uint32_t loopLength = std::min(bytes.loopLength / scale, length - loopStart);
    if (sample->loopMode == XmLoopNone || loopLength == 0) {
        sample->loopMode = XmLoopNone;
        loopStart = 0;
        loopLength = length;
    }
    sample->loopStart = int32_t(loopStart);
    sample->loopLength = int32_t(loopLength);
}

bool XmReadSampleData(XmReader& in, XmSample* sample, const XmSampleBytes& bytes)
{
    uint32_t scale = sample->bits == 16 ? 2 : 1;
    uint32_t frames = uint32_t(std::min<int64_t>(bytes.length / scale, std::max<int64_t>(in.Left(), 0) / scale));
    sample->length = int32_t(frames);
    XmSetLoop(sample, bytes);
    sample->bits = 16;
    if (frames == 0)
        return true;
    sample->data = static_cast<int16_t*>(std::calloc(size_t(frames) + 8, sizeof(int16_t)));
    if (!sample->data)
        return false;
    // The raw bytes go to the end of the buffer (8-bit) or its start (16-bit), so that
    // widening in place never overwrites a byte not yet read.
    uint16_t* values = reinterpret_cast<uint16_t*>(sample->data);
    uint8_t* raw = reinterpret_cast<uint8_t*>(values);
    in.Read(raw + (scale == 1 ? frames : 0), int32_t(frames * scale));
    in.Skip(int64_t(bytes.length) - int64_t(frames) * scale); // an odd 16-bit byte, or what the file lacks
    uint16_t sum = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        uint16_t delta = scale == 1 ? uint16_t(raw[frames + i] << 8) : uint16_t(raw[2 * i] | raw[2 * i + 1] << 8);
        sum = uint16_t(sum + delta);
        values[i] = sum;
    }
    // The loop guard lets the interpolation read data[i + 1] at the last frame of a loop.
    if (sample->loopMode == XmLoopForward)
        sample->data[sample->loopStart + sample->loopLength] = sample->data[sample->loopStart];
    else if (sample->loopMode == XmLoopPingPong)
        sample->data[sample->loopStart + sample->loopLength] = sample->data[sample->loopStart + sample->loopLength - 1];
    return true;
}

bool XmReadInstrument(XmReader& in, XmInstrument* instrument)
{
    int64_t start = in.Tell();
    uint32_t size = in.U32();
    in.Skip(23);
    uint16_t sampleCount = in.U16();
    if (in.shortRead || sampleCount > XmMaxSamples)
        return false;
    for (XmSample*& slot : instrument->samples)
        slot = &XmEmptySample;
    if (sampleCount == 0) {
        in.Seek(start + size);
        return true;
    }
    uint32_t sampleHeaderSize = XmReadInstrumentHeader(in, instrument);
    in.Seek(start + size);
    if (in.shortRead)
        return false;
    XmSampleBytes bytes[XmMaxSamples];
    for (uint32_t s = 0; s < sampleCount; ++s) {
        auto* sample = static_cast<XmSample*>(std::calloc(1, sizeof(XmSample)));
        if (!sample)
            return false;
        instrument->samples[s] = sample;
        instrument->sampleCount = s + 1;
        int64_t headerStart = in.Tell();
        XmReadSampleHeader(in, sample, &bytes[s]);
        in.Seek(headerStart + sampleHeaderSize);
    }
    if (in.shortRead)
        return false;
    for (uint32_t s = 0; s < sampleCount; ++s)
        if (!XmReadSampleData(in, instrument->samples[s], bytes[s]))
            return false;
    return true;
}

bool XmParse(XmReader& in, XmSong* song)
{
    static const char signature[] = "Extended Module: ";
    char head[17];
    in.Seek(0);
    in.Read(head, sizeof head);
    if (in.shortRead || std::memcmp(head, signature, sizeof head) != 0)
        return false;
    song->tickHandler = XmTick;
    song->initialGlobalVolume = 64;
    if (!XmReadHeader(in, song) || !XmReadPatterns(in, song))
        return false;
    song->instruments = static_cast<XmInstrument*>(std::calloc(size_t(song->instrumentCount) + 1, sizeof(XmInstrument)));
    if (!song->instruments)
        return false;
    for (int i = 0; i < song->instrumentCount; ++i)
        if (!XmReadInstrument(in, &song->instruments[i]))
            return false;
    return true;
}

} // namespace

XmSong* XmLoad()
{
    if (!XmStream.open)
        return nullptr;
    auto* song = static_cast<XmSong*>(std::calloc(1, sizeof(XmSong)));
    if (!song)
        return nullptr;
    void* handle = XmStream.open(0);
    if (!handle) {
        std::free(song);
        return nullptr;
    }
    XmReader in{handle, 0, false};
    XmStream.seek(handle, 0, 2);
    in.size = std::max(XmStream.tell(handle), 0);
    bool parsed = XmParse(in, song);
    XmStream.close(handle);
    if (!parsed) {
        XmFree(song);
        return nullptr;
    }
    return song;
}

namespace {

void XmFreeSongData(XmSong* song)
{
    if (song->instruments) {
        for (int i = 0; i < song->instrumentCount; ++i) {
            XmInstrument& instrument = song->instruments[i];
            for (uint32_t s = 0; s < instrument.sampleCount; ++s) {
                if (instrument.samples[s] && instrument.samples[s] != &XmEmptySample) {
                    std::free(instrument.samples[s]->data);
                    std::free(instrument.samples[s]);
                }
            }
        }
        std::free(song->instruments);
    }
    if (song->patterns) {
        for (int p = 0; p < song->patternSlots; ++p)
            if (song->patterns[p].cells != XmEmptyCells)
                std::free(song->patterns[p].cells);
        std::free(song->patterns);
    }
    std::free(song);
}

} // namespace

bool XmFree(XmSong* song)
{
    if (!song)
        return false;
    XmWaitWhileRendering();
    XmStop();
    if (XmCurrentSong == song)
        XmCurrentSong = nullptr;
    XmFreeSongData(song);
    return true;
}
