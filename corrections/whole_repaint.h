#pragma once
// Repaints the whole window, not only what changed, where Qt 6.11's Wayland backing store would
// leave lines of a part repainted unpainted.
//
// Qt 6.11 (qwaylandshmbackingstore.cpp, finalizeBackBuffer) no longer copies the last frame into
// a new buffer before the paint; after it, it copies all but the region painted, which it maps
// to device pixels from the whole buffer's origin, title bar and shadow included. The widgets
// paint into the part inside those margins, whose origin is the margins scaled and rounded on
// their own. Where the toolkit draws its own title bar (mutter) at a fractional scale, the two
// roundings part by a pixel, and the first row and column of device pixels of a painted
// rectangle are neither painted nor copied: black in a new buffer (the compositor still holds
// the last one), stale in a reused one. Measured with Qt 6.11.2 on mutter 50 (title bar margins
// 11 and 49) at 1.25 and 1.5; Qt 6.8.2 copies the whole last frame first and has no such lines,
// and Qt 6.4 draws at 2. The development branch of qtbase has the same code; no upstream report
// found. A whole repaint maps both from the same origin; it marks every widget of the window dirty,
// since the window's own update leaves out what its opaque children cover (the seat cells), and
// those were then copied with the lines along their edges. The canary is
// tests/app/part_repaint_test.py.

class QWidget;

// Whether the correction is compiled in, for the releases that have the fault: Qt 6.11 on.
bool wholeRepaintNeeded();

// Has every paint of the top-level window cover all of it while its title bar's margins fall
// between device pixels. Does nothing outside Wayland and before Qt 6.11.
void repaintWholeWindow(QWidget* window);
