#pragma once
// Two faults of Qt's Wayland plug-in with a window of one size, the least and the largest alike.
//
// MaximizeRefusal. Qt's Wayland title bars, the plain one (6.4 to at least 6.11) and the Adwaita
// one (from 6.8, qtwayland 40116ae3), offer maximize whatever the window's size limits: a button
// on the plain one, a double-click on the Adwaita one (no upstream report found). The toolkit then
// asks the compositor for it. KWin refuses it for a window of one size; mutter (43 and 48) grants
// it all the same, though its own shortcut refuses, and so does weston (10, 14 and 16). So a
// maximized state is asked back once the compositor has granted it (the toolkit sends nothing
// back before) and the window has drawn it (weston 14 drops an unset that comes sooner), and the
// window returns to its size and place. Full screen is the compositor's own doing (KWin's window
// menu offers it to any window) and is kept, with the size it configures. Qt 6.4 keeps a window
// to its largest size against the size the compositor configures (QTBUG-120035, fixed in 6.7.0
// by qtwayland 052cf033, "client: Do not constrain clients to size hints"), and weston ends the
// connection of a maximized window that does that; there the limit is lifted from the request
// until the compositor has answered, and while full screen lasts, which takes the screen's size.
// Measured with Qt 6.4.2 on mutter 43, KWin 5.27 and weston 10, Qt 6.8.2 on mutter 48, KWin 6.3
// and weston 14, and Qt 6.11.2 on weston 16. Under X11 the toolkit draws no title bar, and the
// window managers send no such state for a window of one size. The canaries are
// app.toolkit_wayland.maximize and, for the largest size, app.toolkit_wayland.largest_size
// (tests/app/toolkit_wayland_test.py). Qt 6.11 applies the size of a configure before it
// delivers the configure's state (6.8 the other way round), so a full-screen size can come while
// the window still has no state that allows it. On 6.11 holdDesignSize therefore takes a size
// above the largest back only once the events then waiting have been delivered, the state among
// them; one it took back all the same is given again once the state comes (measured with Qt
// 6.11.2 on KWin 6.7 and weston 16). xdg-shell has no
// minimized state, so the toolkit (6.4 to 6.11) reports a minimize request back itself, as a
// spontaneous state without it, after the next request has gone: it is no answer to a maximize
// asked for meanwhile, which weston 16 then configures after it (measured with Qt 6.11.2).
//
// holdDesignSize. From 6.7.0 Qt applies whatever size the compositor configures (the same
// commit for QTBUG-120035 dropped the least size with the largest), and weston (10 to 16)
// configures sizes below the least and above the largest one announced while an edge is
// dragged; Qt 6.4 keeps to them itself. Measured with Qt 6.4.2, 6.8.2 and
// 6.11.2; the canary is app.toolkit_wayland.design_size.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QEvent;
class QString;
class QWidget;
class QWindow;

// Whether the compositor, not the window, decides the size of a maximized window: on every
// Wayland platform plug-in ("wayland", "wayland-egl", ...), for the one running or the one named.
bool compositorSetsWindowSize();
bool compositorSetsWindowSize(const QString& platformName);

// Whether each part of the correction is on, for the releases that have its fault: the title
// bars' maximize on every release measured, the largest size kept against the compositor's
// before 6.7, and sizes outside the limits applied from 6.7.
bool maximizeNeedsRefusing();
bool largestSizeNeedsLifting();
bool designSizeNeedsHolding();

class MaximizeRefusal : public QObject {
    Q_OBJECT
public:
    // Watches the window from the time it is shown; owned by it.
    explicit MaximizeRefusal(QWidget* window);
    // How many granted maximize states it has asked back.
    int refused() const { return m_refused; }
    // Whether the compositor decides the window's size now: full screen, or while maximize is
    // being refused.
    bool compositorSizes() const { return (m_granted & Qt::WindowFullScreen) || m_refusing; }
    // A size above the largest that the compositor gave and holdDesignSize took back, before
    // the state it came with was delivered.
    void heldBack(QSize size) { m_heldBack = size; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWindow* window);
    void stateChanged(Qt::WindowStates states);
    void compositorSaid(Qt::WindowStates states);
    void liftFixedSize();
    void restoreFixedSize();

    QWidget* m_widget;
    QPointer<QWindow> m_window;
    Qt::WindowStates m_granted; // what the compositor last said
    bool m_refusing = false;
    QSize m_fixedSize;
    QTimer m_silence; // how long a compositor may take to answer
    QTimer m_askBack;
    bool m_askBackAfterPaint = false;
    bool m_askingBack = false;
    int m_refused = 0;
    QSize m_heldBack;
    int m_minimizeEchoes = 0; // minimize requests whose echo has not come yet
};

// Takes the window's least or largest size again where the compositor has given it less or more
// without a state of its own (maximized, full screen).
void holdDesignSize(QWidget* window);
