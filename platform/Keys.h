#pragma once
// Whether the desktop takes a key for itself — a window manager's shortcut
// or another program's system-wide hot key — so that it never reaches the
// window. Asked when the help is shown, not per tick.

namespace platform {

// vk: a virtual-key code (F1 to F24, Esc, arrows, digits, letters); false
// where the desktop gives no way to tell.
bool DesktopHoldsKey(int vk, bool ctrl, bool shift);

}  // namespace platform
