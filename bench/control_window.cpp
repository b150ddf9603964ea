// The first control for start-up and memory: an empty top-level widget of the window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(611, 489);
    window.show();
    return QApplication::exec();
}
