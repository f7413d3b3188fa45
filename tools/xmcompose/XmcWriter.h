// Packs an XmcModule into the bytes of an XM file (version 0x0104).
#pragma once
#include "XmcModule.h"

// Appends the module's file bytes to out. Returns 0, or -1 when the module does not fit
// the format (channel count, order count, pattern rows, instrument or sample counts).
int XmcWriteModule(const XmcModule& module, std::vector<uint8_t>& out);
