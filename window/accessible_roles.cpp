#include "accessible_roles.h"

#include "accessible_proxy.h"
#include "announcer.h"
#include "focus_selection.h"
#include "seat_chart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QString>
#include <QWidget>

#include <utility>

namespace {

// The announcer is never on the screen: it has no area and paints nothing. The toolkit tells a
// shown widget as showing and visible whatever its size, and Orca 48 and 51 take a sizeless
// object for one on the screen, so flat review read the last outcome as the window's top line.
// Off the screen, it is told as neither; its show event, by which the screen reader speaks the
// outcome, is sent as before.
class NotificationInterface : public QAccessibleWidget {
public:
    explicit NotificationInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.offscreen = true;
        return state;
    }
};

QAccessibleInterface* ownInterface(const QString& className, QWidget* widget) {
    if (className == QLatin1String("frmMain"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("SeatChart"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("Announcer"))
        return new NotificationInterface(widget);
    // Each seat: its label and its state as name, as in "Seat 1A (Window), free".
    if (qobject_cast<SeatChart*>(widget->parentWidget()))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

// The widget whose interface the toolkit is making for this factory to correct; while it does,
// this factory leaves that widget to the toolkit's own.
QObject* g_askingToolkitFor = nullptr;

QAccessibleInterface* correctedInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || object == g_askingToolkitFor)
        return nullptr;
    // The interface corrected is kept in the toolkit's cache, which deletes it with the object.
    // The cache holds an object's newer interface, the corrected one, first and deletes both.
    QAccessibleInterface* inner = ownInterface(className, widget);
    if (inner) {
        QAccessible::registerAccessibleInterface(inner);
    } else {
        // The toolkit's own, from its factories, through the one call that makes and caches it.
        QObject* const outer = std::exchange(g_askingToolkitFor, object);
        inner = QAccessible::queryAccessibleInterface(object);
        g_askingToolkitFor = outer;
    }
    return inner ? new CorrectedAccessible(inner) : nullptr;
}

} // namespace

void installAccessibleRoles() {
    static const bool installed = (QAccessible::installFactory(correctedInterface), true);
    (void)installed;
    leaveFocusSelectionsUnsaid();
}
