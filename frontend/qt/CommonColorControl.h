#pragma once
// The base of the custom-drawn colour controls: paints every pixel itself
// (no background erase, no focus mark) and takes the keyboard focus.
#include <QWidget>

#include "colour/ColorObject.h"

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

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor qColor() const;
    colour::TColor FColor;
};

// A colour as the toolkit's colour, system colours resolved.
QRgb ResolvedRgb(colour::TColor c);
