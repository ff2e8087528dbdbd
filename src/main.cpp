/*
 * Hands the command line to pktgaze_main, whose result becomes the exit status.
 */
#include "front_end/run.h"

int main(int argc, char **argv) { return pktgaze_main(argc, argv); }
