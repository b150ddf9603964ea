// Renders the window after a few bookings, as an agent would make them, into a PNG:
// window-screenshot OUT.png [SCALE-IGNORED]. Used for the picture in the README.

#include "frm_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: window-screenshot OUT.png\n", stderr);
        return 2;
    }
    frmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto* name = window.findChild<QLineEdit*>("Text1");
    auto* assign = window.findChild<QPushButton*>("Command4");
    struct Booking {
        const char* name;
        const char* toggles;
    };
    for (const Booking& booking :
         {Booking{"Ann Lee", "Check3"}, Booking{"Bo Chen", ""}, Booking{"Carla Diaz", "Check3"},
          Booking{"Dev Patel", "Check2"}, Booking{"Eva Novak", "Check3"},
          Booking{"Finn Olsen", "Check1 Check2"}}) {
        QTest::keyClicks(name, booking.name);
        for (const QString& toggle : QString(booking.toggles).split(' ', Qt::SkipEmptyParts))
            QTest::mouseClick(window.findChild<QPushButton*>(toggle), Qt::LeftButton);
        QTest::mouseClick(assign, Qt::LeftButton);
    }
    QTest::keyClicks(name, "Gina Rossi");
    QTest::mouseClick(window.findChild<QPushButton*>("Check3"), Qt::LeftButton);
    QTest::qWait(50);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
