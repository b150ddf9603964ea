#include "accessible_roles.h"

#include "announcer.h"
#include "seat_chart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace {

QAccessibleInterface* accessibleWithRole(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("frmMain"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("SeatChart"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("Announcer"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    // Each seat: its label and its state as name, as in "Seat 1A (Window), free".
    if (qobject_cast<SeatChart*>(widget->parentWidget()))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void installAccessibleRoles() {
    static const bool installed = (QAccessible::installFactory(accessibleWithRole), true);
    (void)installed;
}
