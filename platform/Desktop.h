#pragma once
// Desktop services the program needs besides screen reads: the session it
// runs in, fonts, system colours, timer periods and the ways the desktop
// asks a program to end.
#include <functional>
#include <string>

namespace platform {

// Before the application object exists: pins the toolkit to this
// platform's window system and lets it scale windows by the desktop's own
// scale factor, unrounded (what the program measures stays in device
// pixels: see Screen.h).
void PrepareEnvironment();

// Before the application object exists: whether a desktop can be reached;
// when not, why, in words for the user.
bool CheckDisplay(std::string& why);

// Makes the window's font available if the desktop lacks it.
void EnsureFonts();

// Points the colour library's system-colour lookup at the desktop's palette.
void InstallSysColorLookup();

// The period a timer asking for requestedMs really gets: the desktop's
// minimum of 10 ms applies.
int TimerInterval(int requestedMs);

// Calls onQuit from the event loop when the desktop or the user asks the
// process to end (logout, kill, Ctrl+C in a terminal).
void InstallQuitHandler(std::function<void()> onQuit);

}  // namespace platform
