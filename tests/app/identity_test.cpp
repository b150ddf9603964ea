// The desktop file name the program announces is the name of the desktop entry it ships, case
// for case: a desktop that matched them only loosely would hide the mistake on X11, while on
// Wayland the window loses its icon.

#include "identity.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

class IdentityTest : public QObject {
    Q_OBJECT

private slots:
    void desktopFileNameIsTheDesktopEntrysName() {
        announceIdentity();
        const QStringList entries =
            QDir(TAMRIX_PACKAGING_DIR).entryList({"*.desktop"}, QDir::Files, QDir::Name);
        QCOMPARE(entries.size(), 1);
        QString announced = QGuiApplication::desktopFileName();
        if (announced.endsWith(".desktop"))
            announced.chop(8);
        QCOMPARE(announced + ".desktop", entries.front());
    }
};

QTEST_MAIN(IdentityTest)
#include "identity_test.moc"
