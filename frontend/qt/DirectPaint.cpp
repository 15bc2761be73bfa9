#include "frontend/qt/DirectPaint.h"

#include <QBackingStore>
#include <QGlyphRun>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The smallest number of scaled units that is a whole number of device
// pixels: 1 at 100 % and 200 %, 2 at 150 %, 4 at 125 %; 0 when there is
// none worth using.
int WholePixelGrid(qreal dpr) {
    for (int k = 1; k <= 8; ++k) {
        const qreal d = dpr * k;
        if (std::abs(d - std::round(d)) < 1e-9)
            return k;
    }
    return 0;
}

// Opaque 32-bit pixels are the same bytes in these formats.
bool SameOpaquePixels(QImage::Format a, QImage::Format b) {
    auto word = [](QImage::Format f) {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    };
    return a == b || (word(a) && word(b));
}

// Rows of a rectangle from one image's bits to another's, both 32-bit.
void Copy(const uchar* from, qsizetype fromStride, QRect fromBounds, QPoint at, uchar* to, qsizetype toStride,
          QRect toBounds, QPoint dest, QSize size) {
    const QRect src = Meet(QRect(at, size), fromBounds);
    const QRect dst = Meet(QRect(dest + (src.topLeft() - at), src.size()), toBounds);
    if (dst.isEmpty())
        return;
    const QPoint s = at + (dst.topLeft() - dest);
    const auto bytes = static_cast<size_t>(dst.width()) * 4;
    for (int y = 0; y < dst.height(); ++y)
        std::memcpy(to + (dst.top() + y) * toStride + dst.left() * 4, from + (s.y() + y) * fromStride + s.x() * 4,
                    bytes);
}

int Down(int v, int k) { return v >= 0 ? v / k * k : -((-v + k - 1) / k * k); }
int Up(int v, int k) { return -Down(-v, k); }

// A rectangle of window units whose edges lie on whole device pixels, in
// device pixels.
QRect ToDevice(const QRect& r, qreal dpr) {
    const QPoint end = (QPointF(r.bottomRight() + QPoint(1, 1)) * dpr).toPoint();
    return QRect((QPointF(r.topLeft()) * dpr).toPoint(), end - QPoint(1, 1));
}

}  // namespace

TDirectPaint::TDirectPaint(QWidget& window, QWidget& background) : window_(window), background_(background) {
    parts_.reserve(8);
    batch_.glyphs.reserve(64);
    batch_.positions.reserve(64);
}

qreal TDirectPaint::SnapDown(qreal v) const {
    const int k = std::max(1, Grid());
    return std::floor(v / k) * k;
}

qreal TDirectPaint::SnapUp(qreal v) const {
    const int k = std::max(1, Grid());
    return std::ceil(v / k) * k;
}

int TDirectPaint::Grid() const {
    if (grid_ < 0) {
        dpr_ = window_.devicePixelRatioF();
        grid_ = WholePixelGrid(dpr_);
    }
    return grid_;
}

bool TDirectPaint::Direct() {
    // A translucent window's store clears what is painted, so everything
    // sent would have to be painted: left to the toolkit.
    const QWindow* w = window_.windowHandle();
    return w != nullptr && w->isExposed() && window_.backingStore() != nullptr && Grid() > 0 &&
           !window_.testAttribute(Qt::WA_TranslucentBackground);
}

void TDirectPaint::Damage(QWidget& child, TDirectlyPainted& painted, const QRect& area) {
    if (area.isEmpty())
        return;
    // Decided once per batch of changes.
    if (parts_.empty())
        direct_ = Direct();
    if (!direct_) {
        child.update(area);
        return;
    }
    // Edges on whole device pixels, so that the rectangle painted, the one
    // clipped to and the one sent are the same at any scale.
    const int k = Grid();
    const QRect r = area.translated(child.pos()).intersected(child.geometry());
    const QRect snapped(QPoint(Down(r.left(), k), Down(r.top(), k)),
                        QPoint(Up(r.right() + 1, k) - 1, Up(r.bottom() + 1, k) - 1));
    parts_.push_back({&child, &painted, snapped, true});
}

void TDirectPaint::Send() {
    if (put_)
        put_->Send();
}

void TDirectPaint::BeforeToolkitPaint(bool pass) {
    // Our own rendering of the backdrop paints no window.
    if (rendering_)
        return;
    if (put_)
        put_->BeforeToolkitPaint();
    if (!pass)
        return;
    // The store gets what only the picture has, before the toolkit paints
    // over it or sends it; the picture takes the toolkit's from the store
    // at the next change.
    SyncStore();
    pictureStale_ = true;
}

void TDirectPaint::SyncStore() {
    if (storeBehind_.isEmpty())
        return;
    const QRect behind = storeBehind_;
    storeBehind_ = QRect();
    QBackingStore* store = window_.backingStore();
    if (store == nullptr || picture_.Bits == nullptr)
        return;
    const QRect logical = QRectF(QPointF(behind.topLeft()) / dpr_, QSizeF(behind.size()) / dpr_).toAlignedRect();
    store->beginPaint(logical);
    QPaintDevice* device = store->paintDevice();
    auto* image = device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (image != nullptr && image->size() == pictureSize_ && image->depth() == 32)
        Copy(picture_.Bits, picture_.Stride, QRect(QPoint(0, 0), pictureSize_), behind.topLeft(), image->bits(),
             image->bytesPerLine(), image->rect(), behind.topLeft(), behind.size());
    else
        window_.update();  // the toolkit paints it all again
    store->endPaint();
}

bool TDirectPaint::PictureReady() {
    const WId id = window_.windowHandle()->winId();
    if (id != putWindow_) {
        SyncStore();
        put_ = platform::CreateWindowPut(static_cast<std::uintptr_t>(id));
        putWindow_ = id;
        picture_ = {};
        pictureStale_ = true;
    }
    if (!put_)
        return false;
    if (!pictureStale_) {
        const platform::TWindowPut::TPicture p = put_->Picture(pictureSize_.width(), pictureSize_.height());
        if (p.Bits != nullptr && p.Bits == picture_.Bits && p.Stride == picture_.Stride && !p.Fresh)
            return true;
        // Its pixels are gone: what the store lacks of them the toolkit
        // paints again.
        if (!storeBehind_.isEmpty())
            window_.update();
        storeBehind_ = QRect();
        picture_ = {};
        pictureStale_ = true;
    }
    // The whole picture from the store.
    QBackingStore* store = window_.backingStore();
    store->beginPaint(QRegion());
    QPaintDevice* device = store->paintDevice();
    const auto* image =
        device != nullptr && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
    if (image != nullptr && image->depth() == 32 && SameOpaquePixels(QImage::Format_RGB32, image->format())) {
        const platform::TWindowPut::TPicture p = put_->Picture(image->width(), image->height());
        if (p.Bits != nullptr) {
            Copy(image->constBits(), image->bytesPerLine(), image->rect(), QPoint(0, 0), p.Bits, p.Stride,
                 image->rect(), QPoint(0, 0), image->size());
            if (p.Bits != picture_.Bits || image->size() != pictureSize_ || p.Stride != picture_.Stride ||
                image->format() != pictureImage_.format()) {
                pictureImage_ = QImage(p.Bits, image->width(), image->height(), p.Stride, image->format());
                pictureImage_.setDevicePixelRatio(image->devicePixelRatio());
            }
            picture_ = p;
            pictureSize_ = image->size();
            pictureStale_ = false;
        }
    }
    store->endPaint();
    return !pictureStale_;
}

void TDirectPaint::Flush(bool soon) {
    if (parts_.empty())
        return;
    QBackingStore* store = window_.backingStore();
    if (!direct_ || store == nullptr) {
        for (const Part& part : parts_)
            part.child->update(part.area.translated(-part.child->pos()));
        parts_.clear();
        return;
    }
    // Painted: the areas themselves. Sent: the bounding area of the
    // transparent children's and of the opaque ones', as few uploads cost
    // the server less than many small ones; what lies between the areas is
    // unchanged on screen and in the picture alike.
    QRect transparent, opaque;
    for (const Part& part : parts_)
        (part.painted->Transparent() ? transparent : opaque) |= part.area;
    // Into the picture puts are sent from, where there is one; else into
    // the store, for the toolkit to send.
    if (PictureReady()) {
        Paint(pictureImage_, &pictureImage_);
        std::array<platform::PutRect, 2> rects;
        int n = 0;
        // Each once: one that holds the other is sent alone.
        const bool one = transparent.contains(opaque) || opaque.contains(transparent);
        for (const QRect& r : {one ? (transparent | opaque) : transparent, one ? QRect() : opaque}) {
            if (r.isEmpty())
                continue;
            const QRect d = ToDevice(r, dpr_);
            rects[static_cast<size_t>(n++)] = {d.x(), d.y(), d.width(), d.height()};
            storeBehind_ |= d;
        }
        if (!put_->Put(rects.data(), n, soon)) {
            SyncStore();
            put_->BeforeToolkitPaint();
            store->flush(QRegion(transparent) + opaque, window_.windowHandle());
        }
    } else {
        const QRegion sent = QRegion(transparent) + opaque;
        // What only the picture has goes into the store first: it is sent
        // with the changes.
        SyncStore();
        store->beginPaint(sent);
        QPaintDevice* device = store->paintDevice();
        Paint(*device, device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr);
        store->endPaint();
        if (put_)
            put_->BeforeToolkitPaint();
        store->flush(sent, window_.windowHandle());
        pictureStale_ = true;
    }
    parts_.clear();
}

void TDirectPaint::Paint(QPaintDevice& device, QImage* image) {
    const qreal dpr = dpr_;
    const QSize size = (QSizeF(background_.size()) * dpr).toSize();
    const QImage::Format format = image != nullptr ? image->format() : QImage::Format_RGB32;
    const QImage::Format own = SameOpaquePixels(QImage::Format_RGB32, format) ? QImage::Format_RGB32 : format;
    if (backdrop_.size() != size || backdrop_.devicePixelRatio() != dpr || backdrop_.format() != own) {
        backdrop_ = QImage(size, own);
        backdrop_.setDevicePixelRatio(dpr);
        backdrop_.fill(Qt::white);
        rendering_ = true;
        background_.render(&backdrop_);
        rendering_ = false;
    }
    auto toDevice = [dpr](QPoint p) { return (QPointF(p) * dpr).toPoint(); };

    // Pictures are copied row by row in device pixels (the areas' edges lie
    // on whole ones): the backdrop beneath transparent children, opaque
    // children's own pictures.
    const bool copying = image != nullptr && image->depth() == 32;
    uchar* bits = copying ? image->bits() : nullptr;
    const qsizetype stride = copying ? image->bytesPerLine() : 0;
    bool paint = false;
    for (Part& part : parts_) {
        const bool transparent = part.painted->Transparent();
        const QImage* pixels = transparent ? &backdrop_ : part.painted->Pixels();
        const QPoint origin = transparent ? background_.pos() : part.child->pos();
        const QPointF originDevice = QPointF(origin) * dpr;
        part.copied = copying && pixels != nullptr && pixels->devicePixelRatio() == dpr &&
                      SameOpaquePixels(pixels->format(), format) && originDevice == originDevice.toPoint();
        if (part.copied)
            Copy(pixels->constBits(), pixels->bytesPerLine(), pixels->rect(), toDevice(part.area.topLeft() - origin),
                 bits, stride, image->rect(), toDevice(part.area.topLeft()), (QSizeF(part.area.size()) * dpr).toSize());
        paint = paint || transparent || !part.copied;
    }
    // Glyphs over a copied backdrop are stamped: the toolkit's own drawing
    // of each, made once per place and copied. Where glyphs overlap, or
    // stamps can't be had, the toolkit draws them all as before.
    if (paint && copying && StampGlyphs(*image, dpr))
        paint = false;
    // The rest is painted over them, clipped to all areas at once: the
    // toolkit prepares a clip for text once per clip.
    if (paint) {
        QRegion painted;
        for (const Part& part : parts_)
            painted += part.area;
        QPainter p(&device);
        p.setClipRegion(painted);
        std::array<QRect, 16> areas;
        for (size_t i = 0; i < parts_.size();) {
            const Part& first = parts_[i];
            int n = 0;
            bool copied = true;
            for (; i < parts_.size() && parts_[i].child == first.child; ++i) {
                const QRect a = parts_[i].area.translated(-first.child->pos());
                copied = copied && parts_[i].copied;
                if (n == static_cast<int>(areas.size()))
                    areas[0] = areas[0].united(a);
                else
                    areas[static_cast<size_t>(n++)] = a;
            }
            const bool transparent = first.painted->Transparent();
            if (!transparent && copied)
                continue;
            p.save();
            p.translate(first.child->pos());
            if (transparent && !copied)
                for (int a = 0; a < n; ++a) {
                    const QRect& r = areas[static_cast<size_t>(a)];
                    p.drawImage(QRectF(r), backdrop_,
                                QRectF(QPointF(r.topLeft() + first.child->pos() - background_.pos()) * dpr,
                                       QSizeF(r.size()) * dpr));
                }
            if (!transparent || !first.painted->AddGlyphs(batch_, areas.data(), n))
                first.painted->PaintInto(p, areas.data(), n);
            p.restore();
        }
        // The children's glyphs in one run.
        if (!batch_.glyphs.empty()) {
            QGlyphRun run;
            run.setRawFont(batch_.font);
            run.setRawData(batch_.glyphs.data(), batch_.positions.data(), static_cast<int>(batch_.glyphs.size()));
            p.setPen(batch_.colour);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        // The font stays: an empty one would be made anew each time.
        batch_.glyphs.clear();
        batch_.positions.clear();
    }
}

bool TDirectPaint::StampGlyphs(QImage& image, qreal dpr) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Only where every part is a transparent child's over the copied
    // backdrop, or an opaque child's copied picture.
    for (const Part& part : parts_)
        if (!part.copied)
            return false;
    // The picture holds the backdrop in the transparent children's areas,
    // just copied, and opaque pictures in the others'.
    stamps_.Begin();
    for (const Part& part : parts_)
        if (!part.painted->Transparent())
            stamps_.Covered(ToDevice(part.area, dpr));
    const int k = std::max(1, Grid());
    bool ok = true;
    std::array<QRect, 16> areas;
    std::array<QRect, 16> device;
    for (size_t i = 0; ok && i < parts_.size();) {
        const Part& first = parts_[i];
        int n = 0;
        for (; ok && i < parts_.size() && parts_[i].child == first.child; ++i) {
            // A pixel in two areas would be stamped twice: strips of the
            // same rows that meet are one.
            QRect r = parts_[i].area.translated(-first.child->pos());
            for (int a = 0; a < n;) {
                QRect& o = areas[static_cast<size_t>(a)];
                if (!o.intersects(r)) {
                    ++a;
                } else if (o.top() == r.top() && o.bottom() == r.bottom()) {
                    r |= o;
                    o = areas[static_cast<size_t>(--n)];
                    a = 0;
                } else {
                    ok = false;
                    break;
                }
            }
            if (!ok || n == static_cast<int>(areas.size()))
                ok = false;
            else
                areas[static_cast<size_t>(n++)] = r;
        }
        if (!ok || !first.painted->Transparent())
            continue;
        const size_t from = batch_.glyphs.size();
        if (!ok || !first.painted->AddGlyphs(batch_, areas.data(), n)) {
            ok = false;
            break;
        }
        if (batch_.glyphs.size() == from)
            continue;
        stamps_.Use(batch_.font, batch_.colour, backdrop_, (QPointF(background_.pos()) * dpr).toPoint(),
                     image.format());
        for (int a = 0; a < n; ++a)
            device[static_cast<size_t>(a)] =
                ToDevice(areas[static_cast<size_t>(a)].translated(first.child->pos()), dpr);
        // What the child may touch: its bounds on whole device pixels, as
        // its areas are.
        const QRect g = first.child->geometry();
        const QRect snapped(QPoint(Down(g.left(), k), Down(g.top(), k)),
                            QPoint(Up(g.right() + 1, k) - 1, Up(g.bottom() + 1, k) - 1));
        const QRect bounds = ToDevice(snapped, dpr);
        // In the line's order, each after its neighbour on the left.
        TGlyphStamps::Glyph before{};
        const TGlyphStamps::Stamp* beforeStamp = nullptr;
        const TGlyphStamps::Stamp* beforeThatStamp = nullptr;
        for (size_t g2 = from; ok && g2 < batch_.glyphs.size(); ++g2) {
            const TGlyphStamps::Glyph at{batch_.glyphs[g2], batch_.positions[g2]};
            const TGlyphStamps::Stamp* put = stamps_.Put(at, g2 > from ? &before : nullptr, beforeStamp,
                                                         beforeThatStamp, bounds, device.data(), n, bits, stride);
            ok = put != nullptr;
            before = at;
            beforeThatStamp = beforeStamp;
            beforeStamp = put;
        }
    }
    batch_.glyphs.clear();
    batch_.positions.clear();
    if (ok)
        return true;
    // The backdrop again where stamps went, for the toolkit to draw on.
    for (const Part& part : parts_)
        if (part.painted->Transparent()) {
            const QPoint at = part.area.topLeft() - background_.pos();
            Copy(backdrop_.constBits(), backdrop_.bytesPerLine(), backdrop_.rect(),
                 (QPointF(at) * dpr).toPoint(), bits, stride, image.rect(),
                 (QPointF(part.area.topLeft()) * dpr).toPoint(), (QSizeF(part.area.size()) * dpr).toSize());
        }
    return false;
}
