#pragma once
// Speaks a line through the screen reader without moving the focus. It is an empty, unpainted
// widget that assistive technology sees as a notification: each announcement names it after
// the line and shows it again, and screen readers present a notification as it appears, where
// they would drop a text change in a control that does not hold the focus. It is told as off
// the screen, so a screen reader's review of the screen never reads it (accessible_roles.cpp).

#include <QString>
#include <QWidget>

class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& line);
};
