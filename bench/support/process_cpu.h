// The CPU time of another process, such as the X server a benchmark
// talks to.
#pragma once

#include <sys/types.h>

namespace bench {

// The CPU time a process has used so far, user and system, in seconds:
// fields 14 and 15 of /proc/<pid>/stat, counted in clock ticks. -1 when the
// file cannot be read.
double process_cpu_seconds(pid_t pid);

}  // namespace bench
