/*
 * Turns a tracker song into lists of frame times that animation can follow. The module is read and
 * its timeline computed first; then the played rows are walked in order, and the notes in their
 * cells are sorted into drum lists by the name of their instrument. Times arrive in seconds and
 * are stored as frames.
 */
#include "kvShowSong.h"

#include "XmcSongText.h"
#include "XmcTimeline.h"

namespace {

enum class kvDrum { None, Kick, Snare, Crash, Hat };

// The first match wins and the case of the letters counts, so renaming an instrument can silence
// or move its hits. A name holding both Crash and Hat is a crash.
kvDrum DrumOf(const std::string& name)
{
    if (name.find("Kick") != std::string::npos)
        return kvDrum::Kick;
    if (name.find("Snare") != std::string::npos || name.find("Clap") != std::string::npos)
        return kvDrum::Snare;
    if (name.find("Crash") != std::string::npos)
        return kvDrum::Crash;
    if (name.find("Hat") != std::string::npos)
        return kvDrum::Hat;
    return kvDrum::None;
}

constexpr uint8_t kvXmcEffectExtended = 0xE;
constexpr uint8_t kvXmcNoteDelay = 0xD;
constexpr uint8_t kvXmcKeyOff = 97;
// Volume-column bytes 0x10-0x50 set the volume 0-64; quieter snares are ghost notes.
constexpr uint8_t kvAccentVolume = 0x10 + 0x30;

} // namespace

// The range is half open, so adjoining ranges do not share a hit, and the order of the list is
// kept.
std::vector<float> kvShowSong::Between(const std::vector<float>& hits, float first, float last) const
{
    std::vector<float> out;
    for (float hit : hits)
        if (hit >= first && hit < last)
            out.push_back(hit);
    return out;
}

int kvReadShowSong(const std::string& folder, float framesPerSecond, kvShowSong& song, std::string& error)
{
    XmcModule module;
    std::vector<XmcInstrumentText> instruments;
    if (XmcReadSong(folder, module, instruments, error) != 0)
        return -1;
    const XmcTimeline timeline = XmcComputeTimeline(module);
    if (timeline.rows.empty() || timeline.wrapped < 0) {
        error = folder + ": the song never returns to its start";
        return -1;
    }
    // Cleared only after both failure exits, so a failed read leaves the caller's song as it was.
    song = {};
    for (double seconds : timeline.entered)
        song.sections.push_back(float(seconds * framesPerSecond));
    song.restart = float(timeline.wrapped * framesPerSecond);
    for (const XmcRowTime& row : timeline.rows) {
        const float rowFrame = float(row.seconds * framesPerSecond);
        if (row.row % 4 == 0)
            song.beats.push_back(rowFrame);
        const XmcPattern& pattern = module.patterns[size_t(row.pattern)];
        // A row past the pattern's stored rows still counts as a beat but has no cells to read.
        if (row.row >= pattern.rows)
            continue;
        for (int c = 0; c < module.channels; ++c) {
            const XmcCell& cell = pattern.cells[size_t(row.row * module.channels + c)];
            // Instrument numbers start at 1, hence the test against 0 here and the minus one at
            // the lookup.
            if (cell.note == 0 || cell.note == kvXmcKeyOff || cell.instrument == 0 ||
                cell.instrument > instruments.size())
                continue;
            double delay = 0;
            // The low four bits count ticks: parameter 0xD3 with ticks of 0.02 s delays the note
            // by 0.06 s, or 1.8 frames at 30 frames per second.
            if (cell.effect == kvXmcEffectExtended && (cell.param >> 4) == kvXmcNoteDelay)
                delay = (cell.param & 15) * row.tickSeconds;
            const float frame = float((row.seconds + delay) * framesPerSecond);
            // An empty volume column (0) counts as accented; a set volume has to be 48 or more.
            // Only the snares use this.
            const bool accented = cell.volume == 0 || cell.volume >= kvAccentVolume;
            switch (DrumOf(instruments[cell.instrument - 1].instrument.name)) {
            case kvDrum::Kick:
                song.kicks.push_back(frame);
                break;
            case kvDrum::Snare:
                if (accented)
                    song.snares.push_back(frame);
                break;
            case kvDrum::Crash:
                song.crashes.push_back(frame);
                break;
            case kvDrum::Hat:
                song.hats.push_back(frame);
                break;
            case kvDrum::None:
                break;
            }
        }
    }
    return 0;
}
