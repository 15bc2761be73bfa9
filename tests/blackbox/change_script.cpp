// Drives a scripted run on an X display while a reference poller reads the
// pointer, the pixel under it and the program's swatch every 10 ms, and
// reports whether the swatch came to show each state the script made.
//
// Usage: change_script SWATCH_X SWATCH_Y PID [--no-resize]
// (--no-resize: without the steps that change the screen's size)
// The root is painted with a pattern whose colour names its pixel. Prints
// one line per checkpoint: "step NAME ok|FAIL want RRGGBB shown RRGGBB after
// MS ms" (MS: from the step's change to the swatch showing it),
// then "invented N" (swatch colours that were never on the screen where the
// pointer went) and "wakeups NAME N" (the program's context switches, all
// threads, over a second of stillness).
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Replies from XCB are allocated with malloc and belong to the caller, so they must go back
// through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The low bytes of x and y fill red and green, and the next four bits of each share blue:
// Pattern(300, 450), that is x 0x12C and y 0x1C2, gives 0x2CC211.
std::uint32_t Pattern(int x, int y) {
    // Unique per pixel up to 4096 x 4096.
    return static_cast<std::uint32_t>(((x & 255) << 16) | ((y & 255) << 8) | (((x >> 8) & 15) << 4) | ((y >> 8) & 15));
}

// Returns the pixel as 0xRRGGBB, or 0xFFFFFFFF when the read fails. With the top byte masked off,
// a real pixel can't equal that value.
std::uint32_t ReadPixel(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr));
    if (!r || xcb_get_image_data_length(r.get()) < 4)
        return 0xFFFFFFFF;
    std::uint32_t v;
    // The four bytes are taken as one word in this machine's order, so the result holds for a
    // 32-bit pixel format and a server with the same byte order.
    std::memcpy(&v, xcb_get_image_data(r.get()), 4);
    return v & 0xFFFFFF;
}

// Sums the counters of all threads the process has now. They run from each thread's start, so only
// the difference of two calls means anything; a thread that ends in between takes its count out of
// the second sum. -1 when the process has no task directory.
long Wakeups(int pid) {
    long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(dir + "/" + e->d_name + "/status");
        std::string line;
        // The text matches both the voluntary and the nonvoluntary line of the status file. A
        // thread that ended since the directory was listed gives no lines and adds nothing.
        while (std::getline(f, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    closedir(d);
    return total;
}

// The reference: pointer, pixel under it and the swatch, every 10 ms.
class Poller {
public:
    Poller(int sx, int sy) : sx_(sx), sy_(sy) {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Started in the body, not in the initializer list: by now the members declared after
        // thread_, such as the mutex and the sets, exist for Run to use.
        thread_ = std::thread([this] { Run(); });
    }
    ~Poller() {
        // Run uses the connection until it sees the flag, so the thread must be joined before the
        // disconnect. That takes about one pass at most, unless the server is slow to answer.
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }
    // The latest reading: the pixel under the pointer and the swatch.
    std::pair<std::uint32_t, std::uint32_t> Latest() {
        std::lock_guard<std::mutex> g(m_);
        return {under_, swatch_};
    }
    // Switches the gathering of colours for Seen and Shown; Latest is kept up to date either way.
    // Switching off keeps what was gathered.
    void Watch(bool on) {
        std::lock_guard<std::mutex> g(m_);
        watching_ = on;
    }
    std::set<std::uint32_t> Seen() {
        std::lock_guard<std::mutex> g(m_);
        return seen_;
    }
    std::set<std::uint32_t> Shown() {
        std::lock_guard<std::mutex> g(m_);
        return shown_;
    }

private:
    void Run() {
        auto next = Clock::now();
        while (!stop_) {
            // Pointer, pixel and swatch are separate requests, not one snapshot. The pointer or
            // the swatch can change between them, which is why Checkpoint asks repeatedly instead
            // of trusting a single reading.
            Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
            const std::uint32_t under = p ? ReadPixel(c_, root_, p->root_x, p->root_y) : 0xFFFFFFFF;
            const std::uint32_t swatch = ReadPixel(c_, root_, sx_, sy_);
            {
                // Locked only after the round trips, so the script's thread doesn't wait for the
                // server, and both colours change together for Latest.
                std::lock_guard<std::mutex> g(m_);
                under_ = under;
                swatch_ = swatch;
                if (watching_) {
                    seen_.insert(under);
                    shown_.insert(swatch);
                }
            }
            // Counted from the planned time, not from now, so the time the requests take doesn't
            // stretch the period. After a late pass the next ones follow without sleeping until
            // the plan is caught up.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    int sx_, sy_;
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Guards the two latest colours, watching_ and both sets. stop_ is atomic because Run tests it
    // without the lock.
    std::mutex m_;
    std::uint32_t under_ = 0, swatch_ = 0;
    bool watching_ = false;
    std::set<std::uint32_t> seen_, shown_;
};

// Makes the changes on a connection of its own and judges them through the Poller, which reads on
// another. Each step is a change followed by a Checkpoint; path_ gathers the colours of the places
// the pointer was sent to, for the final count.
class Script {
public:
    Script(int sx, int sy, int pid) : pid_(pid), poller_(sx, sy) {
        c_ = xcb_connect(nullptr, nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen_->root;
        gc_ = xcb_generate_id(c_);
        // Made for the root, but good for the windows too: a context works on any drawable of the
        // same root and depth, and Window copies its depth from the root.
        xcb_create_gc(c_, gc_, root_, 0, nullptr);
    }
    ~Script() { xcb_disconnect(c_); }

    // Makes the pattern the root's background instead of drawing it once, so the server itself
    // restores it where a window moves away or is unmapped. The steps that expect Pattern after
    // that depend on it.
    void PaintRoot() {
        const int w = screen_->width_in_pixels, h = screen_->height_in_pixels;
        const xcb_pixmap_t pm = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen_->root_depth, pm, root_, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[static_cast<std::size_t>(x)] = Pattern(x, y);
            // One row per request keeps each far below the server's limit on request length. The
            // size of w * 4 bytes needs a 32-bit pixel format for the root's depth.
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pm, gc_, static_cast<uint16_t>(w), 1, 0,
                          static_cast<int16_t>(y), 0, screen_->root_depth, static_cast<uint32_t>(w * 4),
                          reinterpret_cast<const uint8_t*>(row.data()));
        }
        xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXMAP, &pm);
        xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
        // The server keeps the picture for as long as it is the background; only the name is given
        // up here.
        xcb_free_pixmap(c_, pm);
        Sync();
    }

    // Creates the window unmapped, so nothing shows before Map. With motion, the window selects
    // pointer motion itself, and those events then stop at it instead of passing up to the root.
    xcb_window_t Window(int x, int y, int w, int h, std::uint32_t colour, bool motion) {
        const xcb_window_t win = xcb_generate_id(c_);
        // In the order of the mask's bits, lowest first, as the protocol requires: background
        // pixel, override-redirect, event mask. Override-redirect keeps a window manager from
        // placing or framing the window.
        const std::uint32_t values[] = {colour, 1, motion ? std::uint32_t{XCB_EVENT_MASK_POINTER_MOTION} : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        return win;
    }
    void Map(xcb_window_t w, bool on) {
        if (on)
            xcb_map_window(c_, w);
        else
            xcb_unmap_window(c_, w);
        Sync();
    }
    void Move(xcb_window_t w, int x, int y) {
        const std::uint32_t v[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
        Sync();
    }
    // Coordinates are relative to the window. The default size is larger than the script's windows
    // and is clipped to them, so it fills the whole window.
    void Fill(xcb_window_t w, std::uint32_t colour, int x = 0, int y = 0, int wd = 4096, int ht = 4096) {
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(wd),
                                static_cast<uint16_t>(ht)};
        xcb_poly_fill_rectangle(c_, w, gc_, 1, &r);
        xcb_flush(c_);
    }
    void Fake(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(c_);
        // Moves can follow each other faster than the Poller reads. Recording the target keeps a
        // colour the program rightly showed in between from counting as invented.
        path_.insert(Pattern(x, y));
    }
    void Warp(int x, int y) {
        xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
        Sync();
        path_.insert(Pattern(x, y));
    }
    // The screen shrinks with its one output switched off (its mode no
    // longer fits) and grows back with it switched on again.
    void ScreenSize(int w, int h) {
        Reply<xcb_randr_get_screen_resources_reply_t> res(
            xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, root_), nullptr));
        if (!res || res->num_crtcs < 1 || res->num_outputs < 1 || res->num_modes < 1)
            return;
        const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(res.get())[0];
        xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(res.get())[0];
        const xcb_randr_mode_t mode = xcb_randr_get_screen_resources_modes(res.get())[0].id;
        // screen_ holds the size from when the connection was made and doesn't follow a resize. So
        // going back to the first width isn't less than it and takes the growing branch.
        const bool shrink = w < screen_->width_in_pixels;
        if (shrink)
            Reply<xcb_randr_set_crtc_config_reply_t>(xcb_randr_set_crtc_config_reply(
                c_, xcb_randr_set_crtc_config(c_, crtc, XCB_CURRENT_TIME, res->config_timestamp, 0, 0, XCB_NONE,
                                              XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
                nullptr));
        // The last two values are millimetres at 96 dots an inch (25.4 / 96, scaled by ten): 800 x
        // 600 gives 211 x 158.
        xcb_randr_set_screen_size(c_, root_, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                  static_cast<uint32_t>(w * 254 / 960), static_cast<uint32_t>(h * 254 / 960));
        if (!shrink)
            Reply<xcb_randr_set_crtc_config_reply_t>(xcb_randr_set_crtc_config_reply(
                c_, xcb_randr_set_crtc_config(c_, crtc, XCB_CURRENT_TIME, res->config_timestamp, 0, 0, mode,
                                              XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
                nullptr));
        Sync();
        std::printf("screen %dx%d\n", Size().first, Size().second);
    }
    std::pair<int, int> Size() {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), nullptr));
        return g ? std::make_pair(int{g->width}, int{g->height}) : std::make_pair(0, 0);
    }
    // The server handles a connection's requests in order, so this reply means that all earlier
    // ones have been carried out.
    void Sync() { Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // Waits for the screen under the pointer to be `want` (when given) and
    // the swatch to show what is under the pointer.
    void Checkpoint(const char* name, std::uint32_t want = 0xFFFFFFFF) {
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::seconds(3);
        std::pair<std::uint32_t, std::uint32_t> v;
        bool ok = false;
        while (Clock::now() < deadline) {
            v = poller_.Latest();
            // Agreement alone isn't enough when a colour is expected: just after a change the last
            // reading can still hold the old colour in both places. Without an expected colour,
            // agreement decides.
            if ((want == 0xFFFFFFFF || v.first == want) && v.second == v.first) {
                ok = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const long ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        std::printf("step %s %s want %06X shown %06X after %ld ms\n", name, ok ? "ok" : "FAIL", v.first, v.second,
                    ms);
        std::fflush(stdout);
    }
    void Rest(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // The count is scaled to a second: 150 switches in 1500 ms print as 100. When given, during is
    // called in a loop with no other pause, so it must do its own waiting.
    void CountWakeups(const char* name, int ms, const std::function<void()>& during = nullptr) {
        const long a = Wakeups(pid_);
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (during)
                during();
            else
                Rest(10);
        }
        std::printf("wakeups %s %ld\n", name, (Wakeups(pid_) - a) * 1000 / ms);
        std::fflush(stdout);
    }
    Poller& Reference() { return poller_; }
    const std::set<std::uint32_t>& Path() const { return path_; }
    xcb_window_t Root() const { return root_; }

private:
    int pid_;
    Poller poller_;
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_window_t root_;
    xcb_gcontext_t gc_;
    std::set<std::uint32_t> path_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool resize = !(argc == 5 && std::strcmp(argv[4], "--no-resize") == 0);
    // A fifth argument other than --no-resize leaves resize true and ends here as well.
    if (argc != 4 && resize) {
        std::fprintf(stderr, "usage: change_script SWATCH_X SWATCH_Y PID [--no-resize]\n");
        return 2;
    }
    Script s(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    s.PaintRoot();
    s.Warp(100, 100);
    s.Rest(300);
    s.Checkpoint("start", Pattern(100, 100));
    // Only from here on: the colours the swatch had before it first caught up with the pointer
    // would count as invented.
    s.Reference().Watch(true);
    s.CountWakeups("still", 1500);
    // The first move after stillness.
    s.Fake(102, 100);
    s.Checkpoint("first_move", Pattern(102, 100));

    // XTEST motion, 100 then 1000 moves a second.
    for (int i = 1; i <= 60; ++i) {
        s.Fake(100 + i * 3, 100 + i);
        s.Rest(10);
    }
    s.Checkpoint("xtest_100hz", Pattern(280, 160));
    for (int i = 1; i <= 400; ++i) {
        // Ends at 280 + 400, 160 + 200, the point checked next. At a move each millisecond or so,
        // the Poller misses most of the places in between.
        s.Fake(280 + i, 160 + i / 2);
        s.Rest(1);
    }
    s.Checkpoint("xtest_1000hz", Pattern(680, 360));

    // Warps after stillness: over the bare root, then over a window that
    // takes motion itself.
    const xcb_window_t takesMotion = s.Window(500, 50, 100, 100, 0x336699, true);
    s.Map(takesMotion, true);
    s.Rest(1500);
    s.Warp(60, 400);
    s.Checkpoint("warp_over_root", Pattern(60, 400));
    s.Rest(1500);
    s.Warp(550, 100);
    s.Checkpoint("warp_over_window", 0x336699);
    s.Rest(1500);
    s.Warp(551, 101);
    s.Checkpoint("warp_by_a_pixel", 0x336699);

    // Repaints under the still pointer.
    const std::uint32_t colours[] = {0x102030, 0xA0B0C0, 0x00FF00, 0x102031};
    // Each colour differs from the one before, so a checkpoint can't pass on the previous repaint.
    for (std::uint32_t c : colours) {
        // The pointer at 551, 101 is at 51, 51 in this window, inside the repainted square of 45
        // to 64.
        s.Fill(takesMotion, c, 45, 45, 20, 20);
        s.Checkpoint("repaint_under", c);
    }
    // A repaint under the pointer after stillness.
    s.Rest(1500);
    s.Fill(takesMotion, 0x13579B, 45, 45, 20, 20);
    s.Checkpoint("repaint_after_stillness", 0x13579B);
    // A one-pixel repaint exactly under the pointer.
    s.Fill(takesMotion, 0xFEDCBA, 51, 51, 1, 1);
    s.Checkpoint("repaint_one_pixel", 0xFEDCBA);

    // Repaints elsewhere, 60 a second: nothing to show, nothing to do.
    const xcb_window_t animation = s.Window(50, 200, 200, 150, 0x000000, false);
    s.Map(animation, true);
    s.Rest(300);
    int frame = 0;
    s.CountWakeups("animation_elsewhere", 2000, [&] {
        s.Fill(animation, static_cast<std::uint32_t>(frame++ * 0x010203) & 0xFFFFFF);
        s.Rest(16);
    });
    s.Checkpoint("after_animation", 0xFEDCBA);

    // Windows mapped, moved and unmapped under the still pointer.
    s.Warp(300, 450);
    s.Checkpoint("warp_to_root", Pattern(300, 450));
    const xcb_window_t mover = s.Window(250, 400, 100, 100, 0xC0FFEE, false);
    s.Map(mover, true);
    s.Checkpoint("mapped_under", 0xC0FFEE);
    // The window now spans 400 to 499 across and bares the pointer at 300; the next move, to 260,
    // covers it again.
    s.Move(mover, 400, 400);
    s.Checkpoint("moved_away", Pattern(300, 450));
    s.Move(mover, 260, 410);
    s.Checkpoint("moved_under", 0xC0FFEE);
    s.Map(mover, false);
    s.Checkpoint("unmapped", Pattern(300, 450));

    // A screen change through RandR: the pointer beyond the new size comes
    // back inside; drawing under it afterwards still shows.
    if (resize) {
        const std::pair<int, int> size = s.Size();
        // Needs a root wider than 900 pixels, and lies outside the 800 that follow.
        s.Warp(900, 300);
        s.Checkpoint("before_resize", Pattern(900, 300));
        s.Rest(1500);
        s.ScreenSize(800, 600);
        // No colour is given, because the server chooses where the pointer lands.
        s.Checkpoint("after_resize");
        s.Warp(200, 520);
        s.Checkpoint("warp_after_resize", Pattern(200, 520));
        const xcb_window_t late = s.Window(150, 500, 100, 50, 0x445566, false);
        s.Map(late, true);
        s.Checkpoint("mapped_after_resize", 0x445566);
        s.ScreenSize(size.first, size.second);
        s.Checkpoint("screen_restored", 0x445566);
    }

    s.Rest(500);
    s.CountWakeups("still_at_end", 2000);

    // Stopped before the sets are copied, so that both cover the same span and no swatch colour
    // arrives between the two copies.
    s.Reference().Watch(false);
    const std::set<std::uint32_t> seen = s.Reference().Seen();
    int invented = 0;
    for (std::uint32_t v : s.Reference().Shown())
        if (seen.count(v) == 0 && s.Path().count(v) == 0) {
            ++invented;
            std::printf("shown but never under the pointer: %06X\n", v);
        }
    std::printf("invented %d\n", invented);
    // Failed steps don't change the exit status; whoever runs this must read the printed lines.
    return 0;
}
