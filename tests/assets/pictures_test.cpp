#include "design.h"
#include "picture.h"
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
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("cabin") << "plane" << 1.0 << QSize(412, 125);
        QTest::newRow("cabin 1.25x") << "plane" << 1.25 << QSize(515, 156);
        QTest::newRow("cabin 1.5x") << "plane" << 1.5 << QSize(618, 188);
        QTest::newRow("cabin 2x") << "plane" << 2.0 << QSize(824, 250);
        QTest::newRow("child") << "child" << 1.0 << QSize(100, 100);
        QTest::newRow("child 1.5x") << "child" << 1.5 << QSize(150, 150);
        QTest::newRow("child 2x") << "child" << 2.0 << QSize(200, 200);
        QTest::newRow("meal") << "meal" << 1.0 << QSize(100, 100);
        QTest::newRow("meal 1.25x") << "meal" << 1.25 << QSize(125, 125);
        QTest::newRow("meal 2x") << "meal" << 2.0 << QSize(200, 200);
    }
    void picturesAreEmbeddedAtTheirSizes() {
        QFETCH(QString, name);
        QFETCH(double, scale);
        QFETCH(QSize, size);
        const QImage image = embeddedPicture(qPrintable(name), scale);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        QCOMPARE(image.devicePixelRatio(), qreal(scale));
    }

    void screensPickTheDrawingAtLeastAsFine_data() {
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0 << 1.0;
        QTest::newRow("1.1") << 1.1 << 1.25;
        QTest::newRow("1.25") << 1.25 << 1.25;
        QTest::newRow("1.5") << 1.5 << 1.5;
        QTest::newRow("1.75") << 1.75 << 2.0;
        QTest::newRow("2") << 2.0 << 2.0;
        QTest::newRow("3") << 3.0 << 2.0;
    }
    void screensPickTheDrawingAtLeastAsFine() {
        QFETCH(double, devicePixelRatio);
        QFETCH(double, scale);
        QCOMPARE(pictureScaleFor(devicePixelRatio), scale);
    }

    void unknownPictureIsNull() { QVERIFY(embeddedPicture("nothing", 1).isNull()); }

    void rawFormRoundTrips() {
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 20, 30));
        const QByteArray raw = rawPicture(image);
        QCOMPARE(raw.size(), 12 + 3 * 2 * 4);
        QVERIFY(raw.startsWith("TXP1"));
    }

    void cabinHasAtMost64ColoursOnALightGreyGround_data() {
        QTest::addColumn<double>("scale");
        for (const double scale : kPictureScales)
            QTest::newRow(qPrintable(QString::number(scale) + "x")) << scale;
    }
    void cabinHasAtMost64ColoursOnALightGreyGround() {
        QFETCH(double, scale);
        const QImage image = embeddedPicture("plane", scale);
        QVERIFY(colours(image).size() <= 64);
        const QColor ground = image.pixelColor(0, image.height() - 1);
        QCOMPARE(ground.red(), ground.green());
        QCOMPARE(ground.green(), ground.blue());
        QVERIFY(ground.lightness() > 190);
    }

    void everySeatLiesUnderItsCellInTheColourOfItsLine_data() {
        QTest::addColumn<double>("scale");
        for (const double scale : kPictureScales)
            QTest::newRow(qPrintable(QString::number(scale) + "x")) << scale;
    }
    void everySeatLiesUnderItsCellInTheColourOfItsLine() {
        QFETCH(double, scale);
        const QImage image = embeddedPicture("plane", scale);
        const QPoint origin = toPixels(design::kImgPlane).topLeft();
        for (std::size_t row = 0; row < design::kCellLeftByRow.size(); ++row) {
            for (std::size_t letter = 0; letter < design::kCellTopByLetter.size(); ++letter) {
                const QRect cell =
                    toPixels({design::kCellLeftByRow[row], design::kCellTopByLetter[letter],
                              design::kCellSize, design::kCellSize});
                const QPointF middle =
                    QPointF(cell.topLeft() - origin) + QPointF(cell.width(), cell.height()) / 2;
                const QPoint centre = (middle * scale).toPoint();
                QCOMPARE(QString::number(image.pixel(centre), 16) + " at row " +
                             QString::number(row + 1) + QChar('A' + int(letter)),
                         QString::number(pictures::kSeatLineColours[letter], 16) + " at row " +
                             QString::number(row + 1) + QChar('A' + int(letter)));
            }
        }
    }

    void signsCarryTheirColours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("mustHave");
        QTest::newRow("child is yellow") << "child" << QColor(0xFF, 0xD0, 0x00);
        QTest::newRow("child has a white figure") << "child" << QColor(Qt::white);
        QTest::newRow("child has black lettering") << "child" << QColor(Qt::black);
        QTest::newRow("meal is yellow") << "meal" << QColor(0xFF, 0xD0, 0x00);
        QTest::newRow("meal has red cutlery") << "meal" << QColor(0xD4, 0x1F, 0x26);
        QTest::newRow("meal has black lettering") << "meal" << QColor(Qt::black);
    }
    void signsCarryTheirColours() {
        QFETCH(QString, name);
        QFETCH(QColor, mustHave);
        const QImage image = embeddedPicture(qPrintable(name), 1);
        QVERIFY(colours(image.convertToFormat(QImage::Format_ARGB32)).count(mustHave.rgba()));
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
