#include "one_line.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QString>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

// How near the caret may come to an end of the part shown, with more of the name beyond it,
// before the part moves: farther than any one key moves it but Home and End.
constexpr qsizetype kNearEnd = 1024;

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The part of the text to show around a place in it, cut where no surrogate pair is split.
std::pair<qsizetype, qsizetype> partAround(const QString& text, qsizetype at) {
    qsizetype from = std::max<qsizetype>(0, at - (OneLineBox::kShownAround / 2));
    const qsizetype to = std::min(text.size(), from + OneLineBox::kShownAround);
    from = std::max<qsizetype>(0, to - OneLineBox::kShownAround);
    const auto whole = [&text](qsizetype cut) {
        return cut > 0 && cut < text.size() && text.at(cut).isLowSurrogate() ? cut - 1 : cut;
    };
    return {whole(from), whole(to)};
}

bool isAny(QKeyEvent* event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::ranges::any_of(keys, [event](auto key) { return event->matches(key); });
}

} // namespace

QString oneLine(const QString& text, int* cursor) {
    if (std::ranges::none_of(text, isLineBreak))
        return text;
    QString line;
    line.reserve(text.size());
    int movedCursor = cursor ? *cursor : 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!isLineBreak(c)) {
            line.append(c);
            continue;
        }
        line.append(u' ');
        if (c == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n') {
            if (cursor && at + 1 < *cursor)
                --movedCursor;
            ++at;
        }
    }
    if (cursor)
        *cursor = movedCursor;
    return line;
}

OneLineValidator::OneLineValidator(OneLineBox* box) : QValidator(box), m_box(box) {}

QValidator::State OneLineValidator::validate(QString& input, int& cursor) const {
    input = oneLine(input, &cursor);
    m_box->keepShown(input, cursor);
    return Acceptable;
}

OneLineBox::OneLineBox(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new OneLineValidator(this));
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (!m_moving)
            m_wholeSelected =
                hasSelectedText() && selectionStart() == 0 && selectionLength() == text().size();
    });
}

QString OneLineBox::wholeText() const {
    return moreBeyond() ? m_before + text() + m_after : text();
}

void OneLineBox::keepShown(QString& input, int& cursor) {
    if (m_moving) {
        m_shown = input;
        return;
    }
    // The line edit checks its text again without changing it, and takes back what this gave.
    if (input == m_shown)
        return;
    // Set from outside, the text is the whole name; an edit of a selection of the whole part
    // shown replaced the whole name.
    if (m_handling == 0 || m_wholeSelected) {
        m_before.clear();
        m_after.clear();
    }
    const bool nearStart = cursor < kNearEnd && !m_before.isEmpty();
    const bool nearEnd = input.size() - cursor < kNearEnd && !m_after.isEmpty();
    if (input.size() > kMostShown || nearStart || nearEnd) {
        const QString whole = m_before + input + m_after;
        const qsizetype at = m_before.size() + cursor;
        const auto [from, to] = partAround(whole, at);
        m_before = whole.left(from);
        m_after = whole.mid(to);
        input = whole.mid(from, to - from);
        cursor = static_cast<int>(at - from);
    }
    m_shown = input;
}

void OneLineBox::showAround(qsizetype wholeCursor) {
    qsizetype anchor = -1;
    if (hasSelectedText()) {
        const int start = selectionStart();
        anchor = m_before.size() + (start == cursorPosition() ? start + selectionLength() : start);
    }
    showWhole(wholeText(), wholeCursor, anchor);
}

void OneLineBox::showWhole(const QString& whole, qsizetype caret, qsizetype anchor) {
    const auto [from, to] = partAround(whole, caret);
    m_moving = true;
    m_before = whole.left(from);
    m_after = whole.mid(to);
    setText(whole.mid(from, to - from));
    if (anchor >= from && anchor <= to)
        setSelection(static_cast<int>(anchor - from), static_cast<int>(caret - anchor));
    else
        setCursorPosition(static_cast<int>(caret - from));
    m_moving = false;
}

bool OneLineBox::pasteLong(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    if (pasted.size() <= kMostShown || isReadOnly())
        return false;
    QString whole = wholeText();
    qsizetype from = m_before.size() + cursorPosition();
    qsizetype length = 0;
    if (m_wholeSelected) {
        from = 0;
        length = whole.size();
    } else if (hasSelectedText()) {
        from = m_before.size() + selectionStart();
        length = selectionLength();
    }
    const QString line = oneLine(pasted);
    whole.replace(from, length, line);
    m_wholeSelected = false;
    showWhole(whole, from + line.size());
    return true;
}

void OneLineBox::followCaret() {
    // With the whole name selected, the part shown has nowhere to move.
    if (m_wholeSelected)
        return;
    const int caret = cursorPosition();
    if ((caret < kNearEnd && !m_before.isEmpty()) ||
        (text().size() - caret < kNearEnd && !m_after.isEmpty()))
        showAround(m_before.size() + caret);
}

bool OneLineBox::event(QEvent* event) {
    ++m_handling;
    const bool handled = QLineEdit::event(event);
    --m_handling;
    return handled;
}

void OneLineBox::keyPressEvent(QKeyEvent* event) {
    if (moreBeyond()) {
        if (isAny(event, {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock,
                          QKeySequence::MoveToStartOfDocument}) &&
            !m_before.isEmpty()) {
            showAround(0);
        } else if (isAny(event, {QKeySequence::MoveToEndOfLine, QKeySequence::MoveToEndOfBlock,
                                 QKeySequence::MoveToEndOfDocument}) &&
                   !m_after.isEmpty()) {
            showAround(wholeText().size());
        } else if (m_wholeSelected && isAny(event, {QKeySequence::Copy, QKeySequence::Cut})) {
            QGuiApplication::clipboard()->setText(wholeText());
            if (event->matches(QKeySequence::Cut) && !isReadOnly())
                del();
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Paste) && pasteLong(QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    followCaret();
}

void OneLineBox::mouseMoveEvent(QMouseEvent* event) {
    QLineEdit::mouseMoveEvent(event);
    followCaret();
}

void OneLineBox::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the X11 selection where the desktop has one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        pasteLong(QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    followCaret();
}

void OneLineBox::contextMenuEvent(QContextMenuEvent* event) {
    // Run inside this event, unlike the line edit's own menu, so that its edits are the agent's.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (menu)
        menu->exec(event->globalPos());
}

bool ShortcutKeysTypeNothing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The toolkit gives such a key its letter as text, and a line edit would insert it.
        if ((key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !key->text().isEmpty())
            return true;
    }
    return QObject::eventFilter(watched, event);
}
