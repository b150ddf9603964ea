#include "output_scale.h"

#include <QCoreApplication>
#include <QtGlobal>

// corrections/CMakeLists.txt asks for the plug-in's private headers for the same releases.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 2) && QT_VERSION < QT_VERSION_CHECK(6, 11, 0)

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <QtWaylandClient/private/qwaylandsurface_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>

namespace {

// Asks the toolkit to read the window's scale again. Its Wayland surface reads it on this signal,
// which the compositor's preferred buffer scale raises too; the class is not exported, so the
// signal is raised by name. Raised at once, while the toolkit is handling the screen change: the
// new ratio it then announces is handled in the same pass, before the repaint it asks for, which
// would otherwise find the window's cached ratio stale (Qt warns of that on standard error).
// The undefined-behaviour sanitizer would check the cast against the plug-in's type information,
// which the program does not link.
__attribute__((no_sanitize("vptr"))) void readScaleAgain(QWindow* window) {
    auto* platformWindow = static_cast<QtWaylandClient::QWaylandWindow*>(window->handle());
    if (platformWindow == nullptr)
        return;
    if (QtWaylandClient::QWaylandSurface* surface = platformWindow->waylandSurface())
        QMetaObject::invokeMethod(surface, "preferredBufferScaleChanged", Qt::DirectConnection);
}

class ScaleFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->parent() == nullptr)
                connect(window, &QWindow::screenChanged, this, &ScaleFollower::screenChanged,
                        Qt::UniqueConnection);
        }
        return false;
    }

private:
    void screenChanged() {
        if (auto* window = qobject_cast<QWindow*>(sender()))
            readScaleAgain(window);
    }
};

} // namespace

bool outputScaleNeedsFollowing() {
    return true;
}

void followOutputScales(QCoreApplication& app) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // The plug-in's classes are read as its headers laid them out when the program was built.
    // Its library is built for exactly one release of Qt's base, so the same release of that base
    // means the same plug-in; with another, the window is left as the toolkit draws it.
    if (qstrcmp(qVersion(), QT_VERSION_STR) != 0)
        return;
    app.installEventFilter(new ScaleFollower(&app));
}

#else

bool outputScaleNeedsFollowing() {
    return false;
}

void followOutputScales(QCoreApplication&) {}

#endif
