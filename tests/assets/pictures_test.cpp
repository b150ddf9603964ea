#include "picture.h"
#include "shown.h"

#include <QGuiApplication>
#include <QImage>
#include <QResource>
#include <QTest>

namespace {

quint32 littleEndianAt(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

QString firstDifference(const QByteArray& written, const QByteArray& stored) {
    qsizetype at = 0;
    while (at < written.size() && at < stored.size() && written[at] == stored[at])
        ++at;
    return QString("%1 bytes written, %2 stored, first difference at byte %3")
        .arg(written.size())
        .arg(stored.size())
        .arg(at);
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
        // Six different pixels, some translucent, in the premultiplied form the program shows.
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        const QRgb pixels[] = {0xFF102030, 0xFFFFFFFF, 0x80402010,
                               0x00000000, 0xFF000000, 0x40300F00};
        for (int i = 0; i < 6; ++i)
            image.setPixel(i % 3, i / 3, pixels[i]);
        const QByteArray raw = rawPicture(image);
        QCOMPARE(raw.left(4), QByteArray("TXP1"));
        const quint32 widthWritten = littleEndianAt(raw, 4), heightWritten = littleEndianAt(raw, 8);
        QCOMPARE(widthWritten, 3u);
        QCOMPARE(heightWritten, 2u);
        QCOMPARE(raw.size(), 12 + 3 * 2 * 4);
        const QImage back(reinterpret_cast<const uchar*>(raw.constData()) + 12, 3, 2, 3 * 4,
                          QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(QString::number(back.pixel(i % 3, i / 3), 16), QString::number(pixels[i], 16));
    }

    // Each picture the program reads from its resources writes out again as the bytes stored.
    void embeddedPicturesReadBackAsStored() {
        for (const char* name : {"plane", "child", "meal"})
            for (const double scale : kPictureScales) {
                const QResource stored(
                    QString(":/pictures/%1%2.txp").arg(name, scaleSuffix(scale)));
                QVERIFY2(stored.isValid(), name);
                const QByteArray written = rawPicture(embeddedPicture(name, scale));
                QVERIFY2(written == stored.uncompressedData(),
                         qPrintable(QString("%1 at %2x: ").arg(name).arg(scale) +
                                    firstDifference(written, stored.uncompressedData())));
            }
    }

    void cabinHasAtMost64ColoursOnALightGreyGround_data() {
        QTest::addColumn<double>("scale");
        for (const double scale : kPictureScales)
            QTest::newRow(qPrintable(QString::number(scale) + "x")) << scale;
    }
    void cabinHasAtMost64ColoursOnALightGreyGround() {
        QFETCH(double, scale);
        const QImage image = embeddedPicture("plane", scale);
        QVERIFY(coloursIn(image).size() <= 64);
        const QColor ground = image.pixelColor(0, image.height() - 1);
        QCOMPARE(ground.red(), ground.green());
        QCOMPARE(ground.green(), ground.blue());
        QVERIFY(ground.lightness() > 190);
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
        QVERIFY(coloursIn(image.convertToFormat(QImage::Format_ARGB32)).count(mustHave.rgba()));
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
