#include "one_line.h"

#include <QTest>

class OneLineTest : public QObject {
    Q_OBJECT

private slots:
    void lineBreaksBecomeSpacesAndNothingElseChanges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("movedCursor");
        QTest::newRow("plain name") << "Ann Lee" << 7 << "Ann Lee" << 7;
        QTest::newRow("line feed") << "Ann\nLee" << 7 << "Ann Lee" << 7;
        QTest::newRow("cr lf counts as one break") << "Ann\r\nLee" << 8 << "Ann Lee" << 7;
        QTest::newRow("cursor before the break stays") << "Ann\r\nLee" << 2 << "Ann Lee" << 2;
        QTest::newRow("lone carriage return") << "Ann\rLee" << 0 << "Ann Lee" << 0;
        QTest::newRow("two line feeds give two spaces") << "Ann\n\nLee" << 8 << "Ann  Lee" << 8;
        QTest::newRow("unicode line separators")
            << QString("A") + QChar(0x2028) + "B" + QChar(0x2029) + "C" + QChar(0x0085) << 6
            << "A B C " << 6;
        QTest::newRow("vertical tab and form feed") << "A\vB\fC" << 5 << "A B C" << 5;
        QTest::newRow("tabs are kept") << "Ann\tLee" << 7 << "Ann\tLee" << 7;
        QTest::newRow("spaces are kept") << "  Ann  " << 7 << "  Ann  " << 7;
        QTest::newRow("trailing break") << "Ann\r\n" << 5 << "Ann " << 4;
        QTest::newRow("empty") << "" << 0 << "" << 0;
    }
    void lineBreaksBecomeSpacesAndNothingElseChanges() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, line);
        QFETCH(int, movedCursor);
        QCOMPARE(oneLine(text, &cursor), line);
        QCOMPARE(cursor, movedCursor);
    }
};

QTEST_MAIN(OneLineTest)
#include "one_line_test.moc"
