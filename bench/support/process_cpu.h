// The CPU time of another process, such as the X server a benchmark
// talks to.
#pragma once

#include <sys/types.h>

namespace bench {

// The CPU time a process has used so far, all its threads together, in
// seconds: the scheduler's run time of each thread, in nanoseconds, from
// /proc/<pid>/task/*/schedstat; where the kernel keeps no schedstat, user
// and system time from fields 14 and 15 of /proc/<pid>/stat, counted in
// clock ticks (10 ms). -1 when neither can be read.
double process_cpu_seconds(pid_t pid);

}  // namespace bench
