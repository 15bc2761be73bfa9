#pragma once
// What the toolkit's accessibility (AT-SPI on Linux) tells a screen reader
// about the window's own painted children: the value lines as text named by
// their captions, the swatch as a picture named for its colour, the zoom
// as a picture. Values are read when asked for; a tick announces nothing.

// Before the window is created.
void InstallAccessibility();
