#pragma once
// What one buffer of a screen-cast stream carries. Besides whole frames a
// desktop sends buffers that carry only the pointer's new position: a chunk
// of size 0, or one flagged corrupted ("don't look at the pixels"), as kwin
// sends whenever only the pointer moved over a still screen. Those give the
// position and never pixels; the frame before them stays the picture.
#include <cstddef>
#include <cstdint>

struct spa_buffer;

namespace platform::wayland {

struct TCastBuffer {
    enum class TCursor {
        Absent,  // no pointer metadata in this buffer
        Valid,   // the pointer is at X, Y of this stream's buffer
        Hidden,  // metadata that places the pointer on no pixel of this stream
    };

    // The picture's bytes, or nullptr when the buffer holds none.
    const std::uint8_t* Pixels = nullptr;
    std::size_t Size = 0;
    std::int64_t Stride = 0;

    TCursor Cursor = TCursor::Absent;
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

TCastBuffer ReadCastBuffer(const spa_buffer& buf);

}  // namespace platform::wayland
