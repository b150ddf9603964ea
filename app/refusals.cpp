#include "refusals.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

QtMessageHandler toolkitHandler = nullptr;
std::terminate_handler plainTerminate = nullptr;

void refusedThreadOrPass(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    stopIfThreadRefused(message);
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

bool thrownOutOfMemory() {
    const std::exception_ptr thrown = std::current_exception();
    if (!thrown)
        return false;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Reached only by an exception nothing caught, or by a noexcept function that let one out.
[[noreturn]] void outOfMemoryOrPlain() {
    if (thrownOutOfMemory()) {
        std::fputs("tamrix-air: cannot go on: out of memory; the session's memory limit is too "
                   "low for the program\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (plainTerminate)
        plainTerminate();
    std::abort();
}

} // namespace

void stopIfThreadRefused(const QString& message) {
    // The toolkit's words since Qt 4 (qthread_unix.cpp, QThread::start), with the system's
    // reason after them.
    static const QString refused = QStringLiteral("QThread::start: Thread creation error");
    if (!message.startsWith(refused))
        return;
    const QByteArray reason = message.mid(refused.size()).trimmed().toLocal8Bit();
    std::fprintf(stderr,
                 "tamrix-air: cannot go on: the system refused a thread%s%s; the session's "
                 "memory or process limit is too low for the program\n",
                 reason.isEmpty() ? "" : " ", reason.constData());
    // Not exit(): the toolkit's global objects wait at exit for threads that never started.
    std::_Exit(EXIT_FAILURE);
}

void stopWhenTheSystemRefuses() {
    toolkitHandler = qInstallMessageHandler(refusedThreadOrPass);
    plainTerminate = std::set_terminate(outOfMemoryOrPlain);
}
