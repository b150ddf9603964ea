#include "agent.h"
#include "seat_chart.h"
#include "seat_plan.h"
#include "shown.h"
#include "twips.h"

#include <QImage>

#include <map>
#include <memory>

class SeatChartTest : public AgentTest {
    Q_OBJECT

    // The design's own cell names and positions, written out here rather than taken from the
    // window's tables, so a wrong table cannot check itself. They are written for the plan's
    // nine rows: a row added to the plan stops the build here until its cells are written too.
    static constexpr int kWrittenRows = 9;
    static_assert(kRows == kWrittenRows, "write out the cells of the seat plan's new rows here");
    static QString cellName(Seat seat) {
        static const char* names[kWrittenRows][4] = {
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
        return names[seat.row - 1][seat.letter - 'A'];
    }
    static TwipsRect cellTwips(Seat seat) {
        static const int leftByRow[kWrittenRows] = {3890, 4150, 4410, 4680, 4960,
                                                    5200, 5480, 5730, 6000};
        static const int topByLetter[4] = {1280, 1440, 1680, 1890};
        return {leftByRow[seat.row - 1], topByLetter[seat.letter - 'A'], 165, 165};
    }

    QWidget* cell(Seat seat) const { return agent->control(qPrintable(cellName(seat))); }

    // The cells painted in any colour but green, grouped by colour in a grab of the whole
    // window: "red: 1A 1B", or "" while every cell is green.
    QString cellsNotGreen() const {
        const QImage shot = agent->window->grab().toImage();
        std::map<QString, QStringList> byColour;
        for (const Seat& seat : allSeats()) {
            QWidget* square = cell(seat);
            const QPoint centre = square->mapTo(agent->window.get(), square->rect().center());
            const QString painted = colourName(shot.pixelColor(centre));
            if (painted != "green")
                byColour[painted] << seatName(seat);
        }
        QStringList groups;
        for (const auto& [colour, seats] : byColour)
            groups << colour + ": " + seats.join(' ');
        return groups.join("; ");
    }

    static QString red(const char* seats) { return QString("red: ") + seats; }

private slots:

    void everyCellLiesInTheChartFrameWhereTheDesignPutsIt_data() {
        QTest::addColumn<Seat>("seat");
        for (const Seat& seat : allSeats())
            QTest::newRow(qPrintable(seatName(seat))) << seat;
    }
    void everyCellLiesInTheChartFrameWhereTheDesignPutsIt() {
        QFETCH(Seat, seat);
        // The cell the chart paints for the seat, which the other tests find by its name.
        QWidget* square = agent->window->findChild<SeatChart*>()->cell(seat);
        QCOMPARE(square->objectName(), cellName(seat));
        const QWidget* frame = agent->control("frPlane");
        QVERIFY(frame->isAncestorOf(square));
        const QRect shownInFrame(square->mapTo(frame, QPoint(0, 0)), square->size());
        const QRect designed = toPixels(cellTwips(seat));
        QCOMPARE(shownInFrame, designed);
    }

    void cabinPictureLiesUnscaledInTheFrame() {
        QWidget* picture = agent->control("imgPlane");
        QCOMPARE(QRect(picture->mapTo(agent->control("frPlane"), QPoint(0, 0)), picture->size()),
                 QRect(99, 40, 412, 125));
    }

    void everyCellIsGreenAtStart() {
        QCOMPARE(cellsNotGreen(), QString());
        QCOMPARE(
            agent->window->findChildren<QWidget*>(QRegularExpression("^Picture[1-9]\\([0-3]\\)$"))
                .size(),
            36);
    }

    void firstWindowAndAisleRequestsTurn1AAnd1BRed() {
        agent->request("W", {"Check3"});
        agent->request("A");
        QCOMPARE(cellsNotGreen(), red("1A 1B"));
    }

    void refusedRequestsChangeNoCell() {
        agent->request("", {"Check3"});
        QCOMPARE(agent->boxes.take().size(), 1);
        QCOMPARE(cellsNotGreen(), QString());
        for (int i = 0; i < 18; ++i)
            agent->request("A");
        const QString before = cellsNotGreen();
        agent->request("Late");
        QCOMPARE(agent->boxes.take(), QStringList{"Tamrix Air: No Aisle Seats Available"});
        QCOMPARE(cellsNotGreen(), before);
    }

    void nineWindowRequestsFillTheUpperSideAndTheTenthTakes9D() {
        for (int i = 0; i < 9; ++i)
            agent->request("W", {"Check3"});
        QCOMPARE(cellsNotGreen(), red("1A 2A 3A 4A 5A 6A 7A 8A 9A"));
        agent->request("W", {"Check3"});
        QCOMPARE(cellsNotGreen(), red("1A 2A 3A 4A 5A 6A 7A 8A 9A 9D"));
    }

    void wholeFlightTurnsEveryCellRed() {
        for (int i = 0; i < 36; ++i)
            agent->request("P", i < 18 ? QStringList{} : QStringList{"Check3"});
        QStringList all;
        for (const Seat& seat : allSeats())
            all << seatName(seat);
        QCOMPARE(cellsNotGreen(), red(qPrintable(all.join(' '))));
        QCOMPARE(agent->boxes.take(), QStringList());
    }

    void chartTakesNeitherFocusNorClicks() {
        agent->request("W", {"Check3"});
        const QString before = cellsNotGreen();
        for (const Seat& seat : allSeats()) {
            QWidget* square = cell(seat);
            QCOMPARE(square->focusPolicy(), Qt::NoFocus);
            QVERIFY(square->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                    square->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QWidget* frame = agent->control("frPlane");
        QTest::mouseClick(frame, Qt::LeftButton, {}, cell({1, 'B'})->mapTo(frame, QPoint(5, 5)));
        QCOMPARE(cellsNotGreen(), before);
        QCOMPARE(agent->boxes.take(), QStringList());
    }
};

QTEST_MAIN(SeatChartTest)
#include "seat_chart_test.moc"
