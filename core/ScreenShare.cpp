/*
 * Derives a second help text from HelpText() once, adding a line after the last copy key.
 */
#include "core/ScreenShare.h"

#include "core/Sampling.h"

namespace core {

const std::string& HelpTextWithShare() {
    static const std::string text = [] {
        std::string t = HelpText();
        const std::string after = "Copy Lab - Ctrl+F4\r\n";
        const std::string::size_type at = t.find(after);
        const std::string line = "Share the screen again - F5\r\n";
        // Without that line to follow, the new one goes last, minus its own CR LF.
        if (at == std::string::npos)
            return t + "\r\n" + line.substr(0, line.size() - 2);
        return t.insert(at + after.size(), line);
    }();
    return text;
}

}  // namespace core
