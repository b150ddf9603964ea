#include "picture_icon.h"

#include "picture.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <map>

namespace {

class PictureEngine final : public QIconEngine {
public:
    explicit PictureEngine(const char* name) : m_name(name) {}

    QPixmap scaledPixmap(const QSize& /*size*/, QIcon::Mode mode, QIcon::State /*state*/,
                         qreal scale) override {
        const double drawnAt = pictureScaleFor(scale);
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
    const char* m_name;
    std::map<double, QPixmap> m_drawings;
};

} // namespace

QIcon pictureIcon(const char* name) {
    return QIcon(new PictureEngine(name));
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(embeddedIcon(size)));
    return icon;
}
