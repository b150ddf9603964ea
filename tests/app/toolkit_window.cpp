// A window of the toolkit alone, with none of the program's corrections: what Qt itself does,
// for the tests that watch for a fault of the toolkit to end. Its application is named
// "toolkit-alone" over AT-SPI.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("toolkit-alone"));
    QLineEdit box;
    box.setAccessibleName(QStringLiteral("Name"));
    box.show();
    return QApplication::exec();
}
