#include "window_size.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

bool compositorSetsWindowSize() {
    return compositorSetsWindowSize(QGuiApplication::platformName());
}

bool compositorSetsWindowSize(const QString& platformName) {
    return platformName.startsWith(QLatin1String("wayland"));
}

void giveDesignSize(QWidget* window, QSize size) {
    window->setFixedSize(size);
    if (compositorSetsWindowSize())
        new MaximizeRefusal(window);
}

QPoint designOrigin(QSize window, QSize design) {
    return {std::max(0, (window.width() - design.width()) / 2),
            std::max(0, (window.height() - design.height()) / 2)};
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
    // toolkit's comes with none.
    if (event->type() == QEvent::WindowStateChange && watched == m_window && event->spontaneous())
        compositorSaid(m_window->windowStates());
    return false;
}

void MaximizeRefusal::stateChanged(Qt::WindowStates states) {
    // Maximized is asked for, or granted: the window is never maximized, whoever asked, so
    // nothing needs to tell the two apart.
    if (m_askingBack || !(states & Qt::WindowMaximized) || m_refusing)
        return;
    m_refusing = true;
#if QT_VERSION < QT_VERSION_CHECK(6, 7, 0)
    // The request is on its way. Until the compositor has answered it, the window takes
    // whatever size the compositor gives.
    liftFixedSize();
#endif
    // A compositor that refuses (KWin) may say nothing at all.
    m_silence.start(kAnswerWait);
}

void MaximizeRefusal::compositorSaid(Qt::WindowStates states) {
    m_granted = states;
    if (states & Qt::WindowMaximized) {
        // Granted: asked back. The toolkit sends the compositor nothing back before this.
        m_refusing = true;
#if QT_VERSION < QT_VERSION_CHECK(6, 7, 0)
        liftFixedSize();
#endif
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
#if QT_VERSION < QT_VERSION_CHECK(6, 7, 0)
    // Full screen, the compositor's own doing: it has configured a size that Qt 6.4 kept the
    // window from, the screen's.
    liftFixedSize();
    if (m_window->screen())
        m_widget->resize(m_window->screen()->geometry().size());
#endif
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

void holdDesignSize(QWidget* window) {
    if (!compositorSetsWindowSize())
        return;
    QSize size = window->size().expandedTo(window->minimumSize());
    // A size the compositor configures with a state of its own is taken, and so is one it
    // configures while a refusal is on its way.
    const auto* refusal =
        window->findChild<MaximizeRefusal*>(QString(), Qt::FindDirectChildrenOnly);
    const QWindow* handle = window->windowHandle();
    const bool sizedByState =
        refusal ? refusal->compositorSizes() : handle && (handle->windowStates() & kSized);
    if (!sizedByState)
        size = size.boundedTo(window->maximumSize());
    if (size != window->size())
        window->resize(size);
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
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(titleBar);
    QMessageBox::showEvent(event);
}
