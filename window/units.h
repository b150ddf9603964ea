#pragma once
// The window is designed in twips (15 to the pixel at 96 dpi) with colours in the
// &H00BBGGRR& notation: blue in the high byte, red in the low one. These helpers turn both into
// Qt's units.

#include <QColor>
#include <QRect>

#include <cstdint>
#include <string_view>

inline constexpr int kTwipsPerPixel = 15;

// Rounded to the nearest pixel.
constexpr int twips(int length) {
    return (2 * length + kTwipsPerPixel) / (2 * kTwipsPerPixel);
}

struct TwipsRect {
    int left, top, width, height;
};

constexpr QRect toPixels(TwipsRect r) {
    return QRect(twips(r.left), twips(r.top), twips(r.width), twips(r.height));
}

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "&H00FFC0C0&" → 0xC0C0FF (0xRRGGBB). Anything else is not a colour and gives -1.
constexpr std::int64_t rgbFromNotation(std::string_view notation) {
    if (notation.size() != 11 || notation.substr(0, 2) != "&H" || notation.back() != '&')
        return -1;
    std::int64_t bgr = 0;
    for (const char c : notation.substr(2, 8)) {
        if (hexDigit(c) < 0)
            return -1;
        bgr = bgr * 16 + hexDigit(c);
    }
    if (bgr > 0xFFFFFF)
        return -1;
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16);
}

// Colours are written as constants in the code, so a malformed one fails to compile.
consteval QRgb colour(std::string_view notation) {
    const std::int64_t rgb = rgbFromNotation(notation);
    if (rgb < 0)
        throw "not a colour in &H00BBGGRR& notation";
    return 0xFF000000u | static_cast<QRgb>(rgb);
}
