#pragma once
// Glyphs drawn by the toolkit once at each place they appear, over the
// backdrop there, and then copied: a value line's characters come back at
// the same few places over and over, and copying their finished pixels
// costs a small part of blending them anew. Exact by construction: a stamp
// is the toolkit's own drawing of that glyph at that very place, or of a
// glyph that covers the same pixels exactly as much (the toolkit's drawing
// of it white on black, at a whole device pixel from it) over the same
// backdrop pixels.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Where two rectangles meet; empty where they don't. Inline: the toolkit's
// own is a call, made for every glyph and every row strip copied.
inline QRect Meet(const QRect& a, const QRect& b) {
    const int l = std::max(a.left(), b.left()), t = std::max(a.top(), b.top());
    const int r = std::min(a.right(), b.right()), d = std::min(a.bottom(), b.bottom());
    return l <= r && t <= d ? QRect(QPoint(l, t), QPoint(r, d)) : QRect();
}

class TGlyphStamps {
public:
    // Before each line's glyphs: what the stamps are drawn with and over
    // (stamps handed out before stay valid until then). Another font, colour,
    // backdrop or scale drops them all. backdrop: 32-bit, at the window's
    // scale, its top-left at origin (device pixels) of the window; format:
    // the window's picture's, the same opaque pixels as the backdrop's.
    void Use(const QRawFont& font, const QColor& colour, const QImage& backdrop, QPoint origin,
             QImage::Format format);
    void Clear();

    // Before the lines of one picture: it holds the backdrop wherever their
    // glyphs go, but where Covered says something else was put (device
    // rectangles of the window).
    void Begin() { drawnCount_ = 0; }
    void Covered(const QRect& area) {
        NewDrawn();
        Drew(area);
    }

    // A glyph and where its pen is, in window coordinates.
    struct Glyph {
        quint32 glyph;
        QPointF pen;
    };
    // Puts the glyph into the window's 32-bit picture `bits`, inside the
    // device rectangles `clips`; `bounds`: the device rectangle it may
    // touch at all. `before`: the glyph put just before it on the same
    // line, or nullptr, with its stamp and the stamp put before that. Where it and `before` both change a
    // pixel, the toolkit's drawing of the pair gives it. False when a pixel
    // it changes was changed by yet another glyph: then only the toolkit,
    // drawing them all, gets their blend right.
    // Returns the glyph's stamp, handed back as `beforeStamp` with the next
    // glyph (and as `beforeThatStamp` with the one after); nullptr when it
    // can't be put.
    struct Stamp;
    const Stamp* Put(const Glyph& at, const Glyph* before, const Stamp* beforeStamp, const Stamp* beforeThatStamp,
                     const QRect& bounds, const QRect* clips, int count, uchar* bits, qsizetype stride);

    // The stamps kept, and how many were moved from another place.
    std::size_t Size() const { return entries_.size() + pairs_.size(); }
    std::size_t Moved() const { return moved_; }

private:
    struct Key {
        quint32 glyph;
        qreal x, y;
        bool operator==(const Key& o) const { return glyph == o.glyph && x == o.x && y == o.y; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct PairKey {
        Key left, right;
        bool operator==(const PairKey& o) const { return left == o.left && right == o.right; }
    };
    struct PairKeyHash {
        std::size_t operator()(const PairKey& k) const { return KeyHash()(k.left) * 1000003u ^ KeyHash()(k.right); }
    };

public:
    struct Stamp {
        QRect box;  // device pixels of the window
        // Its pixels, box.width() a row, the backdrop's where the glyph
        // leaves it as it is (shared by the places drawn alike).
        std::shared_ptr<const std::uint32_t> pixels;
        int cover = -1;  // the glyph's cover, where it has one
        QPoint whole;    // and the device pixel of its pen
    };

private:
    // A drawing in the window's colour over some backdrop pixels: `area`
    // and its stamp's box from the (left) pen's device pixel.
    struct Drawn {
        QRect area;
        std::vector<std::uint32_t> backdrop;  // under area
        Stamp stamp;
    };
    // How much a glyph covers each pixel, from the whole device pixel at or
    // left of and above its pen: the same for every glyph and fraction of a
    // pixel drawn alike, kept once.
    struct Cover {
        QRect box;  // where it covers anything
        std::vector<std::uint32_t> pixels;  // the toolkit's white on black
        std::vector<Drawn> drawn;  // over the backdrops met
    };
    // Two neighbours' covers and how far apart: their drawings together.
    struct PairCoverKey {
        int left, right;
        QPoint apart;
        bool operator==(const PairCoverKey& o) const { return left == o.left && right == o.right && apart == o.apart; }
    };
    struct PairCoverKeyHash {
        std::size_t operator()(const PairCoverKey& k) const {
            return (static_cast<std::size_t>(k.left) * 1000003u ^ static_cast<std::size_t>(k.right)) * 131 +
                   static_cast<std::size_t>(k.apart.x() * 64 + k.apart.y());
        }
    };

    // nullptr: none to be had.
    const Stamp* Find(const Key& key, const QRect& bounds);
    // Draws the glyphs in order over the backdrop in `area` and keeps the
    // pixels there: all of them if `whole`, else the bounds of those the
    // glyphs changed.
    void Draw(const Key* keys, int count, const QRect& area, bool whole, Stamp& out);
    // Two neighbours drawn together over `area`, from the drawing of their
    // covers at the same distance over the same backdrop where there is one.
    void DrawPair(const Key* keys, const Stamp& left, const Stamp& right, const QRect& area, Stamp& out);
    std::vector<std::uint32_t> BackdropOf(const QRect& area) const;
    // The glyph's cover (-1: none to be had), `around` the window's device
    // pixels it may touch, `whole` the device pixel of its pen.
    int CoverOf(const Key& key, const QRect& around, QPoint whole);
    bool SameBackdrop(const QRect& area, const std::vector<std::uint32_t>& pixels) const;
    // The drawing made over `area` (window device pixels; `here` from the pen's
    // device pixel) over the same backdrop, or nullptr.
    const Drawn* Alike(const std::vector<Drawn>& drawn, const QRect& here, const QRect& area) const;
    static std::uint32_t At(const Stamp& s, int x, int y) {
        return s.pixels.get()[static_cast<std::size_t>(y - s.box.top()) * static_cast<std::size_t>(s.box.width()) +
                              static_cast<std::size_t>(x - s.box.left())];
    }
    // Whether the stamp changes the pixel whose backdrop is bg.
    static bool Changes(const Stamp& s, int x, int y, std::uint32_t bg) {
        return s.box.contains(x, y) && At(s, x, y) != bg;
    }
    // The backdrop's pixel at x, y of the window (within the backdrop).
    const std::uint32_t* BackdropAt(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(backdropBits_ + (y - origin_.y()) * backdropStride_) +
               (x - origin_.x());
    }

    QRawFont font_;
    QColor colour_;
    QImage backdrop_;
    const uchar* backdropBits_ = nullptr;
    qsizetype backdropStride_ = 0;
    QPoint origin_;
    QImage scratch_;  // where a stamp is drawn, the window's size
    QImage black_;    // where a cover is drawn, the same
    // The stamps by place, looked up for every glyph put: an open-addressed
    // index (hash above, entry + 1 below; 0 empty) into entries that never
    // move, as stamps handed out stay valid while others are added.
    struct Entry {
        Key key;
        Stamp stamp;
        std::size_t hash;
    };
    Stamp* Found(const Key& key, std::size_t hash);
    // nullptr when no more can be kept before the line ends.
    Stamp* Added(const Key& key, std::size_t hash);
    void Place(std::uint64_t slot, std::size_t hash);
    std::vector<Entry> entries_;  // capacity reserved once
    std::vector<std::uint64_t> slots_;
    // Where two neighbours' pixels meet: the pair drawn together.
    std::unordered_map<PairKey, Stamp, PairKeyHash> pairs_;
    // A glyph at a fraction of a device pixel (x, y) to its cover's index.
    std::unordered_map<Key, int, KeyHash> coverOf_;
    std::unordered_map<PairCoverKey, std::vector<Drawn>, PairCoverKeyHash> pairCovers_;
    std::vector<Cover> covers_;
    std::unordered_multimap<std::size_t, int> coversByHash_;  // of their pixels
    std::size_t moved_ = 0;

    // Where this picture's glyphs (and other things) went, one rectangle a
    // line, the last taking any more: a stamp's rows that meet none of them
    // hold the backdrop and take the stamp as it is, unexamined.
    void NewDrawn() {
        if (drawnCount_ < static_cast<int>(drawn_.size()))
            drawn_[static_cast<std::size_t>(drawnCount_++)] = QRect();
    }
    void Drew(const QRect& r) {
        if (drawnCount_ == 0)
            NewDrawn();
        QRect& last = drawn_[static_cast<std::size_t>(drawnCount_ - 1)];
        last = last.isEmpty() ? r : last.united(r);
    }
    bool Clear(const QRect& r) const {
        for (int i = 0; i < drawnCount_; ++i)
            if (!Meet(drawn_[static_cast<std::size_t>(i)], r).isEmpty())
                return false;
        return true;
    }
    std::array<QRect, 16> drawn_;
    int drawnCount_ = 0;
};
