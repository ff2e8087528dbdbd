// The program held to one CPU: it then never reads ahead, and runs its packet
// loop on one thread as it always did. Tests compare the two ways.
#pragma once

#include <sched.h>

#include <string>
#include <vector>

#include "fixtures/pcap_tools.h"

// Why this machine cannot show read-ahead (one CPU), or null.
inline const char *no_second_cpu_reason()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2)
        return "one CPU only: the program never reads ahead here";
    return nullptr;
}

// taskset onto the first CPU this process may use, then the program and args.
inline std::vector<std::string> single_cpu_argv(const std::vector<std::string> &args)
{
    cpu_set_t cpus;
    std::string cpu = "0";
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        for (size_t i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &cpus)) {
                cpu = std::to_string(i);
                break;
            }
    std::vector<std::string> argv = {"taskset", "-c", cpu};
    for (const std::string &a : pktgaze_argv(args))
        argv.push_back(a);
    return argv;
}
