/*
 * Turns one PipeWire buffer into a TCastBuffer, taking the picture and the pointer from it
 * independently, so that either may be missing. The result points into the buffer's own memory and
 * copies nothing, so it is good only until the buffer goes back to the stream.
 */
#include "platform/wayland/CastBuffer.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <algorithm>

namespace platform::wayland {

TCastBuffer ReadCastBuffer(const spa_buffer& buf) {
    TCastBuffer out;
    const auto* header =
        static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buf, SPA_META_Header, sizeof(spa_meta_header)));
    const bool corrupted = header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
    if (!corrupted && buf.n_datas > 0 && buf.datas != nullptr) {
        const spa_data& d = buf.datas[0];
        if (d.data != nullptr && d.chunk != nullptr && d.chunk->size > 0 &&
            (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0 && d.chunk->offset < d.maxsize) {
            out.Pixels = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
            // The offset was checked to lie below maxsize, so this unsigned subtraction can't
            // wrap. With maxsize 4096, offset 64 and a claimed size of 8000, Size becomes 4032.
            out.Size = std::min(d.chunk->size, d.maxsize - d.chunk->offset);
            out.Stride = d.chunk->stride;
        }
    }
    const auto* cursor =
        static_cast<const spa_meta_cursor*>(spa_buffer_find_meta_data(&buf, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (cursor != nullptr) {
        if (spa_meta_cursor_is_valid(cursor)) {
            out.Cursor = TCastBuffer::TCursor::Valid;
            out.X = cursor->position.x;
            out.Y = cursor->position.y;
        } else {
            out.Cursor = TCastBuffer::TCursor::Hidden;
        }
    }
    return out;
}

}  // namespace platform::wayland
