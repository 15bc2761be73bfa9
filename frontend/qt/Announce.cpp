/*
 * Raises the text as an accessibility event on the source widget.
 */
#include "frontend/qt/Announce.h"

#include <QAccessible>
#include <QAccessibleAnnouncementEvent>
#include <QWidget>

void Announce(QWidget& source, const QString& text) {
    if (!QAccessible::isActive())
        return;
    // On the stack, as updateAccessibility does not take ownership.
    QAccessibleAnnouncementEvent event(&source, text);
    QAccessible::updateAccessibility(&event);
}
