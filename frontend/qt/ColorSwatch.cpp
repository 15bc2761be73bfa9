#include "frontend/qt/ColorSwatch.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/Layout.h"

TColorSwatch::TColorSwatch(QWidget* parent)
    : TCommonColorControl(parent), FBaseColor(colour::clRed),
      FBuffer(width(), height(), QImage::Format_RGB32) {
    FBuffer.fill(Qt::black);
    Measure();
}

TColorSwatch::~TColorSwatch() = default;

void TColorSwatch::SetBaseColor(colour::TColor Value) {
    FBaseColor = Value;
    empty_ = false;
    RebuildBuffer();
}

void TColorSwatch::ClearBaseColor() {
    empty_ = true;
    RebuildBuffer();
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawBuffer(p);
}

void TColorSwatch::DrawBuffer(QPainter& p) {
    // Device pixel for device pixel: the buffer carries the window's scale.
    if (!FBuffer.isNull())
        p.drawImage(QPointF(0, 0), FBuffer);
}

void TColorSwatch::PaintInto(QPainter& p, const QRect* areas, int count) {
    const qreal dpr = FBuffer.devicePixelRatio();
    for (int i = 0; i < count; ++i)
        p.drawImage(QRectF(areas[i]), FBuffer, QRectF(QPointF(areas[i].topLeft()) * dpr, QSizeF(areas[i].size()) * dpr));
}

bool TColorSwatch::event(QEvent* e) {
    // On a monitor of another scale the picture is made for its pixels.
    if (e->type() == QEvent::ScreenChangeInternal) {
        Measure();
        backgroundValid_ = false;
        RebuildBuffer();
        update();
    }
    return TCommonColorControl::event(e);
}

// The control's scale and size in device pixels (its edges scaled, as the
// toolkit places them), taken again whenever either can have changed.
void TColorSwatch::Measure() {
    scale_ = devicePixelRatioF();
    const int dpi = qRound(core::kLayoutDpi * scale_);
    const core::TRect r = core::ScaleRect({x(), y(), width(), height()}, dpi);
    deviceSize_ = QSize(r.Width, r.Height);
    measured_ = geometry();
}

QSize TColorSwatch::DeviceSize() const { return deviceSize_; }

void TColorSwatch::Show(const QRect& area) {
    if (direct_ != nullptr)
        direct_->Damage(*this, *this, area);
    else
        update(area);
}

void TColorSwatch::resizeEvent(QResizeEvent* e) {
    TCommonColorControl::resizeEvent(e);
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
    Measure();
    backgroundValid_ = false;
    RebuildBuffer();
}

// What lies behind the control: the parent's own background and the
// siblings stacked beneath it, or the control's Color without themes.
void TColorSwatch::UpdateBackground() {
    if ((backgroundValid_ && background_.size() == DeviceSize()) || renderingBackground_)
        return;
    // Rendering the parent may deliver events that rebuild this control
    // again; those rebuilds use the background there was.
    renderingBackground_ = true;
    QImage img(DeviceSize(), QImage::Format_RGB32);
    img.setDevicePixelRatio(scale_);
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
    bool changed = false;
    // The picture is made at the window's scale, with its outline and
    // corners scaled too, so that they are whole device pixels.
    // Size and place change without events while the control is hidden.
    if (geometry() != measured_)
        Measure();
    const qreal dpr = scale_;
    const QSize device = DeviceSize();
    if (FBuffer.size() != device || FBuffer.devicePixelRatio() != dpr) {
        FBuffer = QImage(device, QImage::Format_RGB32);
        if (FBuffer.isNull())
            return;  // zero width or height: nothing to draw
        FBuffer.setDevicePixelRatio(dpr);
        FBuffer.fill(Qt::black);
        changed = true;
    }
    if (FBuffer.isNull())
        return;
    const int dpi = qRound(core::kLayoutDpi * dpr);
    picture_.SetSize(device.width(), device.height(), core::SwatchLineWidth(dpi), core::SwatchCorner(dpi));
    const bool themed = ThemeServices::ThemesEnabled();
    if (themed) {
        UpdateBackground();
        if (background_.size() != device)
            return;  // asked again while the background was being drawn
    }
    const QRgb fill = ResolvedRgb(Color()) | 0xFF000000u;
    const QRgb base = ResolvedRgb(FBaseColor) | 0xFF000000u;

    // The same inputs make the same picture: nothing to write or repaint.
    const Inputs now{fill, base, empty_, themed, themed ? background_.cacheKey() : 0};
    if (!changed && built_ && now == built_inputs_)
        return;
    // A new colour alone: only the inside changes.
    Inputs sameButBase = built_inputs_;
    sameButBase.base = base;
    if (!changed && built_ && now == sameButBase && !insideRows_.empty()) {
        built_inputs_ = now;
        uchar* bits = FBuffer.bits();
        const qsizetype stride = FBuffer.bytesPerLine();
        // One row of the colour, copied into each row of the inside.
        baseRow_.assign(static_cast<std::size_t>(inside_.right() + 1), base);
        for (int row = 0; row < inside_.height(); ++row) {
            const auto [from, to] = insideRows_[static_cast<std::size_t>(row)];
            auto* line = reinterpret_cast<QRgb*>(bits + (inside_.top() + row) * stride);
            std::memcpy(line + from, baseRow_.data(), static_cast<std::size_t>(to - from + 1) * sizeof(QRgb));
        }
        // In the control's own units, whole device pixels at its scale.
        Show(QRectF(QPointF(inside_.topLeft()) / dpr, QSizeF(inside_.size()) / dpr).toAlignedRect());
        return;
    }
    built_ = true;
    built_inputs_ = now;

    // Only a picture that differs from the one on screen is repainted.
    const auto* bg = themed ? reinterpret_cast<const std::uint32_t*>(background_.constBits()) : nullptr;
    const std::size_t bgStride = themed ? static_cast<std::size_t>(background_.bytesPerLine()) / 4 : 0;
    if (picture_.Render(reinterpret_cast<std::uint32_t*>(FBuffer.bits()),
                        static_cast<std::size_t>(FBuffer.bytesPerLine()) / 4, bg, bgStride, fill,
                        empty_ ? std::nullopt : std::optional<std::uint32_t>(base)))
        changed = true;
    FindInside();
    if (changed)
        Show(rect());
}

void TColorSwatch::FindInside() {
    insideRows_.clear();
    inside_ = QRect();
    int top = -1;
    for (int y = 0; y < picture_.Height(); ++y) {
        int from = -1, to = -1;
        for (int x = 0; x < picture_.Width(); ++x)
            if (picture_.At(x, y) == core::TSwatchPart::Inside) {
                from = from < 0 ? x : from;
                to = x;
            }
        if (from < 0)
            continue;
        if (top < 0)
            top = y;
        insideRows_.resize(static_cast<std::size_t>(y - top + 1), {0, -1});
        insideRows_.back() = {from, to};
        inside_ |= QRect(from, y, to - from + 1, 1);
    }
}
