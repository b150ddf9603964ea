// The third control for start-up and memory: a stock form of the window's size, written as a
// form usually is: the same kinds of widgets in the toolkit's own style and default font, and
// the cabin picture loaded from a PNG resource.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Stock form");
    window.setFixedSize(611, 489);
    auto* title = new QLabel("TAMRIX AIR RESERVATIONS", &window);
    title->setGeometry(48, 16, 513, 41);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* caption = new QLabel("Passenger Name", &window);
    caption->setGeometry(41, 88, 225, 33);
    auto* name = new QLineEdit(&window);
    name->setGeometry(41, 112, 225, 41);
    auto* ticket = new QTextEdit(&window);
    ticket->setGeometry(296, 64, 273, 89);
    auto* features = new QGroupBox("Special Features", &window);
    features->setGeometry(40, 152, 376, 137);
    auto* child = new QPushButton("Child", features);
    child->setGeometry(8, 24, 105, 105);
    auto* meal = new QPushButton("Meal", features);
    meal->setGeometry(132, 24, 105, 105);
    auto* windowSeat = new QCheckBox("WINDOW SEAT", features);
    windowSeat->setGeometry(256, 24, 105, 105);
    auto* checkout = new QGroupBox("Checkout", &window);
    checkout->setGeometry(440, 152, 129, 137);
    auto* assign = new QPushButton("ASSIGN SEAT", checkout);
    assign->setGeometry(12, 24, 105, 105);
    auto* chart = new QGroupBox("Seating Chart", &window);
    chart->setGeometry(40, 296, 529, 193);
    auto* cabin = new QLabel(chart);
    cabin->setGeometry(99, 40, 412, 125);
    cabin->setPixmap(QPixmap(":/plane.png"));
    auto* seats = new QLineEdit("36 free", chart);
    seats->setGeometry(8, 40, 80, 25);
    auto* clear = new QPushButton("Clear", chart);
    clear->setGeometry(8, 72, 80, 25);
    window.show();
    return QApplication::exec();
}
