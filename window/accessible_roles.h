#pragma once
// Roles that Qt cannot tell from the widgets' classes: the window reaches screen readers as a
// frame rather than a filler, and the seat chart as one group whose children are the seats.

// Installs them once for the whole program; later calls do nothing.
void installAccessibleRoles();
