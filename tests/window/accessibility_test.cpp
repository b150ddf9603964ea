#include "agent.h"
#include "seat_chart.h"
#include "shown.h"

#include <QAccessible>
#include <QLabel>

#include <map>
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

    // Each control of the design by the name the design's copy gives it, and the chart.
    void everyControlHasANameAPersonUnderstands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        const std::map<std::string_view, QAccessible::Role> roles{
            {controls::kBanner, QAccessible::StaticText},
            {controls::kNameCaption, QAccessible::StaticText},
            {controls::kNameBox, QAccessible::EditableText},
            {controls::kTicketBox, QAccessible::EditableText},
            {controls::kFeaturesFrame, QAccessible::Grouping},
            {controls::kChildToggle, QAccessible::CheckBox},
            {controls::kMealToggle, QAccessible::CheckBox},
            {controls::kWindowSeatToggle, QAccessible::CheckBox},
            {controls::kCheckoutFrame, QAccessible::Grouping},
            {controls::kAssignButton, QAccessible::Button},
            {controls::kChartFrame, QAccessible::Grouping},
            {controls::kCabinPicture, QAccessible::Graphic}};
        for (const designed::ControlDesign& design : designed::kControls)
            QTest::newRow(design.name) << qtText(design.accessible) << roles.at(design.name);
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
        QCOMPARE(window->text(QAccessible::Name), qtText(designed::kCaption));
    }

    void togglesExposeTheirCheckedState() {
        for (const char* toggle :
             {controls::kChildToggle, controls::kMealToggle, controls::kWindowSeatToggle}) {
            QAccessibleInterface* iface = accessible(agent->button(toggle));
            QVERIFY(iface->state().checkable);
            QVERIFY(!iface->state().checked);
            agent->click(toggle);
            QVERIFY2(iface->state().checked, toggle);
        }
    }

    void disabledControlsSayThatTheyAre() {
        for (int i = 0; i < 19; ++i)
            agent->request("P", {controls::kWindowSeatToggle});
        agent->boxes.take();
        QVERIFY(accessible(agent->button(controls::kWindowSeatToggle))->state().disabled);
        QVERIFY(!accessible(agent->button(controls::kAssignButton))->state().disabled);
    }

    void seatChartHasOneChildPerSeatNamedByItsLabelAndState() {
        QAccessibleInterface* chart = accessible(agent->window->findChild<SeatChart*>());
        QCOMPARE(chart->childCount(), 36);
        for (int i = 0; i < chart->childCount(); ++i) {
            QAccessibleInterface* seat = chart->child(i);
            QCOMPARE(seat->text(QAccessible::Name),
                     qtText(designed::kSeats.at(std::size_t(i)).label) + ", free");
            QCOMPARE(seat->role(), QAccessible::StaticText);
            QVERIFY(!seat->state().focusable);
        }
        QVERIFY(!chart->state().focusable);
    }

    void seatsGivenAreTakenForAssistiveTechnologyToo() {
        agent->request("W", {controls::kWindowSeatToggle});
        agent->request("A");
        QAccessibleInterface* chart = accessible(agent->window->findChild<SeatChart*>());
        QStringList taken;
        for (int i = 0; i < chart->childCount(); ++i)
            if (!chart->child(i)->text(QAccessible::Name).endsWith(", free"))
                taken << chart->child(i)->text(QAccessible::Name);
        QCOMPARE(taken,
                 QStringList({designedLabel("1A") + ", taken", designedLabel("1B") + ", taken"}));
    }

    void ticketReadsBackAsLines() {
        agent->request("Ann Lee");
        QAccessibleTextInterface* text = accessible(agent->ticketBox())->textInterface();
        QVERIFY(text);
        const QString rule = qtText(designed::kStarRule);
        QCOMPARE(text->text(0, text->characterCount()), rule + "\n" + qtText(designed::kPassenger) +
                                                            "Ann Lee\n" + designedLabel("1B") +
                                                            "\n\n\n" + rule);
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
        QCOMPARE(title, qtText(designed::kApplicationTitle));
        // Title, text, OK: a screen reader reads each text it is given, so none comes twice.
        const QStringList expected{qtText(designed::kApplicationTitle),
                                   qtText(designed::kMissingName.text), "OK"};
        QVERIFY2(texts == expected, qPrintable(QString("the box gives [%1], expected [%2]")
                                                   .arg(texts.join(" | "), expected.join(" | "))));
    }

    // Orca 51 reads a dialog's labels but the focusable ones; the toolkit makes a label it lets
    // the mouse select focusable.
    void aMessageBoxTextIsNotFocusable() {
        QStringList focusable;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (QAccessibleInterface* iface = accessible(label);
                    label->isVisible() && iface->state().focusable)
                    focusable << iface->text(QAccessible::Name);
        });
        agent->request("");
        QCOMPARE(agent->boxes.take().size(), 1);
        QVERIFY2(focusable.isEmpty(), qPrintable(QString("focusable texts in the box: [%1], "
                                                         "expected none")
                                                     .arg(focusable.join(" | "))));
    }

    void theAnnouncementStaysOutOfTheTabOrder() {
        agent->request("Ann Lee");
        QTRY_COMPARE(QApplication::focusWidget(), agent->nameBox());
        QStringList walked;
        QStringList expected;
        for (const char* name : designed::tabsFromTheNameBox()) {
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
            << 0 << 0 << "Ann Lee" << QStringList{controls::kChildToggle, controls::kMealToggle}
            << QStringList{}
            << QStringList{QStringList{qtText(designed::kPassenger) + "Ann Lee",
                                       designedLabel("1B"), qtText(designed::kChild),
                                       qtText(designed::kMeal)}
                               .join(", ")};
        QTest::newRow("window booking")
            << 0 << 0 << "Bo" << QStringList{controls::kWindowSeatToggle} << QStringList{}
            << QStringList{qtText(designed::kPassenger) + "Bo, " + designedLabel("1A")};
        QTest::newRow("missing name")
            << 0 << 0 << "" << QStringList{controls::kChildToggle}
            << QStringList{boxSummary(designed::kMissingName)} << QStringList{};
        QTest::newRow("window seats sold out")
            << 18 << 0 << "Cy" << QStringList{controls::kWindowSeatToggle}
            << QStringList{boxSummary(designed::kNoWindowSeats)}
            << QStringList{qtText(designed::kTryAisle)};
        QTest::newRow("aisle seats sold out")
            << 0 << 18 << "Di" << QStringList{} << QStringList{boxSummary(designed::kNoAisleSeats)}
            << QStringList{qtText(designed::kTryWindow)};
        QTest::newRow("last aisle request")
            << 19 << 18 << "Ed" << QStringList{} << QStringList{boxSummary(designed::kNoAisleSeats)}
            << QStringList{qtText(designed::kFlightFull)};
        QTest::newRow("flight full")
            << 19 << 19 << "Fay" << QStringList{} << QStringList{boxSummary(designed::kNoSeats)}
            << QStringList{qtText(designed::kFlightFull)};
    }
    void everyOutcomeIsAnnouncedOnceWithTheFocusInTheNameBox() {
        QFETCH(int, windowBookings);
        QFETCH(int, aisleBookings);
        QFETCH(QString, name);
        QFETCH(QStringList, toggles);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, spoken);
        for (int i = 0; i < windowBookings; ++i)
            agent->request("W", {controls::kWindowSeatToggle});
        for (int i = 0; i < aisleBookings; ++i)
            agent->request("A");
        agent->boxes.take();

        // Pressed from the keyboard, so the focus is on the button until the request moves it.
        Agent::type(agent->nameBox(), name);
        for (const QString& toggle : toggles)
            agent->click(qPrintable(toggle));
        QPushButton* assign = agent->button(controls::kAssignButton);
        assign->setFocus(Qt::TabFocusReason);
        Announcements announcements;
        QTest::keyClick(assign, Qt::Key_Space);

        QCOMPARE(agent->boxes.take(), boxes);
        QStringList lines;
        for (const Announcement& said : announcements.seen) {
            lines << said.line;
            QCOMPARE(said.focus, QString(controls::kNameBox));
        }
        QVERIFY2(lines == spoken, qPrintable(QString("announced [%1], expected [%2]")
                                                 .arg(lines.join(" | "), spoken.join(" | "))));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
