/*
 * Copies finished glyph drawings into the window's picture and calls the painter only when no kept
 * drawing fits. Use sets font, colour and backdrop for a line and has to come before Put, as it
 * makes the image that stamps are drawn on. Put gets a stamp from Find, which takes the one kept
 * for that place, moves one with the same cover and equal backdrop pixels, or has Draw make it.
 * Where two neighbours change the same pixel, DrawPair supplies both drawn together. Stamp boxes
 * are device pixels of the window, pens its logical coordinates, and the backdrop is reached
 * through origin_.
 */
#include "frontend/qt/GlyphStamps.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Each place a value line's glyphs can take is met again and again, but
// glyphs of several widths (the HTML line's) make many places: past this
// many, started over (the covers and their drawings stay, so that costs
// finding them again, not drawing).
constexpr std::size_t kMaxStamps = 32768;
// Drawings of one cover over different backdrops kept.
constexpr std::size_t kMaxDrawn = 16;
// Glyphs a line can put (a value line's most).
constexpr std::size_t kMaxLine = 256;
// Opaque black in the window's 32-bit formats.
constexpr std::uint32_t kBlack = 0xFF000000u;

// A place's bits, mixed: looked up for every glyph put, where the
// library's hash of a double (a byte-wise hash) costs more than the rest of
// the lookup.
std::size_t Bits(qreal v) {
    // Key's == takes -0 and 0 as equal, so they must hash alike, or a kept stamp would not be
    // found.
    if (v == 0)
        v = 0;  // -0 and 0 are the same place
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    // Doubles such as 10.5 and 11.5 differ only in their high bits. The shifts and the
    // multiplication bring that difference down to the low bits, by which Found picks its first
    // slot.
    b ^= b >> 33;
    b *= 0xff51afd7ed558ccdull;
    b ^= b >> 33;
    return static_cast<std::size_t>(b);
}

}  // namespace

std::size_t TGlyphStamps::KeyHash::operator()(const Key& k) const {
    // Weighted differently, so that x and y exchanged give different hashes.
    const std::size_t h = Bits(k.x) * 31 + Bits(k.y);
    return h * 131 + k.glyph;
}

void TGlyphStamps::Use(const QRawFont& font, const QColor& colour, const QImage& backdrop, QPoint origin,
                       QImage::Format format) {
    // Done even when nothing changed and the call returns early: the line gets a rectangle of its
    // own, so that Clear(r) need not test against one grown over several lines.
    NewDrawn();
    // Between lines, where no stamp is held.
    if (entries_.size() + pairs_.size() >= kMaxStamps) {
        // The slots hold positions in entries_, so the two are emptied together. The vector keeps
        // its reserved capacity, on which Added relies.
        entries_.clear();
        std::fill(slots_.begin(), slots_.end(), 0);
        pairs_.clear();
    }
    // The cache key changes when an image's pixels are modified, so another backdrop is noticed
    // without comparing pixels.
    if (font == font_ && colour == colour_ && backdrop.cacheKey() == backdrop_.cacheKey() && origin == origin_ &&
        format == scratch_.format())
        return;
    Clear();
    font_ = font;
    colour_ = colour;
    // Shares the pixels and keeps them alive, so that the plain pointer taken next stays valid
    // until Clear.
    backdrop_ = backdrop;
    backdropBits_ = backdrop_.constBits();
    backdropStride_ = backdrop_.bytesPerLine();
    origin_ = origin;
    // Reaches from the window's own top-left, so window device pixels index it directly: an origin
    // of (10, 20) and a backdrop of 300 by 200 give 310 by 220. Its pixels stay unset until Draw
    // copies the backdrop into the area it needs.
    scratch_ = QImage(QSize(origin.x(), origin.y()) + backdrop.size(), format);
    scratch_.setDevicePixelRatio(backdrop.devicePixelRatio());
}

// Ends the life of stamps handed out. The maps that name covers by their index must go together
// with covers_, and the null backdrop makes the next Use with a real one set everything up again.
// The count of moved stamps goes on.
void TGlyphStamps::Clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
    pairs_.clear();
    coverOf_.clear();
    pairCovers_.clear();
    covers_.clear();
    coversByHash_.clear();
    black_ = QImage();
    backdrop_ = QImage();
    backdropBits_ = nullptr;
    scratch_ = QImage();
    font_ = QRawFont();
}

// Rows are packed without padding, the layout SameBackdrop compares with. The area must lie within
// the backdrop; an empty one gives no pixels.
std::vector<std::uint32_t> TGlyphStamps::BackdropOf(const QRect& area) const {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width()) *
                                   static_cast<std::size_t>(std::max(0, area.height())));
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y - area.top()) * static_cast<std::size_t>(area.width()),
                    BackdropAt(area.left(), y), static_cast<std::size_t>(area.width()) * 4);
    return out;
}

void TGlyphStamps::DrawPair(const Key* keys, const Stamp& left, const Stamp& right, const QRect& area, Stamp& out) {
    // A stamp without a cover is good for its own place only, so the pair is drawn here and not
    // shared.
    if (left.cover < 0 || right.cover < 0 || area.isEmpty()) {
        Draw(keys, 2, area, true, out);
        return;
    }
    // Each pixel there is the two covers' over its backdrop pixel.
    const QPoint at = left.whole;
    const QRect here = area.translated(-at);
    // Keyed by the distance between the pens' device pixels, not by their place: pens at 15 and 22
    // share drawings with pens at 40 and 47 on the same row, if the covers are the same.
    std::vector<Drawn>& drawn = pairCovers_[PairCoverKey{left.cover, right.cover, right.whole - at}];
    if (const Drawn* d = Alike(drawn, here, area)) {
        // Only the box is moved; the pixels are shared with the earlier drawing.
        out.box = d->stamp.box.translated(at);
        out.pixels = d->stamp.pixels;
        ++moved_;
        return;
    }
    // Kept whole, unchanged pixels included, so that Put can read any pixel of the overlap.
    Draw(keys, 2, area, true, out);
    if (drawn.size() < kMaxDrawn)
        drawn.push_back({here, BackdropOf(area), {out.box.translated(-at), out.pixels, -1, QPoint()}});
}

const TGlyphStamps::Drawn* TGlyphStamps::Alike(const std::vector<Drawn>& drawn, const QRect& here,
                                               const QRect& area) const {
    // Equal areas come first: they ensure that the kept backdrop has as many pixels as
    // SameBackdrop will read.
    for (const Drawn& d : drawn)
        if (d.area == here && SameBackdrop(area, d.backdrop))
            return &d;
    return nullptr;
}

bool TGlyphStamps::SameBackdrop(const QRect& area, const std::vector<std::uint32_t>& pixels) const {
    const auto w = static_cast<std::size_t>(area.width());
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (std::memcmp(BackdropAt(area.left(), y), pixels.data() + static_cast<std::size_t>(y - area.top()) * w,
                        w * 4) != 0)
            return false;
    return true;
}

// Finds the cover by the pen's fraction of a device pixel, drawing it when that fraction is new. A
// -1 is remembered as well, so such a glyph and fraction are not tried again until Clear.
int TGlyphStamps::CoverOf(const Key& key, const QRect& around, QPoint whole) {
    const qreal dpr = scratch_.devicePixelRatio();
    const qreal dx = key.x * dpr, dy = key.y * dpr;
    // At a ratio of 1.5 a pen at x 10.5 is at device pixel 15.75, so its fraction is 0.75; a pen
    // at 12.5 (18.75) shares it.
    const Key fk{key.glyph, dx - std::floor(dx), dy - std::floor(dy)};
    const auto known = coverOf_.find(fk);
    if (known != coverOf_.end())
        return known->second;
    // The reference stays valid to the end, as nothing else is added to the map here; each return
    // below stores its answer through it.
    int& id = coverOf_[fk];
    id = -1;
    if (!scratch_.rect().contains(around))
        return id;
    if (black_.isNull()) {
        black_ = QImage(scratch_.size(), scratch_.format());
        black_.setDevicePixelRatio(dpr);
    }
    // Only this part is read afterwards, so only this part is wiped of earlier glyphs.
    for (int y = around.top(); y <= around.bottom(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(black_.scanLine(y));
        std::fill(line + around.left(), line + around.right() + 1, kBlack);
    }
    {
        // The same drawing as the stamp's, in white over black.
        QPainter p(&black_);
        p.setPen(Qt::white);
        const quint32 glyph = key.glyph;
        const QPointF pen(key.x, key.y);
        QGlyphRun run;
        run.setRawFont(font_);
        run.setRawData(&glyph, &pen, 1);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    QRect box;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(black_.constScanLine(y));
        for (int x = around.left(); x <= around.right(); ++x)
            if (line[x] != kBlack)
                box |= QRect(x, y, 1, 1);
    }
    // Ink up to the edge: it may go on beyond what was looked at.
    if (!box.isEmpty() && (box.left() == around.left() || box.right() == around.right() ||
                           box.top() == around.top() || box.bottom() == around.bottom()))
        return id;
    Cover cover;
    // Relative to the pen's device pixel, so that covers drawn at different places compare equal.
    cover.box = box.translated(-whole);
    cover.pixels.resize(static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(std::max(0, box.height())));
    for (int y = box.top(); y <= box.bottom(); ++y)
        std::memcpy(cover.pixels.data() + static_cast<std::size_t>(y - box.top()) * static_cast<std::size_t>(box.width()),
                    black_.constScanLine(y) + box.left() * 4, static_cast<std::size_t>(box.width()) * 4);
    std::size_t hash = std::hash<int>()(cover.box.x()) * 31 + std::hash<int>()(cover.box.y());
    hash = hash * 31 + static_cast<std::size_t>(cover.box.width()) * 131 + static_cast<std::size_t>(cover.box.height());
    for (const std::uint32_t v : cover.pixels)
        hash = hash * 1000003u ^ v;
    // Another glyph or fraction drawn alike shares its drawings.
    const auto same = coversByHash_.equal_range(hash);
    // Equal hashes only suggest a match; box and pixels decide.
    for (auto it = same.first; it != same.second; ++it) {
        const Cover& c = covers_[static_cast<std::size_t>(it->second)];
        if (c.box == cover.box && c.pixels == cover.pixels)
            return id = it->second;
    }
    id = static_cast<int>(covers_.size());
    covers_.push_back(std::move(cover));
    coversByHash_.emplace(hash, id);
    return id;
}

// The area must lie within both the backdrop and the scratch image. An empty one leaves an empty
// box and no pixels, which Put skips.
void TGlyphStamps::Draw(const Key* keys, int count, const QRect& area, bool whole, Stamp& out) {
    out.box = QRect();
    out.pixels = nullptr;
    if (area.isEmpty())
        return;
    // Puts the plain backdrop back, as the scratch image still holds earlier glyphs; what is left
    // of them outside the area is not read.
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
        // The run only points at the two arrays, so they must outlive the drawing.
        run.setRawData(glyphs.data(), pens.data(), count);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    QRect box = area;
    // A glyph that changes nothing, such as a space, ends with an empty box.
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
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(box.width()) *
                                                               static_cast<std::size_t>(std::max(0, box.height())));
    for (int y = box.top(); y <= box.bottom(); ++y)
        std::memcpy(pixels->data() + static_cast<std::size_t>(y - box.top()) * static_cast<std::size_t>(box.width()),
                    scratch_.constScanLine(y) + box.left() * 4, static_cast<std::size_t>(box.width()) * 4);
    // Held by the vector's owner, pointing at its pixels.
    const std::uint32_t* data = pixels->data();
    out.pixels = std::shared_ptr<const std::uint32_t>(std::move(pixels), data);
}

TGlyphStamps::Stamp* TGlyphStamps::Found(const Key& key, std::size_t hash) {
    if (slots_.empty())
        return nullptr;
    // The number of slots is a power of two (1024, then doubled), so the mask wraps the index
    // round.
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // Ends at an empty slot, and there is always one, as Added keeps at least half of them free.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0)
            return nullptr;
        // The tag, the hash's upper half, spares reading most entries that merely share a run of
        // slots; the key decides.
        if (static_cast<std::uint32_t>(slot >> 32) == tag) {
            Entry& e = entries_[static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1];
            if (e.key == key)
                return &e.stamp;
        }
    }
}

TGlyphStamps::Stamp* TGlyphStamps::Added(const Key& key, std::size_t hash) {
    // Reserved once, so that adding never moves a stamp handed out; a line
    // past kMaxStamps (it starts over between lines) is left to the toolkit.
    if (entries_.capacity() == 0)
        entries_.reserve(kMaxStamps + kMaxLine);
    if (entries_.size() == entries_.capacity())
        return nullptr;
    // Kept at most half full.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
        old.swap(slots_);
        // A slot keeps only the upper half of the hash, while its position depends on the lower
        // bits; hence the whole hash in the entry.
        for (const std::uint64_t slot : old)
            if (slot != 0)
                Place(slot, entries_[static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1].hash);
    }
    entries_.push_back({key, Stamp{}, hash});
    // The size after adding is the entry's position plus one, so a filled slot is never 0.
    Place(static_cast<std::uint64_t>(hash >> 32) << 32 | entries_.size(), hash);
    return &entries_.back().stamp;
}

// Takes the first free slot from the hash's own on. It needs one to be free and does not look for
// duplicates: Find adds a key only after Found has missed it.
void TGlyphStamps::Place(std::uint64_t slot, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = slot;
}

const TGlyphStamps::Stamp* TGlyphStamps::Find(const Key& key, const QRect& bounds) {
    const std::size_t hash = KeyHash()(key);
    if (Stamp* found = Found(key, hash))
        return found;
    // Drawn alone over the backdrop, exactly as among the others; looked
    // for around its outline's box, with room for smoothing and hinting.
    const qreal dpr = scratch_.devicePixelRatio();
    const QRectF ink = font_.boundingRect(key.glyph).translated(key.x, key.y);
    // At a ratio of 1 that is 3 device pixels on each side, at 1.5 it is 4.
    const int room = 2 + static_cast<int>(std::ceil(dpr));
    const QRect around =
        QRectF(ink.topLeft() * dpr, ink.size() * dpr).toAlignedRect().adjusted(-room, -room, room, room);
    const QRect area =
        bounds.intersected(around).intersected(QRect(origin_, backdrop_.size())).intersected(scratch_.rect());
    Stamp* added = Added(key, hash);
    if (added == nullptr)
        return nullptr;
    Stamp& s = *added;
    // Where all it covers lies in the area, drawn as a cover met before may
    // have been.
    const QPoint whole(static_cast<int>(std::floor(key.x * dpr)), static_cast<int>(std::floor(key.y * dpr)));
    const int id = CoverOf(key, around, whole);
    const QRect box = id < 0 ? QRect() : covers_[static_cast<std::size_t>(id)].box.translated(whole);
    // Without a cover, or cut off by the bounds, the drawing is this place's alone: the stamp's
    // cover stays -1, and nothing is shared from it.
    if (id < 0 || !(box.isEmpty() || area.contains(box))) {
        Draw(&key, 1, area, false, s);
        return &s;
    }
    Cover& cover = covers_[static_cast<std::size_t>(id)];
    if (const Drawn* d = Alike(cover.drawn, cover.box, box)) {
        // With the pen's pixel at (15, 40), a kept box starting at (1, -9) lands at (16, 31).
        s = {d->stamp.box.translated(whole), d->stamp.pixels, id, whole};
        ++moved_;
        return &s;
    }
    Draw(&key, 1, area, false, s);
    // What it changed lies where it covers anything.
    if (!s.box.isEmpty() && !box.contains(s.box))
        return &s;
    s.cover = id;
    s.whole = whole;
    if (cover.drawn.size() < kMaxDrawn)
        cover.drawn.push_back(
            {cover.box, BackdropOf(box), {s.box.isEmpty() ? QRect() : s.box.translated(-whole), s.pixels, id, QPoint()}});
    return &s;
}

// Works clip by clip and row by row. A nullptr may come after some rows are already written, so
// the caller has to restore them. The clips must not overlap: in the second, the glyph would meet
// its own pixels and take them for another's.
const TGlyphStamps::Stamp* TGlyphStamps::Put(const Glyph& at, const Glyph* before, const Stamp* beforeStamp,
                                              const Stamp* beforeThatStamp, const QRect& bounds, const QRect* clips,
                                              int count, uchar* bits, qsizetype stride) {
    const Key key{at.glyph, at.pen.x(), at.pen.y()};
    const Stamp* found = Find(key, bounds);
    if (found == nullptr)
        return nullptr;
    const Stamp& s = *found;
    const Stamp* pair = nullptr;
    for (int c = 0; c < count; ++c) {
        const QRect r = Meet(s.box, clips[c]);
        if (r.isEmpty())
            continue;
        // Asked before Drew records this glyph, or it would find itself there.
        const bool clear = Clear(r);
        Drew(r);
        const auto bytes = static_cast<std::size_t>(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The row's pixels from r's left edge on: the window's, the
            // backdrop's, the stamp's.
            auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride) + r.left();
            const std::uint32_t* bg = BackdropAt(r.left(), y);
            const std::uint32_t* from =
                s.pixels.get() + static_cast<std::size_t>(y - s.box.top()) * static_cast<std::size_t>(s.box.width()) +
                static_cast<std::size_t>(r.left() - s.box.left());
            // Nothing drawn here yet: the stamp's row as it is.
            if (clear || std::memcmp(line, bg, bytes) == 0) {
                // Also right where the glyph changes nothing, since the stamp holds the backdrop's
                // pixels there.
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
                        // Looked up at the first shared pixel and kept for the rest of this glyph,
                        // so neighbours that don't touch cost no lookup.
                        auto found = pairs_.find(pk);
                        if (found == pairs_.end()) {
                            found = pairs_.emplace(pk, Stamp{}).first;
                            const std::array<Key, 2> keys{prev, key};
                            DrawPair(keys.data(), *beforeStamp, s, beforeStamp->box.intersected(s.box), found->second);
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
