#pragma once
// The name box holds one line. Text pasted with line breaks gets a space for each break, as
// one-line text fields commonly do; everything else stays exactly as typed, tabs included. Keys
// held with Alt or Meta are shortcuts on every desktop and type nothing.
//
// The name has no length limit, but a line edit lays out and shapes its whole text on every key
// and every paint, which at a million letters takes a good part of a second a key. So the box
// hands the line edit only the part of the name around the caret, a few thousand characters,
// and keeps the rest on either side itself; it moves that part along as the caret nears its
// ends, and wholeText() is the name. A long paste by keys or the middle button goes in as one
// piece: the line edit would note every character of it for undo, most of a second for ten
// million. Undo, a selection by keys or the mouse, and what assistive technology and input
// methods read reach no farther than the part shown; Select All, and Copy, Cut or an edit of
// it, take the whole name. Names of ordinary length never come near that.

#include <QClipboard>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QValidator>

class QContextMenuEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;

// Replaces each line break (CR LF as one break, or a lone CR, LF, VT, FF, NEL, LS or PS) by a
// space. A cursor position, if given, moves with the text before it.
QString oneLine(const QString& text, int* cursor = nullptr);

class OneLineBox;

class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    explicit OneLineValidator(OneLineBox* box);
    State validate(QString& input, int& cursor) const override;

private:
    OneLineBox* m_box;
};

class OneLineBox : public QLineEdit {
    Q_OBJECT
public:
    // How many characters the line edit is given around the caret, at most and once moved.
    static constexpr qsizetype kMostShown = 8192;
    static constexpr qsizetype kShownAround = 4096;

    explicit OneLineBox(QWidget* parent = nullptr);

    QString wholeText() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class OneLineValidator;
    // Called with every text the line edit is about to take, after the line breaks are gone.
    void keepShown(QString& input, int& cursor);
    // Shows the part of the name around that place in it, keeping the selection where it fits.
    void showAround(qsizetype wholeCursor);
    // Makes that text the name, showing the part around the caret, with the selection from
    // the anchor if it lies in that part.
    void showWhole(const QString& whole, qsizetype caret, qsizetype anchor = -1);
    // Moves the part shown when the caret has come near one of its ends with more beyond it.
    void followCaret();
    // Puts a long text from a clipboard in place of the selection, or at the caret, in one
    // piece; false, leaving it to the line edit, for a short one.
    bool pasteLong(QClipboard::Mode mode);
    bool moreBeyond() const { return !m_before.isEmpty() || !m_after.isEmpty(); }

    QString m_before, m_after; // the name on either side of the part shown
    QString m_shown;           // the part shown as the line edit last took it
    bool m_moving = false;     // the box itself is giving the line edit another part
    int m_handling = 0;        // events of the box's own under way: an edit is the agent's
    bool m_wholeSelected = false;
};

// Keeps Alt+letter, Alt+Shift+letter and Meta+letter out of a text box it filters. AltGr, which
// many layouts type letters with, is not Alt to the toolkit and still types.
class ShortcutKeysTypeNothing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
