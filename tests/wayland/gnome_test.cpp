#include <gtest/gtest.h>

#include "wayland/support/gnome_server.h"
#include "x11/x_server.h"

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

const char* const kProgram = DIALCLOCK_PROGRAM;
const char* const kWindows = "JSON.stringify(global.get_window_actors().map(a => a.meta_window).map(w => [w.get_client_type(), w.get_title(), w.get_pid(), w.get_frame_rect().x, w.get_frame_rect().y, w.get_frame_rect().width, w.get_frame_rect().height, w.get_buffer_rect().x, w.get_buffer_rect().y, w.get_layer(), w.get_window_type()]))";

TEST(GnomeExplore, Starts)
{
    const std::string reason = test::GnomeServer::skip_reason();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    test::GnomeServer gnome;
    std::printf("shot %s\n", gnome.screenshot().save_png("gnome-explore").c_str());
    {
        const pid_t clock = test::spawn({kProgram}, gnome.client_env());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::printf("x11 windows %s\n", gnome.eval(kWindows).c_str());
        std::printf("shot %s\n", gnome.screenshot().save_png("gnome-explore-x11").c_str());
        kill(clock, SIGTERM);
        std::printf("status %d\n", test::wait_for_exit(clock, 5));
    }
    {
        const pid_t clock = test::spawn({kProgram}, gnome.wayland_only_env());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::printf("wl windows %s\n", gnome.eval(kWindows).c_str());
        std::printf("shot %s\n", gnome.screenshot().save_png("gnome-explore-wl").c_str());
        kill(clock, SIGTERM);
        std::printf("status %d\n", test::wait_for_exit(clock, 5));
    }
}

}  // namespace
