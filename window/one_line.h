#pragma once
// The name box holds one line. Text pasted with line breaks gets a space for each break, as
// one-line text fields commonly do; everything else stays exactly as typed, tabs included. Keys
// held with Alt or Meta are shortcuts on every desktop and type nothing.

#include <QObject>
#include <QValidator>

class QEvent;
class QString;

// Replaces each line break (CR LF as one break, or a lone CR, LF, VT, FF, NEL, LS or PS) by a
// space. A cursor position, if given, moves with the text before it.
QString oneLine(const QString& text, int* cursor = nullptr);

class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& cursor) const override;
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
