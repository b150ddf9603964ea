#include "face_button.h"

#include <QIcon>
#include <QPainter>

namespace {

void drawBevel(QPainter& painter, QRect r, bool sunken) {
    const QColor highlight(0xFF, 0xFF, 0xFF), light(0xDF, 0xDF, 0xDF);
    const QColor shadow(0x80, 0x80, 0x80), darkShadow(0x00, 0x00, 0x00);
    const QColor outerTopLeft = sunken ? shadow : light;
    const QColor innerTopLeft = sunken ? darkShadow : highlight;
    const QColor outerBottomRight = sunken ? highlight : darkShadow;
    const QColor innerBottomRight = sunken ? light : shadow;
    for (int inset = 0; inset < 2; ++inset) {
        const QRect ring = r.adjusted(inset, inset, -inset - 1, -inset - 1);
        painter.setPen(inset == 0 ? outerTopLeft : innerTopLeft);
        painter.drawLine(ring.topLeft(), ring.topRight());
        painter.drawLine(ring.topLeft(), ring.bottomLeft());
        painter.setPen(inset == 0 ? outerBottomRight : innerBottomRight);
        painter.drawLine(ring.bottomLeft(), ring.bottomRight() + QPoint(1, 0));
        painter.drawLine(ring.topRight(), ring.bottomRight());
    }
}

} // namespace

FaceButton::FaceButton(QWidget* parent, QColor face) : QPushButton(parent), m_face(face) {
    setAutoDefault(false);
    setDefault(false);
}

QColor FaceButton::faceColour() const {
    return m_face.isValid() ? m_face : palette().color(QPalette::Button);
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect face = rect();
    const bool sunken = isDown() || isChecked();
    painter.fillRect(face, faceColour());
    drawBevel(painter, face, sunken);

    QRect content = face.adjusted(3, 3, -3, -3);
    if (sunken)
        content.translate(1, 1);

    if (!icon().isNull())
        icon().paint(&painter, content, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);

    if (!text().isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        if (isEnabled()) {
            painter.setPen(QColor(0, 0, 0));
        } else {
            painter.setPen(QColor(0xFF, 0xFF, 0xFF));
            painter.drawText(content.translated(1, 1), flags, text());
            painter.setPen(QColor(0x80, 0x80, 0x80));
        }
        painter.drawText(content, flags, text());
    }

    if (hasFocus()) {
        QPen dotted(QColor(0, 0, 0), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(face.adjusted(4, 4, -5, -5));
    }
}
