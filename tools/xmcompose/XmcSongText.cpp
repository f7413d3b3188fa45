/*
 * Reads a song folder into an XmcModule and a list of instrument texts. XmcReadSong parses
 * song.txt first, then the pattern files and the instrument file it names, and last checks the
 * references between them. Patterns break down from lines to cells to columns; instrument lines
 * become a Line, which ApplyLine reads through a Block into the current instrument. The first
 * failure ends the parse, and its message gains the place on the way up. After a failure the
 * outputs may be partly filled.
 */
#include "XmcSongText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Empty fields between separators are kept, but nothing follows a final separator: "a||b|" gives
// "a", "" and "b", and an empty string gives no parts.
std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Splits at runs of white space, so indentation, column padding and the carriage return of a CRLF
// line end vanish here.
std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string StripComment(const std::string& line)
{
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

// value is written before the range is tested, so it means something only when the result is true.
bool ParseInt(const std::string& s, long min, long max, long& value, int base = 10)
{
    // strtol reads an empty string as 0 and stops at its terminator, which would otherwise pass as
    // a valid number.
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(s.c_str(), &end, base);
    return *end == 0 && value >= min && value <= max;
}

// Lower-case a to f give -1, so the hex columns of a pattern accept upper case only.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns -1 so that a caller can report and leave in one statement. Callers may build what from
// the old error text, which is how a place is put in front of an inner message.
int Fail(std::string& error, const std::string& what)
{
    error = what;
    return -1;
}

bool ParseNote(const std::string& t, uint8_t& note)
{
    static const char names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (t == "...") {
        note = 0;
        return true;
    }
    if (t == "===") {
        note = 97;
        return true;
    }
    if (t.size() != 3 || t[2] < '0' || t[2] > '7')
        return false;
    for (int i = 0; i < 12; ++i)
        if (t[0] == names[2 * i] && t[1] == names[2 * i + 1]) {
            // Notes count from 1 because 0 is the empty cell: A-4 is 4 * 12 + 9 + 1 = 58, and B-7
            // gives 96, just below the key-off.
            note = uint8_t((t[2] - '0') * 12 + i + 1);
            return true;
        }
    return false;
}

bool ParseHexByte(const std::string& t, uint8_t& v)
{
    if (t.size() != 2 || HexDigit(t[0]) < 0 || HexDigit(t[1]) < 0)
        return false;
    v = uint8_t(HexDigit(t[0]) * 16 + HexDigit(t[1]));
    return true;
}

bool ParseVolume(const std::string& t, uint8_t& v)
{
    static const char commands[] = "-+DUSVPLRM";
    if (t == "..") {
        v = 0;
        return true;
    }
    if (t.size() != 2)
        return false;
    // No command starts with a digit, so the first character alone tells a level from a command.
    // Levels are hex up to 40 and are stored from 0x10 on: "00" becomes 0x10, distinct from the
    // empty column's 0, and "40" becomes 0x50.
    if (t[0] >= '0' && t[0] <= '4') {
        uint8_t level;
        if (!ParseHexByte(t, level) || level > 0x40)
            return false;
        v = uint8_t(0x10 + level);
        return true;
    }
    const int y = HexDigit(t[1]);
    for (int i = 0; commands[i]; ++i)
        if (t[0] == commands[i] && y >= 0) {
            // A command's place in the string picks the high nibble, 6 to F, and the digit fills
            // the low one. P has index 6, so "P8" becomes 0x60 + 0x60 + 8 = 0xC8. Reordering the
            // string would change the stored bytes.
            v = uint8_t(0x60 + 16 * i + y);
            return true;
        }
    return false;
}

bool ParseEffect(const std::string& t, uint8_t& type, uint8_t& param)
{
    if (t == "...") {
        // These are the same two bytes that "000" gives, so the cell does not tell the two
        // spellings apart.
        type = param = 0;
        return true;
    }
    // The parameter is written before the type is checked, so it can change even when the type is
    // then refused. "A0F" gives type 10 and parameter 15.
    if (t.size() != 3 || !ParseHexByte(t.substr(1), param))
        return false;
    if (t[0] >= '0' && t[0] <= '9')
        type = uint8_t(t[0] - '0');
    else if (t[0] >= 'A' && t[0] <= 'Z')
        type = uint8_t(t[0] - 'A' + 10);
    else
        return false;
    return true;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    // Only a failed open is reported here. An empty file gives an empty text, which is left to the
    // parser to judge.
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// One line of an instrument block: the key, its positional words and its name=value words.
struct Line {
    int number = 0;
    std::string key;
    std::vector<std::string> words;
    std::map<std::string, std::string> named;
};

// Reads the settings of one line into fields. Int, Narrow and Word return true for an absent
// setting and keep the field's value, so defaults stand and the calls can be chained with &&; the
// first failure stops the chain with its message in error. Line and error are held by reference
// and must outlive the block.
class Block {
public:
    Block(const Line& line, std::string& error) : line_(line), error_(error) {}

    bool Int(const char* name, long min, long max, int& out)
    {
        const auto it = line_.named.find(name);
        if (it == line_.named.end())
            return true;
        long v;
        if (!ParseInt(it->second, min, max, v))
            return Bad(std::string(name) + " must be " + std::to_string(min) + ".." + std::to_string(max));
        out = int(v);
        return true;
    }

    // For fields that are not an int. v starts from the field's present value, so an absent
    // setting writes the same value back. min and max must fit T, or the cast back would cut the
    // number.
    template <typename T>
    bool Narrow(const char* name, long min, long max, T& out)
    {
        int v = int(out);
        if (!Int(name, min, max, v))
            return false;
        out = T(v);
        return true;
    }

    // out becomes the position in choices, so the order of that list is part of the result
    // wherever a caller casts or stores it.
    bool Word(const char* name, const std::vector<std::string>& choices, int& out)
    {
        const auto it = line_.named.find(name);
        if (it == line_.named.end())
            return true;
        for (size_t i = 0; i < choices.size(); ++i)
            if (it->second == choices[i]) {
                out = int(i);
                return true;
            }
        return Bad(std::string("unknown ") + name + " '" + it->second + "'");
    }

    // Every name=value word must be one the line's key knows.
    bool Only(const std::vector<std::string>& names)
    {
        // The readers pass over absent names in silence, so without this check a misspelt setting
        // would go unnoticed.
        for (const auto& [name, value] : line_.named) {
            bool known = false;
            for (const std::string& n : names)
                known |= n == name;
            if (!known)
                return Bad("'" + line_.key + "' has no setting '" + name + "'");
        }
        return true;
    }

    // The result is false whatever the message, so a caller can return it directly or put it
    // behind ||.
    bool Bad(const std::string& what)
    {
        error_ = "line " + std::to_string(line_.number) + ": " + what;
        return false;
    }

private:
    const Line& line_;
    std::string& error_;
};

bool ParseEnvelope(const Line& line, XmcEnvelope& e, std::string& error)
{
    Block b(line, error);
    if (!b.Only({"sustain", "loop"}))
        return false;
    // Starting from an empty envelope makes a repeated line replace the earlier one instead of
    // adding points to it.
    e = XmcEnvelope{};
    // -1 lets the first point lie at tick 0, while each later tick must be greater than the one
    // before: 0:64 10:32 10:0 fails at the third point.
    int previousX = -1;
    for (const std::string& w : line.words) {
        const std::vector<std::string> xy = Split(w, ':');
        long x, y;
        if (xy.size() != 2 || !ParseInt(xy[0], 0, 65535, x) || !ParseInt(xy[1], 0, 64, y))
            return b.Bad("envelope point '" + w + "' is not TICK:LEVEL (level 0..64)");
        // Tested before the write below, since the arrays of XmcEnvelope hold 12 entries.
        if (e.points == 12)
            return b.Bad("an envelope has at most 12 points");
        if (x <= previousX)
            return b.Bad("envelope ticks must rise");
        previousX = int(x);
        e.x[e.points] = uint16_t(x);
        e.y[e.points] = uint16_t(y);
        ++e.points;
    }
    if (e.points < 2)
        return b.Bad("an envelope needs at least 2 points");
    e.type = kXmcEnvOn;
    // Presence is tested first because Narrow also succeeds without the setting, and the flag
    // would then be set for every envelope. The value is a point index, so it can be checked only
    // after the points are counted.
    if (line.named.count("sustain")) {
        if (!b.Narrow("sustain", 0, e.points - 1, e.sustain))
            return false;
        e.type |= kXmcEnvSustain;
    }
    if (line.named.count("loop")) {
        const std::vector<std::string> se = Split(line.named.at("loop"), ':');
        long s, en;
        // The start serves as the lower bound of the end, so 2:1 fails and 2:2 passes. With 4
        // points the highest index is 3.
        if (se.size() != 2 || !ParseInt(se[0], 0, e.points - 1, s) || !ParseInt(se[1], s, e.points - 1, en))
            return b.Bad("loop must be START:END point indices");
        e.loopStart = uint8_t(s);
        e.loopEnd = uint8_t(en);
        e.type |= kXmcEnvLoop;
    }
    return true;
}

bool ParseIntList(const Line& line, std::vector<int>& out, std::string& error)
{
    Block b(line, error);
    // A later detune line replaces the whole list; the lists are not joined.
    out.clear();
    for (const std::string& w : line.words) {
        long v;
        if (!ParseInt(w, -500000, 500000, v))
            return b.Bad("'" + w + "' is not a detune in millionths (-500000..500000)");
        out.push_back(int(v));
    }
    if (out.size() > 16)
        return b.Bad("detune lists at most 16 oscillators");
    return !out.empty() || b.Bad("detune needs at least one oscillator");
}

// Picks the fields to fill by the line's key. Values are written as they are parsed, so a failing
// line can leave t half changed, and the caller then gives up. Within an instrument a later line
// overrides the settings it repeats, except partial, which appends.
bool ApplyLine(const Line& line, XmcInstrumentText& t, std::string& error)
{
    Block b(line, error);
    XmcPatch& p = t.patch;
    XmcInstrument& in = t.instrument;
    const std::string& k = line.key;
    // Only checks the named words but not the positional ones, so those are refused here, except
    // for the keys whose code reads line.words itself.
    if (k != "detune" && k != "volenv" && k != "panenv" && !line.words.empty() && k != "loop")
        return b.Bad("'" + k + "' takes only NAME=VALUE settings");
    if (k == "drum") {
        // drum and tone set this flag to opposite values and share bits, peak, drive and length,
        // so the later of the two lines decides the kind.
        p.drum = true;
        return b.Only({"rate", "length", "bits", "peak", "drive", "seed"}) && b.Int("rate", 1, 100000, p.rate)
            && b.Int("length", 1, 10000, p.lengthMs) && b.Int("bits", 8, 16, p.bits) && b.Int("peak", 1, 100, p.peak)
            && b.Int("drive", 0, 100, p.drive) && b.Narrow("seed", 1, 0x7FFFFFFF, p.seed);
    }
    if (k == "sweep")
        return b.Only({"level", "from", "to", "time", "decay"}) && b.Int("level", 0, 100, p.sweep.level)
            && b.Int("from", 1, 20000, p.sweep.fromHz) && b.Int("to", 1, 20000, p.sweep.toHz)
            && b.Int("time", 0, 10000, p.sweep.sweepMs) && b.Int("decay", 0, 10000, p.sweep.decayMs);
    if (k == "noise")
        return b.Only({"level", "attack", "decay", "lowpass", "highpass", "bursts", "spacing"})
            && b.Int("level", 0, 100, p.noise.level) && b.Int("attack", 0, 10000, p.noise.attackMs)
            && b.Int("decay", 0, 10000, p.noise.decayMs) && b.Int("lowpass", 0, 20000, p.noise.lowpassHz)
            && b.Int("highpass", 0, 20000, p.noise.highpassHz) && b.Int("bursts", 1, 8, p.noise.bursts)
            && b.Int("spacing", 0, 100, p.noise.spacingMs);
    if (k == "tone") {
        // Starting from the present wave keeps it when the line has no wave setting. The position
        // found by Word is cast straight to XmcWave, so the words must stand in the order of that
        // enum.
        int wave = int(p.wave);
        p.drum = false;
        const bool ok = b.Only({"period", "wave", "harmonics", "bits", "peak", "drive", "length", "decay"})
            && b.Int("period", 16, 512, p.period) && b.Word("wave", {"sine", "saw", "square", "triangle"}, wave)
            && b.Int("harmonics", 1, 255, p.harmonics) && b.Int("bits", 8, 16, p.bits)
            && b.Int("peak", 1, 100, p.peak) && b.Int("drive", 0, 100, p.drive)
            && b.Int("length", 1, 20000, p.lengthMs) && b.Int("decay", 0, 20000, p.decayMs);
        p.wave = XmcWave(wave);
        return ok;
    }
    if (k == "detune")
        return ParseIntList(line, p.detune, error);
    if (k == "cutoff")
        return b.Only({"from", "to", "time"}) && b.Int("from", 0, 255, p.cutoffFrom) && b.Int("to", 0, 255, p.cutoffTo)
            && b.Int("time", 0, 20000, p.cutoffMs);
    if (k == "partial") {
        // Filled aside and added only once all its settings have parsed, so a bad line adds no
        // partial.
        XmcPartial q;
        if (p.partials.size() == 16)
            return b.Bad("at most 16 partials");
        if (!b.Only({"ratio", "level", "decay"}) || !b.Int("ratio", 1, 64000000, q.ratio)
            || !b.Int("level", 0, 100, q.level) || !b.Int("decay", 0, 20000, q.decayMs))
            return false;
        p.partials.push_back(q);
        return true;
    }
    if (k == "loop") {
        if (line.words.size() != 1 || (line.words[0] != "forward" && line.words[0] != "pingpong"))
            return b.Bad("loop is 'forward attack=MS periods=N' or 'pingpong start=MS'");
        // The single positional word picks the mode. attack, periods and start are accepted with
        // either mode, and each goes to a field of its own.
        p.loop = line.words[0] == "forward" ? kXmcLoopForward : kXmcLoopPingPong;
        return b.Only({"attack", "periods", "start"}) && b.Int("attack", 0, 20000, p.attackMs)
            && b.Int("periods", 1, 256, p.loopPeriods) && b.Int("start", 0, 20000, p.loopStartMs);
    }
    // samples[0] exists because XmcParseInstruments gives each new instrument one sample before
    // any setting reaches this function.
    if (k == "sample")
        return b.Only({"volume", "panning"}) && b.Narrow("volume", 0, 64, in.samples[0].volume)
            && b.Narrow("panning", 0, 255, in.samples[0].panning);
    if (k == "volenv")
        return ParseEnvelope(line, in.volume, error);
    if (k == "panenv")
        return ParseEnvelope(line, in.panning, error);
    if (k == "fadeout")
        return b.Only({"speed"}) && b.Narrow("speed", 0, 4095, in.fadeout);
    if (k == "vibrato") {
        // type starts at 0, not at the stored value, so a vibrato line without a type selects
        // sine.
        int type = 0;
        const bool ok = b.Only({"type", "sweep", "depth", "rate"})
            && b.Word("type", {"sine", "square", "rampdown", "rampup"}, type) && b.Narrow("sweep", 0, 255, in.vibratoSweep)
            && b.Narrow("depth", 0, 15, in.vibratoDepth) && b.Narrow("rate", 0, 63, in.vibratoRate);
        in.vibratoType = uint8_t(type);
        return ok;
    }
    return b.Bad("unknown setting '" + k + "'");
}

// Returns false for a line without words and leaves the output untouched, so callers can simply
// skip it.
bool ToLine(const std::string& raw, int number, Line& line)
{
    const std::vector<std::string> words = Words(StripComment(raw));
    if (words.empty())
        return false;
    line = Line{};
    line.number = number;
    line.key = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        // The first '=' splits the word, so a value may contain more of them. A name given twice
        // on a line keeps its last value.
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos)
            line.words.push_back(words[i]);
        else
            line.named[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return true;
}

} // namespace

int XmcParseCell(const std::string& text, XmcCell& cell, std::string& error)
{
    const std::vector<std::string> f = Words(text);
    if (f.size() != 4)
        return Fail(error, "a cell is 'NOTE INSTRUMENT VOLUME EFFECT', not '" + text + "'");
    // Clearing the cell first is what makes ".." mean instrument 0, since that case writes nothing
    // below.
    cell = XmcCell{};
    if (!ParseNote(f[0], cell.note))
        return Fail(error, "bad note '" + f[0] + "' (C-0..B-7, ... or ===)");
    // Instruments count from 1, so 00 is refused and ".." stands for none. 80 hex is 128, the same
    // limit that XmcParseInstruments sets on the list.
    if (f[1] != ".." && (!ParseHexByte(f[1], cell.instrument) || cell.instrument == 0 || cell.instrument > 128))
        return Fail(error, "bad instrument '" + f[1] + "' (01..80 hex or ..)");
    if (!ParseVolume(f[2], cell.volume))
        return Fail(error, "bad volume column '" + f[2] + "'");
    if (!ParseEffect(f[3], cell.effect, cell.param))
        return Fail(error, "bad effect '" + f[3] + "' (TXX with T 0-9 A-Z, XX hex)");
    return 0;
}

// A row is its number followed by one cell per channel, each behind a '|'. Cells are appended
// channel by channel within a row, which gives the row-major order of XmcPattern.
int XmcParsePattern(const std::string& text, int channels, XmcPattern& pattern, std::string& error)
{
    pattern = XmcPattern{};
    const std::vector<std::string> lines = Split(text, '\n');
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string line = StripComment(lines[n]);
        if (Words(line).empty())
            continue;
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        std::vector<std::string> parts = Split(line, '|');
        // The closing '|' is optional. At the very end of a line it adds no part, but with blanks
        // or a carriage return after it a blank part remains, which would upset the channel count.
        if (!parts.empty() && Words(parts.back()).empty())
            parts.pop_back();
        long row;
        // The number must equal the rows read so far, so a skipped, repeated or swapped row is
        // caught at once. It is decimal, and the bound of 255 limits a pattern to 256 rows.
        if (parts.empty() || !ParseInt(Words(parts[0]).empty() ? "" : Words(parts[0])[0], 0, 255, row)
            || row != pattern.rows)
            return Fail(error, where + "expected row number " + std::to_string(pattern.rows));
        if (int(parts.size()) != channels + 1)
            return Fail(error, where + "expected " + std::to_string(channels) + " channels, found "
                + std::to_string(parts.size() - 1));
        for (int c = 0; c < channels; ++c) {
            XmcCell cell;
            if (XmcParseCell(parts[size_t(c) + 1], cell, error) != 0)
                return Fail(error, where + "channel " + std::to_string(c + 1) + ": " + error);
            pattern.cells.push_back(cell);
        }
        ++pattern.rows;
    }
    if (pattern.rows == 0)
        return Fail(error, "a pattern needs at least one row");
    return 0;
}

int XmcParseInstruments(const std::string& text, std::vector<XmcInstrumentText>& out, std::string& error)
{
    out.clear();
    const std::vector<std::string> lines = Split(text, '\n');
    for (size_t n = 0; n < lines.size(); ++n) {
        Line line;
        if (!ToLine(lines[n], int(n + 1), line))
            continue;
        // An instrument line opens a new entry, and the lines after it apply to out.back() until
        // the next one.
        if (line.key == "instrument") {
            if (line.words.size() != 1 || !line.named.empty())
                return Fail(error, "line " + std::to_string(n + 1) + ": 'instrument NAME' (one word)");
            if (out.size() == 128)
                return Fail(error, "line " + std::to_string(n + 1) + ": at most 128 instruments");
            XmcInstrumentText t;
            t.instrument.name = line.words[0];
            t.instrument.samples.resize(1);
            t.instrument.samples[0].name = line.words[0];
            out.push_back(t);
            continue;
        }
        if (out.empty())
            return Fail(error, "line " + std::to_string(n + 1) + ": settings before the first 'instrument'");
        // The message already carries the line number from Block, so it is passed on as it is.
        if (!ApplyLine(line, out.back(), error))
            return -1;
    }
    return 0;
}

// The instruments come back in their own list and m.instruments stays empty; the caller has to
// join the two.
int XmcReadSong(const std::string& folder, XmcModule& m, std::vector<XmcInstrumentText>& instruments,
    std::string& error)
{
    const std::string songPath = folder + "/song.txt";
    std::string text;
    if (!ReadFile(songPath, text))
        return Fail(error, "cannot read " + songPath);
    m = XmcModule{};
    std::map<long, std::string> patternFiles;
    std::string instrumentFile;
    const std::vector<std::string> lines = Split(text, '\n');
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> w = Words(StripComment(lines[n]));
        if (w.empty())
            continue;
        const std::string where = songPath + ":" + std::to_string(n + 1) + ": ";
        const std::string& key = w[0];
        long v = 0;
        if (key == "order") {
            for (size_t i = 1; i < w.size(); ++i) {
                // Several order lines add to one list, and the limit of 256 entries holds for
                // their sum.
                if (!ParseInt(w[i], 0, 255, v) || m.orders.size() == 256)
                    return Fail(error, where + "bad order entry '" + w[i] + "'");
                m.orders.push_back(uint8_t(v));
            }
            continue;
        }
        if (key == "pattern") {
            if (w.size() != 3 || !ParseInt(w[1], 0, 255, v))
                return Fail(error, where + "'pattern NUMBER FILE'");
            // The file is only noted here and read after the loop, because parsing a pattern needs
            // the channel count, which may stand further down in song.txt. A repeated number keeps
            // the last file.
            patternFiles[v] = w[2];
            continue;
        }
        if (w.size() != 2)
            return Fail(error, where + "'" + key + " VALUE'");
        // Each test includes the allowed range, so a known key with a bad value ends in the same
        // last branch as an unknown key: "speed 32" is reported as a bad setting.
        if (key == "name")
            m.name = w[1];
        else if (key == "instruments")
            instrumentFile = w[1];
        else if (key == "frequencies" && (w[1] == "linear" || w[1] == "amiga"))
            m.linear = w[1] == "linear";
        else if (key == "channels" && ParseInt(w[1], 1, 32, v))
            m.channels = int(v);
        else if (key == "speed" && ParseInt(w[1], 1, 31, v))
            m.speed = int(v);
        else if (key == "bpm" && ParseInt(w[1], 32, 255, v))
            m.bpm = int(v);
        else if (key == "restart" && ParseInt(w[1], 0, 255, v))
            m.restart = int(v);
        else
            return Fail(error, where + "bad setting '" + key + " " + w[1] + "'");
    }
    // A channels line accepts 1 or more, so 0 can only mean that it was absent.
    if (m.channels == 0 || m.orders.empty() || instrumentFile.empty())
        return Fail(error, songPath + ": needs channels, instruments and order");

    // The map yields rising numbers, so comparing each with the count so far finds a gap: 0, 1, 3
    // fails at 3, when two patterns are loaded. The number is thus also the index into m.patterns,
    // which the order check below relies on.
    for (const auto& [number, file] : patternFiles) {
        if (number != long(m.patterns.size()))
            return Fail(error, songPath + ": patterns must be numbered 0, 1, 2, ... without gaps");
        const std::string path = folder + "/" + file;
        if (!ReadFile(path, text))
            return Fail(error, "cannot read " + path);
        m.patterns.emplace_back();
        if (XmcParsePattern(text, m.channels, m.patterns.back(), error) != 0)
            return Fail(error, path + ": " + error);
    }
    for (uint8_t order : m.orders)
        if (order >= m.patterns.size())
            return Fail(error, songPath + ": order names pattern " + std::to_string(order) + ", which has no file");
    if (size_t(m.restart) >= m.orders.size())
        return Fail(error, songPath + ": restart lies beyond the order list");

    const std::string path = folder + "/" + instrumentFile;
    if (!ReadFile(path, text))
        return Fail(error, "cannot read " + path);
    if (XmcParseInstruments(text, instruments, error) != 0)
        return Fail(error, path + ": " + error);
    // Cells number instruments from 1, so a value equal to the list's size is still the last
    // instrument, and 0 passes as none. This has to wait until both the patterns and the
    // instruments are loaded.
    for (const XmcPattern& p : m.patterns)
        for (const XmcCell& c : p.cells)
            if (c.instrument > instruments.size())
                return Fail(error, "a pattern names instrument " + std::to_string(c.instrument) + ", which is not defined");
    return 0;
}
