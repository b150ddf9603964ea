#pragma once
// The fonts the window's design names, or free faces of nearly the same widths where the named
// ones are missing: "Tahoma" Bold gets DejaVu Sans Condensed Bold and "MS Sans Serif" gets
// Liberation Sans. The system's copy of a stand-in is used where there is one, else the copy
// the program carries.

#include <QFont>

// The design's family at that size, or its stand-in; any other family is taken as it is.
QFont designFont(const char* family, double points, bool bold);
