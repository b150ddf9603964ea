// The second control for start-up and memory: a window of the window's size with one label in
// the banner's font, as the program resolves it under the run's pinned fonts (which hold no
// Tahoma, so its stand-in), and the banner's colours.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(611, 489);
    auto* label = new QLabel("TAMRIX AIR RESERVATIONS", &window);
    QFont font("DejaVu Sans Condensed");
    font.setPointSizeF(15.75);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(48, 16, 513, 41);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x00, 0xff));
    palette.setColor(QPalette::WindowText, QColor(0x80, 0xff, 0x80));
    label->setPalette(palette);
    window.show();
    return QApplication::exec();
}
