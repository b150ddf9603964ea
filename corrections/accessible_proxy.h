#pragma once
// What assistive technology reads of a widget is what the toolkit tells it, with four
// corrections, made for every widget of the program:
// - Places are in the screen's device pixels. On X11 the toolkit tells the AT-SPI bridge every
//   place in logical pixels, and takes the points it is asked about for logical ones, while the X
//   server's pixels are device pixels: at any scale but 1, a magnifier that follows the focus, or
//   a screen reader's mouse review, would go elsewhere (measured with Qt 6.4.2, 6.8.2 and 6.11.2:
//   at QT_SCALE_FACTOR=2 a box is told at half its place and size; no upstream report found,
//   and the bridge has no scaling in any of the three). The canary app.extents.toolkit fails
//   once a release tells a box in device pixels or finds a device pixel's point in it.
// - What lies at a point is the topmost control whose place, as told, holds it. The toolkit's
//   childAt() compares the device pixels it is asked about with logical ones (the fault above),
//   takes the lowest of overlapping widgets, and a text box's viewport for the box (measured
//   with Qt 6.4.2, 6.8.2 and 6.11.2; no upstream report found): at QT_SCALE_FACTOR=2 the middle
//   of ASSIGN SEAT was "Passenger Name" or nothing, at any scale a seat was the cabin picture
//   beneath it and the ticket an unnamed filler. The canary corrections.toolkit_hit_test fails
//   once Qt finds the topmost widget and the box itself.
// - A text without attributes is one run of attributes. Qt reports an empty run at each offset
//   of a line edit, and Orca 43 then reads the line without its last letter (measured with Qt
//   6.4.2, 6.8.2 and 6.11.2; no upstream report found). The canary
//   corrections.toolkit_text_test fails once Qt reports a run.
// - A word or a sentence asked for at the end of a text is the last one. Qt 6.4.2 and 6.8.2 never
//   return from that lookup, and the program would stop answering; 6.11.2 returns, with no text
//   (measured with all three; no upstream report found). The same canary fails once Qt gives the
//   last one.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

class QColor;
class QObject;
class QPoint;
class QWindow;

// Whether places are turned into device pixels for the running Qt and platform: on X11, with
// every release from 6.4 on.
bool correctsDevicePixels();

class CorrectedAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    // `inner` is the toolkit's to delete: it is in the toolkit's cache of interfaces.
    explicit CorrectedAccessible(QAccessibleInterface* inner);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QColor foregroundColor() const override;
    QColor backgroundColor() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QAccessibleTextInterface* innerText() const;
    // Offsets past the last character, as -1 is, moved onto it for the lookups that hang there.
    int lookupOffset(int offset, QAccessible::TextBoundaryType boundaryType) const;

    QAccessibleInterface* m_inner;
};
