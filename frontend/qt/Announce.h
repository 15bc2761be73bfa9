#pragma once
// Words a screen reader says at once, where the toolkit can send them
// (Qt 6.8 and later); elsewhere nothing happens.
class QString;
class QWidget;

void Announce(QWidget& source, const QString& text);
