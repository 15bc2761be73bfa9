#include "frontend/qt/CommonColorControl.h"

#include <QMouseEvent>

#include "platform/WindowGeometry.h"

namespace {
bool g_themesEnabled = true;
}

bool ThemeServices::ThemesEnabled() { return g_themesEnabled; }
void ThemeServices::SetThemesEnabled(bool on) { g_themesEnabled = on; }

QRgb ResolvedRgb(colour::TColor c) {
    colour::TRGB rgb;
    colour::ColorToRGBRec(c, rgb);
    return qRgb(rgb.R, rgb.G, rgb.B);
}

TCommonColorControl::TCommonColorControl(QWidget* parent)
    : QWidget(parent), FColor(colour::clBtnFace) {
    resize(64, 64);
    // Every pixel is painted by the control: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

TCommonColorControl::~TCommonColorControl() = default;

void TCommonColorControl::SetColor(colour::TColor c) { FColor = c; }

QColor TCommonColorControl::qColor() const { return QColor(ResolvedRgb(FColor)); }

void TCommonColorControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    MouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
    e->accept();
}

void TCommonColorControl::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X,
                                    int Y) {
    // What the screen shows at that point of the control; a point outside
    // its visible part has no pixel to read.
    if (visibleRegion().contains(QPoint(X, Y))) {
        if (!screen_)
            screen_ = platform::CreateScreenReader();
        platform::ScreenContext dc(*screen_);
        FColorUnderMouse = screen_->Pixel(platform::ToDesktop(mapToGlobal(QPoint(X, Y))));
    } else {
        FColorUnderMouse = colour::CLR_INVALID;
    }
    emit OnMouseMove(buttons, modifiers, X, Y);
}

// The control handles its own presses: they never reach the window below
// (which would start dragging it).
void TCommonColorControl::mousePressEvent(QMouseEvent* e) {
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    e->accept();
}

void TCommonColorControl::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
