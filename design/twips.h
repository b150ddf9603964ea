#pragma once
// The window is designed in twips, 15 to the pixel at 96 dpi; this turns them into Qt's pixels.

#include <QRect>

inline constexpr int kTwipsPerPixel = 15;

// Rounded to the nearest pixel.
constexpr int twips(int length) {
    return (2 * length + kTwipsPerPixel) / (2 * kTwipsPerPixel);
}

struct TwipsRect {
    int left, top, width, height;
};

constexpr QRect toPixels(TwipsRect rect) {
    return QRect(twips(rect.left), twips(rect.top), twips(rect.width), twips(rect.height));
}
