#pragma once
// The zoom area: the core's zoom picture at the window's scale.
#include <QImage>
#include <QWidget>

#include "core/Zoom.h"
#include "frontend/qt/DirectPaint.h"

class TZoomView : public QWidget, public TDirectlyPainted {
    Q_OBJECT

public:
    explicit TZoomView(QWidget* parent = nullptr);

    // Draws the block; shown at the next flush of the direct painting.
    void SetBlock(const core::TZoomBlock& block);
    const QImage& Buffer() const { return image_; }

    void SetDirectPaint(TDirectPaint* direct) { direct_ = direct; }
    bool Transparent() const override { return false; }
    void PaintInto(QPainter& p, const QRect* areas, int count) override;
    const QImage* Pixels() const override { return &image_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Measure();
    void Render();

    core::TZoomPicture picture_;
    core::TZoomBlock block_;
    QImage image_;  // device pixels, carrying the window's scale
    TDirectPaint* direct_ = nullptr;
};
