#pragma once
// How the program's top-level windows take their size. An X11 window manager honours a fixed
// size and offers no maximize for such a window. A Wayland compositor does not: it tells a
// maximized or full-screen window the size to take and ends the connection of one that keeps
// another, and Qt's own title bar (6.4 and 6.8 alike) offers maximize even to a fixed-size
// window. There a window announces no upper size limit and takes what it is given; nothing inside
// reacts to that.

#include <QMessageBox>

class QResizeEvent;
class QShowEvent;

// Whether the compositor, not the window, decides the size of a maximized window: on every
// Wayland platform plug-in ("wayland", "wayland-egl", ...), for the one running or the one named.
bool compositorSetsWindowSize();
bool compositorSetsWindowSize(const QString& platformName);

// Gives a top-level window the design's client area: fixed where the window manager honours it,
// as the size it opens at and the least it takes where the compositor decides.
void giveDesignSize(QWidget* window, QSize size);

// Takes the window's least size again where the compositor has given it less. Qt 6.8 applies
// whatever size the compositor configures, and weston 14 configures sizes below the least one
// announced while an edge is dragged in; Qt 6.4 keeps to the least size itself.
void holdMinimumSize(QWidget* window);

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
