// The canary of corrections/paint_threads.h, and the check that the window paints as before with
// it.
//
// The toolkit reads its switch once per process, so each case runs in a process of its own, at the
// scale QT_SCALE_FACTOR sets:
//   paint_threads_test toolkit   without the workaround, painting the window and WINDOW SEAT with
//                                its focus ring runs helper threads: the canary, which fails once
//                                the toolkit paints them without, and the workaround can go;
//   paint_threads_test kept      with it, the ring starts no thread, and the face's pixels are
//                                those the toolkit paints without it (this program run again as
//                                `paint_threads_test picture FILE` paints them).

#include "agent.h"
#include "canary.h"
#include "paint_threads.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

int threadCount() {
    return static_cast<int>(
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The toolkit's pool names its threads so. Counted rather than compared before and after: with
// few CPUs the window's first paint has already started as many as the pool may have.
int pooledThreadCount() {
    int pooled = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + "/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            ++pooled;
    }
    return pooled;
}

// WINDOW SEAT pressed with the pointer, so that it has the focus, as the agent leaves it.
QImage focusedWindowSeat(Agent& agent) {
    QPushButton* windowSeat = agent.button(controls::kWindowSeatToggle);
    QTest::mouseClick(windowSeat, Qt::LeftButton);
    if (!windowSeat->hasFocus())
        return {};
    return windowSeat->grab().toImage();
}

} // namespace

class PaintThreadsTest : public QObject {
    Q_OBJECT

public:
    explicit PaintThreadsTest(bool kept) : m_kept(kept) {}

private slots:
    void focusRing() {
        Agent agent;
        QVERIFY(agent.ready);
        const int before = threadCount();
        const QImage face = focusedWindowSeat(agent);
        QVERIFY2(!face.isNull(), "WINDOW SEAT took no focus from a click");
        const int after = threadCount();
        if (!m_kept) {
            QVERIFY2(pooledThreadCount() > 0,
                     canary::faultGone(QStringLiteral("helper threads for the focus ring"),
                                       "corrections/paint_threads.cpp",
                                       QStringLiteral("%1 threads before the ring, %2 after, none "
                                                      "of them pooled")
                                           .arg(before)
                                           .arg(after))
                         .constData());
            return;
        }
        QVERIFY2(after == before, qPrintable(QStringLiteral("painting the focus ring started "
                                                            "threads: %1 before, %2 after")
                                                 .arg(before)
                                                 .arg(after)));
        QTemporaryDir folder;
        const QString path = folder.filePath("toolkit.png");
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {"picture", path}), 0);
        const QImage toolkit(path);
        QCOMPARE(toolkit.size(), face.size());
        QVERIFY2(toolkit.convertToFormat(QImage::Format_RGB32) ==
                     face.convertToFormat(QImage::Format_RGB32),
                 "the face with its focus ring differs from the toolkit's own painting of it");
    }

private:
    bool m_kept;
};

int main(int argc, char* argv[]) {
    const char* mode = argc > 1 ? argv[1] : "";
    const bool kept = std::strcmp(mode, "kept") == 0;
    if (kept)
        keepPaintingOnThisThread();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    if (std::strcmp(mode, "picture") == 0 && argc == 3) {
        Agent agent;
        const QImage face = focusedWindowSeat(agent);
        return agent.ready && face.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    if (!kept && std::strcmp(mode, "toolkit") != 0) {
        std::fputs("usage: paint_threads_test toolkit|kept [QTest options]\n"
                   "       paint_threads_test picture FILE\n",
                   stderr);
        return 2;
    }
    PaintThreadsTest test(kept);
    // QTest reads its own options after the mode.
    argv[1] = argv[0];
    return QTest::qExec(&test, argc - 1, argv + 1);
}

#include "paint_threads_test.moc"
