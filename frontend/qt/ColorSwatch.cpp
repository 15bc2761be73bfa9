#include "frontend/qt/ColorSwatch.h"

#include <QPainter>
#include <QPaintEvent>

#include <cstdint>

TColorSwatch::TColorSwatch(QWidget* parent)
    : TCommonColorControl(parent), FBaseColor(colour::clRed),
      FBuffer(width(), height(), QImage::Format_RGB32) {
    FBuffer.fill(Qt::black);
}

TColorSwatch::~TColorSwatch() = default;

void TColorSwatch::SetBaseColor(colour::TColor Value) {
    FBaseColor = Value;
    RebuildBuffer();
}

bool TColorSwatch::ContainsColor(colour::TColor AColor) const { return AColor == FBaseColor; }

void TColorSwatch::ParentBackgroundChanged() {
    backgroundValid_ = false;
    RebuildBuffer();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawBuffer(p);
}

void TColorSwatch::DrawBuffer(QPainter& p) {
    if (!FBuffer.isNull())
        p.drawImage(0, 0, FBuffer);
}

void TColorSwatch::resizeEvent(QResizeEvent* e) {
    TCommonColorControl::resizeEvent(e);
    emit OnResize();
    backgroundValid_ = false;
    RebuildBuffer();
}

void TColorSwatch::moveEvent(QMoveEvent* e) {
    TCommonColorControl::moveEvent(e);
    backgroundValid_ = false;
    RebuildBuffer();
}

void TColorSwatch::showEvent(QShowEvent* e) {
    TCommonColorControl::showEvent(e);
    backgroundValid_ = false;
    RebuildBuffer();
}

// What lies behind the control: the parent's own background and the
// siblings stacked beneath it, or the control's Color without themes.
void TColorSwatch::UpdateBackground() {
    if ((backgroundValid_ && background_.size() == size()) || renderingBackground_)
        return;
    // Rendering the parent may deliver events that rebuild this control
    // again; those rebuilds use the background there was.
    renderingBackground_ = true;
    QImage img(size(), QImage::Format_RGB32);
    img.fill(QColor(ResolvedRgb(Color())));
    QWidget* par = parentWidget();
    if (par != nullptr) {
        QPainter p(&img);
        par->render(&p, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
        for (QObject* o : par->children()) {
            if (o == this)
                break;
            auto* w = qobject_cast<QWidget*>(o);
            if (w == nullptr || w->isWindow() || w->isHidden())
                continue;
            const QRect overlap = w->geometry().intersected(geometry());
            if (overlap.isEmpty())
                continue;
            w->render(&p, overlap.topLeft() - pos(), QRegion(overlap.translated(-w->pos())),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    background_ = std::move(img);
    backgroundValid_ = true;
    renderingBackground_ = false;
}

void TColorSwatch::RebuildBuffer() {
    ++rebuilds_;
    bool changed = false;
    if (FBuffer.size() != size()) {
        FBuffer = QImage(size(), QImage::Format_RGB32);
        if (FBuffer.isNull())
            return;  // zero width or height: nothing to draw
        FBuffer.fill(Qt::black);
        changed = true;
    }
    if (FBuffer.isNull())
        return;
    picture_.SetSize(width(), height());
    const bool themed = ThemeServices::ThemesEnabled();
    if (themed) {
        UpdateBackground();
        if (background_.size() != size())
            return;  // asked again while the background was being drawn
    }
    const QRgb fill = ResolvedRgb(Color()) | 0xFF000000u;
    const QRgb base = ResolvedRgb(FBaseColor) | 0xFF000000u;

    // The same inputs make the same picture: nothing to write or repaint.
    const Inputs now{fill, base, themed, themed ? background_.cacheKey() : 0};
    if (!changed && built_ && now == built_inputs_)
        return;
    built_ = true;
    built_inputs_ = now;

    // Only a picture that differs from the one on screen is repainted.
    const auto* bg = themed ? reinterpret_cast<const std::uint32_t*>(background_.constBits()) : nullptr;
    const std::size_t bgStride = themed ? static_cast<std::size_t>(background_.bytesPerLine()) / 4 : 0;
    if (picture_.Render(reinterpret_cast<std::uint32_t*>(FBuffer.bits()),
                        static_cast<std::size_t>(FBuffer.bytesPerLine()) / 4, bg, bgStride, fill, base))
        changed = true;
    if (changed)
        update();
}
