// A window of the toolkit alone, with none of the program's corrections: what Qt itself does,
// for the tests that watch for a fault of the toolkit to end. Its application is named
// "toolkit-alone" over AT-SPI. `toolkit_window --release` prints the running Qt's release, as
// "6.8", for the canaries' words.
#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QVersionNumber>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--release") == 0) {
        const QVersionNumber version = QLibraryInfo::version();
        std::printf("%d.%d\n", version.majorVersion(), version.minorVersion());
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("toolkit-alone"));
    QLineEdit box;
    box.setAccessibleName(QStringLiteral("Name"));
    box.show();
    return QApplication::exec();
}
