#pragma once
// The fonts the window's design names, or free faces of nearly the same widths where the named
// ones are missing: "Tahoma" Bold gets DejaVu Sans Condensed Bold and "MS Sans Serif" gets
// Liberation Sans. The system's copy of a stand-in is used where there is one, else the copy
// the program carries.

#include <QFont>

// The design's family at that size, or its stand-in; any other family is taken as it is.
QFont designFont(const char* family, double points, bool bold);

// Sets fontconfig up from the user's configuration as its own first use would, but without
// parsing the templates of optional rules, which only its listing tools read: a third of the
// font set-up's time. Call before the toolkit first uses a font; where fontconfig's own set-up
// is needed (no cache folder configured, or its debugging output asked for), it is left to it.
void setUpFontconfig();
