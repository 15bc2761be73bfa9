// Counts what one process says to the X server, from outside, through the
// RECORD extension: the program keeps no tick counter, but each of its
// sampled ticks sends exactly one GetImage, so the count of GetImage
// requests is its tick count.
//
// Usage: request_counter --pid PID [--all] [--seconds S]
//   default  records only QueryPointer (38) and GetImage (73): the least the
//            server has to copy, so the measurement barely weighs on it.
//   --all    records every request, reply, event and error of the client.
// Prints "ready" once recording runs. SIGUSR1 prints a cumulative line
//   counts req=N rep=N ev=N err=N 38=N 73=N
// SIGTERM/SIGINT print it once more and exit. With --seconds, after S
// seconds of recording it prints a table of everything recorded, each
// kind with its count per GetImage (per tick), with the area of the images
// sent to be drawn per tick, and exits.
#include <xcb/record.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XResClients.h"
#include "XcbCommon.h"

namespace {

// Splits the recorded bytes of a process's X connections into single requests, replies, events and
// errors and counts them by kind. The reader thread receives RECORD's replies on a second
// connection and feeds them to the ElementStream of their client and direction, which hands each
// element's head to the Counter. The main thread waits for signals, the time limit or the end of
// the recording, and prints from copies taken under the Counter's mutex. Kinds are held as packed
// 64-bit keys; Name turns them into text for the table, using the arrays below.
const char* const kCoreRequests[128] = {
    nullptr, "CreateWindow", "ChangeWindowAttributes", "GetWindowAttributes", "DestroyWindow",
    "DestroySubwindows", "ChangeSaveSet", "ReparentWindow", "MapWindow", "MapSubwindows", "UnmapWindow",
    "UnmapSubwindows", "ConfigureWindow", "CirculateWindow", "GetGeometry", "QueryTree", "InternAtom",
    "GetAtomName", "ChangeProperty", "DeleteProperty", "GetProperty", "ListProperties", "SetSelectionOwner",
    "GetSelectionOwner", "ConvertSelection", "SendEvent", "GrabPointer", "UngrabPointer", "GrabButton",
    "UngrabButton", "ChangeActivePointerGrab", "GrabKeyboard", "UngrabKeyboard", "GrabKey", "UngrabKey",
    "AllowEvents", "GrabServer", "UngrabServer", "QueryPointer", "GetMotionEvents", "TranslateCoordinates",
    "WarpPointer", "SetInputFocus", "GetInputFocus", "QueryKeymap", "OpenFont", "CloseFont", "QueryFont",
    "QueryTextExtents", "ListFonts", "ListFontsWithInfo", "SetFontPath", "GetFontPath", "CreatePixmap",
    "FreePixmap", "CreateGC", "ChangeGC", "CopyGC", "SetDashes", "SetClipRectangles", "FreeGC", "ClearArea",
    "CopyArea", "CopyPlane", "PolyPoint", "PolyLine", "PolySegment", "PolyRectangle", "PolyArc", "FillPoly",
    "PolyFillRectangle", "PolyFillArc", "PutImage", "GetImage", "PolyText8", "PolyText16", "ImageText8",
    "ImageText16", "CreateColormap", "FreeColormap", "CopyColormapAndFree", "InstallColormap",
    "UninstallColormap", "ListInstalledColormaps", "AllocColor", "AllocNamedColor", "AllocColorCells",
    "AllocColorPlanes", "FreeColors", "StoreColors", "StoreNamedColor", "QueryColors", "LookupColor",
    "CreateCursor", "CreateGlyphCursor", "FreeCursor", "RecolorCursor", "QueryBestSize", "QueryExtension",
    "ListExtensions", "ChangeKeyboardMapping", "GetKeyboardMapping", "ChangeKeyboardControl",
    "GetKeyboardControl", "Bell", "ChangePointerControl", "GetPointerControl", "SetScreenSaver",
    "GetScreenSaver", "ChangeHosts", "ListHosts", "SetAccessControl", "SetCloseDownMode", "KillClient",
    "RotateProperties", "ForceScreenSaver", "SetPointerMapping", "GetPointerMapping", "SetModifierMapping",
    "GetModifierMapping", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "NoOperation"};

// Indexed by event code. Entries 0 and 1 are empty because those values mark errors and replies.
const char* const kCoreEvents[36] = {
    nullptr, nullptr, "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify",
    "EnterNotify", "LeaveNotify", "FocusIn", "FocusOut", "KeymapNotify", "Expose", "GraphicsExpose",
    "NoExpose", "VisibilityNotify", "CreateNotify", "DestroyNotify", "UnmapNotify", "MapNotify",
    "MapRequest", "ReparentNotify", "ConfigureNotify", "ConfigureRequest", "GravityNotify", "ResizeRequest",
    "CirculateNotify", "CirculateRequest", "PropertyNotify", "SelectionClear", "SelectionRequest",
    "SelectionNotify", "ColormapNotify", "ClientMessage", "MappingNotify", "GenericEvent"};

// Indexed by MIT-SHM's minor opcode; entry 3, PutImage, is the one whose area Counter::Request
// adds up.
const char* const kShmRequests[] = {"QueryVersion", "Attach",      "Detach",       "PutImage",
                                    "GetImage",     "CreatePixmap", "AttachFd",     "CreateSegment"};

// The kind fills the top 16 bits of a key, so shifting a key right by 48 gives it back.
enum Kind : std::uint64_t { kRequest = 0, kReply = 1, kEvent = 2, kError = 3 };

// Packs a kind and up to three numbers into 16-bit fields. A number above 65535 would spill into
// its neighbour. Core request 73 becomes 73 << 32; minor opcode 3 of an extension with major
// opcode 130 becomes (130 << 32) | (3 << 16).
std::uint64_t Key(Kind k, unsigned a, unsigned b = 0, unsigned c = 0) {
    return (std::uint64_t{k} << 48) | (std::uint64_t{a} << 32) | (std::uint64_t{b} << 16) | c;
}

// major identifies both the extension's requests and its generic events; firstEvent is where its
// own event codes start, 0 when it has none.
struct Extension {
    std::string name;
    uint8_t major = 0;
    uint8_t firstEvent = 0;
};

// Splits a byte stream into protocol elements, keeping state across the
// server's reply boundaries, which needn't fall between elements.
class ElementStream {
public:
    // fromClient: requests; otherwise replies, events and errors.
    explicit ElementStream(bool fromClient) : fromClient_(fromClient) {}

    // count(head, n) gets each element's first n bytes: up to 32, enough
    // for the fixed part of the requests whose areas are summed.
    template <typename Count>
    void Feed(const uint8_t* p, size_t n, Count&& count) {
        // Each pass drops body bytes of an element already counted, or collects the head of the
        // next. Take a 400-byte PutImage cut after 100 bytes: it is counted at its 32nd byte and
        // skip_ becomes 368; the first piece uses up 68 of that, and the other 300 are dropped
        // from the next piece.
        while (n > 0) {
            if (skip_ > 0) {
                const size_t k = std::min<size_t>(skip_, n);
                skip_ -= k;
                p += k;
                n -= k;
                continue;
            }
            // Wanted() is asked again after each byte because its answer can grow as the header
            // fills: for a request 4, then 8 if the length is in the long form, then the size up
            // to 32.
            while (head_.size() < Wanted() && n > 0) {
                head_.push_back(*p++);
                --n;
            }
            if (head_.size() < Wanted())
                return;  // the rest comes with the next reply
            const size_t size = Size();
            count(head_.data(), head_.size());
            // A short element was collected whole and leaves nothing to skip: a 20-byte GetImage
            // gives 0.
            skip_ = size > head_.size() ? size - head_.size() : 0;
            head_.clear();
        }
    }

private:
    // A request's length in 4-byte units, from bytes 2 and 3, so head_ must hold at least 4 bytes.
    // The copy avoids a misaligned read and takes the bytes in this machine's order.
    uint16_t Length16() const {
        uint16_t v;
        std::memcpy(&v, head_.data() + 2, 2);
        return v;
    }
    // Bytes 4 to 7: the long length of a big request, or the extra length of a reply or generic
    // event. head_ must hold at least 8 bytes.
    uint32_t Word1() const {
        uint32_t v;
        std::memcpy(&v, head_.data() + 4, 4);
        return v;
    }
    // How many bytes of the element to collect: its header until its size
    // is known, then up to 32 bytes of it.
    size_t Wanted() const {
        // Size() reads the header, so it mustn't be called before this many bytes are in: a
        // request has its length in the first 4, a reply in bytes 4 to 7.
        const size_t known = fromClient_ ? 4 : 8;
        if (head_.size() < known)
            return known;
        if (fromClient_ && Length16() == 0 && head_.size() < 8)
            return 8;  // BIG-REQUESTS: the length follows
        return std::min<size_t>(std::max<size_t>(Size(), known), 32);
    }
    size_t Size() const {
        if (fromClient_)
            return Length16() != 0 ? size_t{Length16()} * 4 : size_t{Word1()} * 4;  // BIG-REQUESTS
        // The top bit only marks an event sent with SendEvent, so it is masked off before
        // comparing.
        const uint8_t type = head_[0] & 0x7f;
        if (type == 1 || type == XCB_GE_GENERIC)  // reply or generic event: 32 + extra words
            return 32 + size_t{Word1()} * 4;
        return 32;
    }

    bool fromClient_;
    std::vector<uint8_t> head_;
    // Bytes of the current element still to be dropped; while this isn't 0, head_ is empty.
    size_t skip_ = 0;
};

// Reads the 16-bit field at offset at, or gives 0 when the collected head ends before it; an area
// with such a field is then 0 and isn't added.
uint16_t U16(const uint8_t* h, size_t n, size_t at) {
    if (at + 2 > n)
        return 0;
    uint16_t v;
    std::memcpy(&v, h + at, 2);
    return v;
}

// Shared by the reader thread, which adds, and the main thread, which reads: counts_ and pixels_
// are touched only under m_. shmMajor_ is set once, before the reader starts, and needs no lock; 0
// means that no MIT-SHM opcode is known.
class Counter {
public:
    explicit Counter(uint8_t shmMajor) : shmMajor_(shmMajor) {}

    void Request(const uint8_t* h, size_t n) {
        const unsigned major = h[0];
        // Only extension requests carry a minor opcode in byte 1. In a core request that byte is
        // data, and keeping it could spread one request over several keys, so GetImage would no
        // longer be found under Key(kRequest, 73).
        Add(Key(kRequest, major, major >= 128 ? h[1] : 0));
        // Areas sent to be drawn: what a repaint costs the server.
        unsigned long long area = 0;
        // The leading 1ull makes the product 64 bits wide, as 65535 x 65535 doesn't fit in an int.
        // A 135 x 154 image adds 20790. The furthest field, CopyArea's height, ends at byte 28,
        // within the 32 that are collected.
        if (major == 72)  // PutImage
            area = 1ull * U16(h, n, 12) * U16(h, n, 14);
        else if (major == 62)  // CopyArea
            area = 1ull * U16(h, n, 24) * U16(h, n, 26);
        else if (shmMajor_ != 0 && major == shmMajor_ && h[1] == 3)  // ShmPutImage
            area = 1ull * U16(h, n, 20) * U16(h, n, 22);
        if (area > 0) {
            // Add has released m_ by now; the mutex isn't recursive, so the two locks mustn't
            // nest.
            std::lock_guard<std::mutex> lock(m_);
            pixels_ += area;
        }
    }
    unsigned long long Pixels() const {
        std::lock_guard<std::mutex> lock(m_);
        return pixels_;
    }
    // Elements from the server are at least 32 bytes long, so h[8] and h[9] can be read. Replies
    // share one key because they don't name their request. Generic events share one code, so they
    // are told apart by extension and 16-bit type.
    void FromServer(const uint8_t* h, size_t) {
        const unsigned type = h[0] & 0x7f;
        if (type == 0)
            Add(Key(kError, h[1]));
        else if (type == 1)
            Add(Key(kReply, 0));
        else if (type == XCB_GE_GENERIC)
            Add(Key(kEvent, type, h[1], static_cast<unsigned>(h[8]) | (static_cast<unsigned>(h[9]) << 8)));
        else
            Add(Key(kEvent, type));
    }
    // Returns a copy, so callers can format and print without holding up the reader.
    std::map<std::uint64_t, unsigned long long> Snapshot() const {
        std::lock_guard<std::mutex> lock(m_);
        return counts_;
    }

private:
    void Add(std::uint64_t k) {
        std::lock_guard<std::mutex> lock(m_);
        ++counts_[k];
    }
    uint8_t shmMajor_;
    mutable std::mutex m_;
    std::map<std::uint64_t, unsigned long long> counts_;
    unsigned long long pixels_ = 0;
};

// Makes one round trip per extension. The result is empty when the server gives no list, and Name
// then falls back to numbers.
std::vector<Extension> ListExtensions(xcb_connection_t* c) {
    std::vector<Extension> out;
    bench::Reply<xcb_list_extensions_reply_t> l(xcb_list_extensions_reply(c, xcb_list_extensions(c), nullptr));
    if (!l)
        return out;
    for (auto it = xcb_list_extensions_names_iterator(l.get()); it.rem; xcb_str_next(&it)) {
        // The names in the reply aren't null-terminated, so the length must be passed.
        std::string name(xcb_str_name(it.data), xcb_str_name_length(it.data));
        bench::Reply<xcb_query_extension_reply_t> q(xcb_query_extension_reply(
            c, xcb_query_extension(c, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
        if (q && q->present)
            out.push_back({name, q->major_opcode, q->first_event});
    }
    return out;
}

// Undoes Key and makes a label. An opcode that isn't in exts shows as its number, such as
// "ext130".
std::string Name(std::uint64_t key, const std::vector<Extension>& exts) {
    const auto kind = static_cast<Kind>(key >> 48);
    const unsigned a = (key >> 32) & 0xffff, b = (key >> 16) & 0xffff, c = key & 0xffff;
    auto extByMajor = [&](unsigned major) -> std::string {
        for (const Extension& e : exts)
            if (e.major == major)
                return e.name;
        return "ext" + std::to_string(major);
    };
    switch (kind) {
    case kRequest:
        // The temporary string behind c_str() lives until the whole return expression is done, so
        // the pointer is still valid when its text is appended.
        if (a < 128)
            return std::string("request ") + (kCoreRequests[a] ? kCoreRequests[a] : std::to_string(a).c_str());
        if (extByMajor(a) == "MIT-SHM" && b < sizeof kShmRequests / sizeof *kShmRequests)
            return "request MIT-SHM " + std::string(kShmRequests[b]);
        return "request " + extByMajor(a) + " " + std::to_string(b);
    case kReply:
        return "reply (a round trip)";
    case kError:
        return "error " + std::to_string(a);
    case kEvent: {
        if (a == XCB_GE_GENERIC)
            return "event " + extByMajor(b) + " generic " + std::to_string(c);
        if (a < 35 && kCoreEvents[a])
            return std::string("event ") + kCoreEvents[a];
        const Extension* best = nullptr;
        // The list doesn't say how many events an extension has, so the owner is the one with the
        // highest start not above a. With starts at 65 and 89, event 90 is number 1 of the second.
        for (const Extension& e : exts)
            if (e.firstEvent > 0 && e.firstEvent <= a && (!best || e.firstEvent > best->firstEvent))
                best = &e;
        return best ? "event " + best->name + " " + std::to_string(a - best->firstEvent)
                    : "event " + std::to_string(a);
    }
    }
    return "?";
}

// Requests 38 and 73 are included in req as well. The counts run from the start of recording, so
// the ticks between two signals are the difference of their 73 values.
void PrintCounts(const Counter& counter) {
    unsigned long long req = 0, rep = 0, ev = 0, err = 0, qp = 0, gi = 0;
    for (const auto& [k, n] : counter.Snapshot()) {
        switch (static_cast<Kind>(k >> 48)) {
        case kRequest:
            req += n;
            if (k == Key(kRequest, 38))
                qp = n;
            if (k == Key(kRequest, 73))
                gi = n;
            break;
        case kReply: rep += n; break;
        case kEvent: ev += n; break;
        case kError: err += n; break;
        }
    }
    std::printf("counts req=%llu rep=%llu ev=%llu err=%llu 38=%llu 73=%llu\n", req, rep, ev, err, qp, gi);
    // Output to a pipe is held in a buffer, so a program waiting for this line needs the flush.
    std::fflush(stdout);
}

void PrintTable(const Counter& counter, const std::vector<Extension>& exts, double seconds) {
    // The count of GetImage is the divisor; with none recorded, the table shows "-" instead of
    // dividing by 0. With 600 GetImage and 1200 QueryPointer, the rows read 1.000 and 2.000 per
    // tick.
    const auto snap = counter.Snapshot();
    const auto gi = snap.find(Key(kRequest, 73));
    const double ticks = gi == snap.end() ? 0.0 : static_cast<double>(gi->second);
    std::vector<std::pair<unsigned long long, std::string>> rows;
    for (const auto& [k, n] : snap)
        rows.emplace_back(n, Name(k, exts));
    // Kinds with equal counts come in no fixed order.
    std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::printf("recorded %.1f s, %.0f GetImage (ticks)\n", seconds, ticks);
    if (ticks > 0)
        std::printf("pixels sent to be drawn (PutImage, ShmPutImage, CopyArea): %.1f per tick\n",
                    static_cast<double>(counter.Pixels()) / ticks);
    std::printf("%10s %9s  %s\n", "count", "per tick", "what");
    for (const auto& [n, name] : rows) {
        if (ticks > 0)
            std::printf("%10llu %9.3f  %s\n", n, static_cast<double>(n) / ticks, name.c_str());
        else
            std::printf("%10llu %9s  %s\n", n, "-", name.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    long pid = -1;
    bool all = false;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pid" && i + 1 < argc)
            pid = std::stol(argv[++i]);
        else if (a == "--all")
            all = true;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else
            pid = -2;
    }
    if (pid < 0) {
        std::fprintf(stderr, "usage: request_counter --pid PID [--all] [--seconds S]\n");
        return 2;
    }

    // Signals go to the main thread's sigwait only.
    sigset_t sigs;
    sigemptyset(&sigs);
    for (int s : {SIGUSR1, SIGTERM, SIGINT})
        sigaddset(&sigs, s);
    // This must come before the reader starts, as a new thread inherits the mask. From here on the
    // signals stay pending until sigtimedwait takes them, so an early SIGUSR1 doesn't end the
    // process.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    try {
        bench::Display ctrl = bench::OpenDisplay();
        // Once recording is enabled, this connection is taken up by the stream of replies, so the
        // context is created through ctrl.
        bench::Display data = bench::OpenDisplay();
        xcb_connection_t* c = ctrl.c();
        bench::Reply<xcb_record_query_version_reply_t> v(
            xcb_record_query_version_reply(c, xcb_record_query_version(c, 1, 13), nullptr));
        if (!v) {
            std::fprintf(stderr, "request_counter: the display has no RECORD extension\n");
            return 1;
        }
        // The program connects a moment after it starts.
        std::vector<uint32_t> clients;
        // Up to 200 tries with 50 ms between them, about 10 s in all.
        for (int tries = 0; tries < 200 && clients.empty(); ++tries) {
            clients = bench::ClientsOfPid(c, static_cast<uint32_t>(pid));
            if (clients.empty())
                usleep(50000);
        }
        if (clients.empty()) {
            std::fprintf(stderr, "request_counter: process %ld has no X client\n", pid);
            return 1;
        }
        // Without --all only two core requests are recorded, and kCoreRequests names those, so the
        // round trips are saved.
        const std::vector<Extension> exts = all ? ListExtensions(c) : std::vector<Extension>{};

        std::vector<xcb_record_range_t> ranges;
        if (all) {
            // Fields left at 0 select nothing. Delivered events start at 2 because 0 and 1 mark
            // errors and replies.
            xcb_record_range_t r{};
            r.core_requests = {1, 127};
            r.ext_requests.major = {128, 255};
            r.ext_requests.minor = {0, 65535};
            r.core_replies = {1, 127};
            r.ext_replies.major = {128, 255};
            r.ext_replies.minor = {0, 65535};
            r.delivered_events = {2, 255};
            r.errors = {0, 255};
            ranges.push_back(r);
        } else {
            for (uint8_t op : {uint8_t{38}, uint8_t{73}}) {
                xcb_record_range_t r{};
                r.core_requests = {op, op};
                ranges.push_back(r);
            }
        }
        const xcb_record_context_t ctx = xcb_generate_id(c);
        // The 0 after ctx asks for no extra header before each element, as ElementStream expects
        // bare protocol bytes. Clients are chosen by resource-ID base, and a process may have
        // several.
        bench::Error err(xcb_request_check(
            c, xcb_record_create_context_checked(c, ctx, 0, static_cast<uint32_t>(clients.size()),
                                                 static_cast<uint32_t>(ranges.size()), clients.data(),
                                                 ranges.data())));
        if (err) {
            std::fprintf(stderr, "request_counter: RECORD refused the context (error %d)\n", err->error_code);
            return 1;
        }

        uint8_t shmMajor = 0;
        for (const Extension& e : exts)
            if (e.name == "MIT-SHM")
                shmMajor = e.major;
        Counter counter(shmMajor);
        // These flags and the start time pass between the two threads without a lock, hence the
        // atomics.
        std::atomic<bool> started{false}, ended{false};
        std::atomic<std::int64_t> startNs{0};
        xcb_connection_t* dc = data.c();
        // The data connection blocks in its stream of replies; this thread
        // only reads it.
        std::thread reader([&] {
            // One stream per client and direction: the pieces of different clients can alternate,
            // and a half-read element must be continued with bytes of its own stream.
            std::map<uint32_t, ElementStream> fromClient, fromServer;
            const xcb_record_enable_context_cookie_t ck = xcb_record_enable_context(dc, ctx);
            for (;;) {
                // The single enable request is answered by many replies, so the same cookie is
                // used each time; null means the stream is over or the connection failed.
                bench::Reply<xcb_record_enable_context_reply_t> r(xcb_record_enable_context_reply(dc, ck, nullptr));
                if (!r)
                    break;
                const uint8_t* p = xcb_record_enable_context_data(r.get());
                const auto n = static_cast<size_t>(xcb_record_enable_context_data_length(r.get()));
                switch (r->category) {
                case 0:  // from the server: replies, events, errors
                    // Creates the stream on the client's first piece only; later pieces get the
                    // existing one with its state.
                    fromServer.try_emplace(r->xid_base, false)
                        .first->second.Feed(p, n, [&](const uint8_t* h, size_t k) { counter.FromServer(h, k); });
                    break;
                case 1:  // from the client: requests
                    fromClient.try_emplace(r->xid_base, true)
                        .first->second.Feed(p, n, [&](const uint8_t* h, size_t k) { counter.Request(h, k); });
                    break;
                case 4:  // start of data
                    // Stored before the flag, so the main thread has a valid start time once it
                    // sees started.
                    startNs = bench::MonotonicNs();
                    started = true;
                    break;
                case 5:  // end of data
                    ended = true;
                    return;
                default: break;
                }
            }
            ended = true;
        });
        // The detached thread keeps references to counter, the flags and the connection, all
        // locals of main. That is why the exits from the loop below use _Exit: a return would
        // destroy them while the reader may still use them.
        reader.detach();

        // Waits for either flag, as a recording that fails at once never sets started.
        while (!started && !ended)
            usleep(1000);
        if (ended) {
            std::fprintf(stderr, "request_counter: recording stopped before it began\n");
            return 1;
        }
        std::printf("ready clients=%zu\n", clients.size());
        std::fflush(stdout);

        for (;;) {
            // Wakes at least every 100 ms even without a signal, so the time limit and the end of
            // recording are noticed. On a timeout s is -1 and matches no branch.
            timespec tick = bench::ToTimespec(100000000);
            const int s = sigtimedwait(&sigs, nullptr, &tick);
            if (s == SIGUSR1) {
                PrintCounts(counter);
            } else if (s == SIGTERM || s == SIGINT) {
                PrintCounts(counter);
                std::fflush(stdout);
                std::_Exit(0);  // the reader is blocked in xcb; the server frees the context
            }
            // Counted from the start of data, not from the "ready" line. The table gets this
            // measured time, which can exceed the limit by about one wait.
            const double elapsed = static_cast<double>(bench::MonotonicNs() - startNs) / 1e9;
            if (seconds > 0 && elapsed >= seconds) {
                PrintTable(counter, exts, elapsed);
                std::_Exit(0);
            }
            if (ended) {
                PrintCounts(counter);
                std::fprintf(stderr, "request_counter: the recorded client went away\n");
                std::_Exit(0);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "request_counter: %s\n", e.what());
        return 1;
    }
}
