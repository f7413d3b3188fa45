/*
 * Turns the mode, size and window options into the width and height the graphics device is made
 * with. The adapter's modes are filtered into one sorted list without duplicates, and a mode index
 * is a place in that list, so the printed lines, the dialog's items and the error text all number
 * modes alike. The show on the screen picks from a list its caller has already fetched, while a
 * capture fetches one only when it was given an index. Both choosers return 0 once width and
 * height are set, or a code that ends set-up.
 */
#include "kvDisplayChoice.h"

#include "kvD3D9.h"
#include "kvSetupDialog.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shows the setup dialog over the modes; on OK, index and sound take the user's choice.
kvSetupResult AskSetup(const std::vector<kvModeSize>& modes, int32_t& index, bool& sound)
{
    // Built in the order of modes, so the index that comes back from the dialog can be used on
    // modes unchanged.
    std::vector<std::string> items;
    for (const kvModeSize& mode : modes)
        items.push_back(kvModeText(mode));
    kvSetupChoice choice;
    choice.modeIndex = index;
    choice.sound = sound;
    kvSetupResult result = kvRunSetupDialog(items, choice);
    if (result == kvSetupResult::Chosen) {
        index = choice.modeIndex;
        sound = choice.sound;
    }
    return result;
}

void PrintNoSuchMode(const kvDemoOptions& options, int32_t index, const std::vector<kvModeSize>& modes)
{
    std::string valid;
    for (size_t i = 0; i < modes.size(); ++i)
        valid += (i ? ", " : "") + std::to_string(i) + " = " + kvModeText(modes[i]);
    // With a size asked for, index may be just the -1 of a failed search, so the message names the
    // size instead.
    if (options.modeWidth > 0)
        std::fprintf(stderr, "%s: no display mode %dx%d; the modes are %s\n", options.program,
                     int(options.modeWidth), int(options.modeHeight), valid.c_str());
    else
        std::fprintf(stderr, "%s: no display mode %d; the modes are %s\n", options.program, int(index),
                     valid.c_str());
}

} // namespace

// True means only that Direct3D answered: the list can still be empty, so callers check an index
// against its size.
bool kvListDisplayModes(std::vector<kvModeSize>& modes)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        return false;
    UINT count = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        if (direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode) != D3D_OK)
            continue;
        bool format = mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_A8R8G8B8;
        if (mode.Width >= 640 && format && !(mode.Width == 640 && mode.Height == 400))
            modes.push_back({int32_t(mode.Width), int32_t(mode.Height)});
    }
    direct3d->Release();
    // Sorting comes first because unique drops only neighbouring equals: 800x600 listed at two
    // refresh rates becomes one entry, and later indices count it once.
    std::sort(modes.begin(), modes.end());
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return true;
}

std::string kvModeText(const kvModeSize& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x32";
}

std::string kvModeLines(const std::vector<kvModeSize>& modes)
{
    std::string lines;
    for (const kvModeSize& mode : modes)
        lines += kvModeText(mode) + "\n";
    return lines;
}

std::string kvDisplayModeList()
{
    std::vector<kvModeSize> modes;
    return kvListDisplayModes(modes) ? kvModeLines(modes) : std::string();
}

int kvChooseDisplaySize(kvDemoOptions& options, const std::vector<kvModeSize>& modes, int32_t& width,
                        int32_t& height)
{
    int32_t index = options.modeIndex;
    if (options.modeWidth > 0) {
        auto found = std::find(modes.begin(), modes.end(), kvModeSize{options.modeWidth, options.modeHeight});
        // A size that matches no mode becomes -1, which the range check below refuses unless a
        // window takes the size as it is.
        index = found == modes.end() ? -1 : int32_t(found - modes.begin());
    }
    // Nobody to ask without a display: the defaults stand.
    if (options.dialog && AskSetup(modes, index, options.sound) == kvSetupResult::Cancelled)
        return kvSetUpDone;
    // A window may have any size, whatever modes the display has.
    const bool anySize = options.windowed && options.modeWidth > 0;
    // Must precede the lookups below; with an empty list even the default index 0 is refused here.
    if (!anySize && (index < 0 || index >= int32_t(modes.size()))) {
        PrintNoSuchMode(options, index, modes);
        return kvSetUpBadCommandLine;
    }
    width = anySize ? options.modeWidth : modes[size_t(index)].width;
    height = anySize ? options.modeHeight : modes[size_t(index)].height;
    return 0;
}

int kvChooseCaptureSize(const kvDemoOptions& options, int32_t& width, int32_t& height)
{
    width = options.modeWidth > 0 ? options.modeWidth : kvCaptureWidth;
    height = options.modeWidth > 0 ? options.modeHeight : kvCaptureHeight;
    // A size wins over an index, and without either the default stands, so neither case needs
    // Direct3D.
    if (options.modeWidth > 0 || !options.modeIndexGiven)
        return 0;
    // An index names a display mode; a capture draws any size, so only that size counts.
    std::vector<kvModeSize> modes;
    if (!kvListDisplayModes(modes) || options.modeIndex >= int32_t(modes.size())) {
        std::fprintf(stderr, "%s: no display mode %d; give the capture's size as WxH\n", options.program,
                     int(options.modeIndex));
        return kvSetUpBadCommandLine;
    }
    width = modes[size_t(options.modeIndex)].width;
    height = modes[size_t(options.modeIndex)].height;
    return 0;
}
