// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvCommandLine.h"
#include "kvDemo.h"
#include "kvEntry.h"

int kvAppMain(int argc, char** argv)
{
    kvDemoOptions options;
    // The setup dialog asks unless the command line chooses the display or the sound.
    options.dialog = true;
    if (int code = kvParseCommandLine(kvDemoCommandLine(), argc, argv, options, stdout, stderr); code >= 0)
        return code;
    return kvDemo::Run(options, kvEmbeddedShowData());
}
