#pragma once
// What an input method is still composing in a text box: the pre-edit it shows there and the
// box holds no part of yet. A request commits it first, so that it reads the box as the agent
// sees it. Input methods hand a composition over on different calls (ibus on the toolkit's
// commit, fcitx5 on its reset); the pre-edit is kept as it is shown, and given to the box here
// when neither call has handed it over.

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
