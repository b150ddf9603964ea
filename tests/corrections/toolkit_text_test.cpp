// The canaries of the text corrections of corrections/accessible_proxy.h, on the toolkit's own
// interface of a line edit: the program's factory is never installed here. Each passes while Qt
// still answers wrongly, and fails with canary::faultGone once a release answers rightly.
//
// A lookup that never returns is made in a process of its own, this program run again as
//   toolkit_text_test lookup word|sentence OFFSET
// which prints what the toolkit found; the canary stops it by its PID once it is over time.

#include "canary.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <signal.h>

namespace {

constexpr char kCorrection[] = "corrections/accessible_proxy.cpp";
const QString kText = QStringLiteral("Ann Lee");
// A lookup answers at once; one that hangs is given a few seconds, generously.
constexpr int kLookupMilliseconds = 3000;

QAccessible::TextBoundaryType boundaryNamed(const char* name) {
    return std::strcmp(name, "sentence") == 0 ? QAccessible::SentenceBoundary
                                              : QAccessible::WordBoundary;
}

// What the toolkit's own textAtOffset() gives at offset: the text, then its start and end.
int lookUp(const char* boundary, int offset) {
    QLineEdit box(kText);
    QAccessibleTextInterface* const text =
        QAccessible::queryAccessibleInterface(&box)->textInterface();
    int start = 0;
    int end = 0;
    const QString found = text->textAtOffset(offset, boundaryNamed(boundary), &start, &end);
    std::printf("%s\n%d %d\n", found.toUtf8().constData(), start, end);
    return 0;
}

} // namespace

class ToolkitTextTest : public QObject {
    Q_OBJECT

private slots:
    void reportsAnEmptyRunOfAttributes() {
        QLineEdit box(kText);
        QAccessibleTextInterface* const text =
            QAccessible::queryAccessibleInterface(&box)->textInterface();
        QVERIFY(text);
        QStringList runs;
        for (int offset = 0; offset < text->characterCount(); ++offset) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            if (start != end)
                runs << QStringLiteral("%1: [%2, %3)").arg(offset).arg(start).arg(end);
        }
        QVERIFY2(runs.isEmpty(),
                 canary::faultGone(QStringLiteral("an empty run of attributes at "
                                                  "each offset of a line edit"),
                                   kCorrection,
                                   QStringLiteral("runs of \"%1\" at %2")
                                       .arg(kText, runs.join(QStringLiteral(", ")))));
    }

    void missesTheLastWordAtTheEnd_data() {
        QTest::addColumn<QString>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("last");
        const int count = static_cast<int>(kText.size());
        // The end is -1 or the count: one of each, a hang taking the whole bound.
        QTest::newRow("word at -1") << "word" << -1 << QStringLiteral("Lee");
        QTest::newRow("sentence at the count") << "sentence" << count << kText;
    }

    // Qt 6.4 and 6.8 never return; 6.11 answers with no text.
    void missesTheLastWordAtTheEnd() {
        QFETCH(QString, boundary);
        QFETCH(int, offset);
        QFETCH(QString, last);
        QProcess lookup;
        lookup.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("lookup"), boundary, QString::number(offset)});
        QVERIFY2(lookup.waitForStarted(), qPrintable(lookup.errorString()));
        if (!lookup.waitForFinished(kLookupMilliseconds)) {
            ::kill(static_cast<pid_t>(lookup.processId()), SIGKILL);
            lookup.waitForFinished();
            qInfo("the toolkit's lookup of the %s at %d did not return within %d ms",
                  qPrintable(boundary), offset, kLookupMilliseconds);
            return;
        }
        QCOMPARE(lookup.exitCode(), 0);
        const QStringList said =
            QString::fromUtf8(lookup.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY2(said.size() >= 2, "the lookup printed no answer");
        const QString seen = QStringLiteral("the %1 at %2 of \"%3\" is \"%4\", start and end %5")
                                 .arg(boundary)
                                 .arg(offset)
                                 .arg(kText, said[0], said[1]);
        qInfo("%s", qPrintable(seen));
        QVERIFY2(said[0] != last, canary::faultGone(QStringLiteral("lookups of a word or a "
                                                                   "sentence at the end of a "
                                                                   "text that miss the last one"),
                                                    kCorrection, seen));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "lookup") == 0)
        return lookUp(argv[2], std::atoi(argv[3]));
    ToolkitTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "toolkit_text_test.moc"
