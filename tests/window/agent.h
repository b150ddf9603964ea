#pragma once
// What a test needs to work the real window as an agent would: find its controls, type, click,
// and read and dismiss every message box that comes up, in order.

#include "designed.h"
#include "frm_main.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttonCount;
    bool okHasIcon;
    bool ownedByWindow;
    bool modal;

    QString summary() const { return title + ": " + text; }
};

// Polls for the active modal box, records it and clicks its OK button.
class MessageBoxes : public QObject {
public:
    explicit MessageBoxes(QWidget* window, int intervalMs = 5) : m_window(window) {
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxes::poll);
        m_timer.start(intervalMs);
    }

    std::vector<SeenBox> seen;

    QStringList summaries() const {
        QStringList list;
        for (const SeenBox& box : seen)
            list << box.summary();
        return list;
    }

    // Takes the boxes seen so far, so the next request starts from none.
    QStringList take() {
        const QStringList list = summaries();
        seen.clear();
        return list;
    }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.push_back({box->windowTitle(), box->text(), box->icon(),
                        static_cast<int>(box->buttons().size()), ok && !ok->icon().isNull(),
                        box->parentWidget() == m_window, box->isModal()});
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->close();
    }

    QWidget* m_window;
    QTimer m_timer;
};

class Agent {
public:
    explicit Agent(int boxPollMs = 5)
        : window(std::make_unique<frmMain>()), boxes(window.get(), boxPollMs) {
        window->show();
        window->activateWindow();
        ready = QTest::qWaitForWindowActive(window.get());
    }

    template <typename T = QWidget> T* control(const char* name) const {
        return window->findChild<T*>(name);
    }
    QLineEdit* nameBox() const { return control<QLineEdit>(controls::kNameBox); }
    QTextEdit* ticketBox() const { return control<QTextEdit>(controls::kTicketBox); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }

    // Types any text, one character (code point) per key press, as a keyboard with that
    // layout would.
    static void type(QWidget* widget, const QString& text) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            const qsizetype length = text.at(at).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(at, length),
                                Qt::NoModifier);
            at += length - 1;
        }
    }

    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Types the name into the box, presses the toggles named and clicks ASSIGN SEAT.
    void request(const QString& name, QStringList toggles = {}) {
        if (!name.isEmpty())
            type(nameBox(), name);
        for (const QString& toggle : toggles)
            click(qPrintable(toggle));
        click(controls::kAssignButton);
    }

    // Whether every event queued so far has been handled and no message box is open: a box
    // that the last action opened, at once or from a queued call, is then in boxes.seen.
    bool settled() {
        const auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, window.get(), [reached] { *reached = true; });
        return QTest::qWaitFor(
            [&] { return *reached && QApplication::activeModalWidget() == nullptr; }, 5000);
    }

    QStringList ticketLines() const { return ticketBox()->toPlainText().split('\n'); }

    std::unique_ptr<frmMain> window;
    MessageBoxes boxes;
    bool ready = false;
};

// One fixture for every test of the window: a fresh window for each test function, in a fixed
// locale.
class AgentTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<Agent> agent;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        agent = std::make_unique<Agent>();
        QVERIFY(agent->ready);
    }
    void cleanup() { agent.reset(); }
};
