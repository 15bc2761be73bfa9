// This toolkit's release has no announcements: the copy shows on screen alone.
#include "frontend/qt/Announce.h"

void Announce(QWidget&, const QString&) {}
