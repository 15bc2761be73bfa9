#pragma once
// Toolbar themes, registered by name. Selecting a registered theme restyles
// every toolbar that has been added; an unknown name changes nothing.
#include <QString>

class QWidget;

// rgba(r, g, b, alpha) for a colour 0xRRGGBB, as style sheets write it.
QString RgbaText(unsigned rgb, unsigned alpha);

void RegisterToolbarTheme(const QString& name, const QString& styleSheet);
bool IsToolbarThemeRegistered(const QString& name);

// false (and nothing changes) when no theme of that name is registered.
bool SelectToolbarTheme(const QString& name);
QString CurrentToolbarTheme();

// The toolbar follows the current theme from now on, until it is destroyed.
void AddThemedToolbar(QWidget* toolbar);

// Registers the themes that come with the program ("Mac Style").
void RegisterStandardToolbarThemes();
