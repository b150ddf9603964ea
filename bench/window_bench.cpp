// Booked requests with very long names through the real window, offscreen, each timed from the
// click until the window is idle again and answers a queued event: window_bench REPEATS prints
// "figure sample_ns" lines. (Ordinary requests are measured through a real X click, by
// click_probe.)

#include "frm_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void longNames(int repeats) {
    for (const int length : {100000, 1000000}) {
        for (const bool spaces : {false, true}) {
            QString longName;
            if (spaces) {
                while (longName.size() < length)
                    longName += "Ann Lee ";
                longName.truncate(length);
            } else {
                longName = QString(length, 'x');
            }
            for (int r = 0; r < repeats; ++r) {
                frmMain window;
                window.show();
                if (!QTest::qWaitForWindowExposed(&window))
                    return;
                window.findChild<QLineEdit*>("Text1")->setText(longName);
                QCoreApplication::processEvents();
                auto* ticket = window.findChild<QTextEdit*>("Text2");
                QElapsedTimer timer;
                timer.start();
                QTest::mouseClick(window.findChild<QPushButton*>("Command4"), Qt::LeftButton);
                bool answered = false;
                QTimer::singleShot(0, &window, [&answered] { answered = true; });
                while (!answered)
                    QCoreApplication::processEvents();
                const qint64 ns = timer.nsecsElapsed();
                if (!ticket->toPlainText().contains(longName))
                    std::fputs("window_bench: the ticket lost part of the name\n", stderr);
                std::printf("long-name-%s-%s %lld\n", length == 100000 ? "100k" : "1M",
                            spaces ? "spaces" : "nospaces", ns);
            }
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    longNames(argc > 1 ? std::atoi(argv[1]) : 3);
    return 0;
}
