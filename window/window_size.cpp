#include "window_size.h"

#include "wayland_size.h"
#include "whole_repaint.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

void giveDesignSize(QWidget* window, QSize size) {
    window->setFixedSize(size);
    if (compositorSetsWindowSize() && maximizeNeedsRefusing())
        new MaximizeRefusal(window);
    repaintWholeWindow(window);
}

QPoint designOrigin(QSize window, QSize design) {
    return {std::max(0, (window.width() - design.width()) / 2),
            std::max(0, (window.height() - design.height()) / 2)};
}

bool MessageBox::sizedByCompositor() const {
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void MessageBox::acceptAnySize() {
    // Its fitted size stays the least it takes, so the text is never cut.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool MessageBox::event(QEvent* event) {
    if (!compositorSetsWindowSize())
        return QMessageBox::event(event);
    // The box fits itself again on a layout request, which would shrink a maximized box
    // below the size it was configured to; its layout has already seen the request.
    if (event->type() == QEvent::LayoutRequest && sizedByCompositor())
        return true;
    const bool handled = QMessageBox::event(event);
    // Fitted on showing, before the compositor hears of its size.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        acceptAnySize();
    return handled;
}

void MessageBox::changeEvent(QEvent* event) {
    if (!compositorSetsWindowSize()) {
        QMessageBox::changeEvent(event);
        return;
    }
    // A change of font or style makes the box fit itself again; not while maximized.
    const bool refits = event->type() == QEvent::FontChange ||
                        event->type() == QEvent::StyleChange ||
                        event->type() == QEvent::ApplicationFontChange;
    if (refits && sizedByCompositor()) {
        update();
        updateGeometry();
        return;
    }
    QMessageBox::changeEvent(event);
    if (refits)
        acceptAnySize();
}

void MessageBox::resizeEvent(QResizeEvent* event) {
    QMessageBox::resizeEvent(event);
    holdDesignSize(this);
}

void MessageBox::showEvent(QShowEvent* event) {
    // The toolkit fits the box to its title in the title bar's font, plus a little; a window
    // manager draws the title bold, beside the window's icon and three buttons about as wide as
    // the bar is high, and cuts a title that does not fit. The box fits its text as it shows, so
    // the text is given room for the title.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int titleBar = metrics.horizontalAdvance(windowTitle()) + (4 * (metrics.height() + 6));
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setMinimumWidth(titleBar);
        // The style lets the mouse select the text, so the toolkit gives the label click focus
        // and reports it focusable; Orca 51 reads no focusable label of a dialog, only its title
        // and button. The text stays selectable by the mouse.
        label->setFocusPolicy(Qt::NoFocus);
    }
    QMessageBox::showEvent(event);
}
