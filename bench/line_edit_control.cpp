// The control for keys typed through the X server: a bare window with a stock line edit where
// the name box is, focused, in the toolkit's own style and font.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(611, 489);
    auto* box = new QLineEdit(&window);
    box->setGeometry(41, 112, 225, 41);
    box->setFocus();
    window.show();
    return QApplication::exec();
}
