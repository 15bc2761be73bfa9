#include "frontend/qt/ColorSwatch.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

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

void TColorSwatch::PaintInto(QPainter& p, const QRect* areas, int count) {
    for (int i = 0; i < count; ++i)
        p.drawImage(areas[i], FBuffer, areas[i]);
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

// The outline of a rounded rectangle over the whole control: one pixel on
// columns 0 and W-1 and rows 0 and H-1, the corners rounded with a 7 x 7
// ellipse (smaller when the control is), symmetric on all four sides.
void TColorSwatch::UpdateShape() {
    if (shapeSize_ == size())
        return;
    shapeSize_ = size();
    const int w = std::max(width(), 0);
    const int h = std::max(height(), 0);
    shape_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Outside);
    if (w == 0 || h == 0)
        return;

    // First column of row y inside the corner ellipse (pixel centres at +0.5).
    const double rx = std::min(7, w) / 2.0;
    const double ry = std::min(7, h) / 2.0;
    auto start = [&](int y) {
        const int fromEdge = std::min(y, h - 1 - y);
        const double cy = ry - (fromEdge + 0.5);
        if (cy <= 0)
            return 0;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - (cy / ry) * (cy / ry)));
        return std::clamp(static_cast<int>(std::ceil(rx - half - 0.5)), 0, (w - 1) / 2);
    };
    inside_.clear();
    insideBounds_ = QRect();
    for (int y = 0; y < h; ++y) {
        Shape* row = &shape_[static_cast<size_t>(y) * static_cast<size_t>(w)];
        const int s = start(y);
        const bool edgeRow = y == 0 || y == h - 1;
        // The outline joins the neighbouring row nearer the edge without gaps.
        const int nearer = edgeRow ? w : start(y < h - 1 - y ? y - 1 : y + 1);
        const int outlineEnd = edgeRow ? w - 1 - s : std::max(s, nearer - 1);
        for (int x = s; x <= w - 1 - s; ++x) {
            const bool outline = edgeRow || x <= outlineEnd || x >= w - 1 - outlineEnd;
            row[x] = outline ? Outline : Inside;
        }
        int from = -1, to = -1;
        for (int x = 0; x < w; ++x)
            if (row[x] == Inside) {
                from = from < 0 ? x : from;
                to = x;
            }
        if (from >= 0) {
            inside_.push_back({y, from, to});
            insideBounds_ |= QRect(from, y, to - from + 1, 1);
        }
    }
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
    UpdateShape();
    const bool themed = ThemeServices::ThemesEnabled();
    if (themed) {
        UpdateBackground();
        if (background_.size() != size())
            return;  // asked again while the background was being drawn
    }
    const QRgb fill = ResolvedRgb(Color()) | 0xFF000000u;
    const QRgb base = ResolvedRgb(FBaseColor) | 0xFF000000u;
    const QRgb black = qRgb(0, 0, 0);

    // The same inputs make the same picture: nothing to write or repaint.
    const Inputs now{fill, base, themed, themed ? background_.cacheKey() : 0};
    if (!changed && built_ && now == built_inputs_)
        return;
    // A new colour alone: only the inside is written and shown again.
    Inputs sameButBase = built_inputs_;
    sameButBase.base = base;
    if (!changed && built_ && now == sameButBase) {
        built_inputs_ = now;
        for (const Span& s : inside_)
            std::fill_n(reinterpret_cast<QRgb*>(FBuffer.scanLine(s.y)) + s.from, s.to - s.from + 1, base);
        Show(insideBounds_);
        return;
    }
    built_ = true;
    built_inputs_ = now;

    // Only a picture that differs from the one on screen is repainted.
    const int w = width();
    for (int y = 0; y < height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(FBuffer.scanLine(y));
        const auto* bg = themed ? reinterpret_cast<const QRgb*>(background_.constScanLine(y)) : nullptr;
        const Shape* s = &shape_[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int x = 0; x < w; ++x) {
            QRgb v;
            switch (s[x]) {
            case Outline: v = black; break;
            case Inside: v = base; break;
            default: v = themed ? (bg[x] | 0xFF000000u) : fill; break;
            }
            if (out[x] != v) {
                out[x] = v;
                changed = true;
            }
        }
    }
    if (changed)
        Show(rect());
}

void TColorSwatch::Show(const QRect& area) {
    if (direct_ != nullptr)
        direct_->Damage(*this, *this, area);
    else
        update(area);
}
