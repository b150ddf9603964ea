#include "wayland_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

bool compositorSetsWindowSize() {
    return compositorSetsWindowSize(QGuiApplication::platformName());
}

bool compositorSetsWindowSize(const QString& platformName) {
    return platformName.startsWith(QLatin1String("wayland"));
}

bool maximizeNeedsRefusing() {
    return true;
}

bool largestSizeNeedsLifting() {
    return QT_VERSION < QT_VERSION_CHECK(6, 7, 0);
}

bool designSizeNeedsHolding() {
    return QT_VERSION >= QT_VERSION_CHECK(6, 7, 0);
}

namespace {
constexpr Qt::WindowStates kSized = Qt::WindowMaximized | Qt::WindowFullScreen;
// How long a compositor has to answer a request before its silence counts as a refusal.
constexpr int kAnswerWait = 5000;
// How long a granted maximize may wait for the window's paint before it is asked back.
constexpr int kAskBackWait = 100;
} // namespace

MaximizeRefusal::MaximizeRefusal(QWidget* window) : QObject(window), m_widget(window) {
    m_askBack.setSingleShot(true);
    connect(&m_askBack, &QTimer::timeout, this, [this] {
        m_askBackAfterPaint = false;
        if (!m_window || !(m_granted & Qt::WindowMaximized))
            return;
        ++m_refused;
        m_askingBack = true;
        m_window->setWindowStates(m_granted & ~Qt::WindowMaximized);
        m_askingBack = false;
    });
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        if (m_refusing && !(m_granted & Qt::WindowMaximized))
            compositorSaid(m_granted);
    });
    window->installEventFilter(this);
    if (window->windowHandle())
        watch(window->windowHandle());
}

void MaximizeRefusal::watch(QWindow* window) {
    if (m_window == window)
        return;
    m_window = window;
    m_granted = window->windowStates();
    window->installEventFilter(this);
    connect(window, &QWindow::windowStateChanged, this,
            [this](Qt::WindowState state) { stateChanged(state); });
}

bool MaximizeRefusal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == m_widget)
        watch(m_widget->windowHandle());
    // Painted: what the paint draws reaches the compositor before the next timer fires.
    if (event->type() == QEvent::Paint && watched == m_widget && m_askBackAfterPaint) {
        m_askBackAfterPaint = false;
        m_askBack.start(0);
    }
    // The compositor's word on the state comes as a spontaneous event; a request of the
    // toolkit's comes with none, but for the echo of a minimize.
    if (event->type() == QEvent::WindowStateChange && watched == m_window && event->spontaneous()) {
        if (m_minimizeEchoes > 0)
            --m_minimizeEchoes;
        else
            compositorSaid(m_window->windowStates());
    }
    return false;
}

void MaximizeRefusal::stateChanged(Qt::WindowStates states) {
    // Wayland has no minimized state: the toolkit reports the window's other states back itself.
    if (states & Qt::WindowMinimized)
        ++m_minimizeEchoes;
    // Maximized is asked for, or granted: the window is never maximized, whoever asked, so
    // nothing needs to tell the two apart.
    if (m_askingBack || !(states & Qt::WindowMaximized) || m_refusing)
        return;
    m_refusing = true;
    // The request is on its way. Until the compositor has answered it, the window takes
    // whatever size the compositor gives.
    if (largestSizeNeedsLifting())
        liftFixedSize();
    // A compositor that refuses (KWin) may say nothing at all.
    m_silence.start(kAnswerWait);
}

void MaximizeRefusal::compositorSaid(Qt::WindowStates states) {
    m_granted = states;
    const QSize heldBack = std::exchange(m_heldBack, QSize());
    if (states & Qt::WindowMaximized) {
        // Granted: asked back. The toolkit sends the compositor nothing back before this.
        m_refusing = true;
        if (largestSizeNeedsLifting())
            liftFixedSize();
        // weston 14 drops an unset asked before the window has drawn the state it granted: the
        // state is asked back once the window has been painted at it, or at the latest soon.
        m_askBackAfterPaint = true;
        m_askBack.start(kAskBackWait);
        return;
    }
    m_refusing = false;
    if (!(states & Qt::WindowFullScreen)) {
        restoreFixedSize();
        return;
    }
    // Full screen, the compositor's own doing: it has configured a size that Qt 6.4 kept the
    // window from, the screen's.
    if (!largestSizeNeedsLifting()) {
        // A size Qt 6.11 applied before this state came, and holdDesignSize took back.
        if (heldBack.isValid()) {
            liftFixedSize();
            m_widget->resize(heldBack);
        }
        return;
    }
    liftFixedSize();
    if (m_window->screen())
        m_widget->resize(m_window->screen()->geometry().size());
}

void MaximizeRefusal::liftFixedSize() {
    if (m_fixedSize.isValid())
        return;
    m_fixedSize = m_widget->maximumSize();
    m_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void MaximizeRefusal::restoreFixedSize() {
    if (m_fixedSize.isValid())
        m_widget->setMaximumSize(m_fixedSize);
    m_fixedSize = QSize();
    // Qt 6.8 keeps the size the compositor configured last when it gives none on restoring.
    holdDesignSize(m_widget);
}

namespace {

// Qt 6.11 applies a configure's size before it delivers the configure's state (6.8 the other way
// round): a size above the largest may be a maximized or full-screen one whose state is still to
// come, or one that a spontaneous state of the toolkit's own (a minimize's echo, an activation)
// left looking unasked for. Taken back at once, it goes out under the compositor's maximized
// configure, and weston ends the connection; so it is taken back once the state has come.
constexpr bool kSizeBeforeState = QT_VERSION >= QT_VERSION_CHECK(6, 11, 0);

void holdDesignSizeNow(QWidget* window, bool mayWaitForState) {
    if (!designSizeNeedsHolding() || !compositorSetsWindowSize())
        return;
    QSize size = window->size().expandedTo(window->minimumSize());
    // A size the compositor configures with a state of its own is taken, and so is one it
    // configures while a refusal is on its way.
    auto* refusal = window->findChild<MaximizeRefusal*>(QString(), Qt::FindDirectChildrenOnly);
    const QWindow* handle = window->windowHandle();
    const bool sizedByState =
        refusal ? refusal->compositorSizes() : handle && (handle->windowStates() & kSized);
    if (!sizedByState) {
        const QSize largest = window->maximumSize();
        const bool aboveLargest =
            size.width() > largest.width() || size.height() > largest.height();
        if (aboveLargest && kSizeBeforeState && mayWaitForState) {
            QMetaObject::invokeMethod(
                window,
                [held = QPointer<QWidget>(window)] {
                    if (held)
                        holdDesignSizeNow(held, false);
                },
                Qt::QueuedConnection);
        } else {
            if (refusal && aboveLargest)
                refusal->heldBack(window->size());
            size = size.boundedTo(largest);
        }
    }
    if (size != window->size())
        window->resize(size);
}

} // namespace

void holdDesignSize(QWidget* window) {
    holdDesignSizeNow(window, true);
}
