#pragma once
// What the Qt tests read off the screen, put into words a failure message can show: colours by
// name, the colours of a picture, and where a shown text parts from the expected one; and the
// design's copy in Qt's units.

#include "designed.h"
#include "seats.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <set>

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "title: text", as the agent's record of the boxes it answered gives a box.
inline QString boxSummary(const designed::MessageDesign& message) {
    return qtText(designed::boxTitle(message)) + ": " + qtText(message.text);
}

// "Seat 1A (Window)" for "1A".
inline QString designedLabel(std::string_view seat) {
    return qtText(designed::seatDesign(seat).label);
}

inline QRect designedPixels(const designed::Twips& place) {
    using designed::pixelsOf;
    return {pixelsOf(place.left), pixelsOf(place.top), pixelsOf(place.width),
            pixelsOf(place.height)};
}

// The window's client area.
inline QSize designedWindowSize() {
    return {designed::pixelsOf(designed::kWidth), designed::pixelsOf(designed::kHeight)};
}

inline QString seatName(Seat seat) {
    return QString::fromStdString(seatCode(seat));
}

// The seat cells' two colours by name, any other as #rrggbb.
inline QString colourName(const QColor& colour) {
    if (colour == QColor(0, 255, 0))
        return "green";
    if (colour == QColor(255, 0, 0))
        return "red";
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

inline std::set<QRgb> coloursIn(const QImage& image) {
    std::set<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found.insert(image.pixel(x, y));
    return found;
}

// "" when the texts are the same; otherwise one line naming what differs, with both texts cut
// down to the neighbourhood of the first difference, since a ticket can hold a name of
// thousands of letters.
inline QString difference(const QString& what, const QString& shown, const QString& expected) {
    if (shown == expected)
        return {};
    qsizetype at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at])
        ++at;
    const auto around = [at](const QString& text) {
        const qsizetype from = std::max<qsizetype>(0, at - 40);
        QString part = text.mid(from, 80);
        part.replace('\n', "\\n").replace('\r', "\\r");
        return (from > 0 ? "…" : "") + part + (from + 80 < text.size() ? "…" : "");
    };
    QString line =
        QString("\n  %1: shown \"%2\", expected \"%3\"").arg(what, around(shown), around(expected));
    if (shown.size() > 80 || expected.size() > 80)
        line += QString(" (first difference at character %1 of %2 and %3)")
                    .arg(at)
                    .arg(shown.size())
                    .arg(expected.size());
    return line;
}
