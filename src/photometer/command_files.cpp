// Command files for the stand-alone plotting program.
#include "photometer/results.h"

// Stand-in: no command file is written.
void dump_result(float) {}
