#pragma once
// How the program's top-level windows take their size. The main window has one size, the
// design's, on every platform: it announces equal least and largest sizes, so that X11 window
// managers and the Wayland desktops (mutter, KWin) offer no maximize and no resize. Qt's own
// Wayland title bars offer maximize to it all the same (MaximizeRefusal). Where a compositor
// forces another size anyway (a tiling or kiosk compositor, a full-screen output), the window
// takes it, as Wayland requires, and its form sits in the middle of it (designOrigin).

#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QResizeEvent;
class QShowEvent;
class QWindow;

// Whether the compositor, not the window, decides the size of a maximized window: on every
// Wayland platform plug-in ("wayland", "wayland-egl", ...), for the one running or the one named.
bool compositorSetsWindowSize();
bool compositorSetsWindowSize(const QString& platformName);

// Gives a top-level window the design's client area, as both its least and its largest size,
// and on Wayland refuses the toolkit's requests to maximize it.
void giveDesignSize(QWidget* window, QSize size);

// Where the form of the design's size lies in a window of the size given: in its middle, so that
// a size a compositor forces leaves an even margin around the form rather than an empty field on
// two sides of it. At the design's size or below, the window's corner.
QPoint designOrigin(QSize window, QSize design);

// Qt's Wayland title bars, the plain one (6.4 to at least 6.8) and the Adwaita one (from 6.8),
// offer maximize whatever the window's size limits: a button on the plain one, a double-click
// on the Adwaita one. The toolkit then asks the compositor for it. KWin refuses it for a window
// of one size; mutter (43 and 48) grants it all the same, though its own shortcut refuses, and
// so does weston. So a maximized state is asked back once the compositor has granted it (the
// toolkit sends nothing back before) and the window has drawn it (weston 14 drops an unset that
// comes sooner), and the window returns to its size and place. Full screen
// is the compositor's own doing (KWin's window menu offers it to any window) and is kept, with
// the size it configures. Qt 6.4 keeps a window to its largest size against the size the
// compositor configures (QTBUG-120035, fixed in 6.7), and weston ends the connection of a
// maximized window that does that; there the limit is lifted from the request until the
// compositor has answered, and while full screen lasts, which takes the screen's size. Measured
// with Qt 6.4.2 on mutter 43, KWin 5.27 and weston 10, and Qt 6.8.2 on mutter 48, KWin 6.3 and
// weston 14. Under X11 the toolkit draws no title bar, and the window managers send no such
// state for a window of one size.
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
};

// Takes the window's least or largest size again where the compositor has given it less or more
// without a state of its own (maximized, full screen). Qt 6.8 applies whatever size the
// compositor configures (from 6.7, QTBUG-120035), and weston 14 configures sizes below the least
// and above the largest one announced while an edge is dragged; Qt 6.4 keeps to them itself.
void holdDesignSize(QWidget* window);

// The toolkit's message box, which fits itself to its text at a fixed size, made to take any
// size a compositor that decides gives it, and wide enough for its title as a window manager
// draws it.
class MessageBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool sizedByCompositor() const;
    void acceptAnySize();
};
