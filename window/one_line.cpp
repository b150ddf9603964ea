#include "one_line.h"

#include <QEvent>
#include <QKeyEvent>
#include <QString>

#include <algorithm>

namespace {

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

QValidator::State OneLineValidator::validate(QString& input, int& cursor) const {
    input = oneLine(input, &cursor);
    return Acceptable;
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
