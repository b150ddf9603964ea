// Renders the window after a few bookings, as an agent would make them, into a PNG:
//   window-screenshot [--on-background] OUT.png
// Used for the picture in the README; with --on-background, the window sits on a plain backdrop
// wide enough for software catalogues, which ask for at least 624 pixels.

#include "designed.h"
#include "frm_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool onBackground = argc == 3 && QByteArray(argv[1]) == "--on-background";
    if (argc != 2 && !onBackground) {
        std::fputs("usage: window-screenshot [--on-background] OUT.png\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);
    frmMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto* name = window.findChild<QLineEdit*>(controls::kNameBox);
    auto* assign = window.findChild<QPushButton*>(controls::kAssignButton);
    struct Booking {
        const char* name;
        QStringList toggles;
    };
    using namespace controls;
    for (const Booking& booking :
         {Booking{"Ann Lee", {kWindowSeatToggle}}, Booking{"Bo Chen", {}},
          Booking{"Carla Diaz", {kWindowSeatToggle}}, Booking{"Dev Patel", {kMealToggle}},
          Booking{"Eva Novak", {kWindowSeatToggle}},
          Booking{"Finn Olsen", {kChildToggle, kMealToggle}}}) {
        QTest::keyClicks(name, booking.name);
        for (const QString& toggle : booking.toggles)
            QTest::mouseClick(window.findChild<QPushButton*>(toggle), Qt::LeftButton);
        QTest::mouseClick(assign, Qt::LeftButton);
    }
    QTest::keyClicks(name, "Gina Rossi");
    QTest::mouseClick(window.findChild<QPushButton*>(controls::kWindowSeatToggle), Qt::LeftButton);
    QTest::qWait(50);
    const QPixmap shot = window.grab();
    if (!onBackground)
        return shot.save(out) ? 0 : 1;
    constexpr int margin = 48;
    QPixmap framed(shot.size() + QSize(2 * margin, 2 * margin));
    framed.fill(QColor(0x4a, 0x55, 0x61));
    QPainter painter(&framed);
    painter.drawPixmap(margin, margin, shot);
    painter.end();
    return framed.save(out) ? 0 : 1;
}
