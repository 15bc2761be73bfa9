// Starts a program and measures the time from its start to the first
// window of its own being mapped, then stays its parent until it ends.
//
// Usage: map_watch [--timeout-ms N] -- PROGRAM [ARGS...]
// Prints "pid P map_ms T cpu_ms C window 0xW" once mapped (C: the CPU time
// the program had used by then, all its threads), or "pid P map_ms -1" on
// timeout; then waits for the program and exits with its status.
//
// Every top-level window made after the start is watched (StructureNotify);
// a MapNotify counts when the window carries _NET_WM_PID of the child, so
// the window manager's frames and other clients never count.
#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "XcbCommon.h"

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    bench::Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool OwnedBy(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom, pid_t pid) {
    bench::Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return false;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get())) == static_cast<uint32_t>(pid);
}

// Run time of all the threads of a process so far, in ms (schedstat, ns).
double CpuMs(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            if (FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long run = 0;
                if (std::fscanf(f, "%llu", &run) == 1)
                    ns += static_cast<double>(run);
                std::fclose(f);
            }
        }
        closedir(d);
    }
    return ns / 1e6;
}

int Finish(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int timeoutMs = 20000;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--timeout-ms") == 0) {
        timeoutMs = std::stoi(argv[i + 1]);
        i += 2;
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) {
        std::fprintf(stderr, "usage: map_watch [--timeout-ms N] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    char** program = argv + i + 1;

    pid_t child = -1;
    xcb_window_t mapped = XCB_NONE;
    double mapMs = -1;
    double cpuMs = -1;
    {
        bench::Display d;
        try {
            d = bench::OpenDisplay();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "map_watch: %s\n", e.what());
            return 1;
        }
        xcb_connection_t* c = d.c();
        const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
        const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, d.screen->root, XCB_CW_EVENT_MASK, &rootMask);
        bench::Sync(c);  // watching before the program starts

        std::fflush(stdout);
        const std::int64_t t0 = bench::MonotonicNs();
        child = fork();
        if (child < 0) {
            std::perror("map_watch: fork");
            return 1;
        }
        if (child == 0) {
            close(xcb_get_file_descriptor(c));
            execvp(program[0], program);
            std::perror("map_watch: exec");
            _exit(127);
        }

        const std::int64_t deadline = t0 + std::int64_t{timeoutMs} * 1000000;
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (mapped == XCB_NONE && !xcb_connection_has_error(c)) {
            // The program may have died before showing anything.
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::printf("pid %d map_ms -1 exited\n", static_cast<int>(child));
                return 1;
            }
            while (bench::Reply<xcb_generic_event_t> ev{xcb_poll_for_event(c)}) {
                const uint8_t type = ev->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(ev.get());
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
                    // Mapped before the selection took effect: still counts.
                    bench::Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
                        c, xcb_get_window_attributes(c, e->window), nullptr));
                    if (a && a->map_state != XCB_MAP_STATE_UNMAPPED && OwnedBy(c, e->window, pidAtom, child)) {
                        mapped = e->window;
                        cpuMs = CpuMs(child);
                        break;
                    }
                } else if (type == XCB_MAP_NOTIFY) {
                    const std::int64_t t = bench::MonotonicNs();
                    const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(ev.get());
                    if (OwnedBy(c, e->window, pidAtom, child)) {
                        mapped = e->window;
                        mapMs = static_cast<double>(t - t0) / 1e6;
                        cpuMs = CpuMs(child);
                        break;
                    }
                }
            }
            if (mapped != XCB_NONE)
                break;
            const std::int64_t now = bench::MonotonicNs();
            if (now >= deadline)
                break;
            const int wait = static_cast<int>(std::min<std::int64_t>((deadline - now) / 1000000 + 1, 50));
            poll(&pfd, 1, wait);
        }
        if (mapped != XCB_NONE && mapMs < 0)
            mapMs = static_cast<double>(bench::MonotonicNs() - t0) / 1e6;
    }  // the watcher's connection closes here; the program keeps running

    if (mapped == XCB_NONE)
        std::printf("pid %d map_ms -1\n", static_cast<int>(child));
    else
        std::printf("pid %d map_ms %.1f cpu_ms %.1f window 0x%x\n", static_cast<int>(child), mapMs, cpuMs,
                    mapped);
    std::fflush(stdout);
    return Finish(child);
}
