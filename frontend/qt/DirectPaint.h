#pragma once
// Small changes of the window, painted straight into a picture of the whole
// window (the one its puts send from, else its backing store) and sent to
// the screen as those rectangles alone. Left to the toolkit, a new
// character repaints its whole label, the picture beneath it and every
// widget in between, and uploads their bounding area; a tick changes a few
// characters and the swatch's inside.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

#include "frontend/qt/GlyphStamps.h"
#include "platform/WindowPut.h"

class QPainter;
class QWidget;

// Glyphs of several children drawn in one run: one font, one colour,
// positions in window coordinates.
struct TGlyphBatch {
    QRawFont font;
    QColor colour;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

// A child that can paint part of itself onto a painter set to its own
// coordinates, exactly as its paint event would.
class TDirectlyPainted {
public:
    virtual ~TDirectlyPainted() = default;
    // Whether the background picture shows through (it is painted first).
    virtual bool Transparent() const = 0;
    // Paints what touches any of the areas; the painter clips to them.
    virtual void PaintInto(QPainter& p, const QRect* areas, int count) = 0;
    // An opaque child's finished picture at the window's scale, copied
    // instead of painted; nullptr to be painted.
    virtual const QImage* Pixels() const { return nullptr; }
    // Adds what it would paint to the batch, when it is glyphs alone in the
    // batch's font and colour (or the batch is empty); false when not.
    virtual bool AddGlyphs(TGlyphBatch&, const QRect*, int) { return false; }
};

class TDirectPaint {
public:
    // background: the child that paints the whole window's backdrop.
    TDirectPaint(QWidget& window, QWidget& background);

    // A changed part of a child (its coordinates): painted at the next
    // Flush, or left to the toolkit when the window can't be painted
    // directly now (hidden, not yet shown, a scale without whole pixels).
    void Damage(QWidget& child, TDirectlyPainted& painted, const QRect& area);

    // A window x or y coordinate moved to the nearest whole device pixel
    // below or above it.
    qreal SnapDown(qreal v) const;
    qreal SnapUp(qreal v) const;

    // Paints and sends everything damaged since the last call. soon: the
    // next tick comes within its period, and what is sent may wait for it.
    void Flush(bool soon);
    // What waits goes now (ticks no longer follow each other).
    void Send();
    // The toolkit is about to paint the window (a paint event of one of its
    // widgets): its picture and this one's reach the screen in the order
    // they were made. pass: its painting and sending of the window starts
    // (outside any paint): the store first gets all the picture has.
    void BeforeToolkitPaint(bool pass);

    // Glyph stamps kept (tests see that stamps, not the toolkit, drew).
    std::size_t Stamps() const { return stamps_.Size(); }
    std::size_t StampsMoved() const { return stamps_.Moved(); }

    // The backdrop or the scale changed: taken again at the next Flush.
    void Invalidate() {
        backdrop_ = QImage();
        stamps_.Clear();
        grid_ = -1;
    }

private:
    struct Part {
        QWidget* child;
        TDirectlyPainted* painted;
        QRect area;  // window coordinates
        bool copied;  // its picture copied, not painted
    };
    bool Direct();
    int Grid() const;
    // The parts painted onto the device, the window's picture (the image
    // itself, or nullptr when it is none).
    void Paint(QPaintDevice& device, QImage* image);
    // The transparent children's glyphs stamped into the window's picture;
    // false (the backdrop put back) where the toolkit must draw them.
    bool StampGlyphs(QImage& image, qreal dpr);
    // The put's picture, holding all the store does, ready to be painted;
    // false where the store must be painted instead.
    bool PictureReady();
    // What the picture has and the store lacks, copied into the store.
    void SyncStore();

    QWidget& window_;
    QWidget& background_;
    TGlyphBatch batch_;
    TGlyphStamps stamps_;
    QImage backdrop_;  // the background child, rendered at the window's scale
                       // in the backing store's format
    std::vector<Part> parts_;
    std::unique_ptr<platform::TWindowPut> put_;
    WId putWindow_ = 0;  // the window put_ was made for
    // The window's picture in put_, painted and sent from while the pointer
    // moves, the store left alone: the store's begin and end of a paint and
    // a copy from it cost more than the change.
    platform::TWindowPut::TPicture picture_{};
    QSize pictureSize_;  // device pixels
    QImage pictureImage_;  // over the picture's pixels, for the toolkit's painter
    bool pictureStale_ = true;  // the toolkit may have painted the store since
    QRect storeBehind_;  // device pixels the store lacks of the picture
    bool rendering_ = false;  // the backdrop being rendered
    bool direct_ = false;  // for the parts gathered since the last Flush
    mutable qreal dpr_ = 1;
    mutable int grid_ = -1;  // -1: not known yet
};
