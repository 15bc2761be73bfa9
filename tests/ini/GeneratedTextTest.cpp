// Thousands of small texts built from the pieces profile files are made of,
// in every order, checked against what must hold for any text. The texts are
// the same on every run.
#include "IniTestSupport.h"
#include "ProfileProperties.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// Glues pseudo-randomly picked pieces into a text, picks one edit, and runs the shared lookup and
// edit checks on the pair. Scrambler supplies the choices from one running state, so adding a
// piece, an edit or a draw changes the texts that follow. The sv suffix keeps the lone NUL as a
// one-byte piece.
const std::string_view kPieces[] = {
    "[Pos]"sv, "[ pOS ]"sv, "[Other]"sv, "["sv,  "]"sv,    "Top"sv,  "tOp"sv, "Left"sv, "="sv,
    "5"sv,     "0x1F"sv,    "\"7\""sv,   " "sv,  "\t"sv,   "\r"sv,   "\n"sv,  "\r\n"sv, "\0"sv,
    ";"sv,     "\""sv,      "'"sv,       "x"sv,  "\xEF\xBB\xBF"sv,   "\xFF\xFE"sv,     "\xC3\xA9"sv,
};

struct Edit {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

const Edit kEdits[] = {
    {"Pos", "Top", "566"}, {"Pos", "Left", "-1"}, {"pos", "TOP", ""},
    {"Other", "Top", "a=b"}, {" Pos ", "Left", "x y"}, {"Pos", "Top", "0x1F"},
};

class Scrambler {
public:
    explicit Scrambler(std::uint32_t seed) : FState(seed) {}
    std::uint32_t Below(std::uint32_t n)
    {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on.
        FState = FState * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so eight are dropped. The
        // result lies in 0 to n - 1, and n must not be zero.
        return (FState >> 8) % n;
    }

private:
    std::uint32_t FState;
};

TEST(GeneratedTexts, LookupsAndEditsKeepTheirPromises)
{
    Scrambler pick(2024);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        std::string text;
        // Gives 0 to 39 pieces, so an empty text is possible too.
        const std::uint32_t pieces = pick.Below(40);
        for (std::uint32_t p = 0; p < pieces; ++p)
            text += kPieces[pick.Below(std::size(kPieces))];
        const Edit& edit = kEdits[pick.Below(std::size(kEdits))];

        std::string problem = initest::CheckLookups(text);
        if (problem.empty())
            problem = initest::CheckEdit(text, edit.section, edit.key, edit.value);
        if (!problem.empty()) {
            ++failures;
            ADD_FAILURE() << "text #" << i << " \"" << initest::Escaped(text) << "\", setting "
                          << edit.section << "/" << edit.key << " to \"" << edit.value << "\": " << problem;
        }
    }
}

}  // namespace
