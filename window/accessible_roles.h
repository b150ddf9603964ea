#pragma once
// Roles that Qt cannot tell from the widgets' classes: the window reaches screen readers as a
// frame rather than a filler, the seat chart as one group whose children are the seats, and the
// announcer as a notification.

// Installs them once for the whole program; later calls do nothing.
void installAccessibleRoles();
