#include "agent.h"
#include "desk_model.h"
#include "expected_window.h"
#include "seat_chart.h"

#include <QAccessible>
#include <QLabel>

#include <memory>
#include <vector>

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// What a screen reader is told to say: each notification that turns up, with the control that
// has the window's focus at that moment. (Offscreen, Qt sends no accessibility events, so the
// showing is caught where it happens.)
struct Announcement {
    QString line;
    QString focus;
};

class Announcements : public QObject {
public:
    Announcements() { qApp->installEventFilter(this); }
    std::vector<Announcement> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (QAccessibleInterface* iface = accessible(object);
                iface && iface->role() == QAccessible::Notification) {
                // The window's own focus child: right after a message box it is not active again
                // yet, but this is where the focus goes back to.
                const QWidget* focus = static_cast<QWidget*>(object)->window()->focusWidget();
                seen.push_back({iface->text(QAccessible::Name),
                                focus ? focus->objectName() : QString("(none)")});
            }
        return false;
    }
};

// Every text the box gives assistive technology: its own name and description and those of
// everything inside it.
QStringList textsOf(QAccessibleInterface* iface) {
    QStringList texts;
    for (const auto kind : {QAccessible::Name, QAccessible::Description})
        if (const QString text = iface->text(kind); !text.isEmpty())
            texts << text;
    for (int i = 0; i < iface->childCount(); ++i)
        texts << textsOf(iface->child(i));
    return texts;
}

} // namespace

class AccessibilityTest : public AgentTest {
    Q_OBJECT

private slots:

    void everyControlHasANameAPersonUnderstands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("Label2") << "TAMRIX AIR RESERVATIONS" << QAccessible::StaticText;
        QTest::newRow("Label1") << "Passenger Name" << QAccessible::StaticText;
        QTest::newRow("Text1") << "Passenger Name" << QAccessible::EditableText;
        QTest::newRow("Text2") << "Ticket" << QAccessible::EditableText;
        QTest::newRow("Frame1") << "Special Features" << QAccessible::Grouping;
        QTest::newRow("Check1") << "Unattended Child" << QAccessible::CheckBox;
        QTest::newRow("Check2") << "Special Meal" << QAccessible::CheckBox;
        QTest::newRow("Check3") << "WINDOW SEAT" << QAccessible::CheckBox;
        QTest::newRow("Frame2") << "Checkout" << QAccessible::Grouping;
        QTest::newRow("Command4") << "ASSIGN SEAT" << QAccessible::Button;
        QTest::newRow("frPlane") << "Seating Chart" << QAccessible::Grouping;
        QTest::newRow("imgPlane") << "Cabin of the aircraft" << QAccessible::Graphic;
        QTest::newRow("seatChart") << "Seat chart" << QAccessible::Grouping;
    }
    void everyControlHasANameAPersonUnderstands() {
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QObject* control = agent->control(QTest::currentDataTag());
        QVERIFY(control);
        QAccessibleInterface* iface = accessible(control);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->role(), role);
        QVERIFY2(!iface->text(QAccessible::Name).contains('\n'), "name on one line");
    }

    void windowIsAWindowForScreenReaders() {
        QAccessibleInterface* window = accessible(agent->window.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Welcome To Tamrix Air"));
    }

    void togglesExposeTheirCheckedState() {
        for (const char* toggle : {"Check1", "Check2", "Check3"}) {
            QAccessibleInterface* iface = accessible(agent->button(toggle));
            QVERIFY(iface->state().checkable);
            QVERIFY(!iface->state().checked);
            agent->click(toggle);
            QVERIFY2(iface->state().checked, toggle);
        }
    }

    void disabledControlsSayThatTheyAre() {
        for (int i = 0; i < 19; ++i)
            agent->request("P", {"Check3"});
        agent->boxes.take();
        QVERIFY(accessible(agent->button("Check3"))->state().disabled);
        QVERIFY(!accessible(agent->button("Command4"))->state().disabled);
    }

    void seatChartHasOneChildPerSeatNamedByItsLabelAndState() {
        QAccessibleInterface* chart = accessible(agent->window->findChild<SeatChart*>());
        QCOMPARE(chart->childCount(), 36);
        for (int i = 0; i < chart->childCount(); ++i) {
            QAccessibleInterface* seat = chart->child(i);
            const Seat expected = allSeats()[std::size_t(i)];
            QCOMPARE(seat->text(QAccessible::Name),
                     QString::fromStdString(seatLabel(expected)) + ", free");
            QCOMPARE(seat->role(), QAccessible::StaticText);
            QVERIFY(!seat->state().focusable);
        }
        QVERIFY(!chart->state().focusable);
    }

    void seatsGivenAreTakenForAssistiveTechnologyToo() {
        agent->request("W", {"Check3"});
        agent->request("A");
        QAccessibleInterface* chart = accessible(agent->window->findChild<SeatChart*>());
        QStringList taken;
        for (int i = 0; i < chart->childCount(); ++i)
            if (!chart->child(i)->text(QAccessible::Name).endsWith(", free"))
                taken << chart->child(i)->text(QAccessible::Name);
        QCOMPARE(taken, QStringList({"Seat 1A (Window), taken", "Seat 1B (Aisle), taken"}));
    }

    void ticketReadsBackAsLines() {
        agent->request("Ann Lee");
        QAccessibleTextInterface* text = accessible(agent->ticketBox())->textInterface();
        QVERIFY(text);
        const QString rule = QString::fromStdString(kStarRule);
        QCOMPARE(text->text(0, text->characterCount()),
                 rule + "\nPassenger: Ann Lee\nSeat 1B (Aisle)\n\n\n" + rule);
    }

    // A screen reader reads a line up to the end of the last run of text attributes it is
    // given, so a box without attributes must give its whole text as one run.
    void aNameWithoutAttributesIsOneRun() {
        Agent::type(agent->nameBox(), "Late Window");
        QAccessibleTextInterface* text = accessible(agent->nameBox())->textInterface();
        QVERIFY(text);
        for (int offset = 0; offset <= 11; ++offset) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            QVERIFY2(start == 0 && end == 11,
                     qPrintable(QString("at offset %1 the run is %2 to %3, not 0 to 11")
                                    .arg(offset)
                                    .arg(start)
                                    .arg(end)));
        }
    }

    // The toolkit's own lookup never returns for a word or a sentence at the end of the text,
    // where a screen reader asks for the word the caret is after.
    void wordsAndSentencesAreFoundToTheEnd_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
        QTest::addColumn<QString>("found");
        QTest::newRow("word in the middle") << 2 << QAccessible::WordBoundary << "Late";
        QTest::newRow("word at the end") << 11 << QAccessible::WordBoundary << "Window";
        QTest::newRow("word at -1, the end") << -1 << QAccessible::WordBoundary << "Window";
        QTest::newRow("sentence at the end")
            << 11 << QAccessible::SentenceBoundary << "Late Window";
        QTest::newRow("character at the end") << 11 << QAccessible::CharBoundary << "";
        QTest::newRow("line at the end") << 11 << QAccessible::LineBoundary << "Late Window";
    }
    void wordsAndSentencesAreFoundToTheEnd() {
        QFETCH(int, offset);
        QFETCH(QAccessible::TextBoundaryType, boundary);
        QFETCH(QString, found);
        Agent::type(agent->nameBox(), "Late Window");
        QAccessibleTextInterface* text = accessible(agent->nameBox())->textInterface();
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(offset, boundary, &start, &end), found);
    }

    void messageBoxesAreAlertsThatGiveTheirTextOnce() {
        QString role, title;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAccessibleInterface* iface = accessible(box);
            role = iface->role() == QAccessible::AlertMessage ? "alert" : "other";
            title = iface->text(QAccessible::Name);
            texts = textsOf(iface);
        });
        agent->request("");
        QCOMPARE(agent->boxes.take().size(), 1);
        QCOMPARE(role, QString("alert"));
        QCOMPARE(title, QString(kUntitledBoxTitle));
        // Title, text, OK: a screen reader reads each text it is given, so none comes twice.
        const QStringList expected{kUntitledBoxTitle, "Please Enter Passenger Name", "OK"};
        QVERIFY2(texts == expected, qPrintable(QString("the box gives [%1], expected [%2]")
                                                   .arg(texts.join(" | "), expected.join(" | "))));
    }

    void theAnnouncementStaysOutOfTheTabOrder() {
        agent->request("Ann Lee");
        QTRY_COMPARE(QApplication::focusWidget(), agent->nameBox());
        QStringList walked;
        QStringList expected;
        for (const char* name : kTabOrder) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
            expected << name;
        }
        QCOMPARE(walked.join(" "), expected.join(" "));
    }

    void everyOutcomeIsAnnouncedOnceWithTheFocusInTheNameBox_data() {
        QTest::addColumn<int>("windowBookings");
        QTest::addColumn<int>("aisleBookings");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("booking with extras")
            << 0 << 0 << "Ann Lee" << QStringList{"Check1", "Check2"} << QStringList{}
            << QStringList{"Passenger: Ann Lee, Seat 1B (Aisle), Unattended Child, Special Meal"};
        QTest::newRow("window booking") << 0 << 0 << "Bo" << QStringList{"Check3"} << QStringList{}
                                        << QStringList{"Passenger: Bo, Seat 1A (Window)"};
        QTest::newRow("missing name")
            << 0 << 0 << "" << QStringList{"Check1"}
            << QStringList{QString(kUntitledBoxTitle) + ": Please Enter Passenger Name"}
            << QStringList{};
        QTest::newRow("window seats sold out")
            << 18 << 0 << "Cy" << QStringList{"Check3"}
            << QStringList{"Tamrix Air: No Window Seats Available"}
            << QStringList{"Try Selecting Aisle Seat"};
        QTest::newRow("aisle seats sold out") << 0 << 18 << "Di" << QStringList{}
                                              << QStringList{"Tamrix Air: No Aisle Seats Available"}
                                              << QStringList{"Try Selecting Window Seat"};
        QTest::newRow("last aisle request")
            << 19 << 18 << "Ed" << QStringList{}
            << QStringList{"Tamrix Air: No Aisle Seats Available"} << QStringList{"Flight is Full"};
        QTest::newRow("flight full")
            << 19 << 19 << "Fay" << QStringList{} << QStringList{"Tamrix Air: No Seats Available"}
            << QStringList{"Flight is Full"};
    }
    void everyOutcomeIsAnnouncedOnceWithTheFocusInTheNameBox() {
        QFETCH(int, windowBookings);
        QFETCH(int, aisleBookings);
        QFETCH(QString, name);
        QFETCH(QStringList, toggles);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, spoken);
        for (int i = 0; i < windowBookings; ++i)
            agent->request("W", {"Check3"});
        for (int i = 0; i < aisleBookings; ++i)
            agent->request("A");
        agent->boxes.take();

        // Pressed from the keyboard, so the focus is on the button until the request moves it.
        Agent::type(agent->nameBox(), name);
        for (const QString& toggle : toggles)
            agent->click(qPrintable(toggle));
        QPushButton* assign = agent->button("Command4");
        assign->setFocus(Qt::TabFocusReason);
        Announcements announcements;
        QTest::keyClick(assign, Qt::Key_Space);

        QCOMPARE(agent->boxes.take(), boxes);
        QStringList lines;
        for (const Announcement& said : announcements.seen) {
            lines << said.line;
            QCOMPARE(said.focus, QString("Text1"));
        }
        QVERIFY2(lines == spoken, qPrintable(QString("announced [%1], expected [%2]")
                                                 .arg(lines.join(" | "), spoken.join(" | "))));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
