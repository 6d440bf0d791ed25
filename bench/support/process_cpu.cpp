/*
 * Reads the CPU time a process has used so far, in seconds, by summing the nanosecond run times of
 * the threads listed under /proc, or else from the coarser tick counts in its stat file.
 */
#include "support/process_cpu.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace bench {

namespace {

std::string read_file(const std::string& path)
{
    // A file that cannot be opened yields an empty string, which the callers' parsing then
    // rejects.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

double process_cpu_seconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        unsigned long long nanoseconds = 0;
        // Tells a total of zero from no readable schedstat at all; only the latter falls through
        // to stat.
        bool any = false;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::istringstream line(read_file(tasks + "/" + entry->d_name + "/schedstat"));
            unsigned long long ran = 0;
            if (line >> ran) {
                nanoseconds += ran;
                any = true;
            }
        }
        closedir(dir);
        if (any)
            return static_cast<double>(nanoseconds) * 1e-9;
    }
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name, field 2, stands in parentheses and may hold spaces;
    // fields are counted from the last closing one, which ends field 2.
    const size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end_of_name + 1));
    std::string skipped;
    // Skips eleven fields, read as strings because field 3 is a letter; 14 and 15 are user and
    // system time.
    for (int field = 3; field <= 13; ++field)
        fields >> skipped;
    unsigned long long user_ticks = 0, system_ticks = 0;
    if (!(fields >> user_ticks >> system_ticks))
        return -1;
    // At 100 ticks a second, 250 + 50 ticks give 3.0.
    return static_cast<double>(user_ticks + system_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
