#include "frm_main.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// While the toolkit opens the display, its complaints are held back: where no display can be
// opened the agent gets one clear line instead of the toolkit's abort.
void startupMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        std::fputs("tamrix-air: cannot open a display; start the program from a desktop session\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(kApplicationTitle);
    // Desktops match the window to its desktop entry, and so to its icon, by this id.
    QGuiApplication::setDesktopFileName("com.tamrixair.Reservations");

    frmMain window;
    window.show();
    return QApplication::exec();
}
