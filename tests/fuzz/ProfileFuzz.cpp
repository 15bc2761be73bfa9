// Feeds arbitrary bytes to the profile text rules. The first byte picks the
// names and the value to set; the rest is the file's text.
#include "ProfileProperties.h"
#include "platform/common/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Edit {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

const Edit kEdits[] = {
    {"Pos", "Top", "566"}, {"Pos", "Left", "-841"}, {"pos", "TOP", ""},
    {"Other", "Top", "a=b"}, {" Pos ", "Left", "x y"}, {"Pos", "Top", "0x1F"},
};

[[noreturn]] void Report(const std::string& problem)
{
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Edit& edit = kEdits[static_cast<unsigned char>(input[0]) % std::size(kEdits)];
    const std::string_view text = input.substr(1);

    // A converted number, written back as decimal, converts to itself.
    if (const auto number = platform::profile::ParseInteger(text)) {
        if (platform::profile::ParseInteger(std::to_string(*number)) != number)
            Report("integer " + std::to_string(*number) + " does not convert back");
    }
    if (auto problem = initest::CheckLookups(text); !problem.empty())
        Report(problem);
    if (auto problem = initest::CheckEdit(text, edit.section, edit.key, edit.value); !problem.empty())
        Report(problem);
    return 0;
}
