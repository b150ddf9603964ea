#pragma once
// The embedded pictures. They are stored as raw premultiplied ARGB pixels behind a small header
// rather than as PNG, so the program shows them without asking the image plug-ins: scanning
// those at start-up costs more than the whole window takes to build.

#include <QImage>

// "plane", "child" or "meal", drawn at scale 1 or 2 (device pixel ratio set to match);
// a null image if there is no such picture.
QImage embeddedPicture(const char* name, int scale);

// The raw form: "TXP1", width and height as 32-bit little-endian numbers, then the pixels.
QByteArray rawPicture(const QImage& image);
