/*
 * Makes the position line anew on each call, and the fixed help text once, handed out by
 * reference.
 */
#include "core/Sampling.h"

namespace core {

std::string PositionText(std::int32_t x, std::int32_t y) {
    std::string s = "At: ";
    s += std::to_string(x);
    s += ',';
    s += std::to_string(y);
    return s;
}

const std::string& HelpText() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Adjacent literals join into one string.
    static const std::string text =
        "Morvent Glimmet v." GLIMMET_VERSION "\r\n"
        "\r\n"
        "Move your mouse cursor around the whole desktop\r\n"
        "in the real-time mode. Use these hot keys to\r\n"
        "copy the color value to a clipboard:\r\n"
        "\r\n"
        "Copy HTML - Ctrl+C\r\n"
        "Copy RGB - Ctrl+F1\r\n"
        "Copy HSB - Ctrl+F2\r\n"
        "Copy CMYK - Ctrl+F3\r\n"
        "Copy Lab - Ctrl+F4\r\n"
        "\r\n"
        "--------------------------\r\n"
        "(c) 2026 The Morvent Glimmet developers";
    return text;
}

}  // namespace core
