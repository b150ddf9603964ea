#include "focus_selection.h"

#include <QAccessible>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

QAccessible::UpdateHandler g_nextHandler = nullptr;
// The object whose focus assistive technology was told of last.
QPointer<QObject> g_toldFocus;

void passOn(QAccessibleEvent* event);

bool unsaid(const QAccessibleEvent* event) {
    const QObject* box = event->object();
    const bool told = box == g_toldFocus;
    const bool focused = box == QApplication::focusWidget();
    switch (event->type()) {
    case QAccessible::TextSelectionChanged:
        // Made by the focus coming in before it is told, or by its leaving.
        return told != focused;
    case QAccessible::TextCaretMoved:
        // Told of a caret moving in a box the focus is coming to, a screen reader moves its own
        // focus there without a word and then takes the focus event for no change; told of one
        // in a box it has left, it takes the box's old selection as lost. The focus event reads
        // the box afresh.
        return !(told && focused);
    default:
        return false;
    }
}

void tellAllButFocusSelections(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus)
        g_toldFocus = event->object();
    else if (unsaid(event))
        return;
    passOn(event);
}

void passOn(QAccessibleEvent* event) {
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // With no handler of its own the toolkit hands the event to its platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellAllButFocusSelections);
}

} // namespace

void leaveFocusSelectionsUnsaid() {
    static const bool installed =
        (g_nextHandler = QAccessible::installUpdateHandler(tellAllButFocusSelections), true);
    (void)installed;
}
