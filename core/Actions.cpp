#include "core/Actions.h"

#include <cstring>

namespace core {

const std::array<TActionSpec, kActionCount>& Actions() {
    static const std::array<TActionSpec, kActionCount> actions = {{
        {"actClose", "Close", "Close program", 3, kVkEscape, 0, TCommand::Close},
        {"actHelp", "Help", "Show help", 2, kVkF1, 0, TCommand::Help},
        {"actMinimize", "Minimize", "Minimize program to the task bar", 1, 0, 0, TCommand::Minimize},
        {"actCopyRGB", "actCopyRGB", "", 0, kCtrl | kVkF1, 0, TCommand::Copy},
        {"actCopyHSB", "actCopyHSB", "", 0, kCtrl | kVkF2, 1, TCommand::Copy},
        {"actCopyCMYK", "actCopyCMYK", "", 0, kCtrl | kVkF3, 2, TCommand::Copy},
        {"actCopyLab", "actCopyLab", "", 0, kCtrl | kVkF4, 3, TCommand::Copy},
        {"actCopyHTML", "actCopyHTML", "", 0, kCtrl | kVkC, 4, TCommand::Copy},
    }};
    return actions;
}

const TActionSpec* FindAction(const char* name) {
    for (const TActionSpec& a : Actions())
        if (std::strcmp(a.Name, name) == 0)
            return &a;
    return nullptr;
}

const std::array<const char*, 3>& ToolbarActions() {
    static const std::array<const char*, 3> items = {"actMinimize", "actHelp", "actClose"};
    return items;
}

const std::array<const char*, kImageCount>& ImageNames() {
    static const std::array<const char*, kImageCount> names = {"copy", "minimize", "help", "close"};
    return names;
}

std::optional<TValueLine> CopiedLine(int tag) {
    // The Tag order is not the order on screen: HTML comes last.
    static constexpr TValueLine lines[] = {RGB, HSB, CMYK, Lab, HTML};
    if (tag < 0 || tag > 4)
        return std::nullopt;
    return lines[tag];
}

}  // namespace core
