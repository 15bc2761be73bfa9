#pragma once
// Owners of a Wayland client connection and of its protocol objects: each
// object goes with the request its interface names for that.
#include <wayland-client-core.h>

#include <memory>

namespace platform::wayland {

struct DisplayDeleter {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
using TDisplay = std::unique_ptr<wl_display, DisplayDeleter>;

// Destroy: the interface's destructor request (destroy, release).
template <typename T, void (*Destroy)(T*)>
struct ProxyDeleter {
    void operator()(T* p) const { Destroy(p); }
};
template <typename T, void (*Destroy)(T*)>
using TProxy = std::unique_ptr<T, ProxyDeleter<T, Destroy>>;

}  // namespace platform::wayland
