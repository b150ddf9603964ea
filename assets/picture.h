#pragma once
// The embedded pictures. They are stored as raw premultiplied ARGB pixels behind a small header
// rather than as PNG, so the program shows them without asking the image plug-ins: scanning
// those at start-up costs more than the whole window takes to build.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <functional>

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

// The program's icon at all of those sizes, as X11 holds a window's icon in _NET_WM_ICON: for
// each size, smallest first, its width, its height and its pixels row by row, unpremultiplied
// ARGB, all as 32-bit numbers. Stored little-endian and compressed, it is handed out unpacked in
// pieces of at most kWindowIconPiece numbers in the machine's order, so that no copy of the whole
// is ever made. Returns false, having handed out all or part of it, if the stored icon is damaged
// or `take` returns false.
inline constexpr qsizetype kWindowIconPiece = 4096;
bool readWindowIcon(const std::function<bool(const quint32* numbers, qsizetype count)>& take);

// One size's entry of that form, for the icon's renderer.
QByteArray windowIconEntry(const QImage& image);

// The raw form: "TXP1", width and height as 32-bit little-endian numbers, then the pixels.
QByteArray rawPicture(const QImage& image);
