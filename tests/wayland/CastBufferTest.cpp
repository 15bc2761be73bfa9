// Buffers as desktops send them: whole frames, and buffers that carry only
// the pointer's position (kwin: chunk size 0, flagged corrupted).
#include <gtest/gtest.h>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <cstdint>
#include <vector>

#include "platform/wayland/CastBuffer.h"

using platform::wayland::ReadCastBuffer;
using platform::wayland::TCastBuffer;

namespace {

// One buffer of a 2 x 1 BGRx stream with header and cursor metadata.
struct Buffer {
    // The picture needs 2 x 4 = 8 bytes; the other 8 leave room to move the chunk within the
    // memory.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 0);
    spa_meta_header header{};
    spa_meta_cursor cursor{};
    spa_chunk chunk{0, 8, 8, 0};  // offset, size, stride, flags
    spa_data data{};
    spa_meta metas[2]{};
    spa_buffer buf{};

    // Links the members by raw pointers into this same object. A copied or moved Buffer would
    // still point into the old one, so each test builds its own in place.
    Buffer() {
        data.type = SPA_DATA_MemPtr;
        data.maxsize = static_cast<std::uint32_t>(pixels.size());
        data.data = pixels.data();
        data.chunk = &chunk;
        // The header comes first, so that lowering n_metas to 1 hides the cursor entry alone.
        metas[0] = {SPA_META_Header, sizeof header, &header};
        metas[1] = {SPA_META_Cursor, sizeof cursor, &cursor};
        buf.n_metas = 2;
        buf.metas = metas;
        buf.n_datas = 1;
        buf.datas = &data;
    }
    void Pointer(std::int32_t x, std::int32_t y) {
        // A cursor id of 0 means no valid pointer. Without this call the metadata is present but
        // reads as Hidden, unlike Absent, where there is none.
        cursor.id = 1;
        cursor.position = {x, y};
    }
};

TEST(CastBuffer, WhatEachBufferGives) {
    using C = TCastBuffer::TCursor;
    // Each case bends a good buffer in one way and names what must survive. Pixels and pointer are
    // judged separately: a buffer with unusable pixels still gives its cursor. An offset of 16
    // equals the size of the memory, so no bytes are left for a picture.
    const struct {
        const char* what;
        void (*shape)(Buffer&);
        bool pixels;
        C cursor;
    } cases[] = {
        {"a frame with the pointer", [](Buffer& b) { b.Pointer(1, 0); }, true, C::Valid},
        {"kwin's cursor-only buffer",
         [](Buffer& b) {
             b.Pointer(1, 0);
             b.chunk.size = 0;
             b.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED;
         },
         false, C::Valid},
        {"a chunk of size 0", [](Buffer& b) { b.Pointer(1, 0); b.chunk.size = 0; }, false, C::Valid},
        {"a corrupted chunk", [](Buffer& b) { b.Pointer(1, 0); b.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED; }, false,
         C::Valid},
        {"a corrupted header",
         [](Buffer& b) {
             b.Pointer(1, 0);
             b.header.flags = SPA_META_HEADER_FLAG_CORRUPTED;
         },
         false, C::Valid},
        {"a frame, the pointer elsewhere", [](Buffer&) {}, true, C::Hidden},
        {"a frame without cursor metadata", [](Buffer& b) { b.buf.n_metas = 1; }, true, C::Absent},
        {"memory not mapped", [](Buffer& b) { b.Pointer(1, 0); b.data.data = nullptr; }, false, C::Valid},
        {"a chunk beyond the memory", [](Buffer& b) { b.chunk.offset = 16; }, false, C::Hidden},
        {"no data planes", [](Buffer& b) { b.Pointer(1, 0); b.buf.n_datas = 0; }, false, C::Valid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no change carries over.
        Buffer b;
        c.shape(b);
        const TCastBuffer r = ReadCastBuffer(b.buf);
        EXPECT_EQ(r.Pixels != nullptr, c.pixels);
        EXPECT_EQ(r.Cursor, c.cursor);
        // The position is checked only for a valid pointer; the other states promise nothing about
        // X and Y here.
        if (c.cursor == C::Valid) {
            EXPECT_EQ(r.X, 1);
            EXPECT_EQ(r.Y, 0);
        }
    }
}

// The chunk's size counts from its offset and never past the memory.
TEST(CastBuffer, ThePictureLiesWhereTheChunkSays) {
    Buffer b;
    // Offset 4 in 16 bytes leaves 12, so the claimed size of 64 is cut to 12.
    b.chunk = {4, 64, 8, 0};
    const TCastBuffer r = ReadCastBuffer(b.buf);
    EXPECT_EQ(r.Pixels, b.pixels.data() + 4);
    EXPECT_EQ(r.Size, 12u);
    EXPECT_EQ(r.Stride, 8);
}

}  // namespace
