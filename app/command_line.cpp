#include "app/command_line.h"

#include "app/Main1.h"

#include <cctype>

using namespace platform;

namespace {

// Offsets beyond this are refused rather than overflowing the arithmetic
// of a window position.
constexpr long kMaxOffset = 1000000;

CommandLine failure(std::string message)
{
    CommandLine result;
    result.action = CommandLine::Action::error;
    result.error = "dialclock: " + std::move(message) + "; see 'dialclock --help'";
    return result;
}

// One offset of a geometry: a sign, then digits. Advances `at` past it.
bool read_offset(std::string_view text, size_t& at, int& value, bool& negative)
{
    if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
        return false;
    negative = text[at] == '-';
    ++at;
    const size_t digits_from = at;
    long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        number = number * 10 + (text[at] - '0');
        if (number > kMaxOffset)
            return false;
        ++at;
    }
    value = static_cast<int>(number);
    return at > digits_from;
}

// X's geometry syntax without its size part: [=]{+-}X{+-}Y. Empty on
// success, else what is wrong.
std::string parse_geometry(std::string_view text, GeometryOffsets& offsets)
{
    size_t at = 0;
    if (at < text.size() && text[at] == '=')
        ++at;
    if (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == 'x' || text[at] == 'X'))
        return "-geometry takes no size, the face is 600 x 600: '" + std::string(text) + "'";
    if (!read_offset(text, at, offsets.x, offsets.x_from_right) ||
        !read_offset(text, at, offsets.y, offsets.y_from_bottom) || at != text.size())
        return "-geometry wants +X+Y (or -X-Y from the right and bottom edges), not '" + std::string(text) + "'";
    return {};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Options that take a value take it as the next argument, or after
        // '=' in their long form.
        std::string name = argument;
        std::string value;
        bool has_value = false;
        if (const size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            has_value = true;
        }
        const bool takes_value = name == "-geometry" || name == "--geometry" || name == "-display" ||
                                 name == "--display" || name == "--platform";
        if (takes_value && !has_value) {
            if (i + 1 == arguments.size())
                return failure("option '" + name + "' needs a value");
            value = arguments[++i];
        } else if (!takes_value && has_value) {
            return failure("option '" + name + "' takes no value");
        }

        if (name == "-h" || name == "--help") {
            result.action = CommandLine::Action::help;
            return result;
        }
        if (name == "--version") {
            result.action = CommandLine::Action::version;
            return result;
        }
        if (name == "-geometry" || name == "--geometry") {
            std::string problem = parse_geometry(value, result.geometry);
            if (!problem.empty())
                return failure(std::move(problem));
            result.has_geometry = true;
        } else if (name == "-display" || name == "--display") {
            if (value.empty())
                return failure("option '" + name + "' needs a display name");
            result.display = value;
        } else if (name == "--platform") {
            if (value != "wayland" && value != "x11")
                return failure("--platform wants wayland or x11, not '" + value + "'");
            result.window_system = value;
        } else if (name == "--above" || name == "--below") {
            const WindowStacking stacking = name == "--above" ? WindowStacking::above : WindowStacking::below;
            if (result.stacking != WindowStacking::normal && result.stacking != stacking)
                return failure("--above and --below exclude each other");
            result.stacking = stacking;
        } else if (!argument.empty() && argument[0] == '-') {
            return failure("unknown option '" + argument + "'");
        } else {
            return failure("unexpected argument '" + argument + "'");
        }
    }
    return result;
}

std::string UsageText()
{
    // No columns and short lines: on Windows the text is shown in a message
    // box, in a proportional font and with a narrow width of its own.
    return "Usage: dialclock [OPTION]...\n"
           "An analog clock whose window is its face.\n"
           "\n"
           "Options:\n"
           "  -geometry +X+Y, --geometry +X+Y\n"
           "      Put the clock's top-left corner X, Y pixels\n"
           "      from the screen's top-left corner. -X counts\n"
           "      from the right edge to the clock's, -Y from\n"
           "      the bottom edge: -0-0 is the bottom-right\n"
           "      corner. No size can be given.\n"
           "  -display NAME, --display NAME\n"
           "      The X display to show the clock on (X11).\n"
           "  --platform wayland|x11\n"
           "      The window system to use (Linux). Without\n"
           "      it: Wayland where the compositor offers\n"
           "      layer-shell or there is no X display, else\n"
           "      X11 (also when -display names one). The\n"
           "      Windows program has Windows' only.\n"
           "  --above\n"
           "      Keep the clock above other windows.\n"
           "  --below\n"
           "      Keep the clock below other windows.\n"
           "  -h, --help\n"
           "      Show this help and exit.\n"
           "  --version\n"
           "      Show the version and exit.\n"
           "\n"
           "Drag the clock with the right mouse button to\n"
           "move it. It has no close button: close it as any\n"
           "window (Alt+F4 while it has the focus, or the\n"
           "window list). On Wayland with layer-shell it is\n"
           "in no window list: click it, then press Alt+F4\n"
           "or Ctrl+W.\n"
           "\n"
           "Exit status: 0 when closed, 1 when it cannot\n"
           "start, 2 for a bad option.\n";
}

std::string VersionText()
{
    return "dialclock " DIALCLOCK_VERSION "\n";
}

TPoint GeometryPosition(const GeometryOffsets& offsets, const RECT& monitor, int width, int height)
{
    return TPoint{offsets.x_from_right ? monitor.right - width - offsets.x : monitor.left + offsets.x,
                  offsets.y_from_bottom ? monitor.bottom - height - offsets.y : monitor.top + offsets.y};
}

void ApplyCommandLine(TForm& form, const CommandLine& command)
{
    if (command.has_geometry) {
        const TPoint at = GeometryPosition(command.geometry, PrimaryMonitorRect(), form.ClientWidth, form.ClientHeight);
        form.Position = TPosition::poDesigned;
        form.Left = at.x;
        form.Top = at.y;
    }
    // A form whose creation failed has no window yet; its failure has been
    // reported, and it keeps the ordinary stacking.
    if (command.stacking != WindowStacking::normal && form.HandleAllocated())
        SetWindowStacking(form.Handle(), command.stacking);
}

int RunProgram(const std::vector<std::string>& arguments)
{
    const CommandLine command = ParseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::help:
        ReportCommandLine(CommandLineReport::information, UsageText());
        return 0;
    case CommandLine::Action::version:
        ReportCommandLine(CommandLineReport::information, VersionText());
        return 0;
    case CommandLine::Action::error:
        ReportCommandLine(CommandLineReport::error, command.error + "\n");
        return 2;
    case CommandLine::Action::run:
        break;
    }
    SelectDisplay(command.display);
    SelectWindowSystem(command.window_system);
    Application->Initialize();
    Application->CreateForm(Form1);
    if (Form1)
        ApplyCommandLine(*Form1, command);
    return Application->Run();
}
