// What a process holds in the X server, per resource type, as the server
// counts it (X-Resource): the soak's check that the tick leaves nothing
// behind there.
//
// Usage: xres_probe --pid PID
// Prints one line: "total=N pixmap_bytes=B TYPE=N ..." summed over the
// process's clients, types sorted by name; exits 1 when it has no client.
#include <cstdio>
#include <map>
#include <string>

#include "XResClients.h"
#include "XcbCommon.h"

namespace {

std::string AtomName(xcb_connection_t* c, xcb_atom_t a) {
    bench::Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!r)
        return "atom" + std::to_string(a);
    std::string s(xcb_get_atom_name_name(r.get()), static_cast<size_t>(xcb_get_atom_name_name_length(r.get())));
    for (char& ch : s)
        if (ch == ' ' || ch == '=')
            ch = '_';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--pid") {
        std::fprintf(stderr, "usage: xres_probe --pid PID\n");
        return 2;
    }
    const auto pid = static_cast<uint32_t>(std::stoul(argv[2]));
    try {
        bench::Display d = bench::OpenDisplay();
        xcb_connection_t* c = d.c();
        const std::vector<uint32_t> clients = bench::ClientsOfPid(c, pid);
        if (clients.empty()) {
            std::fprintf(stderr, "xres_probe: process %u has no X client\n", pid);
            return 1;
        }
        std::map<std::string, unsigned long long> byType;
        unsigned long long total = 0, pixmapBytes = 0;
        for (uint32_t client : clients) {
            bench::Reply<xcb_res_query_client_resources_reply_t> r(xcb_res_query_client_resources_reply(
                c, xcb_res_query_client_resources(c, client), nullptr));
            if (r) {
                for (auto it = xcb_res_query_client_resources_types_iterator(r.get()); it.rem;
                     xcb_res_type_next(&it)) {
                    byType[AtomName(c, it.data->resource_type)] += it.data->count;
                    total += it.data->count;
                }
            }
            bench::Reply<xcb_res_query_client_pixmap_bytes_reply_t> b(xcb_res_query_client_pixmap_bytes_reply(
                c, xcb_res_query_client_pixmap_bytes(c, client), nullptr));
            if (b)
                pixmapBytes += (static_cast<unsigned long long>(b->bytes_overflow) << 32) | b->bytes;
        }
        std::printf("clients=%zu total=%llu pixmap_bytes=%llu", clients.size(), total, pixmapBytes);
        for (const auto& [name, n] : byType)
            std::printf(" %s=%llu", name.c_str(), n);
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xres_probe: %s\n", e.what());
        return 1;
    }
}
