// A pointer device on the compositor's seat, for a headless session that
// has none (a seat without one gives no client a pointer). Prints "ready"
// once the device exists and keeps it until ended. Each line "X Y" on its
// input moves the pointer to layout point X, Y (to the layout's corner,
// then by whole pixels, which no acceleration changes) and prints "moved".
//   usage: vpointer
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "test-virtual-pointer-client.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void Global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr)
        seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {Global, GlobalRemove};

}  // namespace

int main() {
    wl_display* d = wl_display_connect(nullptr);
    if (d == nullptr)
        return 1;
    wl_registry_add_listener(wl_display_get_registry(d), &kListener, nullptr);
    wl_display_roundtrip(d);
    if (seat == nullptr || manager == nullptr)
        return 3;
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(d);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    bool input = true;
    for (;;) {
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, input ? 2 : 1, -1) < 0)
            return 1;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(d) == -1)
            return 0;
        if (fds[0].revents & (POLLHUP | POLLERR))
            return 0;
        if (!input || !(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char c = 0;
        if (read(0, &c, 1) != 1) {
            input = false;
            continue;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%d %d", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(p, 0, 0, 0, 1, 1);
            zwlr_virtual_pointer_v1_frame(p);
            zwlr_virtual_pointer_v1_motion(p, 0, wl_fixed_from_int(x), wl_fixed_from_int(y));
            zwlr_virtual_pointer_v1_frame(p);
            wl_display_roundtrip(d);
            std::printf("moved\n");
            std::fflush(stdout);
        }
        line.clear();
    }
}
