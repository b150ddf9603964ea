// The control for requests through a real X click: a bare window whose button only sets a
// six-line text in a text box placed where the ticket is.
#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(611, 489);
    auto* ticket = new QTextEdit(&window);
    ticket->setGeometry(296, 64, 273, 89);
    auto* button = new QPushButton("ASSIGN SEAT", &window);
    button->setGeometry(452, 176, 105, 105);
    int request = 0;
    QObject::connect(button, &QPushButton::clicked, ticket, [ticket, &request] {
        ticket->setPlainText(QString("***********************\nPassenger: Passenger %1\n"
                                     "Seat 1A (Window)\n\n\n***********************")
                                 .arg(++request));
    });
    window.show();
    return QApplication::exec();
}
