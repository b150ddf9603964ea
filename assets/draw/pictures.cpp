#include "pictures.h"

#include "design.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <set>
#include <utility>

namespace pictures {

namespace {

constexpr QRgb kGround = 0xFFD6D6D6;
constexpr QRgb kWing = 0xFFA3ACB6;
constexpr QRgb kWingEdge = 0xFF5E6873;
constexpr QRgb kSkin = 0xFFF7F7F3;
constexpr QRgb kSkinEdge = 0xFF46505A;
constexpr QRgb kFloor = 0xFFE9E0C9;
constexpr QRgb kAisle = 0xFFC4B388;
constexpr QRgb kFitting = 0xFFB9BFC6;
constexpr QRgb kGlass = 0xFF24384E;
constexpr QRgb kInk = 0xFF262626;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kSignYellow = 0xFFFFD000;
constexpr QRgb kCutleryRed = 0xFFD41F26;
constexpr QRgb kPlateRim = 0xFFBFC5CC;

QColor toQColor(QRgb rgb) {
    return QColor::fromRgba(rgb);
}

QRgb darker(QRgb rgb) {
    return QColor::fromRgba(rgb).darker(145).rgba();
}

QFont letteringFont(const QString& family, int pixels, bool antialiased) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (!antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Centred in the box, in the largest size up to the given one at which the word fits across it.
void drawFitted(QPainter& painter, const QRectF& box, const QString& word, const QString& family,
                int largestPixels) {
    int pixels = largestPixels;
    while (pixels > 6 &&
           QFontMetricsF(letteringFont(family, pixels, true)).horizontalAdvance(word) > box.width())
        --pixels;
    painter.setFont(letteringFont(family, pixels, true));
    painter.drawText(box, Qt::AlignCenter, word);
}

void fill(QPainter& painter, const QPolygon& shape, QRgb colour, QRgb edge) {
    painter.setPen(QPen(toQColor(edge), 1));
    painter.setBrush(toQColor(colour));
    painter.drawPolygon(shape);
}

} // namespace

QRect seatCell(int row, int letterIndex) {
    const auto r = static_cast<std::size_t>(row - 1);
    const auto l = static_cast<std::size_t>(letterIndex);
    const QRect cell = toPixels({design::kCellLeftByRow[r], design::kCellTopByLetter[l],
                                 design::kCellSize, design::kCellSize});
    return cell.translated(-toPixels(design::kImgPlane).topLeft());
}

void drawPlane(QPainter& painter, const QString& fontFamily) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(QPoint(0, 0), kPlaneSize), toQColor(kGround));

    // Wings and tailplane lie under the fuselage; the picture crops their tips.
    fill(painter, QPolygon({{172, 34}, {236, -2}, {262, -2}, {252, 34}}), kWing, kWingEdge);
    fill(painter, QPolygon({{172, 108}, {206, 127}, {258, 127}, {252, 108}}), kWing, kWingEdge);
    fill(painter, QPolygon({{344, 44}, {378, 12}, {394, 12}, {392, 52}}), kWing, kWingEdge);
    fill(painter, QPolygon({{344, 98}, {372, 127}, {390, 127}, {392, 90}}), kWing, kWingEdge);
    painter.setPen(QPen(toQColor(kWingEdge), 1));
    painter.setBrush(toQColor(kFitting));
    painter.drawRoundedRect(QRect(196, 13, 34, 9), 4, 4);
    painter.drawRoundedRect(QRect(196, 113, 34, 9), 4, 4);

    QPainterPath body;
    body.moveTo(60, 33);
    body.lineTo(328, 33);
    body.cubicTo(358, 33, 384, 56, 405, 65);
    body.lineTo(405, 77);
    body.cubicTo(384, 86, 358, 109, 328, 109);
    body.lineTo(60, 109);
    body.cubicTo(24, 109, 4, 90, 4, 71);
    body.cubicTo(4, 52, 24, 33, 60, 33);
    painter.setPen(QPen(toQColor(kSkinEdge), 2));
    painter.setBrush(toQColor(kSkin));
    painter.drawPath(body);

    // The fin seen from above: a ridge along the tail cone.
    painter.fillRect(QRect(346, 70, 58, 2), toQColor(kWingEdge));

    // Cockpit windscreen across the nose, split by its centre post.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(kGlass));
    painter.drawPolygon(QPolygon({{10, 63}, {18, 56}, {24, 58}, {24, 84}, {18, 86}, {10, 79}}));
    painter.fillRect(QRect(10, 70, 15, 2), toQColor(kSkin));

    // Cabin floor with its aisle, a galley forward and washrooms aft.
    painter.fillRect(QRect(150, 37, 170, 68), toQColor(kFloor));
    painter.fillRect(QRect(60, 68, 260, 4), toQColor(kAisle));
    painter.setPen(QPen(toQColor(kSkinEdge), 1));
    painter.setBrush(toQColor(kFitting));
    painter.drawRect(QRect(112, 40, 28, 24));
    painter.drawRect(QRect(112, 77, 28, 24));
    painter.drawRect(QRect(322, 44, 14, 20));
    painter.drawRect(QRect(322, 78, 14, 20));
    // Doors, forward and aft on both sides.
    painter.fillRect(QRect(86, 33, 12, 3), toQColor(kSkinEdge));
    painter.fillRect(QRect(86, 106, 12, 3), toQColor(kSkinEdge));

    // Seats face the nose: a cushion under each cell and its back towards the tail.
    for (int row = 1; std::cmp_less_equal(row, design::kCellLeftByRow.size()); ++row) {
        for (int letter = 0; letter < 4; ++letter) {
            const QRect cell = seatCell(row, letter);
            const QRgb colour = kSeatLineColours[static_cast<std::size_t>(letter)];
            const int up = letter == 1 ? 0 : 1;   // B meets A without a gap
            const int down = letter == 0 ? 0 : 1; // A meets B
            const QRect seat = cell.adjusted(-2, -up, 2, down);
            painter.fillRect(seat, toQColor(colour));
            painter.fillRect(QRect(seat.right() - 2, seat.top(), 3, seat.height()),
                             toQColor(darker(colour)));
        }
        // Row numbers alternate below and above the rows so they never crowd each other.
        const QRect column = seatCell(row, 0);
        const bool below = row % 2 == 1;
        const QRect label(column.left() - 4, below ? 98 : 35, column.width() + 8, 9);
        painter.setFont(letteringFont(fontFamily, 9, false));
        painter.setPen(toQColor(kInk));
        painter.drawText(label, Qt::AlignCenter, QString::number(row));
    }

    // Legend: one lettered square per line of seats, in the top right corner.
    painter.setFont(letteringFont(fontFamily, 9, false));
    for (int letter = 0; letter < 4; ++letter) {
        const QRect square(355 + (letter * 14), 2, 12, 12);
        painter.fillRect(square, toQColor(kSeatLineColours[static_cast<std::size_t>(letter)]));
        painter.setPen(toQColor(kWhite));
        painter.drawText(square.adjusted(0, 1, 0, 0), Qt::AlignCenter,
                         QString(QChar('A' + letter)));
    }
    painter.setPen(toQColor(kInk));
    painter.drawText(QRect(300, 2, 52, 12), Qt::AlignRight | Qt::AlignVCenter, "SEATS");

    // The aircraft type, top left.
    painter.setFont(letteringFont(fontFamily, 11, false));
    painter.drawText(QRect(4, 2, 160, 14), Qt::AlignLeft | Qt::AlignVCenter, "TAMRIX TX-36");
    painter.setFont(letteringFont(fontFamily, 9, false));
    painter.drawText(QRect(4, 16, 160, 11), Qt::AlignLeft | Qt::AlignVCenter, "Skylark, 36 seats");
}

void drawChild(QPainter& painter, const QString& fontFamily) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(toQColor(kBlack), 3));
    painter.setBrush(toQColor(kSignYellow));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 95, 95), 9, 9);

    // A standing child in white, outlined so it reads on the yellow.
    QPainterPath child;
    child.addEllipse(QPointF(50, 17), 7.5, 7.5);
    QPainterPath tunic;
    tunic.moveTo(43, 27);
    tunic.lineTo(57, 27);
    tunic.lineTo(62, 49);
    tunic.lineTo(38, 49);
    tunic.closeSubpath();
    child = child.united(tunic);
    QPainterPath limbs;
    limbs.addRoundedRect(QRectF(42, 47, 6, 17), 2.5, 2.5);
    limbs.addRoundedRect(QRectF(52, 47, 6, 17), 2.5, 2.5);
    child = child.united(limbs);
    QPainterPath arms;
    arms.moveTo(44, 28);
    arms.lineTo(34, 45);
    arms.lineTo(38.5, 47);
    arms.lineTo(46, 35);
    arms.moveTo(56, 28);
    arms.lineTo(66, 45);
    arms.lineTo(61.5, 47);
    arms.lineTo(54, 35);
    child = child.united(arms.simplified());
    painter.setPen(QPen(toQColor(kBlack), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(toQColor(kWhite));
    painter.drawPath(child.simplified());

    painter.setPen(toQColor(kBlack));
    drawFitted(painter, QRectF(6, 67, 88, 14), "UNATTENDED", fontFamily, 13);
    drawFitted(painter, QRectF(6, 80, 88, 16), "CHILD", fontFamily, 15);
}

void drawMeal(QPainter& painter, const QString& fontFamily) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(toQColor(kBlack), 2));
    painter.setBrush(toQColor(kSignYellow));
    painter.drawRect(QRectF(2, 2, 96, 96));

    painter.setPen(QPen(toQColor(kPlateRim), 2));
    painter.setBrush(toQColor(kWhite));
    painter.drawEllipse(QPointF(50, 50), 38, 38);
    painter.setPen(QPen(toQColor(kPlateRim), 1.2));
    painter.drawEllipse(QPointF(50, 50), 28, 28);

    // Fork on the left, knife on the right.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(kCutleryRed));
    for (const double tine : {26.0, 29.5, 33.0, 36.5})
        painter.drawRoundedRect(QRectF(tine - 1.2, 18, 2.4, 16), 1, 1);
    painter.drawRoundedRect(QRectF(24.5, 31, 13.5, 7), 3, 3);
    painter.drawRoundedRect(QRectF(28.5, 34, 5.5, 48), 2.5, 2.5);
    QPainterPath blade;
    blade.moveTo(65, 18);
    blade.cubicTo(75, 22, 76, 38, 75, 50);
    blade.lineTo(65, 50);
    blade.closeSubpath();
    painter.drawPath(blade);
    painter.drawRoundedRect(QRectF(65, 47, 6, 35), 2.5, 2.5);

    // The word on a white band, so it reads across the cutlery.
    painter.setBrush(toQColor(kWhite));
    painter.setPen(QPen(toQColor(kBlack), 1));
    painter.drawRect(QRectF(8.5, 43.5, 83, 15));
    painter.setPen(toQColor(kBlack));
    drawFitted(painter, QRectF(10, 43, 80, 16), "SPECIAL", fontFamily, 14);
}

QImage render(const QString& name, double scale, const QString& fontFamily) {
    const bool plane = name == "plane";
    const QSize size = plane ? kPlaneSize : kSignSize;
    QImage image(QSize(qRound(size.width() * scale), qRound(size.height() * scale)),
                 QImage::Format_ARGB32);
    image.fill(plane ? toQColor(kGround) : Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        if (plane)
            drawPlane(painter, fontFamily);
        else if (name == "child")
            drawChild(painter, fontFamily);
        else
            drawMeal(painter, fontFamily);
    }
    if (plane) {
        // A 64-colour picture: store it with exactly the colours it was drawn in.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        if (colours.size() > 64)
            return {};
        const QList<QRgb> table(colours.begin(), colours.end());
        image = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    }
    image.setDotsPerMeterX(qRound(3780 * scale));
    image.setDotsPerMeterY(qRound(3780 * scale));
    return image;
}

} // namespace pictures
