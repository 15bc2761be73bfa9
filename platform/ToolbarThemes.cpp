/*
 * Keeps named style sheets and the toolbars that wear them in one shared registry. Selecting a
 * theme restyles the toolbars still alive, and a toolbar added later gets the current sheet at
 * once. Registering only stores a sheet, so replacing the current one shows at the next selection.
 */
#include "platform/ToolbarThemes.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

struct Registry {
    QMap<QString, QString> sheets;
    QString current = QStringLiteral("Default");
    QList<QPointer<QWidget>> toolbars;
};

Registry& registry() {
    static Registry r;
    return r;
}

void Apply(QWidget* bar) {
    const Registry& r = registry();
    // A current name with no sheet, as "Default" is until one is registered, gives an empty
    // string, which clears the bar's own sheet.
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
    // A QPointer turns null when its widget is destroyed, so dead toolbars must go before the
    // loop.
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

void RegisterStandardToolbarThemes() {
    // Flat buttons that light up in the window's teal when pointed at.
    RegisterToolbarTheme(QStringLiteral("Mac Style"), QStringLiteral(
        "QToolButton { background: transparent; border: 1px solid transparent;"
        "  border-radius: 4px; padding: 0px; margin: 0px; }"
        "QToolButton:hover { background: rgba(38, 147, 170, 40); border-color: #2693AA; }"
        "QToolButton:pressed { background: rgba(38, 147, 170, 90); border-color: #1B6F81; }"));
}

}  // namespace platform
