#include "agent.h"
#include "seat_chart.h"
#include "seat_plan.h"
#include "shown.h"

#include <QImage>
#include <QList>

#include <algorithm>
#include <map>
#include <memory>

// Requests made in turn: how many, and of which kind, "window", "aisle" or "no name".
using Requests = QList<std::pair<int, QString>>;

class SeatChartTest : public AgentTest {
    Q_OBJECT

    // The cell's name and place as the design's copy gives them, not the window's tables.
    static QString cellName(Seat seat) { return qtText(designed::seatDesign(seatCode(seat)).cell); }
    static QRect cellPixels(Seat seat) {
        const designed::SeatDesign& design = designed::seatDesign(seatCode(seat));
        return designedPixels({design.left, design.top, designed::kCellSize, designed::kCellSize});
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

private slots:

    void everyCellLiesInTheChartFrameWhereTheDesignPutsIt_data() {
        QTest::addColumn<Seat>("seat");
        for (const designed::SeatDesign& design : designed::kSeats)
            QTest::newRow(design.cell.data()) << Seat{design.seat[0] - '0', design.seat[1]};
    }
    void everyCellLiesInTheChartFrameWhereTheDesignPutsIt() {
        QFETCH(Seat, seat);
        // The cell the chart paints for the seat, which the other tests find by its name.
        QWidget* square = agent->window->findChild<SeatChart*>()->cell(seat);
        QCOMPARE(square->objectName(), cellName(seat));
        const QWidget* frame = agent->control(controls::kChartFrame);
        QVERIFY(frame->isAncestorOf(square));
        const QRect shownInFrame(square->mapTo(frame, QPoint(0, 0)), square->size());
        QCOMPARE(shownInFrame, cellPixels(seat));
    }

    void cabinPictureLiesUnscaledInTheFrame() {
        QWidget* picture = agent->control(controls::kCabinPicture);
        QCOMPARE(QRect(picture->mapTo(agent->control(controls::kChartFrame), QPoint(0, 0)),
                       picture->size()),
                 QRect(99, 40, 412, 125));
    }

    void everyCellIsGreenAtStart() {
        QCOMPARE(cellsNotGreen(), QString());
        QCOMPARE(
            agent->window->findChildren<QWidget*>(QRegularExpression("^Picture[1-9]\\([0-3]\\)$"))
                .size(),
            36);
    }

    // The cells shown red after the requests, and the boxes of the last request.
    void requestsTurnTheirSeatsRed_data() {
        QTest::addColumn<Requests>("requests");
        QTest::addColumn<QStringList>("red");
        QTest::addColumn<QStringList>("lastBoxes");
        const auto firstOf = [](const auto& order, std::size_t count) {
            QStringList seats;
            for (std::size_t i = 0; i < count; ++i)
                seats << qtText(order.at(i));
            return seats;
        };
        const auto inRowOrder = [](QStringList seats) {
            std::sort(seats.begin(), seats.end());
            return seats;
        };
        QTest::newRow("first window and aisle requests take 1A and 1B")
            << Requests{{1, "window"}, {1, "aisle"}} << QStringList{"1A", "1B"} << QStringList{};
        QTest::newRow("nine window requests fill the upper side")
            << Requests{{9, "window"}} << firstOf(designed::kWindowOrder, 9) << QStringList{};
        QTest::newRow("the tenth window request takes 9D")
            << Requests{{10, "window"}} << inRowOrder(firstOf(designed::kWindowOrder, 10))
            << QStringList{};
        QTest::newRow("a missing name changes no cell")
            << Requests{{1, "no name"}} << QStringList{}
            << QStringList{boxSummary(designed::kMissingName)};
        QTest::newRow("a refused aisle request changes no cell")
            << Requests{{19, "aisle"}} << inRowOrder(firstOf(designed::kAisleOrder, 18))
            << QStringList{boxSummary(designed::kNoAisleSeats)};
        QStringList all;
        for (const designed::SeatDesign& design : designed::kSeats)
            all << qtText(design.seat);
        QTest::newRow("a whole flight turns every cell red")
            << Requests{{18, "aisle"}, {18, "window"}} << all << QStringList{};
    }
    void requestsTurnTheirSeatsRed() {
        QFETCH(Requests, requests);
        QFETCH(QStringList, red);
        QFETCH(QStringList, lastBoxes);
        QStringList boxes;
        for (const auto& [count, kind] : requests)
            for (int i = 0; i < count; ++i) {
                if (kind == "window")
                    agent->request("W", {controls::kWindowSeatToggle});
                else
                    agent->request(kind == "aisle" ? "A" : "");
                boxes = agent->boxes.take();
            }
        QCOMPARE(boxes, lastBoxes);
        QCOMPARE(cellsNotGreen(), red.isEmpty() ? QString() : "red: " + red.join(' '));
    }

    void chartTakesNeitherFocusNorClicks() {
        agent->request("W", {controls::kWindowSeatToggle});
        const QString before = cellsNotGreen();
        for (const Seat& seat : allSeats()) {
            QWidget* square = cell(seat);
            QCOMPARE(square->focusPolicy(), Qt::NoFocus);
            QVERIFY(square->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                    square->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QWidget* frame = agent->control(controls::kChartFrame);
        QTest::mouseClick(frame, Qt::LeftButton, {}, cell({1, 'B'})->mapTo(frame, QPoint(5, 5)));
        QCOMPARE(cellsNotGreen(), before);
        QCOMPARE(agent->boxes.take(), QStringList());
    }
};

QTEST_MAIN(SeatChartTest)
#include "seat_chart_test.moc"
