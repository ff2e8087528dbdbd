#pragma once

// The whole program: parse the command line, open the source, run the loop.
int pktgaze_main(int argc, char **argv);
