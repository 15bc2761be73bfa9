// Cost of the colour conversions and of the value texts.
//
// Each conversion benchmark converts all 2^24 plain colours per iteration;
// "per_colour" is the time of one conversion. The text benchmark formats
// the five value texts of one sampling tick for a spread of colours;
// "per_tick" is the time of one tick's five texts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colour/ColorModels.h"
#include "colour/ColorObject.h"

namespace {

constexpr std::uint32_t kColourCount = 1u << 24;

// Time per item, printed in seconds with an SI prefix (e.g. "32.7ns").
void ReportPerItem(benchmark::State& state, const char* name, double itemsPerIteration) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * itemsPerIteration));
    state.counters[name] =
        benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Record, void (*Convert)(colour::TColor, Record&)>
void BM_AllColours(benchmark::State& state) {
    for (auto _ : state) {
        for (std::uint32_t c = 0; c < kColourCount; ++c) {
            Record r;
            Convert(c, r);
            benchmark::DoNotOptimize(r);
        }
    }
    ReportPerItem(state, "per_colour", kColourCount);
}

void BM_ColorToHSB(benchmark::State& state) { BM_AllColours<colour::THSB, colour::ColorToHSB>(state); }
void BM_ColorToCMYK(benchmark::State& state) { BM_AllColours<colour::TCMYK, colour::ColorToCMYK>(state); }
void BM_ColorToLab(benchmark::State& state) { BM_AllColours<colour::TLab, colour::ColorToLab>(state); }

struct TickRecords {
    colour::TRGB rgb;
    colour::THSB hsb;
    colour::TCMYK cmyk;
    colour::TLab lab;
};

// The five texts one tick writes: RGB, "#" + hex, HSB, CMYK, Lab.
void BM_TickTexts(benchmark::State& state) {
    std::vector<TickRecords> ticks;
    for (std::uint32_t c = 0; c < kColourCount; c += 4099) {
        TickRecords t{};
        colour::ColorToRGBRec(c, t.rgb);
        colour::ColorToHSB(c, t.hsb);
        colour::ColorToCMYK(c, t.cmyk);
        colour::ColorToLab(c, t.lab);
        ticks.push_back(t);
    }
    for (auto _ : state) {
        for (const TickRecords& t : ticks) {
            std::string rgb = colour::RGBToText(t.rgb, false);
            std::string html = "#" + colour::RGBToHex(t.rgb);
            std::string hsb = colour::HSBToText(t.hsb, false);
            std::string cmyk = colour::CMYKToText(t.cmyk, false);
            std::string lab = colour::LabToText(t.lab, false);
            benchmark::DoNotOptimize(rgb.data());
            benchmark::DoNotOptimize(html.data());
            benchmark::DoNotOptimize(hsb.data());
            benchmark::DoNotOptimize(cmyk.data());
            benchmark::DoNotOptimize(lab.data());
        }
    }
    ReportPerItem(state, "per_tick", static_cast<double>(ticks.size()));
}

}  // namespace

BENCHMARK(BM_ColorToHSB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorToCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickTexts)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
