#include "agent.h"
#include "desk_model.h"
#include "seat_chart.h"

#include <QAccessible>
#include <QLabel>

#include <memory>

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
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

    void seatChartHasOneChildPerSeatNamedByItsLabel() {
        QAccessibleInterface* chart = accessible(agent->window->findChild<SeatChart*>());
        QCOMPARE(chart->childCount(), 36);
        for (int i = 0; i < chart->childCount(); ++i) {
            QAccessibleInterface* seat = chart->child(i);
            const Seat expected = allSeats()[std::size_t(i)];
            QCOMPARE(seat->text(QAccessible::Name), QString::fromStdString(seatLabel(expected)));
            QCOMPARE(seat->text(QAccessible::Description), QString("Free"));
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
            if (chart->child(i)->text(QAccessible::Description) == "Taken")
                taken << chart->child(i)->text(QAccessible::Name);
        QCOMPARE(taken, QStringList({"Seat 1A (Window)", "Seat 1B (Aisle)"}));
    }

    void ticketReadsBackAsLines() {
        agent->request("Ann Lee");
        QAccessibleTextInterface* text = accessible(agent->ticketBox())->textInterface();
        QVERIFY(text);
        const QString rule = QString::fromStdString(kStarRule);
        QCOMPARE(text->text(0, text->characterCount()),
                 rule + "\nPassenger: Ann Lee\nSeat 1B (Aisle)\n\n\n" + rule);
    }

    void messageBoxesAreAlertsWithTheirText() {
        QString role, title, description;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAccessibleInterface* iface = accessible(box);
            role = iface->role() == QAccessible::AlertMessage ? "alert" : "other";
            title = iface->text(QAccessible::Name);
            description = iface->text(QAccessible::Description);
        });
        agent->request("");
        QCOMPARE(agent->boxes.take().size(), 1);
        QCOMPARE(role, QString("alert"));
        QCOMPARE(title, kApplicationTitle);
        QCOMPARE(description, QString("Please Enter Passenger Name"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
