/*
 * Keeps the zoom block as a square image in device pixels, and both paint paths just copy from it.
 * SetBlock renders when the block changes, Measure when the size or scale does, so the image is up
 * to date before a repaint is asked for.
 */
#include "frontend/qt/ZoomView.h"

#include <QEvent>
#include <QPainter>

#include "core/SwatchPicture.h"

TZoomView::TZoomView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Filled before Measure, which already renders the block.
    block_.fill(colour::CLR_INVALID);
    Measure();
}

void TZoomView::SetBlock(const core::TZoomBlock& block) {
    block_ = block;
    Render();
    // A hidden view still renders, so its image is ready when it is shown.
    if (direct_ != nullptr && isVisible())
        direct_->Damage(*this, *this, rect());
    else
        update();
}

// The area's side in device pixels, its edges scaled as the toolkit places them.
void TZoomView::Measure() {
    const qreal scale = devicePixelRatioF();
    const int dpi = qRound(core::kLayoutDpi * scale);
    const core::TRect r = core::ScaleRect({x(), y(), width(), height()}, dpi);
    const int side = qMin(r.Width, r.Height);
    if (image_.width() != side || image_.devicePixelRatio() != scale) {
        image_ = QImage(side, side, QImage::Format_RGB32);
        image_.setDevicePixelRatio(scale);
    }
    picture_.SetSize(side, core::SwatchLineWidth(dpi));
    Render();
}

void TZoomView::Render() {
    // A side of 0 gives a null image without pixels to write to.
    if (image_.isNull())
        return;
    // The row stride is passed in pixels, not bytes: 300 bytes per line make 75.
    picture_.Render(reinterpret_cast<std::uint32_t*>(image_.bits()),
                    static_cast<std::size_t>(image_.bytesPerLine()) / sizeof(std::uint32_t), block_);
}

void TZoomView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPointF(0, 0), image_);
}

void TZoomView::PaintInto(QPainter& p, const QRect* areas, int count) {
    const qreal dpr = image_.devicePixelRatio();
    // The source rectangle is in image pixels: at a ratio of 2, an area at (10, 20) of 30 by 5 is
    // read from (20, 40), 60 by 10.
    for (int i = 0; i < count; ++i)
        p.drawImage(QRectF(areas[i]), image_, QRectF(QPointF(areas[i].topLeft()) * dpr, QSizeF(areas[i].size()) * dpr));
}

void TZoomView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Measure();
}

bool TZoomView::event(QEvent* e) {
    // On a monitor of another scale the picture is made for its pixels.
    if (e->type() == QEvent::ScreenChangeInternal) {
        Measure();
        update();
    }
    return QWidget::event(e);
}
