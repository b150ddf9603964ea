/*
 * Makes icons whose drawing is picked when they are painted. The engine behind a picture icon
 * turns the painter's pixel ratio into a drawing scale, unpacks that drawing once and keeps it for
 * later paints, deriving disabled looks from it on request. The program's icon is instead built in
 * full at once, from one run of numbers gathered before any is read.
 */
#include "picture_icon.h"

#include "picture.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <map>

namespace {

class PictureEngine final : public QIconEngine {
public:
    explicit PictureEngine(const char* name) : m_name(name) {}

    QPixmap scaledPixmap(const QSize& /*size*/, QIcon::Mode mode, QIcon::State /*state*/,
                         qreal scale) override {
        const double drawnAt = pictureScaleFor(scale);
        // Looking up a new scale inserts a null pixmap, and the reference lets the unpacked
        // drawing fill that same entry.
        QPixmap& drawing = m_drawings[drawnAt];
        if (drawing.isNull())
            drawing = QPixmap::fromImage(embeddedPicture(m_name, drawnAt));
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return drawing;
        // Greyed as the toolkit greys any icon of a disabled button.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, drawing, &option);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Capped at the size asked for, since scaledPixmap ignores it.
        return scaledPixmap(size, mode, state, 1.0).size().boundedTo(size);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(
            rect, scaledPixmap(rect.size(), mode, state, painter->device()->devicePixelRatioF()));
    }

    QIconEngine* clone() const override { return new PictureEngine(*this); }
    bool isNull() override { return false; }

private:
    // Only the pointer is kept, so the name must outlive the icon and its clones.
    const char* m_name;
    std::map<double, QPixmap> m_drawings;
};

} // namespace

QIcon pictureIcon(const char* name) {
    return QIcon(new PictureEngine(name));
}

QIcon programIcon() {
    QList<quint32> numbers;
    if (!readWindowIcon([&](const quint32* piece, qsizetype count) {
            numbers.append(QList<quint32>(piece, piece + count));
            return true;
        }))
        return {};
    // Each size: its width, its height, then its pixels.
    QIcon icon;
    for (qsizetype at = 0; at + 2 <= numbers.size();) {
        const qsizetype width = numbers[at];
        const qsizetype height = numbers[at + 1];
        at += 2;
        // Dividing avoids an overflowing product, and zero is refused before it can divide. For 16
        // by 16, 256 numbers left give 16 and pass; 255 give 15 and void the whole icon.
        if (width <= 0 || height <= 0 || width > (numbers.size() - at) / height)
            return {};
        QImage image(int(width), int(height), QImage::Format_ARGB32);
        // Each row moves the position on by its width, leaving it at the next size's header.
        for (int y = 0; y < image.height(); ++y, at += width)
            std::copy_n(numbers.constData() + at, width,
                        reinterpret_cast<QRgb*>(image.scanLine(y)));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
