// kvmkshow: builds the show's scene graph with the engine and saves it as the container
// that the demo embeds. The keys follow the song: its description is read at build time.
//   kvmkshow --song SONG_FOLDER --font FONT.ttf OUTPUT.kv
//
// One clock drives everything: frames 0 to 1500 at 30 frames per second. "NEW CAMERA 1"
// films the intro until frame 360, "NEW CAMERA 2" the rest; every linear track carries a
// key one frame beyond the clock's range end. The storyboard is in show/kvShowStory.h.
#include "kvClassTable.h"
#include "kvShowFont.h"
#include "kvShowSong.h"
#include "kvShowStory.h"
#include "kvcScene.h"
#include "kvcStorage.h"
#include "kvcWin32File.h"
#include "kvPartFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every character the show's texts use.
const char kvShowCharacters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'&-+()/";
constexpr int kvFontPixels = 64;
constexpr int kvFontAtlasWidth = 1024;

int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "usage: kvmkshow --song SONG_FOLDER --font FONT.ttf OUTPUT.kv\n"
                      "Builds the show's scene container, its keys placed on the song's timeline.\n");
    return code;
}

int Save(kvcReference* root, const char* path)
{
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    file->AddRef();
    storage->AddRef();
    // Written under its part name and renamed once closed whole: the storage reports no
    // write errors, the file's Close does.
    int result = file->Open(kvPartName(path).c_str(), kvFileCreate);
    if (result == 0)
        result = storage->Save(file, root);
    if (file->Close() != 0 || !kvCommitPart(path).empty())
        result = 2;
    if (result != 0)
        kvDropPart(path);
    storage->Release();
    file->Release();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    std::string songFolder, fontPath;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argv[i], "--help") == 0)
            return Usage(stdout, 0);
        if (std::strcmp(argv[i], "--song") == 0 && value) {
            songFolder = value;
            ++i;
        } else if (std::strcmp(argv[i], "--font") == 0 && value) {
            fontPath = value;
            ++i;
        } else if (argv[i][0] != '-' && !output) {
            output = argv[i];
        } else {
            std::fprintf(stderr, "kvmkshow: bad argument '%s'\n", argv[i]);
            return Usage(stderr, 2);
        }
    }
    if (!output || songFolder.empty() || fontPath.empty())
        return Usage(stderr, 2);

    kvShowSong song;
    kvShowFont font;
    std::string error;
    if (kvReadShowSong(songFolder, 30, song, error) != 0 ||
        kvRasteriseFont(fontPath, kvFontPixels, kvFontAtlasWidth, kvShowCharacters, font, error) != 0) {
        std::fprintf(stderr, "kvmkshow: %s\n", error.c_str());
        return 1;
    }
    if (RegisterClasses() != 0) {
        std::fprintf(stderr, "kvmkshow: cannot register the engine classes\n");
        return 1;
    }
    kvcReference* root = kvBuildShow(song, font);
    root->AddRef();
    const int result = Save(root, output);
    root->Release();
    FreeClassTable();
    if (result != 0) {
        std::fprintf(stderr, "kvmkshow: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
