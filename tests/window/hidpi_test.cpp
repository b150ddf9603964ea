// Run at several QT_SCALE_FACTOR values: the layout keeps its logical geometry, the window is
// rendered at the screen's resolution, and the cabin picture comes from its drawing at that
// resolution, not from a smaller one scaled up.

#include "agent.h"
#include "picture.h"

#include <QImage>
#include <QLabel>

#include <cmath>
#include <memory>
#include <set>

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
        QCOMPARE(agent->window->size(), QSize(611, 489));
        QCOMPARE(agent->nameBox()->geometry(), QRect(41, 112, 225, 41));
        QCOMPARE(agent->control("imgPlane")->size(), QSize(412, 125));
    }

    void windowIsRenderedAtTheScreensResolution() {
        const QPixmap shot = agent->window->grab();
        QCOMPARE(shot.width(), qRound(611 * scaleFactor()));
        QCOMPARE(shot.height(), qRound(489 * scaleFactor()));
    }

    void cabinPictureIsItsOwnDrawingAtThatResolution() {
        const QImage shown =
            agent->control("imgPlane")->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawn =
            embeddedPicture("plane", scaleFactor()).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.width(), qRound(412 * scaleFactor()));
        const int width = std::min(shown.width(), drawn.width());
        const int height = std::min(shown.height(), drawn.height());
        QVERIFY(height >= int(125 * scaleFactor()));
        int differing = 0;
        std::set<QRgb> colours;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                differing += shown.pixel(x, y) != drawn.pixel(x, y);
                colours.insert(shown.pixel(x, y));
            }
        QCOMPARE(differing, 0);
        // A picture scaled up would blend its edges into new colours.
        QVERIFY(colours.size() <= 64);
    }

    void windowFitsALaptopScreenAtNormalAndLargeText() {
        // 1366 × 768 less a panel of 48 pixels and a title bar of 32 pixels.
        if (scaleFactor() > 1.25)
            QSKIP("only the 100 % and 125 % settings are meant to fit 1366 × 768");
        QVERIFY(std::ceil(611 * scaleFactor()) <= 1366);
        QVERIFY(std::ceil(489 * scaleFactor()) + 32 <= 768 - 48);
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
