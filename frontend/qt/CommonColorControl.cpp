#include "frontend/qt/CommonColorControl.h"

#include <QMouseEvent>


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
}

TCommonColorControl::~TCommonColorControl() = default;

void TCommonColorControl::SetColor(colour::TColor c) { FColor = c; }

QColor TCommonColorControl::qColor() const { return QColor(ResolvedRgb(FColor)); }

// The control handles its own presses: they never reach the window below
// (which would start dragging it).
void TCommonColorControl::mousePressEvent(QMouseEvent* e) {
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    e->accept();
}

void TCommonColorControl::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
