#pragma once
// Roles that Qt cannot tell from the widgets' classes: the window reaches screen readers as a
// frame rather than a filler, the seat chart as one group whose children are the seats, and the
// announcer as a notification. Every widget's interface, these and the toolkit's own, reaches
// assistive technology corrected (accessible_proxy.h), and a text box's selection is not told
// as it follows the focus (focus_selection.h).

// Installs them once for the whole program; later calls do nothing.
void installAccessibleRoles();
