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
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::UpdateRequest && widget->windowHandle() != nullptr &&
            marginsOffPixels(widget->windowHandle())) {
            widget->update();
            // The request that update() may post is this one, about to be handled.
            QCoreApplication::removePostedEvents(widget, QEvent::UpdateRequest);
        }
        return false;
    }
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
