// Requests through the real window, offscreen: window_bench prints "figure sample_ns" lines.
//  - request: a real click on ASSIGN SEAT until the ticket is set and the window has repainted,
//    for every booked request of many whole flights, a fresh window per flight;
//  - control-request: the same click on a bare window whose button only sets a six-line text;
//  - long names: a booked request with a very long name, until the window is idle again and
//    answers a queued event.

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

// Counts paints of the widgets watched, so a sample ends only once the window has repainted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

qint64 clickUntilRepainted(QPushButton* button, PaintCounter& counter) {
    QElapsedTimer timer;
    timer.start();
    counter.paints = 0;
    QTest::mouseClick(button, Qt::LeftButton);
    while (counter.paints == 0)
        QCoreApplication::processEvents();
    return timer.nsecsElapsed();
}

void requests(int flights) {
    for (int flight = 0; flight < flights; ++flight) {
        auto window = std::make_unique<frmMain>();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return;
        auto* name = window->findChild<QLineEdit*>("Text1");
        auto* assign = window->findChild<QPushButton*>("Command4");
        auto* windowSeat = window->findChild<QPushButton*>("Check3");
        auto* ticket = window->findChild<QTextEdit*>("Text2");
        PaintCounter counter;
        ticket->viewport()->installEventFilter(&counter);
        for (int i = 0; i < 36; ++i) {
            name->setText("Passenger " + QString::number(i));
            if (i % 2)
                QTest::mouseClick(windowSeat, Qt::LeftButton);
            QCoreApplication::processEvents();
            std::printf("request %lld\n", clickUntilRepainted(assign, counter));
        }
    }
}

void controlRequests(int flights) {
    for (int flight = 0; flight < flights; ++flight) {
        QWidget window;
        window.setFixedSize(611, 489);
        auto* ticket = new QTextEdit(&window);
        ticket->setGeometry(296, 64, 273, 89);
        auto* button = new QPushButton("ASSIGN SEAT", &window);
        button->setGeometry(452, 176, 105, 105);
        QObject::connect(button, &QPushButton::clicked, ticket, [ticket] {
            ticket->setPlainText("***********************\nPassenger: Passenger 1\n"
                                 "Seat 1A (Window)\n\n\n***********************");
        });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return;
        PaintCounter counter;
        ticket->viewport()->installEventFilter(&counter);
        for (int i = 0; i < 36; ++i)
            std::printf("control-request %lld\n", clickUntilRepainted(button, counter));
    }
}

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
    const int flights = argc > 1 ? std::atoi(argv[1]) : 30;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    for (int round = 0; round < 3; ++round) {
        requests(flights / 3);
        controlRequests(flights / 3);
    }
    longNames(repeats);
    return 0;
}
