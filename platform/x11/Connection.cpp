#include "platform/x11/Connection.h"

#include <memory>

namespace platform::x11 {
namespace {
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
}  // namespace

xcb_connection_t* SamplingConnection() {
    static const std::unique_ptr<xcb_connection_t, Disconnect> conn(xcb_connect(nullptr, nullptr));
    return xcb_connection_has_error(conn.get()) ? nullptr : conn.get();
}

}  // namespace platform::x11
