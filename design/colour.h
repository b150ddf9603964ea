#pragma once
// The design writes colours as the toolkit it was laid out in stored them, &H00BBGGRR&: blue in
// the high byte, red in the low one. This turns them into Qt's 0xAARRGGBB.

#include <QRgb>

#include <cstdint>
#include <string_view>

constexpr int hexDigit(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// "&H00FFC0C0&" → 0xC0C0FF (0xRRGGBB). Anything else is not a colour and gives -1.
constexpr std::int64_t rgbFromNotation(std::string_view notation) {
    if (notation.size() != 11 || !notation.starts_with("&H") || notation.back() != '&')
        return -1;
    std::int64_t bgr = 0;
    for (const char digit : notation.substr(2, 8)) {
        if (hexDigit(digit) < 0)
            return -1;
        bgr = (bgr * 16) + hexDigit(digit);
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
