#include "core/CopySign.h"

#include "core/Accessible.h"

namespace core {

TRect CopySignRect(TValueLine line) {
    // One pixel clear of the line's box, whose text may reach its bottom.
    const TRect& r = ChildOf(line).Bounds;
    return {r.Left, r.Top + r.Height + 1, r.Width, 2};
}

std::string CopyAnnouncement(TValueLine line, const std::string& value) {
    return "Copied " + LineName(line) + " " + value;
}

}  // namespace core
