// The remembered position: its file's text, the atomic write, what a start
// does with the file, and coming back when the monitors change.
#include "app/Main1.h"
#include "app/command_line.h"
#include "app/placement.h"
#include "app/position_store.h"
#include "platform/headless/headless.h"
#include "platform/test_hooks.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// A file that cannot be opened gives an empty string, so a caller that must tell a missing file
// from an empty one asks exists() as well. Binary mode keeps CRLF and odd bytes as they are on the
// disk.
std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to read it.
void write_whole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// True for a folder as well as for a plain file, since it asks whether stat() finds something at
// the path and not what it finds.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

TEST(PlacementText, RoundTripsAndRefusesWhatItDidNotWrite)
{
    // The sizes 120 and 2400 are the ends of the accepted range; the table below refuses 119 and
    // 2401. Negative coordinates belong to monitors left of or above the primary one, and the last
    // place carries a monitor name full of backslashes, which must come back unchanged.
    for (const Placement& place : {Placement{340, 212, 600}, Placement{-1920, -5, 120}, Placement{0, 0, 2400},
                                   Placement{12, 34, 300, "\\\\.\\DISPLAY2"}})
        EXPECT_EQ(ParsePlacement(FormatPlacement(place)), place);

    // nullopt means that the whole text is refused: one bad line spoils the good ones beside it,
    // and no half-filled Placement comes back. Order, comments, blank lines and CRLF are free,
    // while each key may stand once and has to be known.
    const struct {
        std::string text;
        std::optional<Placement> expected;
        const char* reason;
    } cases[] = {
        {"x=1\ny=2\nsize=300\n", Placement{1, 2, 300}, "the three keys"},
        {"size=300\ny=2\nx=1", Placement{1, 2, 300}, "any order, no final newline"},
        {"# note\r\n\r\nx=-10\r\ny=20\r\nsize=120\r\n", Placement{-10, 20, 120}, "comments, blank lines, CRLF"},
        {"", std::nullopt, "empty"},
        {"x=1\ny=2\n", std::nullopt, "no size"},
        {"x=1\nx=1\ny=2\nsize=300\n", std::nullopt, "a key twice"},
        {"x=1\ny=2\nsize=300\nwidth=3\n", std::nullopt, "an unknown key"},
        {"x = 1\ny=2\nsize=300\n", std::nullopt, "spaces around '='"},
        {"x=1\ny=2\nsize=119\n", std::nullopt, "a face smaller than the smallest"},
        {"x=1\ny=2\nsize=2401\n", std::nullopt, "a face larger than the largest"},
        {"x=99999999999\ny=2\nsize=300\n", std::nullopt, "a number that would overflow"},
        {"x=\ny=2\nsize=300\n", std::nullopt, "no digits"},
        {"x=-\ny=2\nsize=300\n", std::nullopt, "a sign alone"},
        {"x=1.5\ny=2\nsize=300\n", std::nullopt, "not a whole number"},
        {"x=1\ny=2\nsize=300\ngarbage\n", std::nullopt, "a line without '='"},
        {"x=1\0\ny=2\nsize=300\n", std::nullopt, "a stray zero byte"},
        {"x=1\ny=2\nsize=300\noutput=HDMI-1\n", Placement{1, 2, 300, "HDMI-1"}, "on a named monitor"},
        {"output=\\\\.\\DISPLAY2\nx=1\ny=2\nsize=300\n", Placement{1, 2, 300, "\\\\.\\DISPLAY2"},
         "Windows' name, first"},
        {"x=1\ny=2\nsize=300\noutput=\n", std::nullopt, "an empty monitor name"},
        {"x=1\ny=2\nsize=300\noutput=DP 1\n", std::nullopt, "a space in the name"},
        {"x=1\ny=2\nsize=300\noutput=A\noutput=A\n", std::nullopt, "the monitor twice"},
        {"x=1\ny=2\nsize=300\noutput=" + std::string(65, 'M') + "\n", std::nullopt, "a name far too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(ParsePlacement(c.text), c.expected);
    }
    // The three keys are valid and a line starting with '#' is a comment, so the length of the
    // text is what gets it refused.
    EXPECT_EQ(ParsePlacement("x=1\ny=2\nsize=300\n" + std::string(5000, '#')), std::nullopt) << "far too long";
}

TEST(PlacementOnMonitors, KeptOnMovesAPlaceOntoItsMonitorAsLittleAsItTakes)
{
    // The monitor is 1920 by 1080 and starts at x = 1280, so a fault that takes zero for its left
    // edge shows up. A face of 600 can stand at most at x = 3200 - 600 = 2600 and y = 1080 - 600 =
    // 480. For the face of 1200 the bottom edge would ask for y = -120; the top edge wins and
    // gives 0.
    const RECT monitor{1280, 0, 3200, 1080};
    const struct {
        TPoint at;
        int size;
        TPoint expected;
        const char* reason;
    } cases[] = {
        {{1500, 100}, 600, {1500, 100}, "wholly on it already"},
        {{3000, 100}, 600, {2600, 100}, "off the right edge: in by as much"},
        {{1000, -50}, 600, {1280, 0}, "off the left and the top"},
        {{1500, 900}, 600, {1500, 480}, "off the bottom"},
        {{2147483000, 2147483000}, 600, {2600, 480}, "far out, without wrapping"},
        {{1500, 100}, 1200, {1500, 0}, "taller than the monitor: at its top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const TPoint kept = KeptOn(monitor, c.at, c.size, c.size);
        EXPECT_EQ(kept.x, c.expected.x);
        EXPECT_EQ(kept.y, c.expected.y);
    }
    // FindMonitor returns a pointer into the caller's vector, which is why addresses are compared
    // here. The pointer is good as long as the vector lives and is not changed.
    const std::vector<MonitorInfo> monitors{{"\\\\.\\DISPLAY1", {0, 0, 1280, 1024}, true},
                                            {"\\\\.\\DISPLAY2", monitor, false}};
    EXPECT_EQ(FindMonitor(monitors, "\\\\.\\DISPLAY2"), &monitors[1]) << "by the device's name";
    EXPECT_EQ(FindMonitor(monitors, "2"), &monitors[1]) << "by Windows' number";
    EXPECT_EQ(FindMonitor(monitors, "3"), nullptr);
    EXPECT_EQ(FindMonitor(monitors, ""), nullptr) << "no name names none";
}

TEST(PlacementOnMonitors, OnlyAFaceWhollyOnOneMonitorFits)
{
    // Right and bottom edges are exclusive. A face of 600 at (680, 424) ends at 1280 and 1024 and
    // still fits, while x = 681 ends at 1281, one pixel over the seam. Being covered by two
    // monitors together does not count. In the last case x + 2400 is 2147485400, more than a
    // 32-bit int holds, so the sum must not be taken in plain int.
    const std::vector<RECT> two{{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}};
    const struct {
        Placement place;
        std::vector<RECT> monitors;
        bool fits;
        const char* reason;
    } cases[] = {
        {{340, 212, 600}, two, true, "in the middle of the first"},
        {{0, 0, 600}, two, true, "in the top-left corner"},
        {{680, 424, 600}, two, true, "touching the bottom-right corner from inside"},
        {{681, 424, 600}, two, false, "across the seam: on both monitors, wholly on neither"},
        {{1600, 100, 600}, two, true, "on the second"},
        {{-1, 0, 600}, two, false, "one pixel off the left edge"},
        {{340, 212, 600}, {{0, 0, 640, 480}}, false, "the screen shrank under it"},
        {{20, 0, 600}, {{0, 0, 640, 480}}, false, "taller than the screen"},
        {{0, 0, 120}, {}, false, "no monitor at all"},
        {{2147483000, 0, 2400}, two, false, "far out, without wrapping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(FitsOnAMonitor(c.place, c.monitors), c.fits);
    }
}

// A state folder of the test's own, in place of the user's.
class StateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the name it chose over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/dialclock-state-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        // The old value is copied before setenv() replaces it, because the pointer from getenv()
        // need not stay valid after that. Without a variable m_saved stays empty, which TearDown
        // tells apart from one set to an empty text.
        if (const char* before = std::getenv("XDG_STATE_HOME"))
            m_saved = before;
        ::setenv("XDG_STATE_HOME", m_root.c_str(), 1);
        m_file = m_root + "/dialclock/position";
        // On this screen a face of 600 pixels is centred at ((1280 - 600) / 2, (1024 - 600) / 2) =
        // (340, 212), the place many tests expect.
        headless::set_screen(RECT{0, 0, 1280, 1024});
        headless::clear_command_line_reports();
    }

    // The environment, the chosen name, the form options and the headless screen settings are not
    // members of the fixture and outlast it. A test that changes another setting of this kind has
    // to put it back here, or the next test starts with it.
    void TearDown() override
    {
        if (m_saved)
            ::setenv("XDG_STATE_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        headless::set_screen(RECT{0, 0, 1024, 768});
        // A test may have let go of its form already; resetting an empty pointer does nothing.
        m_form.reset();
        UsePlaceOf({});
        TForm1::SetOptionsOfNewForms(ClockOptions{});
        headless::set_monitor_names({});
        headless::set_display_scale(DisplayScale{});
        // The removal is recursive because tests leave files, folders and even a folder in place
        // of the position file below m_root.
        const std::string remove = "rm -rf '" + m_root + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    // The result of mkdir() is not looked at, since the folder is already there from the second
    // call on. The text goes straight into the file without the program's own writer, so malformed
    // content can be planted too.
    void write_file(const std::string& text)
    {
        ::mkdir((m_root + "/dialclock").c_str(), 0700);
        write_whole(m_file, text);
    }

    // Starts the clock's form as the program does and shows it.
    const headless::WindowRecord& start(const std::vector<std::string>& arguments)
    {
        const CommandLine command = ParseCommandLine(arguments);
        EXPECT_EQ(command.action, CommandLine::Action::run) << command.error;
        // The name decides which file is read, so it is set before the remembered place is asked
        // for.
        UsePlaceOf(command.name);
        const std::optional<Placement> remembered = RememberedPlaceFor(command);
        // The options apply to forms made from now on, so they have to be set before NewForm
        // constructs one.
        TForm1::SetOptionsOfNewForms(OptionsFor(command, remembered));
        m_form = NewForm<TForm1>();
        // The place is applied before Show(), and from the same remembered value as the options,
        // so size and position cannot come from two different readings of the file.
        ApplyCommandLine(*m_form, command, remembered);
        m_form->Show();
        // The reference stays tied to the window: later moves show up in its x and y without
        // another call. Read it before m_form is reset.
        return headless::record(m_form->Handle());
    }

    // The user drags the window to (x, y) with the right button and lets go.
    void user_moves_to(int x, int y)
    {
        // The test moves the window itself between the press and the end of the move.
        // WM_EXITSIZEMOVE is where the form decides whether to write: if the window stands where
        // it stood before, no file is written.
        headless::send(m_form->Handle(), WM_RBUTTONDOWN);
        MoveWindow(m_form->Handle(), x, y);
        headless::send(m_form->Handle(), WM_EXITSIZEMOVE);
    }

    // m_file is the file of the clock without a name. A named clock uses the same folder with "-"
    // and its name added, as in position-paris.
    std::string m_root, m_file;
    // Empty when XDG_STATE_HOME was not set before the test.
    std::optional<std::string> m_saved;
    // Members are destroyed in reverse order, so this one, declared before m_form, outlives the
    // form.
    FixedClock m_clock{test::at(2026, 12, 15, 10, 8, 30, 0)};
    // One form at a time: tests that start the clock again reset this first.
    FormPtr<TForm1> m_form;
};

TEST_F(StateFolderTest, TheFileIsUnderXdgStateHomeElseUnderHome)
{
    EXPECT_EQ(StateFilePath("dialclock", "position"), m_file);
    // A copy, because HOME itself is overwritten further down and has to be put back from it.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (home.empty() || home[0] != '/')
        GTEST_SKIP() << "no home to fall back to";
    // A relative XDG_STATE_HOME counts as if it were not set, so both of the next checks expect
    // the same path. TearDown restores that variable, whatever is done to it here.
    const std::string expected = home + "/.local/state/dialclock/position";
    ::setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(StateFilePath("dialclock", "position"), expected);
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(StateFilePath("dialclock", "position"), expected);
    ::setenv("HOME", "", 1);
    // With XDG_STATE_HOME unset and HOME empty there is no base left, and the answer is an empty
    // path. HOME is restored right after by the test itself, as TearDown does not know about it;
    // EXPECT rather than ASSERT makes sure that line is reached.
    EXPECT_EQ(StateFilePath("dialclock", "position"), "") << "no home, no folder";
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(StateFolderTest, RoundTripMakesTheFolderAndSaysNothing)
{
    testing::internal::CaptureStderr();
    // A missing file is an ordinary start and stays silent, unlike a malformed one, which costs a
    // line on stderr.
    EXPECT_EQ(RecallPlace(), std::nullopt) << "no file: the first start";
    // SetUp makes just the root, so this first write has to make the dialclock folder too. The
    // second one below replaces a file that exists.
    RememberPlace(Placement{100, 200, 300});
    EXPECT_EQ(RecallPlace(), (Placement{100, 200, 300}));
    RememberPlace(Placement{-5, 7, 2400});
    EXPECT_EQ(RecallPlace(), (Placement{-5, 7, 2400}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(exists(m_file + ".new")) << "no temporary file is left behind";
}

TEST_F(StateFolderTest, AWriteStoppedBeforeTheRenameLeavesTheOldFile)
{
    RememberPlace(Placement{100, 200, 300});
    const std::string old_text = read_whole(m_file);

    // The stop holds for one write: the RememberPlace further down goes through again.
    StopNextWriteBeforeRename();
    std::string error;
    // The text goes to the path with ".new" added and is then renamed over the real file. A write
    // that ends between the two steps returns false and leaves the real file as it was.
    EXPECT_FALSE(WriteFileAtomically(m_file, FormatPlacement(Placement{1, 2, 600}), error));
    EXPECT_EQ(read_whole(m_file), old_text) << "the old file, whole";
    EXPECT_EQ(RecallPlace(), (Placement{100, 200, 300}));
    EXPECT_EQ(ParsePlacement(read_whole(m_file + ".new")), (Placement{1, 2, 600}))
        << "the temporary file was written in full before the rename";

    // What the stopped write left behind does not stand in the next one's way.
    RememberPlace(Placement{9, 8, 700});
    EXPECT_EQ(RecallPlace(), (Placement{9, 8, 700}));
    EXPECT_FALSE(exists(m_file + ".new"));
}

TEST_F(StateFolderTest, AFileThatCannotBeReadOrWrittenIsOneLineAndNoMore)
{
    const struct {
        const char* text;
        const char* reason;
    } malformed[] = {
        {"x=1\ny=2\n", "half a file"},
        {"\x89PNG\r\n\x1a\n", "not text"},
        {"x=1\ny=2\nsize=50\n", "a size the face cannot have"},
    };
    // Each refusal must name the file, so that the user can find it, and must be exactly one line,
    // counted by its newline.
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.reason);
        write_file(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RecallPlace(), std::nullopt);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(m_file), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }

    // A folder where the file should be can be neither read nor replaced.
    ::unlink(m_file.c_str());
    // Opening a folder gives no text, and a plain file cannot be renamed over it. This holds for
    // root too, whom permission bits would not stop.
    ASSERT_EQ(::mkdir(m_file.c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RecallPlace(), std::nullopt);
    RememberPlace(Placement{1, 2, 300});
    const std::string said = testing::internal::GetCapturedStderr();
    // RecallPlace and RememberPlace each complain once.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "one line for each: " << said;
    EXPECT_NE(said.find("cannot remember"), std::string::npos) << said;

    // A state folder under a plain file cannot be made.
    write_whole(m_root + "/plain", "");
    ::setenv("XDG_STATE_HOME", (m_root + "/plain").c_str(), 1);
    // The path now leads through a plain file, so making the dialclock folder below it fails.
    // RememberPlace reports that and returns, and the program can go on without a remembered
    // place.
    testing::internal::CaptureStderr();
    RememberPlace(Placement{1, 2, 300});
    const std::string no_folder = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(no_folder.begin(), no_folder.end(), '\n'), 1) << no_folder;
}

TEST_F(StateFolderTest, ForgetPositionDeletesTheFileWithoutAWindow)
{
    // Windows are compared by count before and after, so records left by earlier tests do not
    // matter.
    const size_t windows_before = headless::windows().size();
    RememberPlace(Placement{100, 200, 300});
    EXPECT_EQ(RunProgram({"--forget-position"}), 0);
    EXPECT_FALSE(exists(m_file));
    EXPECT_EQ(RunProgram({"--forget-position"}), 0) << "nothing to forget is fine";
    // SetUp emptied the reports, so whatever stood here would come from these two runs.
    EXPECT_TRUE(headless::command_line_reports().empty());
    EXPECT_EQ(headless::windows().size(), windows_before);
}

TEST_F(StateFolderTest, StartPutsTheClockWhereTheFileSaysWhenItStillFits)
{
    // A remembered place is tested for fit with the size the face will really have. At x = 1000 a
    // face of 300 ends at 1300, off the 1280 wide screen, but with --size 120 it ends at 1120 and
    // stays. When the place is refused the remembered size is still used: (1280 - 300) / 2 = 490
    // and (1024 - 300) / 2 = 362. A -geometry with a position drops the remembered size as well,
    // hence 600.
    const struct {
        const char* file;  // null: no file
        std::vector<std::string> arguments;
        int x, y, size;
        const char* reason;
    } cases[] = {
        {nullptr, {}, 340, 212, 600, "no file: centred, 600 pixels"},
        {"x=10\ny=20\nsize=300\n", {}, 10, 20, 300, "the remembered place and size"},
        {"x=10\ny=20\nsize=300\n", {"--size", "400"}, 10, 20, 400, "--size wins over the remembered size"},
        {"x=10\ny=20\nsize=300\n", {"-geometry", "+30+40"}, 30, 40, 600, "-geometry wins, file unread"},
        {"x=10\ny=20\nsize=300\n", {"-geometry", "200x200"}, 10, 20, 200, "a size alone keeps the place"},
        {"x=1000\ny=20\nsize=300\n", {}, 490, 362, 300, "partly off the screen: centred"},
        {"x=1000\ny=20\nsize=300\n", {"--size", "120"}, 1000, 20, 120, "a smaller face fits there"},
        {"x=-400\ny=-400\nsize=300\n", {}, 490, 362, 300, "on a monitor no longer there: centred"},
        {"x=10\ny=20\n", {}, 340, 212, 600, "malformed: centred, as designed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ::unlink(m_file.c_str());
        if (c.file)
            write_file(c.file);
        const std::string before = c.file ? read_whole(m_file) : "";
        // The malformed case prints its line here; the capture keeps it out of the test's output,
        // and its wording is checked elsewhere.
        testing::internal::CaptureStderr();
        const headless::WindowRecord& window = start(c.arguments);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(window.x, c.x);
        EXPECT_EQ(window.y, c.y);
        EXPECT_EQ(window.params.client_width, c.size);
        EXPECT_EQ(window.params.client_height, c.size);
        if (c.file) {
            EXPECT_EQ(read_whole(m_file), before) << "starting writes nothing";
        } else {
            EXPECT_FALSE(exists(m_file)) << "starting writes nothing";
        }
        // The form goes before the next case deletes or rewrites the file, and the window
        // reference above ends with it.
        m_form.reset();
    }
}

TEST_F(StateFolderTest, EndingAMoveWritesThePlaceEvenAfterGeometry)
{
    start({"-geometry", "300x300+30+40"});
    EXPECT_FALSE(exists(m_file)) << "-geometry alone is not written back";
    // The same place as the start, so this is a press and release without a move.
    user_moves_to(30, 40);
    EXPECT_FALSE(exists(m_file)) << "nor is it after a right click that moved nothing";
    user_moves_to(500, 600);
    // The size that came from -geometry is written along with the place the user chose.
    EXPECT_EQ(RecallPlace(), (Placement{500, 600, 300}));
    m_form.reset();

    // No arguments this time, so place and size can come from the file alone.
    const headless::WindowRecord& window = start({});
    EXPECT_EQ(window.x, 500);
    EXPECT_EQ(window.y, 600);
    EXPECT_EQ(window.params.client_width, 300);
}

TEST_F(StateFolderTest, AFaceLeftOffTheMonitorsComesBackToThePrimaryOnesCentre)
{
    const headless::WindowRecord& window = start({});
    ASSERT_EQ(window.x, 340);
    ASSERT_EQ(window.y, 212);

    // A second monitor comes: the clock stays where it is.
    headless::set_monitors({{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}});
    // The form looks at its place again on this message. It still lies wholly on the first
    // monitor, so nothing moves.
    headless::send(m_form->Handle(), WM_DISPLAYCHANGE);
    EXPECT_EQ(window.x, 340);
    user_moves_to(1500, 100);

    // The second one goes: back to the centre of the primary one.
    headless::set_monitors({{0, 0, 1280, 1024}});
    headless::send(m_form->Handle(), WM_DISPLAYCHANGE);
    EXPECT_EQ(window.x, 340);
    EXPECT_EQ(window.y, 212);

    // The screen shrinks below the face: centred all the same, the face's
    // middle in the screen's.
    headless::set_monitors({{0, 0, 640, 480}});
    headless::send(m_form->Handle(), WM_DISPLAYCHANGE);
    // (640 - 600) / 2 = 20 and (480 - 600) / 2 = -60: the face sticks out equally above and below,
    // where KeptOn would have put it at the top.
    EXPECT_EQ(window.x, 20);
    EXPECT_EQ(window.y, -60);
    // The jumps back to the centre went through WM_DISPLAYCHANGE and not through a user's move, so
    // the file still holds the place on the second monitor.
    EXPECT_EQ(RecallPlace(), (Placement{1500, 100, 600})) << "only the user's moves are remembered";
}

}  // namespace

TEST_F(StateFolderTest, ClocksOfDifferentNamesKeepTheirOwnPlacesAcrossRestarts)
{
    // Three clocks for three cities, started together, each moved once.
    const struct {
        // An empty name stands for a clock started without --name.
        const char* name;
        int x, y;
    } clocks[] = {{"paris", 10, 20}, {"new_york-2", 400, 300}, {"", 650, 100}};
    for (const auto& c : clocks) {
        std::vector<std::string> arguments;
        if (*c.name)
            arguments = {"--name", c.name};
        start(arguments);
        user_moves_to(c.x, c.y);
        m_form.reset();
    }
    EXPECT_TRUE(exists(m_root + "/dialclock/position-paris"));
    EXPECT_TRUE(exists(m_root + "/dialclock/position-new_york-2"));
    EXPECT_EQ(ParsePlacement(read_whole(m_file)), (Placement{650, 100, 600})) << "the unnamed clock's own file";
    // The second round starts after all three moves. If the clocks shared one file, each would
    // come back at the last place written, (650, 100).
    for (const auto& c : clocks) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        if (*c.name)
            arguments = {"--name", c.name};
        const headless::WindowRecord& window = start(arguments);
        EXPECT_EQ(window.x, c.x);
        EXPECT_EQ(window.y, c.y);
        m_form.reset();
    }
    // The last start chose the unnamed clock, so the name has to be set again, or ForgetPlace
    // would delete the wrong file.
    UsePlaceOf("paris");
    EXPECT_EQ(ForgetPlace(), 0);
    EXPECT_FALSE(exists(m_root + "/dialclock/position-paris")) << "--forget-position with --name forgets that place";
    EXPECT_TRUE(exists(m_file));
}

// Two monitors of different sizes side by side, each with its name, as a
// window system that names them has them.
class TwoMonitorsTest : public StateFolderTest {
protected:
    void SetUp() override
    {
        // The base sets a single screen, so it has to run before the two monitors are put in
        // place. Names go with monitors by their order: the first is A, which is also the primary.
        StateFolderTest::SetUp();
        headless::set_monitors({kA, kB});
        headless::set_monitor_names({"A", "B"});
    }

    static constexpr RECT kA{0, 0, 1280, 800};
    static constexpr RECT kB{1280, 0, 3200, 1080};
};

TEST_F(TwoMonitorsTest, OutputPutsTheClockOnTheNamedMonitorAndGeometryMeasuresFromIt)
{
    // Offsets count from the named monitor's edges, and a negative one from its right or bottom
    // edge to the same edge of the face: -20 on B gives 3200 - 20 - 600 = 2580. The offset +2000
    // would start at 3280, beyond B's right edge, so the face is moved in to 2600.
    const struct {
        std::vector<std::string> arguments;
        int x, y;
        const char* reason;
    } cases[] = {
        {{"--output", "B"}, 1280 + (1920 - 600) / 2, (1080 - 600) / 2, "centred on B"},
        {{"--output", "B", "-geometry", "-20+20"}, 3200 - 20 - 600, 20, "20 pixels from B's top right"},
        {{"--output", "A", "-geometry", "-0-0"}, 1280 - 600, 800 - 600, "A's bottom right"},
        {{"--output", "B", "-geometry", "+2000+0"}, 3200 - 600, 0, "a place off B is moved onto it"},
        {{"-geometry", "+30+40"}, 30, 40, "without --output, the primary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        testing::internal::CaptureStderr();
        const headless::WindowRecord& window = start(c.arguments);
        // Moving a place onto its monitor is done without a message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(window.x, c.x);
        EXPECT_EQ(window.y, c.y);
        m_form.reset();
    }
}

TEST_F(TwoMonitorsTest, AnOutputNotConnectedIsOneLineAndThePrimaryServes)
{
    testing::internal::CaptureStderr();
    const headless::WindowRecord& window = start({"--output", "HDMI-9"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("'HDMI-9'"), std::string::npos) << said;
    EXPECT_NE(said.find("A, B"), std::string::npos) << "names the monitors there are: " << said;
    // The first newline is also the last character, so there is one line and it is ended. An empty
    // text would pass this too, as npos equals 0 - 1 in size_t; the checks above rule that out.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(window.x, (1280 - 600) / 2);
    EXPECT_EQ(window.y, (800 - 600) / 2);
}

TEST_F(TwoMonitorsTest, APlaceOnAMonitorIsRememberedFromItAndComesBackThere)
{
    start({});
    user_moves_to(1280 + 300, 200);
    // The window stands at 1580 on the desktop and B starts at 1280, so 300 is stored. Measuring
    // from the monitor's corner is what lets the place survive a new arrangement of the monitors.
    EXPECT_EQ(RecallPlace(), (Placement{300, 200, 600, "B"})) << "kept from B's corner, with B's name";
    m_form.reset();

    // B moved to the other side of A, and grew taller: the clock comes back
    // to the same place on B.
    headless::set_monitors({{1920, 0, 3200, 800}, {0, 0, 1920, 1200}});
    headless::set_monitor_names({"A", "B"});
    const headless::WindowRecord& moved = start({});
    // B now starts at 0, so the stored 300 is also the desktop position.
    EXPECT_EQ(moved.x, 300);
    EXPECT_EQ(moved.y, 200);
    m_form.reset();

    // B shrank below the place: the clock is moved onto B rather than off it.
    headless::set_monitors({{0, 0, 1280, 800}, {1280, 0, 2000, 700}});
    const headless::WindowRecord& kept = start({});
    // B is now 720 by 700. The stored place would end at 2180 and 800, so the face is pushed back
    // to (1400, 100), as little as it takes.
    EXPECT_EQ(kept.x, 2000 - 600);
    EXPECT_EQ(kept.y, 700 - 600);
    m_form.reset();

    // B is gone: the clock comes back to the middle of the primary.
    headless::set_monitors({{0, 0, 1280, 800}});
    headless::set_monitor_names({"A"});
    const headless::WindowRecord& gone = start({});
    // The stored (300, 200) would fit on A too, ending at 900 and 800. Coming out at (340, 100)
    // shows that a place kept for B is not applied to another monitor.
    EXPECT_EQ(gone.x, (1280 - 600) / 2);
    EXPECT_EQ(gone.y, (800 - 600) / 2);
    EXPECT_EQ(RecallPlace(), (Placement{300, 200, 600, "B"})) << "starting writes nothing";
}

TEST_F(TwoMonitorsTest, AFaceBiggerThanItsMonitorIsDrawnAtTheMonitorsSizeWholeOnIt)
{
    // 1200 device pixels at 200 % on a monitor 1080 high.
    headless::set_monitors({{0, 0, 1920, 1080}});
    // The default 600 at a scale of 2 is 1200 device pixels, 120 more than the monitor is high.
    headless::set_display_scale(DisplayScale{2.0, 2.0});
    testing::internal::CaptureStderr();
    const headless::WindowRecord& window = start({});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.params.client_width, 1080);
    // The form's own idea of its face has to follow the reduced window, or drawing and window
    // would disagree.
    EXPECT_EQ(m_form->DeviceFaceSize(), 1080);
    EXPECT_EQ(window.x, (1920 - 1080) / 2);
    // At a start the face is made smaller, 1080 instead of 1200, so it is centred at y = 0 and not
    // above the top edge.
    EXPECT_EQ(window.y, 0) << "wholly on the monitor";
    EXPECT_NE(said.find("bigger than its monitor"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}
