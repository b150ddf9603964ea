#include "design.h"
#include "pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <set>

namespace {

std::set<QRgb> colours(const QImage& image) {
    std::set<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found.insert(image.pixel(x, y));
    return found;
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void picturesAreEmbeddedAtTheirSizes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("cabin") << ":/pictures/plane.png" << QSize(412, 125);
        QTest::newRow("cabin 2x") << ":/pictures/plane@2x.png" << QSize(824, 250);
        QTest::newRow("child") << ":/pictures/child.png" << QSize(100, 100);
        QTest::newRow("child 2x") << ":/pictures/child@2x.png" << QSize(200, 200);
        QTest::newRow("meal") << ":/pictures/meal.png" << QSize(100, 100);
        QTest::newRow("meal 2x") << ":/pictures/meal@2x.png" << QSize(200, 200);
    }
    void picturesAreEmbeddedAtTheirSizes() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
    }

    void cabinHasAtMost64ColoursOnALightGreyGround_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("1x") << ":/pictures/plane.png";
        QTest::newRow("2x") << ":/pictures/plane@2x.png";
    }
    void cabinHasAtMost64ColoursOnALightGreyGround() {
        QFETCH(QString, path);
        const QImage image(path);
        QVERIFY(colours(image).size() <= 64);
        const QColor ground = image.pixelColor(0, image.height() - 1);
        QCOMPARE(ground.red(), ground.green());
        QCOMPARE(ground.green(), ground.blue());
        QVERIFY(ground.lightness() > 190);
    }

    void everySeatLiesUnderItsCellInTheColourOfItsLine_data() {
        QTest::addColumn<int>("scale");
        QTest::newRow("1x") << 1;
        QTest::newRow("2x") << 2;
    }
    void everySeatLiesUnderItsCellInTheColourOfItsLine() {
        QFETCH(int, scale);
        const QImage image(scale == 1 ? ":/pictures/plane.png" : ":/pictures/plane@2x.png");
        const QPoint origin = toPixels(design::kImgPlane).topLeft();
        for (std::size_t row = 0; row < design::kCellLeftByRow.size(); ++row) {
            for (std::size_t letter = 0; letter < design::kCellTopByLetter.size(); ++letter) {
                const QRect cell =
                    toPixels({design::kCellLeftByRow[row], design::kCellTopByLetter[letter],
                              design::kCellSize, design::kCellSize});
                const QPoint centre = (cell.topLeft() - origin) * scale +
                                      QPoint(cell.width(), cell.height()) * scale / 2;
                QCOMPARE(QString::number(image.pixel(centre), 16) + " at row " +
                             QString::number(row + 1) + QChar('A' + int(letter)),
                         QString::number(pictures::kSeatLineColours[letter], 16) + " at row " +
                             QString::number(row + 1) + QChar('A' + int(letter)));
            }
        }
    }

    void signsCarryTheirColours_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QColor>("mustHave");
        QTest::newRow("child is yellow") << ":/pictures/child.png" << QColor(0xFF, 0xD0, 0x00);
        QTest::newRow("child has a white figure") << ":/pictures/child.png" << QColor(Qt::white);
        QTest::newRow("child has black lettering") << ":/pictures/child.png" << QColor(Qt::black);
        QTest::newRow("meal is yellow") << ":/pictures/meal.png" << QColor(0xFF, 0xD0, 0x00);
        QTest::newRow("meal has red cutlery") << ":/pictures/meal.png" << QColor(0xD4, 0x1F, 0x26);
        QTest::newRow("meal has black lettering") << ":/pictures/meal.png" << QColor(Qt::black);
    }
    void signsCarryTheirColours() {
        QFETCH(QString, path);
        QFETCH(QColor, mustHave);
        QVERIFY(colours(QImage(path).convertToFormat(QImage::Format_ARGB32)).count(mustHave.rgba()));
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
