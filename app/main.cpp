#include "accessibility_bus.h"
#include "fontconfig_setup.h"
#include "frm_main.h"
#include "identity.h"
#include "output_scale.h"
#include "paint_threads.h"
#include "refusals.h"
#include "single_instance.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QString startupComplaint;

// While the toolkit opens the display, its complaints are held back: where no display can be
// opened the agent gets one clear line, with the toolkit's reason, instead of its abort.
void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    stopIfThreadRefused(message);
    if (type != QtFatalMsg) {
        if (startupComplaint.isEmpty()) // the first says why, the later ones only follow from it
            startupComplaint = message;
        return;
    }
    const QByteArray reason = startupComplaint.simplified().toLocal8Bit();
    std::fprintf(stderr,
                 "tamrix-air: cannot open a display%s%s; start the program from a "
                 "desktop session\n",
                 reason.isEmpty() ? "" : ": ", reason.constData());
    std::_Exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char* argv[]) {
    stopWhenTheSystemRefuses();
    keepPaintingOnThisThread();
    setUpFontconfig();
    const QVariantMap launch = launchPlatformData();
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    announceIdentity();
    SingleInstance instance;
    if (instance.runsElsewhere())
        return instance.handOver(launch);
    followOutputScales(app);
    followAccessibilityBus(app);

    frmMain window;
    instance.serve(&window);
    window.show();
    return QApplication::exec();
}
