#include "picture.h"
#include "shown.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QResource>
#include <QTest>

#include <cstdlib>

namespace {

quint32 littleEndianAt(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

// The pixels of the area that match no pixel of the reference within a pixel's reach: Qt 6.4's
// and Qt 6.8's text layout place a glyph a pixel apart now and then, while a wrong or missing
// letter moves or changes whole strokes.
int unmatchedPixels(const QImage& drawn, const QImage& reference, const QRect& area) {
    constexpr int kReach = 1;
    constexpr int kTolerance = 64;
    const auto close = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
               std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= kTolerance &&
               std::abs(qAlpha(a) - qAlpha(b)) <= kTolerance;
    };
    const QRect whole = reference.rect();
    int unmatched = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            bool matched = false;
            for (int dy = -kReach; dy <= kReach && !matched; ++dy)
                for (int dx = -kReach; dx <= kReach && !matched; ++dx)
                    matched = whole.contains(x + dx, y + dy) &&
                              close(drawn.pixel(x, y), reference.pixel(x + dx, y + dy));
            unmatched += matched ? 0 : 1;
        }
    return unmatched;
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

    // What the pictures say, against drawings looked at by eye and kept beside this test: each
    // word and number at its place, compared pixel for pixel in the 2x drawing, where the
    // letters are large enough to look at.
    void letteringReadsAsInTheReference_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("lettering"); // in the picture's own pixels
        QTest::newRow("child: UNATTENDED") << "child" << QRect(6, 67, 88, 14);
        QTest::newRow("child: CHILD") << "child" << QRect(6, 80, 88, 16);
        QTest::newRow("meal: SPECIAL") << "meal" << QRect(10, 43, 80, 16);
        QTest::newRow("cabin: TAMRIX TX-36") << "plane" << QRect(4, 2, 160, 14);
        QTest::newRow("cabin: Skylark, 36 seats") << "plane" << QRect(4, 16, 160, 11);
        QTest::newRow("cabin: legend SEATS A B C D") << "plane" << QRect(300, 2, 111, 13);
        // Odd rows are numbered below the seats and even ones above, never crowding.
        QTest::newRow("cabin: row numbers 2 4 6 8 above") << "plane" << QRect(150, 35, 170, 9);
        QTest::newRow("cabin: row numbers 1 3 5 7 9 below") << "plane" << QRect(150, 98, 170, 9);
    }
    void letteringReadsAsInTheReference() {
        QFETCH(QString, name);
        QFETCH(QRect, lettering);
        const QString reference = QString(TAMRIX_REFERENCE_DIR "/%1@2x.png").arg(name);
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!expected.isNull(), qPrintable("cannot read " + reference));
        const QImage drawn =
            embeddedPicture(qPrintable(name), 2).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), expected.size());
        const QRect area(lettering.topLeft() * 2, lettering.size() * 2);
        const int differ = unmatchedPixels(drawn, expected, area);
        if (differ == 0)
            return;
        const QString shown = QDir::current().absoluteFilePath(name + "@2x-drawn.png");
        drawn.save(shown);
        QFAIL(qPrintable(QString("%1 of the %2 pixels of %3 (%4,%5 %6x%7 at 2x) match nothing "
                                 "near them in %8; "
                                 "the drawing is in %9")
                             .arg(differ)
                             .arg(area.width() * area.height())
                             .arg(QTest::currentDataTag())
                             .arg(area.x())
                             .arg(area.y())
                             .arg(area.width())
                             .arg(area.height())
                             .arg(reference, shown)));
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
