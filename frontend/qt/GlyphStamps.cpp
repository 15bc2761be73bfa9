#include "frontend/qt/GlyphStamps.h"

#include <QGlyphRun>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Each place a value line's glyphs can take is met again and again; the
// set stays small. Past this, something unforeseen: start over.
constexpr std::size_t kMaxStamps = 8192;

}  // namespace

std::size_t TGlyphStamps::KeyHash::operator()(const Key& k) const {
    const std::size_t h = std::hash<qreal>()(k.x) * 31 + std::hash<qreal>()(k.y);
    return h * 131 + k.glyph;
}

void TGlyphStamps::Use(const QRawFont& font, const QColor& colour, const QImage& backdrop, QPoint origin,
                       QImage::Format format) {
    if (font == font_ && colour == colour_ && backdrop.cacheKey() == backdrop_.cacheKey() && origin == origin_ &&
        format == scratch_.format())
        return;
    Clear();
    font_ = font;
    colour_ = colour;
    backdrop_ = backdrop;
    origin_ = origin;
    scratch_ = QImage(QSize(origin.x(), origin.y()) + backdrop.size(), format);
    scratch_.setDevicePixelRatio(backdrop.devicePixelRatio());
}

void TGlyphStamps::Clear() {
    stamps_.clear();
    backdrop_ = QImage();
    scratch_ = QImage();
    font_ = QRawFont();
}

std::uint32_t TGlyphStamps::Backdrop(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(backdrop_.constScanLine(y - origin_.y()))[x - origin_.x()];
}

const TGlyphStamps::Stamp& TGlyphStamps::Make(const Key& key, const QRect& bounds) {
    if (stamps_.size() >= kMaxStamps)
        stamps_.clear();
    Stamp& s = stamps_[key];
    // Drawn alone over the backdrop, exactly as among the others; looked
    // for around its outline's box, with room for smoothing and hinting.
    const qreal dpr = scratch_.devicePixelRatio();
    const QRectF ink = font_.boundingRect(key.glyph).translated(key.x, key.y);
    const int room = 2 + static_cast<int>(std::ceil(dpr));
    const QRect around = QRectF(ink.topLeft() * dpr, ink.size() * dpr).toAlignedRect().adjusted(-room, -room, room, room);
    const QRect area =
        bounds.intersected(around).intersected(QRect(origin_, backdrop_.size())).intersected(scratch_.rect());
    if (area.isEmpty())
        return s;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(scratch_.scanLine(y) + area.left() * 4, backdrop_.constScanLine(y - origin_.y()) +
                                                                  (area.left() - origin_.x()) * 4,
                    static_cast<std::size_t>(area.width()) * 4);
    {
        // Unclipped: what it draws beyond the area is never read.
        QPainter p(&scratch_);
        p.setPen(colour_);
        QGlyphRun run;
        run.setRawFont(font_);
        const QPointF pen(key.x, key.y);
        run.setRawData(&key.glyph, &pen, 1);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    // What it changed, and its bounds.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(scratch_.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (line[x] != Backdrop(x, y))
                box |= QRect(x, y, 1, 1);
    }
    s.box = box;
    s.pixels.assign(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()), 0);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(scratch_.constScanLine(y));
        std::uint32_t* out = s.pixels.data() + static_cast<std::size_t>(y - box.top()) * box.width();
        for (int x = box.left(); x <= box.right(); ++x)
            if (line[x] != Backdrop(x, y))
                out[x - box.left()] = line[x];
    }
    return s;
}

bool TGlyphStamps::Put(quint32 glyph, QPointF pen, const QRect& bounds, const QRect* clips, int count, uchar* bits,
                       qsizetype stride) {
    const Key key{glyph, pen.x(), pen.y()};
    const auto found = stamps_.find(key);
    const Stamp& s = found != stamps_.end() ? found->second : Make(key, bounds);
    for (int c = 0; c < count; ++c) {
        const QRect r = s.box.intersected(clips[c]);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride);
            const std::uint32_t* from = s.pixels.data() + static_cast<std::size_t>(y - s.box.top()) * s.box.width();
            for (int x = r.left(); x <= r.right(); ++x) {
                const std::uint32_t v = from[x - s.box.left()];
                if (v == 0)
                    continue;
                if (line[x] != Backdrop(x, y))
                    return false;
                line[x] = v;
            }
        }
    }
    return true;
}
