#include "app/command_line.h"

#include "app/Main1.h"
#include "app/placement.h"

#include <cctype>
#include <cmath>

using namespace platform;

namespace {

// Offsets beyond this are refused: X keeps window positions in 16 bits,
// where a larger one would wrap round to the other side.
constexpr long kMaxOffset = 32767;

// Builds a fresh record, so whatever earlier options had set is dropped along with the bad one.
// The message gets its prefix and the hint about --help here; callers pass only the middle part,
// without a full stop or newline.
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
    // The sign is kept apart from the number because -0 and +0 are different places: -0 touches
    // the far edge, +0 the near one, and an int could not tell them apart.
    negative = text[at] == '-';
    ++at;
    const size_t digits_from = at;
    long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        number = number * 10 + (text[at] - '0');
        // Checked after each digit, so the number is at most 1000000 before a step and 10000009
        // after it, which fits even a 32-bit long however many digits follow.
        if (number > kMaxOffset)
            return false;
        ++at;
    }
    value = static_cast<int>(number);
    // A sign with no digit after it is refused, as in "+" or "+-5". By then `at` and `value` have
    // already been changed, so a caller must not use them after a failure.
    return at > digits_from;
}

// A face size: digits only, from kMinFaceSize to kMaxFaceSize.
bool read_size(std::string_view text, int& size)
{
    // Five digits give at most 99999, so the sum below cannot overflow. The limit counts
    // characters, not value: "000600" is refused for its length.
    if (text.empty() || text.size() > 5)
        return false;
    int number = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
        number = number * 10 + (ch - '0');
    }
    // Stored before the range is checked, so a refused size is left in `size`. That does no harm
    // here: both callers report the failure, and ParseCommandLine then returns a new record
    // instead of this one.
    size = number;
    return number >= kMinFaceSize && number <= kMaxFaceSize;
}

std::string size_range()
{
    return std::to_string(kMinFaceSize) + " to " + std::to_string(kMaxFaceSize);
}

// X's geometry syntax with a square size: [=][NxN][{+-}X{+-}Y]. Empty on
// success, else what is wrong.
std::string parse_geometry(std::string_view text, CommandLine& result)
{
    // Built in steps: GCC 12 warns, wrongly, of an overlapping copy when it
    // inlines "'" + std::string(text) at -O2.
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    size_t at = 0;
    if (at < text.size() && text[at] == '=')
        ++at;
    const size_t size_end = text.find_first_of("+-", at);
    const std::string_view size_part = text.substr(at, size_end == std::string_view::npos ? text.npos : size_end - at);
    if (!size_part.empty()) {
        const size_t x = size_part.find_first_of("xX");
        if (x == std::string_view::npos)
            return "-geometry wants NxN+X+Y, +X+Y or NxN, not " + quoted;
        const std::string_view width = size_part.substr(0, x), height = size_part.substr(x + 1);
        if (width != height)
            return "-geometry: the face is square, its width and height must be equal, not " + quoted;
        if (!read_size(width, result.size))
            return "-geometry: the size must be " + size_range() + " pixels, not " + quoted;
        at += size_part.size();
        if (at == text.size())
            return {};
    }
    GeometryOffsets& offsets = result.geometry;
    if (!read_offset(text, at, offsets.x, offsets.x_from_right) ||
        !read_offset(text, at, offsets.y, offsets.y_from_bottom) || at != text.size())
        return "-geometry wants NxN+X+Y or +X+Y (-X-Y from the right and bottom edges), not " + quoted;
    result.has_geometry = true;
    return {};
}

// The number of characters of UTF-8 text; -1 when it is not UTF-8 or holds
// a control character, which no face can show.
int utf8_characters(std::string_view text)
{
    int count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > text.size() || lead < 0x20 || lead == 0x7F)
            return -1;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return -1;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's last.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
            (code >= 0x80 && code < 0xA0))
            return -1;
        at += length;
    }
    return count;
}

// A name of a remembered place: letters, digits, '-' and '_', which any
// file system takes as part of a file name.
bool is_place_name(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
            return false;
    return true;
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
                                 name == "--display" || name == "--size" ||
                                 name == "--platform" || name == "--theme" || name == "--zone" ||
                                 name == "--label" || name == "--name" || name == "--output";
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
        if (name == "--forget-position") {
            result.action = CommandLine::Action::forget_position;
        } else if (name == "-geometry" || name == "--geometry" || name == "--size") {
            // The size may come from both, but they must agree.
            const int size_before = result.size;
            if (name == "--size") {
                if (!read_size(value, result.size))
                    return failure("--size must be " + size_range() + " pixels, not '" + value + "'");
            } else if (std::string problem = parse_geometry(value, result); !problem.empty()) {
                return failure(std::move(problem));
            }
            if (size_before != 0 && result.size != size_before)
                return failure("--size and -geometry give different sizes");
        } else if (name == "-display" || name == "--display") {
            if (value.empty())
                return failure("option '" + name + "' needs a display name");
            result.display = value;
        } else if (name == "--platform") {
            if (value != "wayland" && value != "x11")
                return failure("--platform wants wayland or x11, not '" + value + "'");
            result.window_system = value;
        } else if (name == "--theme") {
            const std::optional<FaceTheme> theme = ThemeFromName(value);
            if (!theme)
                return failure("--theme wants classic, light, dark or auto, not '" + value + "'");
            result.look.theme = *theme;
        } else if (name == "--outline") {
            result.look.rim = FaceRim::outline;
        } else if (name == "--click-through") {
            result.click_through = true;
        } else if (name == "--no-seconds") {
            result.look.seconds = SecondHand::hidden;
        } else if (name == "--zone") {
            // Whether the system knows the zone is asked when the program
            // starts; here only that there is a name.
            if (value.empty())
                return failure("--zone needs a time zone's name, such as Europe/Paris");
            result.zone = value;
        } else if (name == "--label") {
            const int characters = utf8_characters(value);
            if (characters < 0)
                return failure("--label wants text in UTF-8 without control characters");
            if (characters > kMaxLabelCharacters)
                return failure("--label takes at most " + std::to_string(kMaxLabelCharacters) + " characters, not " +
                               std::to_string(characters));
            result.look.label = value;
        } else if (name == "--output") {
            if (!IsOutputName(value))
                return failure("--output wants a monitor's name, such as DP-1 or HEADLESS-2, not '" + value + "'");
            result.output = value;
        } else if (name == "--name") {
            if (!is_place_name(value))
                return failure("--name wants letters, digits, '-' and '_' (at most 64), not '" + value + "'");
            result.name = value;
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
    // box, in a proportional font and with a narrow width of its own, which
    // must fit a screen 768 pixels high with its taskbar: a line for each
    // option and one for what it does. The manual page says the rest.
    const SystemHelp system = HelpForThisSystem();
    std::string text = "Usage: dialclock [OPTION]...\n"
                       "An analog clock whose window is its face.\n"
                       "\n"
                       "  -geometry [NxN][+X+Y], --geometry ...\n"
                       "      The top-left corner X, Y pixels into its\n"
                       "      monitor (-X, -Y from the right, bottom).\n"
                       "  --size N\n"
                       "      The face N x N pixels, " +
                       std::to_string(kMinFaceSize) + " to " + std::to_string(kMaxFaceSize) +
                       ".\n"
                       "  --theme classic|light|dark|auto\n"
                       "      The colours; auto follows the desktop.\n"
                       "  --outline\n"
                       "      A rim of the opposite lightness.\n"
                       "  --no-seconds\n"
                       "      No second hand; wakes every ten seconds.\n"
                       "  --zone NAME\n"
                       "      The time in a zone, as Europe/Paris.\n"
                       "  --label TEXT\n"
                       "      Up to 32 characters above the centre.\n"
                       "  --name NAME\n"
                       "      Remember this clock's place apart.\n"
                       "  --output NAME\n"
                       "      The monitor to show the clock on.\n"
                       "  --click-through\n"
                       "      Let every click through; no dragging.\n"
                       "  --above, --below\n"
                       "      Above, or below, other windows.\n"
                       "  --forget-position\n"
                       "      Delete the remembered place and exit.\n";
    if (system.x_display)
        text += "  -display NAME, --display NAME\n"
                "      The X display to show the clock on.\n";
    if (system.window_systems)
        text += "  --platform wayland|x11\n"
                "      The window system; without it, Wayland\n"
                "      where the compositor has layer-shell or\n"
                "      there is no X display, else X11.\n";
    text += "  -h, --help, --version\n"
            "      Show this help, or the version, and exit.\n"
            "\n"
            "Drag the clock with the right mouse button;\n"
            "it starts there next time.\n";
    text += system.closing;
    text += "Exit status: 0 when closed, 1 when it cannot\n"
            "start, 2 for a bad option.\n";
    return text;
}

std::string VersionText()
{
    // The version macro must expand to a string literal, because it is joined to its neighbours at
    // compile time.
    return "dialclock " DIALCLOCK_VERSION "\n";
}

// Works in the units of `monitor`, so width and height must be in them too. On a monitor of 1920 x
// 1080 at 0, 0 with a 600-pixel face, "-10+20" gives 1920 - 600 - 10 = 1310 and 20.
TPoint GeometryPosition(const GeometryOffsets& offsets, const RECT& monitor, int width, int height)
{
    return TPoint{offsets.x_from_right ? monitor.right - width - offsets.x : monitor.left + offsets.x,
                  offsets.y_from_bottom ? monitor.bottom - height - offsets.y : monitor.top + offsets.y};
}

// A position on the command line sets aside the whole remembered placement, size included:
// "-geometry +5+5" alone gives a face of the default size.
std::optional<Placement> RememberedPlaceFor(const CommandLine& command)
{
    return command.has_geometry ? std::nullopt : RecallPlace();
}

int FaceSizeToUse(const CommandLine& command, const std::optional<Placement>& remembered)
{
    // The command line's size comes first, then the remembered one, then the default. With --size
    // alone, the clock keeps its remembered place at the new size.
    return command.size ? command.size : remembered ? remembered->size : kBackBufferSize;
}

ClockOptions OptionsFor(const CommandLine& command, const std::optional<Placement>& remembered)
{
    ClockOptions options;
    options.size = FaceSizeToUse(command, remembered);
    options.look = command.look;
    options.fit_monitor = true;
    options.click_through = command.click_through;
    // The monitor the command line names, even one not connected now (a
    // Wayland clock waits for it), else the remembered place's while it is
    // connected.
    if (!command.output.empty())
        options.monitor = command.output;
    else if (remembered && FindMonitor(Monitors(), remembered->output))
        options.monitor = remembered->output;
    return options;
}

void ApplyCommandLine(TForm& form, const CommandLine& command, const std::optional<Placement>& remembered)
{
    const std::vector<MonitorInfo> monitors = Monitors();
    const MonitorInfo target = StartMonitor(monitors, command.output, remembered);
    const int width = form.ClientWidth, height = form.ClientHeight;
    std::optional<TPoint> at;
    if (command.has_geometry) {
        at = KeptOn(target.rect, GeometryPosition(command.geometry, target.rect, width, height), width, height);
    } else if (remembered) {
        // The file keeps the place in logical pixels; the screen may count
        // in device pixels. A place on a monitor that is gone, or one of a
        // file that names none which is no longer wholly on a monitor (one
        // unplugged, a smaller screen), would put the clock out of reach:
        // it is centred instead.
        const double screen = GetDisplayScale(form.HandleAllocated() ? form.Handle() : nullptr).screen;
        const MonitorInfo* on = FindMonitor(monitors, remembered->output);
        const RECT origin = on ? on->rect : RECT{0, 0, 0, 0};
        const TPoint place{origin.left + static_cast<int>(std::lround(remembered->x * screen)),
                           origin.top + static_cast<int>(std::lround(remembered->y * screen))};
        if (on && (command.output.empty() || on->name == target.name))
            at = KeptOn(on->rect, place, width, height);
        else if (remembered->output.empty() && command.output.empty() &&
                 FitsOnAMonitor(Placement{place.x, place.y, width}, MonitorRects()))
            at = place;
    }
    if (!at && !target.primary)
        at = CentredOn(target.rect, width, height);
    if (at) {
        form.Position = TPosition::poDesigned;
        form.Left = at->x;
        form.Top = at->y;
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
    case CommandLine::Action::forget_position:
        UsePlaceOf(command.name);
        return ForgetPlace();
    case CommandLine::Action::error:
        ReportCommandLine(CommandLineReport::error, command.error + "\n");
        return 2;
    case CommandLine::Action::run:
        break;
    }
    std::string zone_error;
    if (!SelectTimeZone(command.zone, zone_error)) {
        ReportCommandLine(CommandLineReport::error, "dialclock: --zone: " + zone_error + "\n");
        return 2;
    }
    UsePlaceOf(command.name);
    const std::optional<Placement> remembered = RememberedPlaceFor(command);
    // A report of a failure before the first tick looks like the face too.
    LookOfErrorReports(ThemeToShow(command.look.theme, command.look.theme == FaceTheme::automatic
                                                           ? DesktopColorScheme()
                                                           : ColorScheme::no_preference),
                       command.look.rim);
    SelectDisplay(command.display);
    SelectWindowSystem(command.window_system);
    Application->Initialize();
    TForm1::SetOptionsOfNewForms(OptionsFor(command, remembered));
    Application->CreateForm(Form1);
    if (Form1)
        ApplyCommandLine(*Form1, command, remembered);
    return Application->Run();
}
