// Where the clock was last put: a small text file in the user's state
// folder, written when a move ends and read at the next start.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The top-left corner of the face and its side, in pixels: on the monitor
// named `output`, from that monitor's top-left corner, or, without a name,
// on the screen.
struct Placement {
    int x = 0;
    int y = 0;
    int size = 0;
    std::string output = {};
    bool operator==(const Placement& other) const = default;
};

// The longest monitor name a file keeps; the names window systems give are
// a few characters long.
constexpr size_t kMaxOutputName = 64;

// Whether a file can keep the monitor name: printable characters without
// spaces (Windows' names hold backslashes and a dot), at most
// kMaxOutputName of them.
bool IsOutputName(std::string_view name);

// The file's text: a comment line, then one "key=value" line for each of x,
// y and size, and one for output where the place has one.
std::string FormatPlacement(const Placement& place);
// The placement a file's text holds, or nothing when the text is not one:
// each key exactly once, whole numbers, a size the face can be drawn at,
// comment and empty lines allowed, nothing else.
std::optional<Placement> ParsePlacement(std::string_view text);

// Whether the face at that place lies wholly on one of the monitors.
bool FitsOnAMonitor(const Placement& place, const std::vector<platform::RECT>& monitors);

// The place the calls below remember and read from now on: that of the
// clocks named `name` (each name its own file beside the unnamed one's),
// or, for an empty name, the one every unnamed clock shares.
void UsePlaceOf(std::string_view name);

// The remembered placement. No file is the first start and says nothing;
// a file that cannot be read or is not a placement is ignored with one
// warning.
std::optional<Placement> RecallPlace();
// Writes the placement whole, replacing the file at once; a failure is one
// warning and nothing more.
void RememberPlace(const Placement& place);
// Deletes the file. No file is fine; a failure is one line on the error
// output. Returns the program's exit status.
int ForgetPlace();
