/*
 * Creates and releases the DIB section together with the memory DC it stays selected in.
 */
#include "frontend/win32/Gdi.h"

#include <new>

namespace win32ui {

void TDib::Resize(int width, int height) {
    if (width == width_ && height == height_ && bits_ != nullptr)
        return;
    Free();
    // An empty size is no error: the object stays empty and Bits() is null, which callers test
    // for.
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    MemoryDcPtr dc(::CreateCompatibleDC(nullptr));
    BitmapPtr bitmap(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    // The members are still empty here, so a failure leaves a usable empty object and the local
    // owners release what was created.
    if (!dc || !bitmap || bits == nullptr)
        throw std::bad_alloc();
    old_ = ::SelectObject(dc.get(), bitmap.get());
    dc_ = std::move(dc);
    bitmap_ = std::move(bitmap);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
}

void TDib::Free() {
    // A bitmap can't be deleted while selected, so the DC's original one goes back first.
    if (dc_ && old_ != nullptr)
        ::SelectObject(dc_.get(), old_);
    old_ = nullptr;
    bitmap_.reset();
    dc_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

}  // namespace win32ui
