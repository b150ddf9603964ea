#pragma once
// The embedded pictures. They are stored as raw premultiplied ARGB pixels behind a small header
// rather than as PNG, so the program shows them without asking the image plug-ins: scanning
// those at start-up costs more than the whole window takes to build.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

// The scales each picture is drawn at, so a screen of any of these pixel ratios shows it
// unscaled.
inline constexpr std::array<double, 4> kPictureScales{1.0, 1.25, 1.5, 2.0};

// The drawing for a screen of that device pixel ratio: the smallest scale at least as fine, the
// 2× drawing beyond 2.
double pictureScaleFor(double devicePixelRatio);

// How a scale is written in file and resource names: "" for 1×, "@1.25x", "@1.5x", "@2x".
QString scaleSuffix(double scale);

// "plane", "child" or "meal" for a screen of that pixel ratio, with the image's device pixel
// ratio set to its scale; a null image if there is no such picture.
QImage embeddedPicture(const char* name, double devicePixelRatio);

// The sizes the program's icon is drawn at, for the desktop's icon theme and the window.
inline constexpr std::array<int, 7> kIconSizes{16, 24, 32, 48, 64, 128, 256};

// The program's icon at one of those sizes; a null image if there is no such drawing.
QImage embeddedIcon(int size);

// The raw form: "TXP1", width and height as 32-bit little-endian numbers, then the pixels.
QByteArray rawPicture(const QImage& image);
