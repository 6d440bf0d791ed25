// The themes and the rim on a real X server: each part of the face stands
// out from what it touches on the desktops it is meant for, a bad theme
// name is refused, and the automatic theme follows the desktop portal.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "support/contrast.h"
#include "x11/face_look.h"
#include "x11/x_look.h"
#include "x11/x_server.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The programs started here never see the user's remembered position.
const test::PrivateStateFolder g_state_folder;

const std::string kProgram = DIALCLOCK_PROGRAM;
// Side of the captured square in pixels. part_contrasts gets it as both width and height, so it
// has to match the size of the capture.
constexpr int kFace = 600;

// A file that does not exist yet reads as an empty string, so a poll may call this before the
// program that writes the file has created it.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Paints the whole desktop one colour: the root window's background.
void paint_desktop(Display* display, uint32_t rgb)
{
    const Window root = DefaultRootWindow(display);
    // The colour goes in as a raw pixel value, which equals 0xRRGGBB only on a TrueColor visual
    // with red in the high byte. Setting the background repaints nothing by itself; the clear does
    // that, and the sync waits until the server has done it, so a clock started next finds the new
    // ground.
    XSetWindowBackground(display, root, rgb);
    XClearWindow(display, root);
    XSync(display, False);
}

// The face's square as the screen shows it once the clock has drawn it:
// at least `parts` colours other than the ground cover 30 pixels or more.
test::Capture shown_face(Display* display, Window window, uint32_t ground, size_t parts)
{
    // Lives outside the lambda so that the last capture survives a timeout. The caller then
    // measures whatever was on the screen, and its own checks report what is lacking.
    test::Capture square;
    test::eventually(
        [&] {
            const platform::RECT at = test::screen_rect(display, window);
            square = test::capture_screen(display, at.left, at.top, kFace, kFace);
            return test::part_contrasts(square.rgb, kFace, kFace, ground).size() >= parts;
        },
        10);
    return square;
}

// One server and one looking connection serve a whole suite, while each test starts its own clock
// process. The static members are shared with derived fixtures, but GoogleTest runs suites one
// after another and calls the suite set-up for each, so every suite gets a fresh server.
class ThemeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new test::XServer(1024, 768, test::WindowManager::none);
        s_look = XOpenDisplay(s_server->name().c_str());
    }
    static void TearDownTestSuite()
    {
        // The connection closes before the server goes: Xlib ends the whole process when it finds
        // its server gone.
        if (s_look)
            XCloseDisplay(s_look);
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_look, nullptr);
        // The process id keeps test programs running side by side apart. Tests within one process
        // reuse the name, and TearDown removes the file between them.
        m_stderr = ::testing::TempDir() + "dialclock-theme-stderr-" + std::to_string(getpid()) + ".txt";
    }
    void TearDown() override
    {
        stop_clock();
        std::remove(m_stderr.c_str());
    }

    void start_clock(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {})
    {
        // After the script, sh takes the next word as $0, here the program, and the one after as
        // $1, the error file. The shift drops that file, so {"--theme", "sepia"} runs the program
        // with just those two arguments. The exec replaces the shell, so m_clock is the clock's
        // own process and both the signal and the exit status are the clock's.
        std::vector<std::string> command = {"sh", "-c", "err=$1; shift; exec \"$0\" \"$@\" 2>\"$err\"", kProgram,
                                            m_stderr};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = {"DISPLAY=" + s_server->name()};
        environment.insert(environment.end(), env.begin(), env.end());
        m_clock = test::spawn(command, environment);
    }
    // Gives -1 when no clock is running, so TearDown can call it after a test that has already
    // stopped its clock.
    int stop_clock()
    {
        if (m_clock <= 0)
            return -1;
        kill(m_clock, SIGTERM);
        const int status = test::wait_for_exit(m_clock, 10);
        m_clock = -1;
        // The server drops a client's windows a little after the process ends. Without this wait
        // the next search for "Form1" could find the old clock's window.
        test::eventually([] { return test::find_window(s_look, "Form1") == 0; }, 5);
        return status;
    }

    static test::XServer* s_server;
    static Display* s_look;
    pid_t m_clock = -1;
    std::string m_stderr;
};

test::XServer* ThemeTest::s_server = nullptr;
Display* ThemeTest::s_look = nullptr;

}  // namespace

TEST_F(ThemeTest, EveryPartStandsOutOnTheDesktopsItIsMeantFor)
{
    for (const test::ReadableCase& c : test::readable_cases()) {
        const std::string name = test::describe(c);
        SCOPED_TRACE(name);
        paint_desktop(s_look, c.ground);
        start_clock(c.arguments);
        const Window window = test::wait_for_viewable_window(s_look, "Form1");
        ASSERT_NE(window, 0u);
        const test::Capture square = shown_face(s_look, window, c.ground, 5);
        const std::string fault =
            test::contrast_fault(test::part_contrasts(square.rgb, kFace, kFace, c.ground), test::kMinContrast);
        // GoogleTest evaluates the streamed part only when the check fails, so a capture is saved
        // just for the faulty cases.
        EXPECT_EQ(fault, "") << "saved as " << test::save_capture(square, "x11-" + name);
        // The clock must be gone before the next round, which looks for a window of the same name.
        // Its error output is read after the exit, when nothing more can be added to it.
        EXPECT_EQ(stop_clock(), 0);
        EXPECT_EQ(read_file(m_stderr), "");
    }
}

// The measure is not met by chance: the classic colours, which the face
// keeps by default, do not read on a dark desktop.
TEST_F(ThemeTest, TheClassicFaceFallsShortOnADarkDesktop)
{
    constexpr uint32_t kDark = 0x202830;
    paint_desktop(s_look, kDark);
    start_clock({});
    const Window window = test::wait_for_viewable_window(s_look, "Form1");
    ASSERT_NE(window, 0u);
    const test::Capture square = shown_face(s_look, window, kDark, 5);
    // By the WCAG contrast formula, navy on this ground comes to about 1.07 to 1 and aqua to about
    // 11.9 to 1, so the limit of 3.0 lies well between the two colours checked below.
    const std::string fault = test::contrast_fault(test::part_contrasts(square.rgb, kFace, kFace, kDark), 3.0);
    EXPECT_NE(fault.find("#000080"), std::string::npos) << "the navy hands: " << fault;
    EXPECT_EQ(fault.find("#00FFFF"), std::string::npos) << "the aqua ticks read: " << fault;
}

TEST_F(ThemeTest, ABadThemeNameIsOneLineAndStatusTwoWithoutAWindow)
{
    start_clock({"--theme", "sepia"});
    const int status = test::wait_for_exit(m_clock, 10);
    // The clock ended by itself and has been waited for; forgetting its id keeps TearDown from
    // signalling it.
    m_clock = -1;
    EXPECT_EQ(status, 2);
    const std::string message = read_file(m_stderr);
    EXPECT_NE(message.find("'sepia'"), std::string::npos) << message;
    // The first newline must also be the last character. For an empty message both sides would be
    // npos and agree, which the check for the name above rules out.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(test::find_window(s_look, "Form1"), 0u);
}

// ---------------------------------------------------------------------------
// The automatic theme against a real desktop portal (xdg-desktop-portal with
// its GTK backend, which serves GNOME's color-scheme setting) on a private
// session bus. The bus activates nothing, so that "no portal" means none.

namespace {

constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
constexpr const char* kPortalGtk = "/usr/libexec/xdg-desktop-portal-gtk";

bool executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// The name goes into the shell command unquoted, so it must be a plain word like the fixed ones in
// SetUp.
bool on_path(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command to its end; its exit status.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    return test::wait_for_exit(test::spawn(argv, env, test::Output::discard), 20);
}

// Adds a session bus and a settings folder of its own to each test. The portal is started
// separately by start_portal, so a test can also run with a bus that has none.
class PortalTest : public ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        // A skip returns from SetUp and leaves out the test body, but TearDown still runs. It then
        // finds an empty m_dir and ids of -1, and has nothing of the bus to clear.
        for (const char* program : {kPortal, kPortalGtk})
            if (!executable(program))
                GTEST_SKIP() << program << " is missing; install xdg-desktop-portal and xdg-desktop-portal-gtk";
        for (const char* program : {"dbus-daemon", "gsettings", "gdbus"})
            if (!on_path(program))
                GTEST_SKIP() << program << " is missing; install dbus-daemon and libglib2.0-bin";
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char dir_template[] = "/tmp/dialclock-portal.XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        m_dir = dir_template;
        const std::string config = m_dir + "/session.conf";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the daemon reads it.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                 "<auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string address_file = m_dir + "/address";
        m_bus = test::spawn({"sh", "-c", "exec dbus-daemon --config-file=\"$0\" --nofork --print-address >\"$1\"",
                             config, address_file},
                            {}, test::Output::discard);
        // The shell creates the file before the daemon has printed anything, so its existence
        // proves nothing; the newline shows that the whole address is there.
        ASSERT_TRUE(test::eventually([&] { return read_file(address_file).find('\n') != std::string::npos; }))
            << "the session bus started";
        const std::string address = read_file(address_file);
        // The address is cut before its newline, which would otherwise become part of the
        // variable. The keyfile backend stores settings below XDG_CONFIG_HOME, so gsettings and
        // the portal's backend share them there and the user's own settings stay untouched.
        m_env = {"DBUS_SESSION_BUS_ADDRESS=" + address.substr(0, address.find('\n')),
                 "DISPLAY=" + s_server->name(),
                 "XDG_CURRENT_DESKTOP=GNOME",
                 "GSETTINGS_BACKEND=keyfile",
                 "XDG_CONFIG_HOME=" + m_dir + "/config",
                 "XDG_RUNTIME_DIR=" + m_dir};
        paint_desktop(s_look, 0x808080);
    }

    void TearDown() override
    {
        // The clock stops first and the bus last, so no program loses its bus while still running.
        // The folder is removed once they have been stopped.
        ThemeTest::TearDown();
        for (pid_t* pid : {&m_portal, &m_portal_gtk, &m_bus})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                test::wait_for_exit(*pid, 5);
                *pid = -1;
            }
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    void set_color_scheme(const char* value)
    {
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(run({"gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value}, m_env), 0);
    }

    // The portal's answer to Read, as gdbus prints it.
    std::string portal_read()
    {
        const std::string out = m_dir + "/read";
        // The exit status is ignored on purpose of the polling: until the portal answers, the file
        // holds gdbus's error text, in which start_portal finds no "uint32".
        run({"sh", "-c",
             "exec gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop "
             "-m org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme >\"$0\" 2>&1",
             out},
            m_env);
        return read_file(out);
    }

    void start_portal()
    {
        // The backend is started by hand because this bus activates nothing.
        m_portal_gtk = test::spawn({kPortalGtk}, m_env, test::Output::discard);
        m_portal = test::spawn({kPortal, "-r"}, m_env, test::Output::discard);
        ASSERT_TRUE(test::eventually([&] { return portal_read().find("uint32") != std::string::npos; }, 15))
            << "the portal answers: " << portal_read();
    }

    // The theme the clock shows once it shows a face.
    std::string clock_theme()
    {
        const Window window = test::wait_for_viewable_window(s_look, "Form1");
        if (!window)
            return "no window";
        std::string theme;
        // An empty name means no theme was recognised yet, so the poll goes on; after a timeout
        // the caller gets that empty name.
        test::eventually([&] {
            const platform::RECT at = test::screen_rect(s_look, window);
            theme = test::theme_shown(test::capture_screen(s_look, at.left, at.top, kFace, kFace).rgb);
            return !theme.empty();
        });
        return theme;
    }

    std::string m_dir;
    std::vector<std::string> m_env;
    pid_t m_bus = -1, m_portal = -1, m_portal_gtk = -1;
};

}  // namespace

TEST_F(PortalTest, ADarkPreferenceStartsDarkAndAChangeShowsAtTheNextTick)
{
    set_color_scheme("prefer-dark");
    start_portal();
    // Read wraps the value in two variants, hence the doubled angle brackets around the number.
    ASSERT_NE(portal_read().find("<<uint32 1>>"), std::string::npos) << portal_read();
    start_clock({"--theme", "auto"}, m_env);
    EXPECT_EQ(clock_theme(), "dark");

    // The portal tells the running clock; a tick is 200 ms, and the
    // portal's signal follows the setting within a moment.
    set_color_scheme("default");
    const Window window = test::find_window(s_look, "Form1");
    std::string theme;
    // The first captures may still show the dark face, so this polls for the light one. The last
    // theme seen is kept outside the lambda for the failure message.
    const bool light = test::eventually(
        [&] {
            const platform::RECT at = test::screen_rect(s_look, window);
            theme = test::theme_shown(test::capture_screen(s_look, at.left, at.top, kFace, kFace).rgb);
            return theme == "light";
        },
        3);
    EXPECT_TRUE(light) << "shows " << theme;
    set_color_scheme("prefer-dark");
    EXPECT_TRUE(test::eventually(
        [&] {
            const platform::RECT at = test::screen_rect(s_look, window);
            return test::theme_shown(test::capture_screen(s_look, at.left, at.top, kFace, kFace).rgb) == "dark";
        },
        3));
    EXPECT_EQ(stop_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}

TEST_F(PortalTest, NoPortalOrNoBusIsLightWithoutALine)
{
    start_clock({"--theme", "auto"}, m_env);
    EXPECT_EQ(clock_theme(), "light") << "a bus without a portal";
    EXPECT_EQ(stop_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");

    // The runtime folder is named too because D-Bus libraries may fall back to a socket called
    // "bus" in it. This one holds none, as the test's daemon listens in /tmp.
    start_clock({"--theme", "auto"}, {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + m_dir});
    EXPECT_EQ(clock_theme(), "light") << "no session bus at all";
    EXPECT_EQ(stop_clock(), 0);
    EXPECT_EQ(read_file(m_stderr), "");
}
