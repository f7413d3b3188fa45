// kvsnapshot: a still of the show. It captures the show offscreen for a number of frames
// at a fixed frame rate, the song advancing with it, and writes the last frame as a PNG,
// so that a person can look at what the renderer draws at a moment of the show.
#include "kvCommandLine.h"
#include "kvDemo.h"

int main(int argc, char** argv)
{
    kvDemoOptions options;
    options.program = "kvsnapshot";
    options.frames = 60;
    options.modeWidth = 640;
    options.modeHeight = 480;
    if (int code = kvParseCommandLine(kvSnapshotCommandLine(), argc, argv, options, stdout, stderr); code >= 0)
        return code;

    return kvDemo::Run(options, kvEmbeddedShowData());
}
