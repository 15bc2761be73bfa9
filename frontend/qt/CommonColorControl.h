#pragma once
// The base of the custom-drawn colour controls: paints every pixel itself
// (no background erase, no focus mark), takes the keyboard focus, and keeps
// the colour of its own pixel under the mouse.
#include <QWidget>

#include <memory>

#include "colour/ColorObject.h"

namespace platform {
class TScreenReader;
}

// Whether the desktop draws themed controls; the colour controls then show
// their parent's background where they don't paint themselves.
class ThemeServices {
public:
    static bool ThemesEnabled();
    static void SetThemesEnabled(bool on);  // the plain look, for tests
};

class TCommonColorControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ qColor)

public:
    explicit TCommonColorControl(QWidget* parent = nullptr);
    ~TCommonColorControl() override;

    colour::TColor Color() const { return FColor; }
    void SetColor(colour::TColor c);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    bool DoubleBuffered() const { return true; }  // the toolkit's backing store

    colour::TColor ColorUnderMouse() const { return FColorUnderMouse; }

    // Whether the control shows that exact colour value.
    virtual bool ContainsColor(colour::TColor AColor) const = 0;

signals:
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X, int Y);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X, int Y);

    colour::TColor FColorUnderMouse = 0;

private:
    QColor qColor() const;
    colour::TColor FColor;
    std::unique_ptr<platform::TScreenReader> screen_;
};

// A colour as the toolkit's colour, system colours resolved.
QRgb ResolvedRgb(colour::TColor c);
