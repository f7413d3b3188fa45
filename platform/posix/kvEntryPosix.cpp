/*
 * Passes the arguments to kvAppMain and exits with its result.
 */
#include "kvEntry.h"

int main(int argc, char** argv)
{
    return kvAppMain(argc, argv);
}
