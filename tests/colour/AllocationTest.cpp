// The conversions run for every sampled pixel and must not touch the heap;
// a text routine may allocate only its returned string.
//
// This file replaces the global allocation functions of the test program
// with counting ones that forward to malloc/free.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "colour/ColorModels.h"
#include "colour/ColorObject.h"

namespace {
std::atomic<long> g_allocations{0};

void* CountedAllocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace colour_test {
namespace {

// Counts the allocations made while f runs.
template <class F>
long AllocationsDuring(F&& f) {
    const long before = g_allocations.load();
    f();
    return g_allocations.load() - before;
}

TEST(Allocation, ConversionsAllocateNothing) {
    const colour::TColor colors[] = {0x00563412u, colour::clBtnFace, colour::CLR_INVALID};
    long total = AllocationsDuring([&] {
        for (colour::TColor c : colors) {
            colour::TRGB rgb{};
            colour::ColorToRGBRec(c, rgb);
            colour::THSB hsb{};
            colour::ColorToHSB(c, hsb);
            colour::TCMYK cmyk{};
            colour::ColorToCMYK(c, cmyk);
            colour::TLab lab{};
            colour::ColorToLab(c, lab);
            colour::TXYZ xyz{};
            colour::RGBToXYZ(rgb, colour::wsAppleRGB, xyz);
            colour::RGBToXYZ(rgb, 3, xyz);
            colour::XYZToLab(xyz, lab);
        }
    });
    EXPECT_EQ(0, total);
}

TEST(Allocation, TextsAllocateAtMostTheirString) {
    struct Row {
        const char* name;
        long maxAllocations;
        std::string (*make)();
    };
    const Row rows[] = {
        // Short results fit the string's own buffer on common libraries; the
        // bound of one keeps the test independent of that buffer's size.
        {"rgb_plain", 1, [] { return colour::RGBToText({255, 255, 255}, false); }},
        {"hex", 1, [] { return colour::RGBToHex({255, 128, 0}); }},
        {"cmyk_labelled_long", 1, [] { return colour::CMYKToText({100, 100, 100, 100}, true); }},
        {"cmyk_int32_extremes", 1, [] { return colour::CMYKToText({-2147483647 - 1, 0, 0, 0}, true); }},
        {"lab_labelled", 1, [] { return colour::LabToText({30, 68, -112}, true); }},
        {"hsb_plain", 1, [] { return colour::HSBToText({360, 100, 100}, false); }},
    };
    for (const Row& row : rows) {
        std::string text;
        const long n = AllocationsDuring([&] { text = row.make(); });
        EXPECT_LE(n, row.maxAllocations) << row.name << " made " << n << " allocations for \"" << text << "\"";
    }
}

}  // namespace
}  // namespace colour_test
