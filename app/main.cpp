// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvCommandLine.h"
#include "kvDemo.h"
#include "kvEntry.h"
#include "kvFrameLoop.h"

namespace {

int ExitCode(int result)
{
    return result == 0 || result == kvSetUpDone ? kvExitSuccess : kvExitFailure;
}

bool Step(void* demo)
{
    return static_cast<kvDemo*>(demo)->Step();
}

int Finish(void* raw)
{
    auto* demo = static_cast<kvDemo*>(raw);
    const int result = demo->FinishFrames();
    demo->ShutDown();
    delete demo;
    return ExitCode(result);
}

} // namespace

int kvAppMain(int argc, char** argv)
{
    kvDemoOptions options;
    // The setup dialog asks unless the command line chooses the display or the sound.
    options.dialog = true;
    if (int code = kvParseCommandLine(kvDemoCommandLine(), argc, argv, options, stdout, stderr); code >= 0)
        return code;

    // On the web the frames run from the browser after the entry has returned: the demo
    // lives on until Finish.
    auto* demo = new kvDemo(options);
    if (int result = demo->SetUp(); result != 0) {
        demo->ShutDown();
        delete demo;
        return ExitCode(result);
    }
    demo->StartFrames();
    return kvRunFrames(Step, Finish, demo);
}
