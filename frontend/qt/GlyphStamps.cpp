#include "frontend/qt/GlyphStamps.h"

#include <QGlyphRun>
#include <QPainter>

#include <array>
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
    // Between lines, where no stamp is held.
    if (stamps_.size() + pairs_.size() >= kMaxStamps) {
        stamps_.clear();
        pairs_.clear();
    }
    if (font == font_ && colour == colour_ && backdrop.cacheKey() == backdrop_.cacheKey() && origin == origin_ &&
        format == scratch_.format())
        return;
    Clear();
    font_ = font;
    colour_ = colour;
    backdrop_ = backdrop;
    backdropBits_ = backdrop_.constBits();
    backdropStride_ = backdrop_.bytesPerLine();
    origin_ = origin;
    scratch_ = QImage(QSize(origin.x(), origin.y()) + backdrop.size(), format);
    scratch_.setDevicePixelRatio(backdrop.devicePixelRatio());
}

void TGlyphStamps::Clear() {
    stamps_.clear();
    pairs_.clear();
    backdrop_ = QImage();
    backdropBits_ = nullptr;
    scratch_ = QImage();
    font_ = QRawFont();
}

void TGlyphStamps::Draw(const Key* keys, int count, const QRect& area, bool whole, Stamp& out) {
    out.box = QRect();
    out.pixels.clear();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(scratch_.scanLine(y) + area.left() * 4, backdrop_.constScanLine(y - origin_.y()) +
                                                                  (area.left() - origin_.x()) * 4,
                    static_cast<std::size_t>(area.width()) * 4);
    {
        // Unclipped: what they draw beyond the area is never read.
        QPainter p(&scratch_);
        p.setPen(colour_);
        std::array<quint32, 2> glyphs{};
        std::array<QPointF, 2> pens;
        for (int i = 0; i < count; ++i) {
            glyphs[static_cast<std::size_t>(i)] = keys[i].glyph;
            pens[static_cast<std::size_t>(i)] = QPointF(keys[i].x, keys[i].y);
        }
        QGlyphRun run;
        run.setRawFont(font_);
        run.setRawData(glyphs.data(), pens.data(), count);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    QRect box = area;
    if (!whole) {
        // What it changed, and its bounds.
        box = QRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(scratch_.constScanLine(y));
            const std::uint32_t* bg = BackdropAt(area.left(), y);
            for (int x = area.left(); x <= area.right(); ++x)
                if (line[x] != bg[x - area.left()])
                    box |= QRect(x, y, 1, 1);
        }
    }
    out.box = box;
    out.pixels.resize(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()));
    for (int y = box.top(); y <= box.bottom(); ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y - box.top()) * static_cast<std::size_t>(box.width()),
                    scratch_.constScanLine(y) + box.left() * 4, static_cast<std::size_t>(box.width()) * 4);
}

const TGlyphStamps::Stamp& TGlyphStamps::Find(const Key& key, const QRect& bounds) {
    const auto found = stamps_.find(key);
    if (found != stamps_.end())
        return found->second;
    // Drawn alone over the backdrop, exactly as among the others; looked
    // for around its outline's box, with room for smoothing and hinting.
    const qreal dpr = scratch_.devicePixelRatio();
    const QRectF ink = font_.boundingRect(key.glyph).translated(key.x, key.y);
    const int room = 2 + static_cast<int>(std::ceil(dpr));
    const QRect around =
        QRectF(ink.topLeft() * dpr, ink.size() * dpr).toAlignedRect().adjusted(-room, -room, room, room);
    const QRect area =
        bounds.intersected(around).intersected(QRect(origin_, backdrop_.size())).intersected(scratch_.rect());
    Stamp& s = stamps_[key];
    Draw(&key, 1, area, false, s);
    return s;
}

const TGlyphStamps::Stamp* TGlyphStamps::Put(const Glyph& at, const Glyph* before, const Stamp* beforeStamp,
                                              const Stamp* beforeThatStamp, const QRect& bounds, const QRect* clips,
                                              int count, uchar* bits, qsizetype stride) {
    const Key key{at.glyph, at.pen.x(), at.pen.y()};
    const Stamp& s = Find(key, bounds);
    const Stamp* pair = nullptr;
    for (int c = 0; c < count; ++c) {
        const QRect r = s.box.intersected(clips[c]);
        const auto bytes = static_cast<std::size_t>(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The row's pixels from r's left edge on: the window's, the
            // backdrop's, the stamp's.
            auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride) + r.left();
            const std::uint32_t* bg = BackdropAt(r.left(), y);
            const std::uint32_t* from =
                s.pixels.data() + static_cast<std::size_t>(y - s.box.top()) * static_cast<std::size_t>(s.box.width()) +
                static_cast<std::size_t>(r.left() - s.box.left());
            // Nothing drawn here yet: the stamp's row as it is.
            if (std::memcmp(line, bg, bytes) == 0) {
                std::memcpy(line, from, bytes);
                continue;
            }
            for (int i = 0; i < r.width(); ++i) {
                const int x = r.left() + i;
                std::uint32_t v = from[i];
                if (v == bg[i])
                    continue;  // left as it was
                if (line[i] != bg[i]) {
                    // Blended over its neighbour's pixel: the pair's.
                    if (before == nullptr || beforeStamp == nullptr || !Changes(*beforeStamp, x, y, bg[i]) ||
                        (beforeThatStamp != nullptr && Changes(*beforeThatStamp, x, y, bg[i])))
                        return nullptr;
                    if (pair == nullptr) {
                        const Key prev{before->glyph, before->pen.x(), before->pen.y()};
                        const PairKey pk{prev, key};
                        auto found = pairs_.find(pk);
                        if (found == pairs_.end()) {
                            found = pairs_.emplace(pk, Stamp{}).first;
                            const std::array<Key, 2> keys{prev, key};
                            Draw(keys.data(), 2, beforeStamp->box.intersected(s.box), true, found->second);
                        }
                        pair = &found->second;
                    }
                    if (!pair->box.contains(x, y))
                        return nullptr;
                    v = At(*pair, x, y);
                }
                line[i] = v;
            }
        }
    }
    return &s;
}
