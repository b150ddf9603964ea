#pragma once
// The window as it was laid out: every control's place in twips relative to its container, and
// its colours. A frame's children are placed relative to the frame, caption included.

#include "colour.h"
#include "twips.h"

#include <QRgb>

#include <array>

namespace design {

inline constexpr TwipsRect kClientArea{0, 0, 9165, 7335};

inline constexpr TwipsRect kLabel2{720, 240, 7695, 615};
inline constexpr TwipsRect kLabel1{615, 1320, 3375, 495};
inline constexpr TwipsRect kText1{615, 1680, 3375, 615};
inline constexpr TwipsRect kText2{4440, 960, 4095, 1335};
inline constexpr TwipsRect kFrame1{600, 2280, 5640, 2055};
inline constexpr TwipsRect kCheck1{120, 360, 1570, 1570};
inline constexpr TwipsRect kCheck2{1980, 360, 1570, 1570};
inline constexpr TwipsRect kCheck3{3840, 360, 1570, 1570};
inline constexpr TwipsRect kFrame2{6600, 2280, 1935, 2055};
inline constexpr TwipsRect kCommand4{180, 360, 1570, 1570};
inline constexpr TwipsRect kFrPlane{600, 4440, 7935, 2895};

inline constexpr QRgb kBannerBack = colour("&H00FF0000&");
inline constexpr QRgb kBannerText = colour("&H0080FF80&");
inline constexpr QRgb kTextBoxBack = colour("&H00FFC0C0&");
inline constexpr QRgb kWindowSeatBack = colour("&H0000FFFF&");
inline constexpr QRgb kAssignBack = colour("&H0000FF00&");
inline constexpr QRgb kControlText = colour("&H00000000&");

inline constexpr double kBannerPoints = 15.75;
inline constexpr double kCaptionPoints = 14.25;
inline constexpr double kNamePoints = 18;
inline constexpr double kWindowPoints = 8.25;

// The seat chart, relative to frPlane.
inline constexpr TwipsRect kImgPlane{1492, 600, 6180, 1875};
inline constexpr int kCellSize = 165;
inline constexpr std::array<int, 9> kCellLeftByRow{3890, 4150, 4410, 4680, 4960,
                                                   5200, 5480, 5730, 6000};
inline constexpr std::array<int, 4> kCellTopByLetter{1280, 1440, 1680, 1890};
inline constexpr QRgb kSeatFree = colour("&H0000FF00&");
inline constexpr QRgb kSeatTaken = colour("&H000000FF&");

// The cell controls' names, by row and letter A to D.
inline constexpr std::array<std::array<const char*, 4>, 9> kCellNames{{
    {"Picture9(1)", "Picture1(2)", "Picture9(2)", "Picture6(3)"},
    {"Picture8(1)", "Picture2(1)", "Picture8(2)", "Picture2(2)"},
    {"Picture9(0)", "Picture3(1)", "Picture7(2)", "Picture5(3)"},
    {"Picture1(1)", "Picture4(1)", "Picture6(2)", "Picture4(3)"},
    {"Picture8(0)", "Picture5(1)", "Picture5(2)", "Picture3(3)"},
    {"Picture7(0)", "Picture6(1)", "Picture9(3)", "Picture2(3)"},
    {"Picture6(0)", "Picture7(1)", "Picture4(2)", "Picture3(2)"},
    {"Picture5(0)", "Picture1(0)", "Picture8(3)", "Picture7(3)"},
    {"Picture4(0)", "Picture3(0)", "Picture2(0)", "Picture1(3)"},
}};

} // namespace design
