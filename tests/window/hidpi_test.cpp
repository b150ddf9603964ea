// Run at several QT_SCALE_FACTOR values: the layout keeps its logical geometry, the window is
// rendered at the screen's resolution, and every picture shown is its drawing at that
// resolution, not a smaller one scaled up. The cabin's seats lie under the seat cells at each.

#include "agent.h"
#include "picture.h"
#include "seat_chart.h"
#include "shown.h"

#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

double scaleFactor() {
    const QByteArray set = qgetenv("QT_SCALE_FACTOR");
    return set.isEmpty() ? 1.0 : set.toDouble();
}

} // namespace

class HiDpiTest : public AgentTest {
    Q_OBJECT

private slots:

    void layoutKeepsItsLogicalGeometry() {
        QCOMPARE(agent->window->devicePixelRatioF(), scaleFactor());
        QCOMPARE(agent->window->size(), designedWindowSize());
        QCOMPARE(agent->nameBox()->geometry(),
                 designedPixels(designed::controlDesign(controls::kNameBox).place));
        QCOMPARE(agent->control(controls::kCabinPicture)->size(),
                 designedPixels(designed::kPicture).size());
    }

    void windowIsRenderedAtTheScreensResolution() {
        const QSize logical = agent->window->size();
        QCOMPARE(agent->window->grab().size(), QSize(qRound(logical.width() * scaleFactor()),
                                                     qRound(logical.height() * scaleFactor())));
    }

    void cabinPictureIsItsOwnDrawingAtThatResolution() {
        const QImage shown = agent->control(controls::kCabinPicture)
                                 ->grab()
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QImage drawn =
            embeddedPicture("plane", scaleFactor()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.width(), qRound(412 * scaleFactor()));
        const int width = std::min(shown.width(), drawn.width());
        const int height = std::min(shown.height(), drawn.height());
        QVERIFY(height >= int(125 * scaleFactor()));
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += shown.pixel(x, y) != drawn.pixel(x, y);
        QCOMPARE(differing, 0);
        // A picture scaled up would blend its edges into new colours.
        QVERIFY(coloursIn(shown.copy(0, 0, width, height)).size() <= 64);
    }

    void togglePicturesAreTheirDrawingsAtThatResolution_data() {
        QTest::addColumn<QString>("picture");
        QTest::newRow(controls::kChildToggle) << "child";
        QTest::newRow(controls::kMealToggle) << "meal";
    }
    void togglePicturesAreTheirDrawingsAtThatResolution() {
        QFETCH(QString, picture);
        const QImage face = agent->button(QTest::currentDataTag())
                                ->grab()
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = embeddedPicture(qPrintable(picture), scaleFactor())
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.width(), qRound(100 * scaleFactor()));
        // The picture is centred on the face; wherever it lies, its opaque pixels must all be
        // there exactly as drawn.
        int fewest = -1, opaque = 0;
        QPoint where;
        for (int dy = 0; dy + drawn.height() <= face.height(); ++dy)
            for (int dx = 0; dx + drawn.width() <= face.width(); ++dx) {
                int differing = 0;
                opaque = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x)
                        if (qAlpha(drawn.pixel(x, y)) == 255) {
                            ++opaque;
                            differing += face.pixel(dx + x, dy + y) != drawn.pixel(x, y);
                        }
                if (fewest < 0 || differing < fewest) {
                    fewest = differing;
                    where = QPoint(dx, dy);
                }
            }
        QVERIFY2(fewest == 0,
                 qPrintable(QString("%1 of the %2 opaque pixels of the %3 drawing at %4x differ "
                                    "from the face, wherever on it the drawing is laid (best at "
                                    "%5, %6)")
                                .arg(fewest)
                                .arg(opaque)
                                .arg(picture)
                                .arg(scaleFactor())
                                .arg(where.x())
                                .arg(where.y())));
    }

    // Under each cell of the window, the cabin shows one seat in the colour of its lengthwise
    // line: the nine cells of a letter lie over one colour, and each letter has its own.
    void cabinShowsASeatUnderEveryCell() {
        QWidget* plane = agent->control(controls::kCabinPicture);
        const QImage shown = plane->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const double scale = shown.devicePixelRatio();
        const SeatChart* chart = agent->window->findChild<SeatChart*>();
        const QWidget* frame = agent->control(controls::kChartFrame);
        QStringList lineColours;
        for (const char letter : {'A', 'B', 'C', 'D'}) {
            QStringList seen, expected;
            QString lineColour; // the colour under most of the front row's cell
            for (int row = 1; row <= 9; ++row) {
                const QWidget* cell = chart->cell({row, letter});
                // The cell's area in the picture, less a margin where the seat's back and the
                // next seat's edge begin; in the picture's device pixels.
                const QPoint inPicture =
                    cell->mapTo(frame, QPoint(0, 0)) - plane->mapTo(frame, QPoint(0, 0));
                const QRectF area = QRectF(inPicture, cell->size()).adjusted(0.5, 0.5, -1.5, -0.5);
                std::map<QRgb, int> under;
                for (int y = int(std::ceil(area.top() * scale));
                     y < int(std::floor(area.bottom() * scale)); ++y)
                    for (int x = int(std::ceil(area.left() * scale));
                         x < int(std::floor(area.right() * scale)); ++x)
                        ++under[shown.valid(x, y) ? shown.pixel(x, y) : 0];
                std::vector<std::pair<int, QRgb>> byCount;
                for (const auto& [colour, count] : under)
                    byCount.emplace_back(count, colour);
                std::sort(byCount.rbegin(), byCount.rend());
                QStringList names;
                for (const auto& [count, colour] : byCount)
                    names << colourName(QColor::fromRgba(colour));
                const QString code = QString::number(row) + letter;
                seen << code + " " + names.join('+');
                if (row == 1)
                    lineColour = names.value(0);
                expected << code + " " + lineColour;
            }
            QCOMPARE(seen.join(", "), expected.join(", "));
            lineColours << QString(letter) + " " + lineColour;
        }
        std::set<QString> distinct;
        for (const QString& line : lineColours)
            distinct.insert(line.mid(2));
        QVERIFY2(distinct.size() == 4,
                 qPrintable("the lines of seats share colours: " + lineColours.join(", ")));
    }

    void windowFitsALaptopScreenAtNormalAndLargeText() {
        // 1366 × 768 less a panel of 48 pixels and a title bar of 32 pixels.
        if (scaleFactor() > 1.25)
            QSKIP("only the 100 % and 125 % settings are meant to fit 1366 × 768");
        const QSize onScreen = agent->window->grab().size();
        QVERIFY2(onScreen.width() <= 1366 && onScreen.height() + 32 <= 768 - 48,
                 qPrintable(QString("the window takes %1 × %2 pixels of the screen")
                                .arg(onScreen.width())
                                .arg(onScreen.height())));
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
