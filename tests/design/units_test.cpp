#include "colour.h"
#include "twips.h"

#include <QTest>

class UnitsTest : public QObject {
    Q_OBJECT

private slots:
    void twipsRoundToTheNearestPixel_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("below half a pixel") << 7 << 0;
        QTest::newRow("half a pixel") << 8 << 1;
        QTest::newRow("one pixel") << 15 << 1;
        QTest::newRow("toggle face") << 1570 << 105;
        QTest::newRow("cabin picture left") << 1492 << 99;
        QTest::newRow("client width") << 9165 << 611;
    }
    void twipsRoundToTheNearestPixel() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(::twips(twips), pixels);
    }

    void rectsConvertEachEdge() {
        QCOMPARE(toPixels({615, 1680, 3375, 615}), QRect(41, 112, 225, 41));
    }

    void colourNotationPutsRedInTheLowByte_data() {
        QTest::addColumn<QString>("notation");
        QTest::addColumn<qint64>("rgb");
        QTest::newRow("text box lavender") << "&H00FFC0C0&" << qint64(0xC0C0FF);
        QTest::newRow("banner blue") << "&H00FF0000&" << qint64(0x0000FF);
        QTest::newRow("banner text green") << "&H0080FF80&" << qint64(0x80FF80);
        QTest::newRow("taken red") << "&H000000FF&" << qint64(0xFF0000);
        QTest::newRow("window seat yellow") << "&H0000FFFF&" << qint64(0xFFFF00);
        QTest::newRow("lower case digits") << "&H00ffc0c0&" << qint64(0xC0C0FF);
        QTest::newRow("missing ampersand") << "&H00FFC0C0" << qint64(-1);
        QTest::newRow("not hexadecimal") << "&H00FFC0CG&" << qint64(-1);
        QTest::newRow("system colour") << "&H8000000F&" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void colourNotationPutsRedInTheLowByte() {
        QFETCH(QString, notation);
        QFETCH(qint64, rgb);
        const QByteArray text = notation.toLatin1();
        QCOMPARE(rgbFromNotation(std::string_view(text.constData(), text.size())), rgb);
    }

    void colourGivesAnOpaqueQtColour() {
        constexpr QRgb lavender = colour("&H00FFC0C0&");
        QCOMPARE(QColor::fromRgba(lavender), QColor(192, 192, 255));
    }
};

QTEST_MAIN(UnitsTest)
#include "units_test.moc"
