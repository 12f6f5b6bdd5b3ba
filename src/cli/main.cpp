/*
 * Passes the command line and default timings to TarvelinCliMain, whose result becomes the exit
 * code.
 */
#include "cli/climain.h"

int main(int argc, char** argv) { return TarvelinCliMain(argc, argv, CliTimings()); }
