// The windows as a window list (a taskbar) sees them
// (zwlr_foreign_toplevel_manager_v1): prints each one's app id and title,
// one window a line, separated by a tab, and ends with 0.
//
// usage: wl_toplevel_list
#include "wl_client.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <list>
#include <string>

using namespace wlclient;

namespace {

using ManagerOwner = Owned<zwlr_foreign_toplevel_manager_v1, zwlr_foreign_toplevel_manager_v1_destroy>;
using HandleOwner = Owned<zwlr_foreign_toplevel_handle_v1, zwlr_foreign_toplevel_handle_v1_destroy>;

struct Toplevel {
    HandleOwner handle;
    std::string app_id;
    std::string title;
    bool done = false;
    bool closed = false;
};

const zwlr_foreign_toplevel_handle_v1_listener handle_listener = {
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { static_cast<Toplevel*>(data)->title = title; },
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
        static_cast<Toplevel*>(data)->app_id = app_id;
    },
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {},
    [](void* data, zwlr_foreign_toplevel_handle_v1*) { static_cast<Toplevel*>(data)->done = true; },
    [](void* data, zwlr_foreign_toplevel_handle_v1*) { static_cast<Toplevel*>(data)->closed = true; },
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

const zwlr_foreign_toplevel_manager_v1_listener manager_listener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* toplevels = static_cast<std::list<Toplevel>*>(data);
        Toplevel& toplevel = toplevels->emplace_back();
        toplevel.handle.reset(handle);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handle_listener, &toplevel);
    },
    [](void*, zwlr_foreign_toplevel_manager_v1*) {},
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = "wl_toplevel_list";
    if (argc > 1) {
        std::puts("usage: wl_toplevel_list");
        return std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help" ? 0 : 2;
    }
    DisplayOwner display = connect();
    zwlr_foreign_toplevel_manager_v1* manager_proxy = nullptr;
    Wanted wanted[] = {
        {&zwlr_foreign_toplevel_manager_v1_interface, 3, reinterpret_cast<void**>(&manager_proxy)},
    };
    RegistryOwner registry;
    bind_globals(display.get(), wanted, registry);
    ManagerOwner manager(manager_proxy);
    if (!manager)
        fail("the compositor offers no zwlr_foreign_toplevel_manager_v1");
    // A list, not a vector: the listeners hold the elements' addresses.
    std::list<Toplevel> toplevels;
    zwlr_foreign_toplevel_manager_v1_add_listener(manager.get(), &manager_listener, &toplevels);
    // The first round trip brings the windows, the second their titles and
    // app ids, each window's ending with its done event.
    roundtrip(display.get());
    roundtrip(display.get());
    for (const Toplevel& toplevel : toplevels) {
        if (!toplevel.done)
            fail("the compositor did not finish describing a window");
        if (!toplevel.closed)
            std::printf("%s\t%s\n", toplevel.app_id.c_str(), toplevel.title.c_str());
    }
    return 0;
}
