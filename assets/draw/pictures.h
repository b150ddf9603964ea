#pragma once
// The program's three pictures, drawn in code so that they can be read, changed and rendered at
// any device pixel ratio. Each draws in its own logical pixels: the cabin is 412 × 125, the two
// toggle pictures 100 × 100.

#include <QImage>
#include <QString>

#include <array>

class QPainter;

namespace pictures {

inline constexpr QSize kPlaneSize{412, 125};
inline constexpr QSize kSignSize{100, 100};

// The colours of the four lengthwise lines of seats, A to D, as the legend shows them.
inline constexpr std::array<QRgb, 4> kSeatLineColours{0xFF1E5BC6, 0xFFE08A00, 0xFF7B3FB5,
                                                      0xFF00897B};

// The cabin's seat cells, in the picture's own pixels: where each seat lies.
QRect seatCell(int row, int letterIndex);

void drawPlane(QPainter& painter, const QString& fontFamily);
void drawChild(QPainter& painter, const QString& fontFamily);
void drawMeal(QPainter& painter, const QString& fontFamily);

// Renders one picture at the given scale; the cabin keeps to a 64-colour palette.
QImage render(const QString& name, double scale, const QString& fontFamily);

} // namespace pictures
