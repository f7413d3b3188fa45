// What --stats prints at the end of a show: frames and rate, show time, animation frame and
// song position; the engine's draw calls, state blocks and uploads (counted where it issues
// them, so on both targets); what our OpenGL layer made of them where it draws; the sound
// blocks rendered and late. Main thread, the render side idle.
#pragma once

#include <cstdint>

class kvcClock;

void kvPrintShowStats(int32_t frames, double wallSeconds, double showSeconds, const kvcClock& clock);
