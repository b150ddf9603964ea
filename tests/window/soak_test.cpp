// Thousands of random requests on the real window, across many fresh windows, each checked
// against the desk model: ticket, message boxes and their titles, enabled and check states, and
// the painted colour of every seat cell. Every run takes the same seed, printed, so a failure
// comes back; TAMRIX_SOAK_SEED=N takes another, TAMRIX_SOAK_SEED=clock one from the clock.

#include "agent.h"
#include "designed.h"
#include "desk_model.h"
#include "seat_chart.h"
#include "shown.h"

#include <QDateTime>
#include <QImage>

#include <random>

namespace {

// Line breaks as the name box turns them into spaces, written out for the model.
QString asOneLine(const QString& typed) {
    QString line;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t c = typed.at(i).unicode();
        const bool crlf = c == u'\r' && i + 1 < typed.size() && typed.at(i + 1) == u'\n';
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 ||
            c == 0x2029)
            line += u' ';
        else
            line += typed.at(i);
        if (crlf)
            ++i;
    }
    return line;
}

class Names {
public:
    explicit Names(std::mt19937& random) : m_random(random) {}

    QString next() {
        switch (pick(20)) {
        case 0:
        case 1:
            return "";
        case 2:
        case 3:
            return QString(1 + pick(3), ' ');
        case 4:
        case 5:
            return QString::fromUtf8("Zoë Ñúñez 李小龍 Ωμέγα 🙂");
        case 6:
        case 7: {
            QString name = "A";
            for (const char16_t c : {u'\t', u'\x01', u'\x1b', u'\x7f', u'\n', u'\r', u'\x2028'})
                if (pick(2))
                    name += QChar(c) + QString("b");
            return name;
        }
        case 8:
            return QString(500 + pick(6000), QChar(u'x' + pick(3)));
        case 9: {
            QString name;
            while (name.size() < 3000)
                name += "Ann Lee ";
            return name;
        }
        default:
            return "  P" + QString::number(pick(1000)) + " Smith ";
        }
    }

private:
    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    std::mt19937& m_random;
};

constexpr int kWindows = 40;
constexpr unsigned kFixedSeed = 20261225;

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void randomRequestsMatchTheDeskModel() {
        const QByteArray asked = qgetenv("TAMRIX_SOAK_SEED");
        bool given = false;
        const unsigned seed = asked.isEmpty() ? kFixedSeed
                              : asked == "clock"
                                  ? static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch())
                                  : asked.toUInt(&given);
        QVERIFY2(asked.isEmpty() || asked == "clock" || given,
                 qPrintable("TAMRIX_SOAK_SEED is \"" + asked + "\", not a number or \"clock\""));
        qInfo("soak seed %u (repeat with TAMRIX_SOAK_SEED=%u)", seed, seed);
        std::mt19937 random(seed);
        Names names(random);
        int requests = 0;
        for (int flight = 0; flight < kWindows; ++flight) {
            Agent agent(0);
            QVERIFY(agent.ready);
            DeskModel model;
            QString inBox;
            while (model.assignEnabled) {
                const QString typed = names.next();
                agent.nameBox()->selectAll();
                agent.nameBox()->insert(typed);
                inBox = asOneLine(typed);
                QCOMPARE(agent.nameBox()->text(), inBox);

                const bool window = random() % 2 == 0;
                const bool child = random() % 3 == 0, meal = random() % 3 == 0;
                QStringList toggles;
                if (child)
                    toggles << controls::kChildToggle;
                if (meal)
                    toggles << controls::kMealToggle;
                if (window)
                    toggles
                        << controls::kWindowSeatToggle; // a click on the greyed toggle is ignored
                const QString ticketBefore = agent.ticketBox()->toPlainText();
                agent.request("", toggles);
                ++requests;

                const auto expected = model.request(
                    inBox.toStdString(), window && model.windowToggleEnabled, child, meal);
                const QString where =
                    QString("seed %1, flight %2, request %3").arg(seed).arg(flight).arg(requests);
                QStringList expectedBoxes;
                if (!expected.message.empty()) {
                    const QString message = QString::fromStdString(expected.message);
                    const QString text = message.section(" | ", 0, 0);
                    const QString title = message.section(" | ", 1);
                    expectedBoxes << (title == "-" ? qtText(designed::kApplicationTitle) : title) +
                                         ": " + text;
                }
                // The boxes are read and dismissed while the request waits on them; the wait
                // is only for a slow poll, and a wrong count is reported below.
                (void)QTest::qWaitFor(
                    [&] { return agent.boxes.summaries().size() == expectedBoxes.size(); }, 1000);

                // Everything the agent sees after the request, each against the model; a failure
                // names every part that differs, with what was shown and what was expected.
                QString problems = difference("message boxes", agent.boxes.take().join(" / "),
                                              expectedBoxes.join(" / "));
                const QString expectedTicket =
                    expected.ticket.empty()
                        ? ticketBefore
                        : QString::fromStdString(expected.ticket).replace("\r\n", "\n");
                problems += difference("ticket", agent.ticketBox()->toPlainText(), expectedTicket);
                const bool booked = expected.message.empty();
                problems +=
                    difference("name box", agent.nameBox()->text(), booked ? QString() : inBox);
                const auto state = [](bool enabled) { return enabled ? "enabled" : "greyed"; };
                problems +=
                    difference(controls::kWindowSeatToggle,
                               state(agent.button(controls::kWindowSeatToggle)->isEnabled()),
                               state(model.windowToggleEnabled));
                problems += difference(controls::kAssignButton,
                                       state(agent.button(controls::kAssignButton)->isEnabled()),
                                       state(model.assignEnabled));
                for (const char* name :
                     {controls::kChildToggle, controls::kMealToggle, controls::kWindowSeatToggle})
                    problems += difference(
                        name, agent.button(name)->isChecked() ? "pressed" : "raised", "raised");

                const QImage chart = agent.control(controls::kChartFrame)->grab().toImage();
                for (const Seat& seat : allSeats()) {
                    const QWidget* cell = agent.window->findChild<SeatChart*>()->cell(seat);
                    const QColor painted = chart.pixelColor(
                        cell->mapTo(agent.control(controls::kChartFrame), cell->rect().center()));
                    const bool taken = model.taken.count(seatCode(seat)) > 0;
                    problems += difference("seat " + seatName(seat), colourName(painted),
                                           taken ? "red" : "green");
                }
                QVERIFY2(problems.isEmpty(), qPrintable(where + ":" + problems));
            }
            QCOMPARE(model.taken.size(), std::size_t(36));
        }
        qInfo("%d requests on %d windows", requests, kWindows);
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
