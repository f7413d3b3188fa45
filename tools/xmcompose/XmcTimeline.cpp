/*
 * Plays a module's rows without sound to find when each one starts. XmcComputeTimeline walks the
 * order list, lets each row's effects set tempo and destination, records the row and then moves
 * on. Time is summed in whole frames, so rounding does not build up.
 */
#include "XmcTimeline.h"

namespace {

constexpr int kRate = 44100;

// 125 BPM gives 882 frames, 20 ms; bpm must not be 0.
int TickFrames(int bpm) { return kRate * 5 / 2 / bpm; }

} // namespace

// Needs a non-empty order list whose entries name existing patterns; main calls it after
// XmcWriteModule has checked both.
XmcTimeline XmcComputeTimeline(const XmcModule& m)
{
    XmcTimeline t;
    t.entered.assign(m.orders.size(), -1);
    int speed = m.speed, tickFrames = TickFrames(m.bpm);
    int position = 0, row = 0;
    long long frames = 0;
    // Enough rows for any pass through a 256-entry order list; stops a looping song early.
    for (int guard = 0; guard < 256 * 256 && m.channels > 0; ++guard) {
        if (t.entered[size_t(position)] < 0)
            t.entered[size_t(position)] = double(frames) / kRate;
        const XmcPattern& p = m.patterns[m.orders[size_t(position)]];
        int nextPosition = -1, nextRow = -1, delay = 0;
        bool jumped = false;
        for (int c = 0; c < m.channels && row < p.rows; ++c) {
            const XmcCell& cell = p.cells[size_t(row * m.channels + c)];
            const int x = cell.param >> 4, y = cell.param & 15;
            switch (cell.effect) {
            case 0xF:
                // Takes effect on this very row: F7D sets 125 BPM, F06 speed 6, and F00 changes
                // nothing.
                if (cell.param >= 32)
                    tickFrames = TickFrames(cell.param);
                else if (cell.param > 0)
                    speed = cell.param;
                break;
            case 0xB:
                nextPosition = cell.param < m.orders.size() ? cell.param : 0;
                nextRow = 0;
                jumped = true;
                break;
            case 0xD:
                // The parameter's hex digits are read as decimal, so D12 means row 12.
                nextRow = 10 * x + y > 63 ? 0 : 10 * x + y;
                // Channels run left to right: B02 before D10 leads to position 2, row 10, but D10
                // before B02 to its row 0.
                if (!jumped)
                    nextPosition = position + 1 < int(m.orders.size()) ? position + 1 : 0;
                break;
            case 0xE:
                if (x == 0xE)
                    delay = y * speed;
                break;
            }
        }
        t.rows.push_back({double(frames) / kRate, double(tickFrames) / kRate, speed + delay, position,
            m.orders[size_t(position)], row});
        frames += (long long)(speed + delay) * tickFrames;
        if (nextRow < 0) {
            nextRow = row + 1;
            if (nextRow >= p.rows) {
                nextPosition = position + 1 < int(m.orders.size()) ? position + 1 : m.restart;
                nextRow = 0;
            }
        }
        // A jump to the current position also counts as a return.
        if (nextPosition >= 0 && nextPosition <= position && t.wrapped < 0) {
            t.wrapped = double(frames) / kRate;
            t.wrapPosition = nextPosition;
            break;
        }
        if (nextPosition >= 0)
            position = nextPosition;
        row = nextRow;
    }
    return t;
}
