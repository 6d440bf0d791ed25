// Drives a GNOME Shell over its session bus, one command a line on stdin,
// for the tests: runs JavaScript in the shell, takes screenshots, and moves
// and presses a pointer of mutter's remote-desktop device.
//
// usage: gnome_shell_tool   (DBUS_SESSION_BUS_ADDRESS names the shell's bus)
// Commands, each answered with one line, "ok ..." or "error WHAT":
//   eval JS              runs JS in the shell (which must run with
//                        --unsafe-mode); "ok RESULT", the result as JSON
//   screenshot PATH      the whole screen as a PNG file at PATH; "ok"
//   pointer              starts a remote-desktop session whose pointer the
//                        commands below drive; "ok"
//   motion DX DY         moves the pointer by DX, DY pixels; "ok motion DX DY"
//   press BTN | release BTN   a button by its Linux code (272 left,
//                        273 right); "ok press BTN" or "ok release BTN"
// The remote-desktop session lasts as long as this program's connection.
// It prints "ready" once connected, and ends with 0 at the end of its input,
// 1 when it cannot connect.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const kShell = "org.gnome.Shell";
const char* const kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
const char* const kSession = "org.gnome.Mutter.RemoteDesktop.Session";

// Owns one reply and the error of a call.
struct Call {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int status = 0;

    ~Call()
    {
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    std::string failure() const
    {
        if (error.message)
            return error.message;
        return "error " + std::to_string(-status);
    }
};

class Tool {
public:
    explicit Tool(sd_bus* bus) : m_bus(bus) {}

    std::string run(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "eval")
            return eval(line.size() > 5 ? line.substr(5) : std::string());
        if (command == "screenshot")
            return screenshot(line.size() > 11 ? line.substr(11) : std::string());
        if (command == "pointer")
            return start_pointer();
        if (command == "motion") {
            double dx = 0, dy = 0;
            if (!(words >> dx >> dy))
                return "error motion takes DX DY";
            Call call;
            call.status = sd_bus_call_method(m_bus, kRemoteDesktop, m_session.c_str(), kSession,
                                             "NotifyPointerMotionRelative", &call.error, &call.reply, "dd", dx, dy);
            return call.status < 0 ? "error " + call.failure() : "ok " + line;
        }
        if (command == "press" || command == "release") {
            int button = 0;
            if (!(words >> button))
                return "error " + command + " takes a button code";
            Call call;
            call.status = sd_bus_call_method(m_bus, kRemoteDesktop, m_session.c_str(), kSession, "NotifyPointerButton",
                                             &call.error, &call.reply, "ib", button, command == "press" ? 1 : 0);
            return call.status < 0 ? "error " + call.failure() : "ok " + line;
        }
        return "error unknown command: " + command;
    }

private:
    std::string eval(const std::string& script)
    {
        Call call;
        call.status = sd_bus_call_method(m_bus, kShell, "/org/gnome/Shell", kShell, "Eval", &call.error, &call.reply,
                                         "s", script.c_str());
        if (call.status < 0)
            return "error " + call.failure();
        int success = 0;
        const char* result = nullptr;
        if (sd_bus_message_read(call.reply, "bs", &success, &result) < 0)
            return "error Eval gave no answer";
        return std::string(success ? "ok " : "error ") + (result ? result : "");
    }

    std::string screenshot(const std::string& path)
    {
        Call call;
        call.status = sd_bus_call_method(m_bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                         "org.gnome.Shell.Screenshot", "Screenshot", &call.error, &call.reply, "bbs",
                                         0, 0, path.c_str());
        if (call.status < 0)
            return "error " + call.failure();
        int success = 0;
        const char* written = nullptr;
        if (sd_bus_message_read(call.reply, "bs", &success, &written) < 0 || !success)
            return "error the shell took no screenshot";
        return "ok";
    }

    std::string start_pointer()
    {
        if (!m_session.empty())
            return "ok";
        Call create;
        create.status = sd_bus_call_method(m_bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                                           "CreateSession", &create.error, &create.reply, "");
        const char* path = nullptr;
        if (create.status < 0)
            return "error " + create.failure();
        if (sd_bus_message_read(create.reply, "o", &path) < 0)
            return "error CreateSession gave no session";
        Call start;
        start.status = sd_bus_call_method(m_bus, kRemoteDesktop, path, kSession, "Start", &start.error, &start.reply, "");
        if (start.status < 0)
            return "error " + start.failure();
        m_session = path;
        return "ok";
    }

    sd_bus* m_bus;
    std::string m_session;
};

}  // namespace

int main()
{
    sd_bus* bus = nullptr;
    const int status = sd_bus_open_user(&bus);
    if (status < 0) {
        std::fprintf(stderr, "gnome_shell_tool: cannot connect to the session bus (error %d)\n", -status);
        return 1;
    }
    Tool tool(bus);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << tool.run(line) << std::endl;
    sd_bus_flush_close_unref(bus);
    return 0;
}
