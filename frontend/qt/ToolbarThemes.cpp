/*
 * Keeps style sheets by name, the current name and the added toolbars in one registry, created on
 * first use. Registering only stores a sheet; selecting a theme or adding a toolbar is what sets
 * it on widgets. Replacing the current theme's sheet therefore leaves toolbars already styled as
 * they are until the theme is selected again.
 */
#include "frontend/qt/ToolbarThemes.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "core/Layout.h"

namespace {

struct Registry {
    QMap<QString, QString> sheets;
    // Unless a sheet is registered under this name, toolbars added before the first successful
    // selection get an empty style sheet.
    QString current = QStringLiteral("Default");
    QList<QPointer<QWidget>> toolbars;
};

Registry& registry() {
    static Registry r;
    return r;
}

void Apply(QWidget* bar) {
    const Registry& r = registry();
    bar->setStyleSheet(r.sheets.value(r.current));
}

}  // namespace

void RegisterToolbarTheme(const QString& name, const QString& styleSheet) {
    registry().sheets.insert(name, styleSheet);
}

bool IsToolbarThemeRegistered(const QString& name) { return registry().sheets.contains(name); }

bool SelectToolbarTheme(const QString& name) {
    Registry& r = registry();
    if (!r.sheets.contains(name))
        return false;
    r.current = name;
    // Toolbars destroyed since they were added are null here, and Apply would dereference them.
    r.toolbars.removeAll(nullptr);
    for (const auto& bar : r.toolbars)
        Apply(bar);
    return true;
}

QString CurrentToolbarTheme() { return registry().current; }

void AddThemedToolbar(QWidget* toolbar) {
    registry().toolbars.append(toolbar);
    Apply(toolbar);
}

QString RgbaText(unsigned rgb, unsigned alpha) {
    // For example, 0x102030 with alpha 255 gives "rgba(16, 32, 48, 255)".
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg((rgb >> 16) & 0xFF).arg((rgb >> 8) & 0xFF).arg(rgb & 0xFF).arg(alpha);
}

// Leaves the current theme as it is: SelectToolbarTheme must follow for this look to appear.
void RegisterStandardToolbarThemes() {
    // Flat buttons that light up in the window's teal when pointed at.
    RegisterToolbarTheme(QStringLiteral("Mac Style"),
                         QStringLiteral("QToolButton { background: transparent; border: 1px solid transparent;"
                                        "  border-radius: %1px; padding: 0px; margin: 0px; }"
                                        "QToolButton:hover { background: %2; border-color: %3; }"
                                        "QToolButton:pressed { background: %4; border-color: %5; }")
                             .arg(core::kToolbarCornerRadius)
                             .arg(RgbaText(core::kToolbarTeal, core::kToolbarHoverAlpha),
                                  RgbaText(core::kToolbarTeal, 255),
                                  RgbaText(core::kToolbarTeal, core::kToolbarPressedAlpha),
                                  RgbaText(core::kToolbarTealDark, 255)));
}
