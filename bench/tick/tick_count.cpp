// Counts a process's screen reads from inside it, without a word to the X
// server: preloaded (LD_PRELOAD), it stands in front of libxcb's
// xcb_get_image and xcb_query_pointer, adds one to a counter in a shared
// page and calls the real function. Each sampled tick sends exactly one
// GetImage, so its counter is the tick count; reading it costs the process
// and the server nothing, unlike recording the requests through RECORD.
//
// The page is the file named by TICK_COUNT_FILE (created if missing): two
// little-endian 64-bit counts, GetImage then QueryPointer. Without the
// variable nothing is counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

struct Counts {
    std::atomic<std::uint64_t> getImage;
    std::atomic<std::uint64_t> queryPointer;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "counts are shared between processes");

Counts* g_counts = nullptr;

using GetImageFn = xcb_get_image_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_drawable_t, int16_t, int16_t,
                                              uint16_t, uint16_t, uint32_t);
using QueryPointerFn = xcb_query_pointer_cookie_t (*)(xcb_connection_t*, xcb_window_t);
GetImageFn g_getImage = nullptr;
QueryPointerFn g_queryPointer = nullptr;

__attribute__((constructor)) void Open() {
    g_getImage = reinterpret_cast<GetImageFn>(dlsym(RTLD_NEXT, "xcb_get_image"));
    g_queryPointer = reinterpret_cast<QueryPointerFn>(dlsym(RTLD_NEXT, "xcb_query_pointer"));
    const char* path = std::getenv("TICK_COUNT_FILE");
    if (path == nullptr || *path == '\0')
        return;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::ftruncate(fd, static_cast<off_t>(sizeof(Counts))) == 0) {
        void* p = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            g_counts = static_cast<Counts*>(p);
    }
    ::close(fd);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) xcb_get_image_cookie_t xcb_get_image(xcb_connection_t* c, uint8_t format,
                                                                           xcb_drawable_t drawable, int16_t x,
                                                                           int16_t y, uint16_t width,
                                                                           uint16_t height, uint32_t planeMask) {
    if (g_counts != nullptr)
        g_counts->getImage.fetch_add(1, std::memory_order_relaxed);
    return g_getImage(c, format, drawable, x, y, width, height, planeMask);
}

__attribute__((visibility("default"))) xcb_query_pointer_cookie_t xcb_query_pointer(xcb_connection_t* c,
                                                                                   xcb_window_t window) {
    if (g_counts != nullptr)
        g_counts->queryPointer.fetch_add(1, std::memory_order_relaxed);
    return g_queryPointer(c, window);
}

}  // extern "C"
