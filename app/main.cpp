// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvCommandLine.h"
#include "kvDemo.h"

int main(int argc, char** argv)
{
    kvDemoOptions options;
    if (int code = kvParseCommandLine(kvDemoCommandLine(), argc, argv, options, stdout, stderr); code >= 0)
        return code;

    kvDemo demo(options);
    int result = demo.SetUp();
    if (result == 0)
        result = demo.FrameLoop();
    demo.ShutDown();
    return result == 0 || result == kvSetUpDone ? kvExitSuccess : kvExitFailure;
}
