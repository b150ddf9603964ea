#include "agent.h"
#include "seat_plan.h"

#include <QImage>

#include <memory>
#include <set>

namespace {

QString code(Seat seat) {
    return QString::number(seat.row) + QChar(seat.letter);
}

} // namespace

class SeatChartTest : public AgentTest {
    Q_OBJECT

    QWidget* cell(Seat seat) const {
        static const char* names[9][4] = {
            {"Picture9(1)", "Picture1(2)", "Picture9(2)", "Picture6(3)"},
            {"Picture8(1)", "Picture2(1)", "Picture8(2)", "Picture2(2)"},
            {"Picture9(0)", "Picture3(1)", "Picture7(2)", "Picture5(3)"},
            {"Picture1(1)", "Picture4(1)", "Picture6(2)", "Picture4(3)"},
            {"Picture8(0)", "Picture5(1)", "Picture5(2)", "Picture3(3)"},
            {"Picture7(0)", "Picture6(1)", "Picture9(3)", "Picture2(3)"},
            {"Picture6(0)", "Picture7(1)", "Picture4(2)", "Picture3(2)"},
            {"Picture5(0)", "Picture1(0)", "Picture8(3)", "Picture7(3)"},
            {"Picture4(0)", "Picture3(0)", "Picture2(0)", "Picture1(3)"},
        };
        return agent->control(names[seat.row - 1][seat.letter - 'A']);
    }

    // The seats whose cell is painted red in a grab of the whole window.
    std::set<QString> redSeats() const {
        const QImage shot = agent->window->grab().toImage();
        std::set<QString> red;
        for (const Seat& seat : allSeats()) {
            QWidget* square = cell(seat);
            const QPoint centre = square->mapTo(agent->window.get(), square->rect().center());
            const QColor painted = shot.pixelColor(centre);
            if (painted == QColor(255, 0, 0))
                red.insert(code(seat));
            else if (painted != QColor(0, 255, 0))
                qWarning() << code(seat) << "is painted" << painted;
        }
        return red;
    }

    static std::set<QString> seats(std::initializer_list<const char*> codes) {
        std::set<QString> set;
        for (const char* c : codes)
            set.insert(c);
        return set;
    }

private slots:

    void cellsLieOverTheCabinAtTheirSeats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1A") << "Picture9(1)" << QRect(259, 85, 11, 11);
        QTest::newRow("1B") << "Picture1(2)" << QRect(259, 96, 11, 11);
        QTest::newRow("5C") << "Picture5(2)" << QRect(331, 112, 11, 11);
        QTest::newRow("9D") << "Picture1(3)" << QRect(400, 126, 11, 11);
    }
    void cellsLieOverTheCabinAtTheirSeats() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget* square = agent->control(qPrintable(name));
        QVERIFY(square);
        const QWidget* frame = agent->control("frPlane");
        QCOMPARE(QRect(square->mapTo(frame, QPoint(0, 0)), square->size()), geometry);
    }

    void cabinPictureLiesUnscaledInTheFrame() {
        QWidget* picture = agent->control("imgPlane");
        QCOMPARE(QRect(picture->mapTo(agent->control("frPlane"), QPoint(0, 0)), picture->size()),
                 QRect(99, 40, 412, 125));
    }

    void everyCellIsGreenAtStart() {
        QCOMPARE(redSeats(), std::set<QString>());
        QCOMPARE(
            agent->window->findChildren<QWidget*>(QRegularExpression("^Picture[1-9]\\([0-3]\\)$"))
                .size(),
            36);
    }

    void firstWindowAndAisleRequestsTurn1AAnd1BRed() {
        agent->request("W", {"Check3"});
        agent->request("A");
        QCOMPARE(redSeats(), seats({"1A", "1B"}));
    }

    void refusedRequestsChangeNoCell() {
        agent->request("", {"Check3"});
        QCOMPARE(agent->boxes.take().size(), 1);
        QCOMPARE(redSeats(), std::set<QString>());
        for (int i = 0; i < 18; ++i)
            agent->request("A");
        const auto before = redSeats();
        agent->request("Late");
        QCOMPARE(agent->boxes.take(), QStringList{"Tamrix Air: No Aisle Seats Available"});
        QCOMPARE(redSeats(), before);
    }

    void nineWindowRequestsFillTheUpperSideAndTheTenthTakes9D() {
        for (int i = 0; i < 9; ++i)
            agent->request("W", {"Check3"});
        QCOMPARE(redSeats(), seats({"1A", "2A", "3A", "4A", "5A", "6A", "7A", "8A", "9A"}));
        agent->request("W", {"Check3"});
        QCOMPARE(redSeats(), seats({"1A", "2A", "3A", "4A", "5A", "6A", "7A", "8A", "9A", "9D"}));
    }

    void wholeFlightTurnsEveryCellRed() {
        for (int i = 0; i < 36; ++i)
            agent->request("P", i < 18 ? QStringList{} : QStringList{"Check3"});
        QCOMPARE(redSeats().size(), std::size_t(36));
        QCOMPARE(agent->boxes.take(), QStringList());
    }

    void chartTakesNeitherFocusNorClicks() {
        agent->request("W", {"Check3"});
        const auto before = redSeats();
        for (const Seat& seat : allSeats()) {
            QWidget* square = cell(seat);
            QCOMPARE(square->focusPolicy(), Qt::NoFocus);
            QVERIFY(square->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                    square->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QWidget* frame = agent->control("frPlane");
        QTest::mouseClick(frame, Qt::LeftButton, {}, cell({1, 'B'})->mapTo(frame, QPoint(5, 5)));
        QCOMPARE(redSeats(), before);
        QCOMPARE(agent->boxes.take(), QStringList());
    }
};

QTEST_MAIN(SeatChartTest)
#include "seat_chart_test.moc"
