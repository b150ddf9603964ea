#include "face_button.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

void drawBevel(QPainter& painter, QRect r, bool sunken) {
    const QColor highlight(0xFF, 0xFF, 0xFF);
    const QColor light(0xDF, 0xDF, 0xDF);
    const QColor shadow(0x80, 0x80, 0x80);
    const QColor darkShadow(0x00, 0x00, 0x00);
    const QColor outerTopLeft = sunken ? shadow : light;
    const QColor innerTopLeft = sunken ? darkShadow : highlight;
    const QColor outerBottomRight = sunken ? highlight : darkShadow;
    const QColor innerBottomRight = sunken ? light : shadow;
    for (int inset = 0; inset < 2; ++inset) {
        // QRect's right and bottom are its last column and row, so the outer ring lies on them.
        const QRect ring = r.adjusted(inset, inset, -inset, -inset);
        painter.setPen(inset == 0 ? outerTopLeft : innerTopLeft);
        painter.drawLine(ring.topLeft(), ring.topRight());
        painter.drawLine(ring.topLeft(), ring.bottomLeft());
        painter.setPen(inset == 0 ? outerBottomRight : innerBottomRight);
        painter.drawLine(ring.bottomLeft(), ring.bottomRight());
        painter.drawLine(ring.topRight(), ring.bottomRight());
    }
}

} // namespace

FaceButton::FaceButton(QWidget* parent, QColor face) : QPushButton(parent), m_face(face) {
    setAutoDefault(false);
    setDefault(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FaceButton::event(QEvent* event) {
    // Every pixel of the face is painted, so a press need not repaint the frame and the window
    // behind it. Styles that draw rounded buttons clear the attribute as they polish a button,
    // after it was made and whenever the style changes, so it is set again after them.
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

QColor FaceButton::faceColour() const {
    return m_face.isValid() ? m_face : palette().color(QPalette::Button);
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect face = rect();
    const bool sunken = isDown() || isChecked();
    // Opaque whatever the theme's button colour, since the face says it paints every pixel.
    QColor colour = faceColour();
    colour.setAlpha(255);
    painter.fillRect(face, colour);
    drawBevel(painter, face, sunken);

    QRect content = face.adjusted(3, 3, -3, -3);
    if (sunken)
        content.translate(1, 1);

    if (!icon().isNull()) {
        // At its own size: fitting it into the face would rescale the picture on every paint.
        const QPixmap picture = icon().pixmap(iconSize(), devicePixelRatioF(),
                                              isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, shown, content),
                           picture);
    }

    if (!text().isEmpty()) {
        // The wrapped caption is laid out once and kept, since the face repaints on every press.
        if (m_caption.text() != text() || m_caption.textWidth() != content.width() ||
            m_captionFont != font()) {
            m_caption = QStaticText(text());
            m_caption.setTextWidth(content.width());
            QTextOption centred(Qt::AlignHCenter);
            centred.setWrapMode(QTextOption::WordWrap);
            m_caption.setTextOption(centred);
            m_caption.setTextFormat(Qt::PlainText);
            m_caption.prepare(QTransform(), font());
            m_captionFont = font();
        }
        painter.setFont(font());
        const QPoint at(content.left(),
                        content.top() + ((content.height() - int(m_caption.size().height())) / 2));
        if (isEnabled()) {
            painter.setPen(QColor(0, 0, 0));
        } else {
            painter.setPen(QColor(0xFF, 0xFF, 0xFF));
            painter.drawStaticText(at + QPoint(1, 1), m_caption);
            painter.setPen(QColor(0x80, 0x80, 0x80));
        }
        painter.drawStaticText(at, m_caption);
    }

    if (hasFocus()) {
        // Each dot inverts what lies beneath it, as classic focus rectangles do: black dots
        // would vanish on the pictures' black edges, which the rectangle runs along.
        const QPen dotted(QColor(0, 0, 0), 1, Qt::DotLine);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(dotted);
        painter.drawRect(face.adjusted(4, 4, -5, -5));
    }
}
