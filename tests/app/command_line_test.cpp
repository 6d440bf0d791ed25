// The command line: the table of what it accepts and refuses, where
// -geometry puts the window, and the program's answers without a window.
#include "app/Main1.h"
#include "app/command_line.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace platform;

namespace {

using Action = CommandLine::Action;

// Cuts the text at white space with the stream's >> operator. Runs of blanks count as one and
// empty text gives an empty list, which is how the tables write "no options". There is no quoting,
// so an empty argument or one with a space in it, such as "DP 1", cannot be written this way;
// tests that need one pass the list of words directly.
std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// One accepted command line and the full result expected of it. Fields the options do not touch
// are compared too, so a row also states that nothing else was set.
struct GoodCase {
    const char* arguments;
    Action action;
    bool has_geometry;
    // In the order x, y, x_from_right, y_from_bottom. The sign lives in the flags and the numbers
    // stay positive: "-20+20" is {20, 20, true, false}. That is what keeps -0 apart from +0, which
    // differ by the whole free width of the monitor.
    GeometryOffsets geometry;
    const char* display;
    WindowStacking stacking;
    const char* reason;
};

TEST(CommandLineTest, AcceptsEveryFormOfTheOptions)
{
    using S = WindowStacking;
    // Options are read from left to right and take effect as they are met. "--below --version"
    // therefore still carries the stacking below, while "--help --bogus" stops before the unknown
    // option. A repeated -geometry replaces the flags along with the numbers: after "+1+2", "-3-4"
    // gives {3, 4, true, true}.
    const GoodCase cases[] = {
        {"", Action::run, false, {}, "", S::normal, "no options: the clock as always"},
        {"-h", Action::help, false, {}, "", S::normal, "short help"},
        {"--help", Action::help, false, {}, "", S::normal, "long help"},
        {"--version", Action::version, false, {}, "", S::normal, "version"},
        {"--help --bogus", Action::help, false, {}, "", S::normal, "help answers before what follows it"},
        {"--below --version", Action::version, false, {}, "", S::below, "so does version"},
        {"-geometry +10+20", Action::run, true, {10, 20, false, false}, "", S::normal, "X's single dash"},
        {"--geometry +10+20", Action::run, true, {10, 20, false, false}, "", S::normal, "double dash"},
        {"--geometry=+10+20", Action::run, true, {10, 20, false, false}, "", S::normal, "value after '='"},
        {"-geometry -0-0", Action::run, true, {0, 0, true, true}, "", S::normal, "bottom-right corner"},
        {"-geometry -20+20", Action::run, true, {20, 20, true, false}, "", S::normal, "right edge, top"},
        {"-geometry +5-7", Action::run, true, {5, 7, false, true}, "", S::normal, "left edge, bottom"},
        {"-geometry =+1+2", Action::run, true, {1, 2, false, false}, "", S::normal, "X's optional '='"},
        {"-geometry +1+2 -geometry -3-4", Action::run, true, {3, 4, true, true}, "", S::normal, "the last wins"},
        {"-display :3", Action::run, false, {}, ":3", S::normal, "X's single dash"},
        {"--display host:1.0", Action::run, false, {}, "host:1.0", S::normal, "double dash"},
        {"--display=:7", Action::run, false, {}, ":7", S::normal, "value after '='"},
        {"--above", Action::run, false, {}, "", S::above, "above"},
        {"--below", Action::run, false, {}, "", S::below, "below"},
        {"--below --below", Action::run, false, {}, "", S::below, "said twice is said once"},
        {"--below -geometry -20+20 -display :0", Action::run, true, {20, 20, true, false}, ":0", S::below,
         "all together, as in an autostart entry"},
    };
    // --platform is read the same way wherever it stands.
    const struct {
        const char* arguments;
        // Empty when the option is absent. An empty name on the command line is refused, so the
        // two cannot be confused.
        const char* window_system;
    } platforms[] = {
        {"", ""},
        {"--platform wayland", "wayland"},
        {"--platform=x11", "x11"},
        {"--platform x11 --above --platform wayland", "wayland"},
    };
    for (const auto& c : platforms) {
        SCOPED_TRACE(c.arguments);
        const CommandLine result = ParseCommandLine(split(c.arguments));
        EXPECT_EQ(result.action, Action::run);
        EXPECT_EQ(result.window_system, c.window_system);
    }
    // --theme, --outline and --no-seconds, wherever they stand; the last
    // theme wins.
    const struct {
        const char* arguments;
        FaceTheme theme;
        FaceRim rim;
        // Rows that give three values take this default, so the second hand is expected to show
        // unless a row says hidden.
        SecondHand seconds = SecondHand::shown;
    } looks[] = {
        {"", FaceTheme::classic, FaceRim::none},
        {"--theme light", FaceTheme::light, FaceRim::none},
        {"--theme=dark --outline", FaceTheme::dark, FaceRim::outline},
        {"--outline --above --theme auto", FaceTheme::automatic, FaceRim::outline},
        {"--theme dark --theme classic", FaceTheme::classic, FaceRim::none},
        {"--no-seconds", FaceTheme::classic, FaceRim::none, SecondHand::hidden},
        {"--outline --no-seconds --theme dark", FaceTheme::dark, FaceRim::outline, SecondHand::hidden},
    };
    // --zone, --label and --name take their value as it is given; whether
    // the zone exists is asked when the program starts.
    {
        // Passed as a list because the label has spaces in it, which split() would cut into
        // separate arguments.
        const CommandLine result = ParseCommandLine(
            {"--zone", "Asia/Kathmandu", "--label", "Kathmandu ✈ 加德满都 — at most 32!", "--name", "ktm_2-b"});
        EXPECT_EQ(result.action, Action::run) << result.error;
        EXPECT_EQ(result.zone, "Asia/Kathmandu");
        // This label is 30 characters but 42 bytes in UTF-8, so it passes only if the limit of 32
        // counts characters. A limit on bytes would refuse it.
        EXPECT_EQ(result.look.label, "Kathmandu ✈ 加德满都 — at most 32!");
        EXPECT_EQ(result.name, "ktm_2-b");
        // With the escapes undone the name is \\.\DISPLAY2, so backslashes and dots must be
        // accepted in a monitor name, and come back unchanged.
        EXPECT_EQ(ParseCommandLine({"--output", "\\\\.\\DISPLAY2"}).output, "\\\\.\\DISPLAY2");
        // The minus sign goes into x_from_right, so x itself is positive. The table of refusals
        // has +32768, the first value past this end.
        EXPECT_EQ(ParseCommandLine({"-geometry", "-32767+32767"}).geometry.x, 32767) << "the largest offset";
        // The other side of this limit is in the table of refusals, where 33 characters fail.
        EXPECT_EQ(ParseCommandLine({"--label", std::string(32, 'x')}).action, Action::run) << "32 characters fit";
        EXPECT_EQ(ParseCommandLine({"--label", "ü"}).look.label, "ü");
    }
    for (const auto& c : looks) {
        SCOPED_TRACE(c.arguments);
        const CommandLine result = ParseCommandLine(split(c.arguments));
        EXPECT_EQ(result.action, Action::run);
        EXPECT_EQ(result.look.theme, c.theme);
        EXPECT_EQ(result.look.rim, c.rim);
        EXPECT_EQ(result.look.seconds, c.seconds);
    }
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.arguments + "': " + c.reason);
        const CommandLine result = ParseCommandLine(split(c.arguments));
        EXPECT_EQ(result.action, c.action);
        // Help and version are answers, not errors, so they too must leave the error text empty.
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.has_geometry, c.has_geometry);
        // The offsets are compared even where has_geometry is false: a command line without a
        // place must leave them as a fresh GeometryOffsets has them.
        EXPECT_EQ(result.geometry.x, c.geometry.x);
        EXPECT_EQ(result.geometry.y, c.geometry.y);
        EXPECT_EQ(result.geometry.x_from_right, c.geometry.x_from_right);
        EXPECT_EQ(result.geometry.y_from_bottom, c.geometry.y_from_bottom);
        EXPECT_EQ(result.display, c.display);
        EXPECT_EQ(result.stacking, c.stacking);
    }
}

// A size can come from --size or from the front part of -geometry, and both end in the same field.
// Size and place are kept apart: "800x800" sets the size without has_geometry, and a later "+5+5"
// sets the place without clearing a size of 300 given before it.
TEST(CommandLineTest, SizeComesFromSizeOrGeometry)
{
    const struct {
        const char* arguments;
        // 0 means that no size was given. It cannot be mistaken for a real one, as sizes below 120
        // are refused.
        int size;
        bool has_geometry;
        const char* reason;
    } cases[] = {
        {"", 0, false, "none: the program decides"},
        {"--size 120", 120, false, "the smallest face"},
        {"--size=2400", 2400, false, "the largest face, after '='"},
        {"-geometry 300x300+10+20", 300, true, "X's size and place"},
        {"-geometry 300X300-0-0", 300, true, "a capital X, from the bottom-right corner"},
        {"-geometry 800x800", 800, false, "a size alone gives no place"},
        {"-geometry =601x601", 601, false, "X's optional '='"},
        {"--size 300 -geometry 300x300+0+0", 300, true, "two sizes that agree"},
        {"-geometry 300x300 -geometry +5+5", 300, true, "a later place keeps the size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.arguments + "': " + c.reason);
        const CommandLine result = ParseCommandLine(split(c.arguments));
        EXPECT_EQ(result.action, Action::run) << result.error;
        EXPECT_EQ(result.size, c.size);
        EXPECT_EQ(result.has_geometry, c.has_geometry);
    }
    // Forgetting the position is an action of its own, not a setting of Action::run.
    EXPECT_EQ(ParseCommandLine({"--forget-position"}).action, Action::forget_position);
}

// The arguments are a list of words rather than one text, since several rows need an empty
// argument, a space or a tab inside one.
struct BadCase {
    std::vector<std::string> arguments;
    // Looked for as a part of the message. The quotes in most rows make sure that the whole
    // argument is shown: '119' with its quotes would not match inside '119x119'.
    const char* named;  // what the error line must name
    const char* reason;
};

TEST(CommandLineTest, RefusesBadArgumentsWithOneLineNamingThem)
{
    // Limits are tested one step outside: 119 and 2401 for the size, 33 for a label, 65 for a
    // name, 32768 for an offset. "--size -300" shows that the word after an option is taken as its
    // value even when it starts with a dash. Of the broken UTF-8 labels, C3 lacks its second byte,
    // C0 AF spells "/" (2F) in two bytes, and ED A0 80 decodes to D800, a surrogate.
    const BadCase cases[] = {
        {{"--bogus"}, "'--bogus'", "unknown long option"},
        {{"-x"}, "'-x'", "unknown short option"},
        {{"clock"}, "'clock'", "no arguments besides options"},
        {{"--geometry"}, "'--geometry'", "value missing at the end"},
        {{"-display"}, "'-display'", "value missing at the end"},
        {{"--display="}, "'--display'", "empty display name"},
        {{"-geometry", "600x400+0+0"}, "'600x400+0+0'", "the face is square"},
        {{"-geometry", "400x600"}, "'400x600'", "not square either way round"},
        {{"-geometry", "119x119"}, "'119x119'", "below the smallest face"},
        {{"-geometry", "2401x2401+0+0"}, "'2401x2401+0+0'", "above the largest face"},
        {{"-geometry", "600x600+0"}, "'600x600+0'", "a size with one offset"},
        {{"-geometry", "600x+0+0"}, "'600x+0+0'", "a width alone"},
        {{"--size", "119"}, "'119'", "below the smallest face"},
        {{"--size=2401"}, "'2401'", "above the largest face"},
        {{"--size", "0x300"}, "'0x300'", "a number, not a geometry"},
        {{"--size", "-300"}, "'-300'", "no sign"},
        {{"--size", "99999999999"}, "'99999999999'", "a size that would overflow"},
        {{"--size"}, "'--size'", "value missing at the end"},
        {{"--size", "300", "-geometry", "400x400"}, "different sizes", "two sizes that disagree"},
        {{"--forget-position=yes"}, "'--forget-position'", "a switch given a value"},
        {{"-geometry", "=x600+0+0"}, "=x600+0+0", "a height alone"},
        {{"-geometry", "+10"}, "'+10'", "one offset only"},
        {{"-geometry", "10+20"}, "'10+20'", "an offset without its sign reads as a size"},
        {{"-geometry", "+10+20+30"}, "'+10+20+30'", "a third offset"},
        {{"-geometry", "+-10+20"}, "'+-10+20'", "two signs"},
        {{"-geometry", "+a+b"}, "'+a+b'", "no digits"},
        {{"-geometry", ""}, "''", "empty"},
        {{"-geometry", "+99999999999+0"}, "'+99999999999+0'", "an offset that would overflow"},
        {{"--above", "--below"}, "--above and --below", "both stackings at once"},
        {{"--below=yes"}, "'--below'", "a switch given a value"},
        {{"--help=me"}, "'--help'", "help takes no value either"},
        {{"-geometry=+1+2"}, "'-geometry=+1+2'", "'=' belongs to the double-dash forms"},
        {{"--geometry", "+1+2", "--bogus", "--help"}, "'--bogus'", "the first bad argument ends the reading"},
        {{"--platform"}, "'--platform'", "value missing at the end"},
        {{"--platform", "gdi"}, "'gdi'", "a window system no program has"},
        {{"--platform="}, "''", "an empty name"},
        {{"--platform", "Wayland"}, "'Wayland'", "names are lower case"},
        {{"--theme", "sepia"}, "'sepia'", "a theme there is not"},
        {{"--theme", "Dark"}, "'Dark'", "theme names are lower case"},
        {{"--theme"}, "'--theme'", "value missing at the end"},
        {{"--theme="}, "''", "an empty theme"},
        {{"--outline=yes"}, "'--outline'", "a switch given a value"},
        {{"--no-seconds=1"}, "'--no-seconds'", "a switch given a value"},
        {{"--zone"}, "'--zone'", "value missing at the end"},
        {{"--zone="}, "--zone", "an empty zone"},
        {{"--label", std::string(33, 'x')}, "33", "a label longer than 32 characters"},
        {{"--label", "a\tb"}, "--label", "a control character"},
        {{"--label", "\xC3"}, "--label", "a UTF-8 sequence cut short"},
        {{"--label", "\xC0\xAF"}, "--label", "an overlong UTF-8 form"},
        {{"--label", "\xED\xA0\x80"}, "--label", "a surrogate"},
        {{"--name", "paris/2"}, "'paris/2'", "a name that would be a folder"},
        {{"--name", ".."}, "'..'", "a name that would leave the state folder"},
        {{"--name="}, "''", "an empty name"},
        {{"--name", std::string(65, 'n')}, "64", "a name longer than 64"},
        {{"-geometry", "+99999+99999"}, "'+99999+99999'", "beyond X's 16-bit coordinates"},
        {{"-geometry", "+32768+0"}, "'+32768+0'", "one past the largest"},
        {{"--output", "DP 1"}, "'DP 1'", "a monitor name with a space"},
        {{"--output="}, "''", "an empty monitor name"},
    };
    for (const BadCase& c : cases) {
        // Brackets keep the borders between arguments visible in a failure, so {"-geometry", ""}
        // reads [-geometry][] and the empty one is not lost.
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown + ": " + c.reason);
        const CommandLine result = ParseCommandLine(c.arguments);
        EXPECT_EQ(result.action, Action::error);
        EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the message begins with the program's name.
        EXPECT_EQ(result.error.rfind("dialclock: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("--help"), std::string::npos) << "points at --help: " << result.error;
        // The parser's text has no line end of its own. The reports that RunProgram makes do end
        // in one, as the table in HelpVersionAndBadOptionsAnswerWithoutAWindow shows.
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line: " << result.error;
    }
}

// The result is the window's top-left corner in screen coordinates. From the left or top, the
// offset is added to that edge of the monitor; from the right or bottom, the window's side and the
// offset are taken off the far edge. For "+5-7" and a 600 pixel window: x = 1920 + 5 = 1925, y =
// 1024 - 600 - 7 = 417.
TEST(CommandLineTest, GeometryPositionCountsFromTheMonitorsEdges)
{
    // A second monitor right of a first one, as a window is centred on.
    const RECT monitor{1920, 0, 3200, 1024};
    const struct {
        GeometryOffsets offsets;
        // The monitor starts at x = 1920, so a result that left out its origin would fail in these
        // rows.
        TPoint expected;
        const char* reason;
    } cases[] = {
        {{0, 0, false, false}, {1920, 0}, "+0+0: the monitor's top-left corner"},
        {{10, 20, false, false}, {1930, 20}, "+10+20"},
        {{0, 0, true, true}, {2600, 424}, "-0-0: right and bottom edges on the monitor's"},
        {{20, 20, true, false}, {2580, 20}, "-20+20: 20 pixels in from the right edge"},
        {{5, 7, false, true}, {1925, 417}, "+5-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(GeometryPosition(c.offsets, monitor, 600, 600), c.expected);
    }
}

// The headless screen and reports are reached through free functions and outlast a single test, so
// the fixture sets them to a known state before a test and puts the screen back after it.
class ProgramOnHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::clear_command_line_reports();
        headless::set_screen(RECT{0, 0, 1024, 768});
    }
    // A test may set another screen, as the geometry test below does; later tests count on 1024 by
    // 768.
    void TearDown() override { headless::set_screen(RECT{0, 0, 1024, 768}); }

    // Makes the clock's form as the program does and shows it.
    const headless::WindowRecord& show_with(const std::string& arguments)
    {
        // The options are applied after the form is made and before it is shown, so place and
        // stacking are settled by the time the window appears. The form is kept in m_form because
        // a local one would be destroyed on return, while the caller still reads its window's
        // record.
        const CommandLine command = ParseCommandLine(split(arguments));
        EXPECT_EQ(command.action, Action::run);
        m_form = NewForm<TForm1>();
        ApplyCommandLine(*m_form, command);
        m_form->Show();
        return headless::record(m_form->Handle());
    }

    // Declared before m_form, so it is constructed first and destroyed last: the form lives wholly
    // within the fixed time.
    FixedClock m_clock{test::at(2026, 12, 15, 10, 8, 30, 0)};
    FormPtr<TForm1> m_form;
};

// The face is 600 pixels a side here, so the centre on 1024 by 768 puts the corner at (1024 - 600)
// / 2 = 212 and (768 - 600) / 2 = 84.
TEST_F(ProgramOnHeadlessTest, WithoutOptionsTheClockIsCentredAndStackedAsAnyWindow)
{
    const headless::WindowRecord& window = show_with("");
    EXPECT_EQ(window.x, 212);
    EXPECT_EQ(window.y, 84);
    EXPECT_EQ(window.stacking, WindowStacking::normal);
}

TEST_F(ProgramOnHeadlessTest, GeometryReplacesTheCentreOnTheMonitorTheClockWouldBeCentredOn)
{
    // A screen that does not start at 0,0 tells apart the possible mistakes: centred, the window
    // would be at 440,262, and without the origin -0-0 would give 680,424 instead of 780,474.
    headless::set_screen(RECT{100, 50, 1380, 1074});
    const headless::WindowRecord& window = show_with("-geometry -0-0 --below");
    EXPECT_EQ(window.x, 1380 - 600);
    EXPECT_EQ(window.y, 1074 - 600);
    EXPECT_EQ(window.stacking, WindowStacking::below);
    // Shown once: the window does not appear in the centre first and get shown again at its place.
    EXPECT_EQ(window.shows, 1);
}

TEST_F(ProgramOnHeadlessTest, HelpVersionAndBadOptionsAnswerWithoutAWindow)
{
    // Compared with the count at the start rather than with zero, so windows recorded by earlier
    // tests do not matter.
    const size_t windows_before = headless::windows().size();
    const struct {
        std::vector<std::string> arguments;
        // 0 when the program gave the answer asked for, 2 when it refused the command line.
        int status;
        CommandLineReport kind;
        // The exact text, line end included. The unknown zone is refused here and not by
        // ParseCommandLine, which takes the name as given; its row needs a zone database without
        // Mars/Olympus.
        std::string text;
    } cases[] = {
        {{"--version"}, 0, CommandLineReport::information, "dialclock 1.1.0\n"},
        {{"--help"}, 0, CommandLineReport::information, UsageText()},
        {{"-h", "--bogus"}, 0, CommandLineReport::information, UsageText()},
        {{"--bogus"}, 2, CommandLineReport::error,
         "dialclock: unknown option '--bogus'; see 'dialclock --help'\n"},
        {{"--zone", "Mars/Olympus"}, 2, CommandLineReport::error,
         "dialclock: --zone: no time zone 'Mars/Olympus' in the system's zone database (/usr/share/zoneinfo)\n"},
    };
    for (const auto& c : cases) {
        // front() needs at least one argument. A row with none would also ask RunProgram for the
        // clock itself, not for an answer.
        SCOPED_TRACE(c.arguments.front());
        // Cleared for each row, so that report 0 below belongs to this row and the count of one is
        // its own.
        headless::clear_command_line_reports();
        EXPECT_EQ(RunProgram(c.arguments), c.status);
        // ASSERT, not EXPECT: the next lines read report 0, which must not be touched if the list
        // is empty.
        ASSERT_EQ(headless::command_line_reports().size(), 1u);
        EXPECT_EQ(headless::command_line_reports()[0].kind, c.kind);
        EXPECT_EQ(headless::command_line_reports()[0].text, c.text);
        EXPECT_EQ(headless::windows().size(), windows_before) << "no window is made";
    }
}

TEST(UsageTextTest, NamesEveryOptionTheParserAccepts)
{
    const std::string usage = UsageText();
    // "-h," is looked for with its comma because "-h" alone would be found inside "--help". The
    // last entry holds the theme names together, so the usage text must list the four in this
    // order.
    for (const char* option : {"-geometry", "--geometry", "-display", "--display", "--above", "--below", "-h,",
                               "--help", "--version", "--size", "--forget-position",
                               "--platform", "--theme", "--outline", "--no-seconds", "--zone", "--label", "--name", "--output", "classic|light|dark|auto"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Each line fits the width of a message box without wrapping.
    std::istringstream lines(usage);
    // getline drops the line end, so the 50 covers the visible text alone. size() counts bytes,
    // which means a character outside ASCII would use up more than one of them.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 50u) << line;
}

}  // namespace
