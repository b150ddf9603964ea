#pragma once
// The program's icon on a window under X11, where task bars read it from the window's
// _NET_WM_ICON. Given a QIcon, the toolkit would build that property whole in memory, beside a
// converted copy of each size; this sends the stored form on as it is unpacked, a piece at a time.

class QWidget;

// Whether the window now shows the icon: false where the platform is not X11 or the stored icon
// is damaged, and the caller gives it through the toolkit instead.
bool giveX11WindowIcon(QWidget* window);
