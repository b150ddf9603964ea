#pragma once
// Keeps every top-level window drawn at the scale of the Wayland output it shows on.
//
// Qt 6.7 and 6.8 take a window's buffer scale from the screen the window had before it entered
// an output: the window's move to the output's screen is queued, and the scale is read before the
// move arrives. On a compositor that tells the scale only through its outputs (weston 14 has
// neither fractional scaling nor a preferred buffer scale), a window that opens on or moves to a
// 2x output keeps 1x buffers, which the compositor blows up, and one that comes back to a 1x
// output keeps 2x buffers. Qt 6.4 reads the scale of the output entered and needs none of this.

class QCoreApplication;

// Has the toolkit read each top-level window's scale again once its move to another screen has
// arrived. Does nothing outside Wayland and with a toolkit that reads the scale right.
void followOutputScales(QCoreApplication& app);
