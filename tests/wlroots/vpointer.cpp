// A pointer device on the compositor's seat, for a headless session that
// has none (a seat without one gives no client a pointer). Prints "ready"
// once the device exists and keeps it until ended.
//   usage: vpointer
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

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
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(d);
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(d) != -1) {
    }
    return 0;
}
