#pragma once
// How the program's top-level windows take their size. The main window has one size, the
// design's, on every platform: it announces equal least and largest sizes, so that X11 window
// managers and the Wayland desktops (mutter, KWin) offer no maximize and no resize. Where a
// compositor forces another size anyway (a tiling or kiosk compositor, a full-screen output), the
// window takes it, as Wayland requires, and its form sits in the middle of it (designOrigin).
// What Qt's Wayland plug-in gets wrong about such a window is corrected in wayland_size.h.

#include <QMessageBox>
#include <QPoint>
#include <QSize>

class QEvent;
class QResizeEvent;
class QShowEvent;
class QWidget;

// Gives a top-level window the design's client area, as both its least and its largest size,
// and on Wayland refuses the toolkit's requests to maximize it and repaints it whole where the
// toolkit would leave lines of a part repainted unpainted (whole_repaint.h).
void giveDesignSize(QWidget* window, QSize size);

// Where the form of the design's size lies in a window of the size given: in its middle, so that
// a size a compositor forces leaves an even margin around the form rather than an empty field on
// two sides of it. At the design's size or below, the window's corner.
QPoint designOrigin(QSize window, QSize design);

// The toolkit's message box, which fits itself to its text at a fixed size, made to take any
// size a compositor that decides gives it, wide enough for its title as a window manager draws
// it, and with its text out of the focus, where screen readers read it as the dialog's.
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
