#include "core/Tick.h"

#include "colour/ColorModels.h"

namespace core {

std::string PositionText(std::int32_t x, std::int32_t y) {
    std::string s = "At: ";
    s += std::to_string(x);
    s += ',';
    s += std::to_string(y);
    return s;
}

const char* StateText(platform::ScreenState state) {
    switch (state) {
    case platform::ScreenState::Ready: return nullptr;
    case platform::ScreenState::Waiting: return "Asking...";
    case platform::ScreenState::Refused: return "Not shared";
    case platform::ScreenState::Unavailable: return "No screen";
    case platform::ScreenState::Ended: return "Share ended";
    case platform::ScreenState::NoPointer: return "No pointer";
    }
    return nullptr;
}

TTick::TTick() {
    texts_[Pix] = ChildOf(Pix).Text;
    block_.fill(colour::CLR_INVALID);
}

void TTick::ShowZoom(bool shown) { zoom_ = shown; }

void TTick::Set(TValueLine line, const std::string& text, TResult& r) {
    std::string& t = texts_[static_cast<std::size_t>(line)];
    if (t == text)
        return;
    t = text;
    r.Changed |= 1u << line;
}

void TTick::Set(TValueLine line, const char* text, TResult& r) {
    std::string& t = texts_[static_cast<std::size_t>(line)];
    if (t == text)
        return;
    t = text;
    r.Changed |= 1u << line;
}

TTick::TResult TTick::Run(platform::TScreenReader& reader, const TRect& window) {
    TResult r;
    const platform::ScreenContext dc(reader);
    // A reader that can't see the screen says why on the position line;
    // the values keep the last colour read.
    if (const char* why = StateText(reader.State())) {
        Set(Pix, why, r);
        showsPosition_ = false;
        return r;
    }
    platform::ScreenPoint p;
    // No position to be had (the pointer is on another X screen): the
    // window keeps showing what it showed.
    if (!reader.CursorPos(p))
        return r;
    const std::int64_t dx = std::int64_t{p.X} - window.Left;
    const std::int64_t dy = std::int64_t{p.Y} - window.Top;
    if (IsOverWindow(dx, dy, window.Width, window.Height)) {
        Set(Pix, "No pix", r);
        showsPosition_ = false;
        return r;
    }
    if (!showsPosition_ || p.X != position_.X || p.Y != position_.Y) {
        Set(Pix, PositionText(p.X, p.Y), r);
        showsPosition_ = true;
        position_ = p;
    }
    // The pointer is known but no picture of the screen under it has come
    // yet: the values keep what they showed, no colour is made up.
    if (!dc.ok())
        return r;
    colour::TColor s;
    if (zoom_) {
        reader.Block(p, kZoomPixels, read_.data());
        s = read_[static_cast<std::size_t>(kZoomMiddle * kZoomPixels + kZoomMiddle)];
        if (read_ != block_) {
            block_ = read_;
            r.ZoomChanged = true;
        }
    } else {
        s = reader.Pixel(p);
    }
    r.Sampled = true;
    r.Colour = s;
    if (showsColour_ && s == colour_)
        return r;
    showsColour_ = true;
    colour_ = s;

    colour::TRGB rgb;
    colour::ColorToRGBRec(s, rgb);
    Set(RGB, colour::RGBToText(rgb, false), r);
    colour::ColorToRGBRec(s, rgb);
    Set(HTML, "#" + colour::RGBToHex(rgb), r);
    colour::THSB hsb;
    colour::ColorToHSB(s, hsb);
    Set(HSB, colour::HSBToText(hsb, false), r);
    colour::TCMYK cmyk;
    colour::ColorToCMYK(s, cmyk);
    Set(CMYK, colour::CMYKToText(cmyk, false), r);
    colour::TLab lab;
    colour::ColorToLab(s, lab);
    Set(Lab, colour::LabToText(lab, false), r);
    return r;
}

}  // namespace core
