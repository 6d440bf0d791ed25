// The program entry: one window, the clock, until it is closed.
#include "app/command_line.h"

int main(int argc, char** argv)
{
    return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
