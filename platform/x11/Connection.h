#pragma once
// The process's own X connection for screen reads. Separate from the
// toolkit's, whose event thread would otherwise wake for every reply of
// every tick. Opened on first use, closed at exit.
#include <xcb/xcb.h>

namespace platform::x11 {

// nullptr when no display can be opened.
xcb_connection_t* SamplingConnection();

// The screen that DISPLAY names (":0.1" is screen 1), on the sampling
// connection; nullptr when there is no connection or the server has no
// such screen.
const xcb_screen_t* SamplingScreen();

// Whether the session's screen reader reads through the sampling connection
// (set by that reader): then every tick's reads send what waits on it.
bool ReadsScreen();
void SetReadsScreen();

// Whether the X server is there but has no screen of the number DISPLAY
// names.
bool ScreenMissing();

// The screen's root visual; nullptr when the server doesn't list it.
const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen);

// Whether the screen's pixels are colours themselves: TrueColor of 15 bits
// or more. On colour-mapped or shallower screens the toolkit paints windows
// that stay blank, and a pixel value is no colour.
bool HasTrueColour(const xcb_screen_t* screen);

}  // namespace platform::x11
