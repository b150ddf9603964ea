#include "accessibility_bus.h"
#include "fontconfig_setup.h"
#include "frm_main.h"
#include "identity.h"
#include "output_scale.h"
#include "paint_threads.h"
#include "refusals.h"
#include "single_instance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QString startupComplaint;
// Well inside the bound of app.memory_limit, and far above any wait of a start that goes on.
constexpr int kStillSeconds = 6;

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
    stopIfTheStartStandsStill(kStillSeconds);
    keepPaintingOnThisThread();
    setUpFontconfig();
    const QVariantMap launch = launchPlatformData();
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    announceIdentity();
    SingleInstance instance;
    if (instance.runsElsewhere()) {
        startIsOver(); // the hand-over waits for the owner's answer under a bound of its own
        return instance.handOver(launch);
    }
    followOutputScales(app);
    followAccessibilityBus(app);

    frmMain window;
    instance.serve(&window);
    window.show();
    QTimer::singleShot(0, &app, startIsOver); // once the event loop runs
    return QApplication::exec();
}
