#pragma once
// Which X clients belong to a process, as the server itself knows them
// (X-Resource: the peer's pid of each local connection).
#include <xcb/res.h>

#include <vector>

#include "XcbCommon.h"

namespace bench {

// The resource-ID bases of the clients of process pid; empty when none.
inline std::vector<uint32_t> ClientsOfPid(xcb_connection_t* c, uint32_t pid) {
    std::vector<uint32_t> out;
    xcb_res_client_id_spec_t spec{};
    spec.client = 0;  // every client
    spec.mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID;
    Reply<xcb_res_query_client_ids_reply_t> r(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!r)
        return out;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
            xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        if (xcb_res_client_id_value_value(it.data)[0] == pid)
            out.push_back(it.data->spec.client);
    }
    return out;
}

}  // namespace bench
