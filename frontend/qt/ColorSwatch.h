#pragma once
// A swatch: one colour as a rounded rectangle outlined in black, with what
// lies behind the control showing outside the rounded corners.
#include <QImage>

#include <utility>
#include <vector>

#include "core/SwatchPicture.h"
#include "frontend/qt/CommonColorControl.h"
#include "frontend/qt/DirectPaint.h"

class TColorSwatch : public TCommonColorControl, public TDirectlyPainted {
    Q_OBJECT

public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    ~TColorSwatch() override;

    colour::TColor BaseColor() const { return FBaseColor; }
    void SetBaseColor(colour::TColor Value);
    // No colour at all: the outline alone, until the next SetBaseColor.
    void ClearBaseColor();
    bool Empty() const { return empty_; }

    // The finished picture at the window's scale (its device pixels).
    const QImage& Buffer() const { return FBuffer; }

    // Changes go there instead of to the toolkit's repaint.
    void SetDirectPaint(TDirectPaint* direct) { direct_ = direct; }
    bool Transparent() const override { return false; }
    void PaintInto(QPainter& p, const QRect* areas, int count) override;
    const QImage* Pixels() const override { return &FBuffer; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void RebuildBuffer();
    void Show(const QRect& area);
    void FindInside();
    QSize DeviceSize() const;
    void Measure();
    void DrawBuffer(QPainter& p);
    void UpdateBackground();

    colour::TColor FBaseColor;
    bool empty_ = false;
    QImage FBuffer;

    // Kept between rebuilds: the outline's shape for the current size and
    // the background behind the control. A rebuild then only writes pixels.
    core::TSwatchPicture picture_;
    // The inside's bounds (device pixels) and its rows, for a new colour
    // alone.
    QRect inside_;
    std::vector<std::pair<int, int>> insideRows_;  // first and last column, per row of inside_
    std::vector<QRgb> baseRow_;  // the inside's colour, a row's worth
    TDirectPaint* direct_ = nullptr;
    qreal scale_ = 1;  // device pixels per unit
    QSize deviceSize_;
    QRect measured_;  // the geometry scale_ and deviceSize_ are for
    QImage background_;
    bool backgroundValid_ = false;
    bool renderingBackground_ = false;

    // What the buffer was last built from.
    struct Inputs {
        QRgb fill = 0;
        QRgb base = 0;
        bool empty = false;
        bool themed = false;
        qint64 background = 0;
        bool operator==(const Inputs& o) const {
            return fill == o.fill && base == o.base && empty == o.empty && themed == o.themed &&
                   background == o.background;
        }
    };
    bool built_ = false;
    Inputs built_inputs_;
};
