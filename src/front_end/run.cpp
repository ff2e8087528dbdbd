#include "front_end/run.h"

#include "framework/context.h"

// Placeholder until the command line and capture set-up land.
int pktgaze_main(int, char **) { report_error("not built yet"); }
