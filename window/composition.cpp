#include "composition.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>

Composition::Composition(QLineEdit* box) : QObject(box), m_box(box) {
    box->installEventFilter(this);
}

void Composition::commit() {
    if (m_preedit.isEmpty())
        return;
    const QString shown = m_preedit;
    m_handedOver = false;
    // ibus with Qt 6.4 hands the composition over on the commit, fcitx5 5.0 on the reset only,
    // and ibus with Qt 6.8 and 6.11 on neither, which leaves it to the box's own commit below.
    QGuiApplication::inputMethod()->commit();
    if (!m_handedOver && !m_preedit.isEmpty())
        QGuiApplication::inputMethod()->reset();
    if (m_handedOver)
        return;
    QInputMethodEvent committed;
    committed.setCommitString(shown);
    QCoreApplication::sendEvent(m_box, &committed);
}

bool Composition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_box && event->type() == QEvent::InputMethod) {
        const auto* composed = static_cast<const QInputMethodEvent*>(event);
        m_preedit = composed->preeditString();
        if (!composed->commitString().isEmpty())
            m_handedOver = true;
    } else if (watched == m_box && event->type() == QEvent::FocusOut) {
        // The input method ends or moves the composition as the box loses the focus, and tells
        // the new focus, not the box; kept, it would be given to the box twice.
        m_preedit.clear();
    }
    return QObject::eventFilter(watched, event);
}
