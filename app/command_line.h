// The program's command line: what it may say, and what it asks for.
#pragma once

#include "app/face_theme.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "app/position_store.h"
#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where -geometry puts the window: offsets of its top-left corner from the
// top-left of the monitor it goes on, or, for an
// offset given with a minus sign, of its right or bottom edge from that
// monitor's right or bottom edge.
struct GeometryOffsets {
    int x = 0;
    int y = 0;
    bool x_from_right = false;
    bool y_from_bottom = false;
};

struct CommandLine {
    enum class Action { run, help, version, forget_position, error };
    Action action = Action::run;
    // For Action::error: one line naming the bad option and pointing at --help.
    std::string error;

    std::string display;  // empty: the system's default
    std::string window_system;  // --platform's: "wayland" or "x11"; empty: chosen at start
    // The face's side in pixels, from --size or -geometry's size part; 0
    // when neither gives one.
    int size = 0;
    // -geometry gave a place (it may give only a size).
    bool has_geometry = false;
    GeometryOffsets geometry;
    platform::WindowStacking stacking = platform::WindowStacking::normal;
    // --theme's, --outline's, --no-seconds' and --label's.
    FaceLook look;
    // --zone's: the time zone the clock shows; empty for the system's own.
    std::string zone;
    // --name's: the name the clock remembers its place under; empty for
    // the one place every unnamed clock shares.
    std::string name;
    // --output's: the monitor to show the clock on; empty for the one of
    // the remembered place, else the primary.
    std::string output;
};

// Reads the arguments that follow the program's name. --help and --version
// answer at once, even if something bad follows them; the first bad
// argument ends the reading with Action::error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help shows, and the line --version shows; both end with a
// newline.
std::string UsageText();
std::string VersionText();

// The screen position of the top-left corner of a window of the given size
// placed by `offsets` on `monitor`.
platform::TPoint GeometryPosition(const GeometryOffsets& offsets, const platform::RECT& monitor, int width,
                                  int height);

// The remembered place the start uses: none with -geometry, whose place
// wins (the file is not even read), else what the file holds.
std::optional<Placement> RememberedPlaceFor(const CommandLine& command);
// The side the face is drawn at: the command line's size, else the
// remembered one, else the designed 600 pixels.
int FaceSizeToUse(const CommandLine& command, const std::optional<Placement>& remembered);

// What a clock's form takes from the command line and the remembered
// place when it is made: the size, the look, and the monitor (see
// StartMonitor). Needs the platform initialised.
struct ClockOptions;
ClockOptions OptionsFor(const CommandLine& command, const std::optional<Placement>& remembered);

// Gives a created form what the command line asks of its window: a place
// instead of the centre, and where it is kept among the other windows.
// -geometry measures from the monitor the clock goes on (see StartMonitor),
// and a place that would put part of the face off that monitor is moved
// onto it. Without -geometry, a remembered place is used: one on a
// monitor that is still connected, kept on it; one without a monitor, as
// long as it lies wholly on one. Else the clock is centred on its monitor.
// Call it before the form is first shown.
void ApplyCommandLine(platform::TForm& form, const CommandLine& command,
                      const std::optional<Placement>& remembered = std::nullopt);

// The whole program: reads the command line, answers --help, --version,
// --forget-position and bad options (exit status 0, 0, 0 or 1, and 2), or
// runs the clock until it is closed and returns its exit status.
int RunProgram(const std::vector<std::string>& arguments);
