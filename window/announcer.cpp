#include "announcer.h"

#include "accessible_roles.h"

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    installAccessibleRoles();
    setObjectName("announcer");
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcer::announce(const QString& line) {
    // A screen reader speaks a notification when it turns up, so it is hidden first: the same
    // line twice in a row is then said twice.
    hide();
    setAccessibleName(line);
    show();
}
