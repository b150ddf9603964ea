#pragma once
// Keeps every top-level window drawn at the scale of the Wayland output it shows on.
//
// Qt 6.7.2 to 6.8 take a window's buffer scale from the screen the window had before it entered
// an output: the window's move to the output's screen is queued, and the scale is read before the
// move arrives (qtwayland e0361352, "client: Always update the window's screen on changes", 6.8.0,
// and its 6.7.2 pick 9838bf42; no QTBUG). On a compositor that tells the scale only through its
// outputs (weston 14 has neither fractional scaling nor a preferred buffer scale), a window that
// opens on or moves to a 2x output keeps 1x buffers, which the compositor blows up, and one that
// comes back to a 1x output keeps 2x buffers. Qt 6.4 reads the scale of the output entered, and
// 6.11 moves the window to its screen at once before it reads the scale (the fixing commit and
// release between 6.8.2 and 6.11.2 are not known). Measured with Qt 6.4.2 on weston 10, 6.8.2 on
// weston 14 and 6.11.2 on weston 16; the canary is app.toolkit_wayland.output_scale
// (tests/app/toolkit_wayland_test.py).

class QCoreApplication;

// Whether the correction is compiled in, for the releases that have the fault: Qt 6.7.2 to 6.10.
bool outputScaleNeedsFollowing();

// Has the toolkit read each top-level window's scale again once its move to another screen has
// arrived. Does nothing outside Wayland and with a toolkit that reads the scale right.
void followOutputScales(QCoreApplication& app);
