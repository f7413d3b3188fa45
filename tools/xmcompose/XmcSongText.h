// The readable description of a song that xmcompose turns into a module:
//
//   song.txt          name, channels, speed, bpm, restart, frequencies, the instrument file,
//                     the pattern files by number and the order list
//   instruments.txt   "instrument NAME" blocks: synthesis patch and XM instrument settings
//   pattern files     one tracker page each: "RR | NNN II VV EFF | ..." per row
//
// Every reader returns 0, or -1 with "where: what" in error.
#pragma once
#include "XmcModule.h"
#include "XmcSynth.h"

#include <string>
#include <vector>

struct XmcInstrumentText {
    XmcInstrument instrument;  // settings, without samples
    XmcPatch patch;            // how its one sample is made
};

// A cell as a tracker page shows it: "C#4 01 40 A0F", with dots for empty fields, "==="
// for key-off and a volume column of "00"-"40" (set volume) or a letter and a hex digit:
// - + (slide down/up), D U (fine down/up), S V (vibrato speed/depth), P (panning),
// L R (panning slide left/right), M (tone portamento).
int XmcParseCell(const std::string& text, XmcCell& cell, std::string& error);

int XmcParsePattern(const std::string& text, int channels, XmcPattern& pattern, std::string& error);

int XmcParseInstruments(const std::string& text, std::vector<XmcInstrumentText>& out, std::string& error);

// Reads folder/song.txt and the files it names; the instruments come without samples.
int XmcReadSong(const std::string& folder, XmcModule& module, std::vector<XmcInstrumentText>& instruments,
    std::string& error);
