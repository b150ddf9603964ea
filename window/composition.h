#pragma once
// What an input method is still composing in a text box: the pre-edit it shows there and the
// box holds no part of yet. A request commits it first, so that it reads the box as the agent
// sees it. Input methods hand a composition over on different calls of the toolkit's, measured
// with their pinyin engines: ibus 1.5.27 with Qt 6.4 (Debian 12) on its commit, not on its
// reset; fcitx5 5.0.21 (Debian 12) on its reset only, and 5.1.12 and 5.1.23 (Debian 13 and 14)
// on either. ibus 1.5.32 with Qt 6.8 and 1.5.35 with Qt 6.11 (Debian 13 and 14) hand it over on
// neither: the commit takes the pre-edit out of the box and sends nothing in its place, and the
// reset leaves it shown. So the pre-edit is kept as it is shown, and given to the box here when
// neither call has handed it over.

#include <QObject>
#include <QString>

class QEvent;
class QLineEdit;

class Composition : public QObject {
    Q_OBJECT
public:
    // Watches the box's input-method events; the box owns this object.
    explicit Composition(QLineEdit* box);

    // Puts what is being composed into the box, as the input method would on committing.
    void commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    QString m_preedit;
    bool m_handedOver = false; // the input method committed text since commit() began
};
