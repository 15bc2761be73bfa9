// The test's own view of the screen: consumes a stream of the compositor's
// own screen cast (no portal) and answers on stdin/stdout.
//   "p X Y"  ->  "px X Y RRGGBB" (the newest frame, or "px X Y none")
//   "h X Y W H"  ->  "hash N" (a digest of that rectangle's pixels)
//   "d PATH" ->  "dumped PATH" (the newest frame as a PPM picture)
// Prints "cursor X Y" whenever the pointer's metadata moves, "ready" once a
// frame is held. Independent of the program's code on purpose.
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Serves a PipeWire video stream and commands on stdin from one main loop, so the kept frame needs
// no lock. ParamChanged records the agreed format, Process copies picture data into App and
// reports pointer moves, and OnInput cuts stdin into lines that Pixel, Hash and Dump answer from
// that copy. The format has to come first, as its height decides how many bytes are copied. The
// App lives in main and reaches the callbacks as their data pointer; end of input stops the loop.
struct App {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw fmt{};
    // An own copy, since the stream's buffer goes back after each pass. Rows keep their padding,
    // so they are addressed by stride and not by width.
    std::vector<unsigned char> frame;
    int stride = 0;
    bool ready = false;
    int cx = -1, cy = -1;
    // Bytes read but not yet answered; may end in the middle of a line.
    std::string input;
};

void Process(void* data) {
    auto* a = static_cast<App*>(data);
    // Drains all waiting buffers, so the last one with a picture wins. Each must be queued again
    // at the end of the pass, or the stream would run out of buffers.
    while (pw_buffer* b = pw_stream_dequeue_buffer(a->stream)) {
        spa_buffer* buf = b->buffer;
        spa_data& d = buf->datas[0];
        // A buffer with no mapped memory or a chunk of size 0 has no picture, so the former frame
        // stays.
        if (d.data != nullptr && d.chunk->size > 0) {
            // The length comes from stride times height, not from the chunk's size: 4096 bytes by
            // 768 rows are 3145728.
            const size_t n = static_cast<size_t>(d.chunk->stride) * a->fmt.size.height;
            if (n <= d.maxsize - d.chunk->offset) {
                a->frame.assign(static_cast<unsigned char*>(d.data) + d.chunk->offset,
                                static_cast<unsigned char*>(d.data) + d.chunk->offset + n);
                a->stride = d.chunk->stride;
                // Announced for the first frame only; a later change of size prints no second
                // line.
                if (!a->ready) {
                    a->ready = true;
                    std::printf("ready %u %u\n", a->fmt.size.width, a->fmt.size.height);
                }
            }
        }
        // Read outside the picture check, so buffers that carry only the pointer still report its
        // moves.
        auto* mc = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(buf, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (mc != nullptr && spa_meta_cursor_is_valid(mc) && (mc->position.x != a->cx || mc->position.y != a->cy)) {
            a->cx = mc->position.x;
            a->cy = mc->position.y;
            std::printf("cursor %d %d\n", a->cx, a->cy);
        }
        // Output to a pipe is held back by stdio, and the reader waits for these lines.
        std::fflush(stdout);
        pw_stream_queue_buffer(a->stream, b);
    }
}

void ParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* a = static_cast<App*>(data);
    // A null param means the format was cleared; other ids aren't about the format.
    if (param == nullptr || id != SPA_PARAM_Format)
        return;
    spa_format_video_raw_parse(param, &a->fmt);
    unsigned char buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    // Room for the cursor's two headers plus a bitmap of 4 bytes per pixel. 64 x 64 (16384 bytes
    // of pixels) is the preferred size, 1 x 1 the least and 384 x 384 the most.
    const int cursor64 = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + 64 * 64 * 4;
    const int cursor1 = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + 4;
    const int cursor384 = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + 384 * 384 * 4;
    const spa_pod* params[3];
    // Asks for memory the CPU can read, as Process copies through a plain pointer.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    // Without this request the producer needn't attach cursor metadata, and no pointer moves could
    // be reported.
    params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size, SPA_POD_CHOICE_RANGE_Int(cursor64, cursor1, cursor384)));
    pw_stream_update_params(a->stream, params, 3);
}

// Answers even without a frame or outside it, so the asker gets one line for each request.
void Pixel(App* a, int x, int y) {
    if (!a->ready || x < 0 || y < 0 || x >= static_cast<int>(a->fmt.size.width) ||
        y >= static_cast<int>(a->fmt.size.height)) {
        std::printf("px %d %d none\n", x, y);
        return;
    }
    // The cast comes before the multiplication, so the offset is computed in size_t. With a stride
    // of 4096, pixel (3, 2) starts at 2 * 4096 + 3 * 4 = 8204.
    const unsigned char* p = a->frame.data() + static_cast<size_t>(y) * a->stride + static_cast<size_t>(x) * 4;
    int r = p[2], g = p[1], b = p[0];  // BGRx / BGRA
    if (a->fmt.format == SPA_VIDEO_FORMAT_RGBx || a->fmt.format == SPA_VIDEO_FORMAT_RGBA) {
        r = p[0];
        b = p[2];
    }
    std::printf("px %d %d %02X%02X%02X\n", x, y, r, g, b);
}

// Folds the bytes in row order, so the same colours in other places give another digest. The
// rectangle is cut at the right and bottom edges; with no frame the start value is printed. Bytes
// are taken as they lie in memory, so digests compare only between frames of the same pixel
// format.
void Hash(App* a, int x, int y, int w, int h) {
    unsigned long long v = 1469598103934665603ULL;
    for (int yy = y; a->ready && yy < y + h && yy < static_cast<int>(a->fmt.size.height); ++yy)
        for (int xx = x; xx < x + w && xx < static_cast<int>(a->fmt.size.width); ++xx) {
            const unsigned char* p = a->frame.data() + static_cast<size_t>(yy) * a->stride + static_cast<size_t>(xx) * 4;
            // The fourth byte is padding or alpha in the offered formats and would change the
            // digest without a visible difference.
            for (int i = 0; i < 3; ++i)
                v = (v ^ p[i]) * 1099511628211ULL;
        }
    std::printf("hash %llu\n", v);
}

void Dump(App* a, const char* path) {
    // Without a frame nothing is opened, so no file is created or emptied.
    FILE* f = a->ready ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr) {
        std::printf("dumped none\n");
        return;
    }
    // The P6 header is text, but raw bytes follow, hence the binary mode.
    std::fprintf(f, "P6\n%u %u\n255\n", a->fmt.size.width, a->fmt.size.height);
    for (unsigned y = 0; y < a->fmt.size.height; ++y)
        for (unsigned x = 0; x < a->fmt.size.width; ++x) {
            const unsigned char* p = a->frame.data() + static_cast<size_t>(y) * a->stride + x * 4;
            const unsigned char rgb[3] = {p[2], p[1], p[0]};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
    std::printf("dumped %s\n", path);
}

void OnInput(void* data, int fd, uint32_t) {
    auto* a = static_cast<App*>(data);
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    // Zero is end of input and a negative value a failed read; either one ends the program through
    // the loop.
    if (n <= 0) {
        pw_main_loop_quit(a->loop);
        return;
    }
    // A read may bring part of a line or several lines, so bytes gather here until a newline
    // comes.
    a->input.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = a->input.find('\n')) != std::string::npos) {
        int x = 0, y = 0, w = 0, h = 0;
        // 199 characters and the terminator, matching the width in the scan. %s stops at white
        // space, so a path can't contain any.
        char path[200];
        if (std::sscanf(a->input.c_str(), "p %d %d", &x, &y) == 2)
            Pixel(a, x, y);
        else if (std::sscanf(a->input.c_str(), "h %d %d %d %d", &x, &y, &w, &h) == 4)
            Hash(a, x, y, w, h);
        else if (std::sscanf(a->input.c_str(), "d %199s", path) == 1)
            Dump(a, path);
        // Removed only after the answer, as the scans read from the start of input. A line that
        // fits no command is dropped here without a reply.
        a->input.erase(0, nl + 1);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    App a;
    pw_init(&argc, &argv);
    a.loop = pw_main_loop_new(nullptr);
    pw_loop* l = pw_main_loop_get_loop(a.loop);
    // The hang-up flag wakes OnInput when the writer closes its end; false leaves closing the
    // descriptor to others.
    pw_loop_add_io(l, STDIN_FILENO, SPA_IO_IN | SPA_IO_HUP, false, OnInput, &a);
    pw_context* ctx = pw_context_new(l, nullptr, 0);
    pw_core* core = pw_context_connect(ctx, nullptr, 0);
    if (core == nullptr)
        return 1;
    a.stream = pw_stream_new(core, "glimmet-test-truth",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_events ev{};
    ev.version = PW_VERSION_STREAM_EVENTS;
    ev.param_changed = ParamChanged;
    ev.process = Process;
    // Added before connecting, so the first format can't be missed. The stream keeps pointers to
    // the listener and the event table, so both must outlive it.
    pw_stream_add_listener(a.stream, &a.listener, &ev, &a);
    unsigned char buffer[1024];
    // The params built here point into buffer, which must stay in scope until the stream is
    // connected.
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle size = SPA_RECTANGLE(1024, 768), minSize = SPA_RECTANGLE(1, 1), maxSize = SPA_RECTANGLE(8192, 8192);
    spa_fraction rate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(60, 1), top = SPA_FRACTION(1000, 1);
    const spa_pod* params[1];
    // BGRx stands twice because the first entry of an enum choice is its default and the
    // alternatives follow; the count of 5 includes it. A frame rate of 0/1 means a variable rate.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate, &rate, &top), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &rate, &top)));
    // The first argument is the id of the node to read. MAP_BUFFERS makes PipeWire map the memory,
    // which gives Process its data pointer.
    if (pw_stream_connect(a.stream, PW_DIRECTION_INPUT, static_cast<uint32_t>(std::atoi(argv[1])),
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1) < 0)
        return 1;
    pw_main_loop_run(a.loop);
    // Taken down in reverse order of creation, since each object depends on the ones made before
    // it.
    pw_stream_destroy(a.stream);
    pw_core_disconnect(core);
    pw_context_destroy(ctx);
    pw_main_loop_destroy(a.loop);
    return 0;
}
