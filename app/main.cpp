// glimmerdrop: the Quorvex Glimmerdrop demo.
#include "kvCommandLine.h"
#include "kvDemo.h"
#include "kvEntry.h"
#include "kvShowFiles.h"

#include <cstdio>
#include <string>
#include <utility>

int kvAppMain(int argc, char** argv)
{
    kvDemoOptions options;
    // The setup dialog asks unless the command line chooses the display or the sound.
    options.dialog = true;
    if (int code = kvParseCommandLine(kvDemoCommandLine(), argc, argv, options, stdout, stderr); code >= 0)
        return code;
    kvShowData show = kvEmbeddedShowData();
    std::string error;
    if (!kvReadShowFiles(options, show, error)) {
        std::fprintf(stderr, "%s: %s\n", options.program, error.c_str());
        return kvExitFailure;
    }
    return kvDemo::Run(options, std::move(show));
}
