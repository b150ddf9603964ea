#pragma once
// A push button with a flat face colour and a classic bevel: raised while up, sunken while
// pressed or checked, caption etched grey while disabled. It paints itself, so its colours hold
// under any style or desktop theme. A caption too wide for the face wraps at its spaces.

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QStaticText>

class FaceButton : public QPushButton {
    Q_OBJECT
public:
    // An invalid face colour means the palette's button colour.
    explicit FaceButton(QWidget* parent, QColor face = QColor());

    QColor faceColour() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_face;
    QStaticText m_caption;
    QFont m_captionFont;
};
