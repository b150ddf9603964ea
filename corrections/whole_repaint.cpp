#include "whole_repaint.h"

#include <QWidget>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 11, 0)

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QWindow>

#include <cmath>

namespace {

// The toolkit subtracts opaque children from a dirty widget's region, so each is marked too.
void updateAll(QWidget* window) {
    window->update();
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isWindow() && child->isVisible())
            child->update();
    }
}

bool offPixel(double length) {
    return std::abs(length - std::round(length)) > 1e-6;
}

// Whether the margins of the toolkit's title bar and shadow fall between device pixels at the
// window's scale; a title bar the compositor draws leaves no margins in the buffer.
bool marginsOffPixels(const QWindow* window) {
    const QMargins margins = window->frameMargins();
    const double scale = window->devicePixelRatio();
    return offPixel(margins.left() * scale) || offPixel(margins.top() * scale);
}

class WholeRepaint : public QObject {
public:
    explicit WholeRepaint(QWidget* widget) : QObject(widget), m_widget(widget) {}

protected:
    // The toolkit paints what is dirty on the widget's update requests and, without one, on
    // the window's expose and resize events; each is widened to the whole window first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* window = m_widget->windowHandle();
        if (watched == m_widget && event->type() == QEvent::Show && window != nullptr &&
            !m_watchingWindow) {
            window->installEventFilter(this);
            m_watchingWindow = true;
        }
        const bool paints = (watched == m_widget && event->type() == QEvent::UpdateRequest) ||
                            (watched == window &&
                             (event->type() == QEvent::Expose || event->type() == QEvent::Resize));
        if (paints && window != nullptr && m_widget->isVisible() && marginsOffPixels(window)) {
            updateAll(m_widget);
            // The request that update() may post is the paint about to be made.
            QCoreApplication::removePostedEvents(m_widget, QEvent::UpdateRequest);
        }
        return false;
    }

private:
    QWidget* m_widget;
    bool m_watchingWindow = false;
};

} // namespace

bool wholeRepaintNeeded() {
    return true;
}

void repaintWholeWindow(QWidget* window) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    window->installEventFilter(new WholeRepaint(window));
}

#else

bool wholeRepaintNeeded() {
    return false;
}

void repaintWholeWindow(QWidget*) {}

#endif
