#include "refusals.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <unistd.h>

namespace {

QtMessageHandler toolkitHandler = nullptr;
std::terminate_handler plainTerminate = nullptr;

// The start's watch: a timer that signals the main thread each second, and what it last saw.
constexpr long kRunningNanoseconds = 1'000'000; // a thread that ran less in a second stood still
timer_t startTimer{};
bool startWatched = false;
volatile std::sig_atomic_t stillSeconds = 0;
volatile std::sig_atomic_t secondsStoodStill = 0;
timespec lastRun{};

void everySecondOfTheStart(int /*signal*/) {
    timespec ran{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran);
    const long ranFor =
        ((ran.tv_sec - lastRun.tv_sec) * 1'000'000'000L) + (ran.tv_nsec - lastRun.tv_nsec);
    lastRun = ran;
    secondsStoodStill = ranFor < kRunningNanoseconds ? secondsStoodStill + 1 : 0;
    if (secondsStoodStill < stillSeconds)
        return;
    static constexpr char kLine[] =
        "tamrix-air: cannot go on: the start stood still, waiting on the display connection or a "
        "thread that does not answer; the session's memory or process limit is too low for the "
        "program\n";
    // Only what a signal handler may call: the main thread may hold any lock.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(EXIT_FAILURE);
}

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

void stopIfTheStartStandsStill(int seconds) {
    stillSeconds = seconds;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &lastRun);
    struct sigaction onTick = {};
    onTick.sa_handler = everySecondOfTheStart;
    onTick.sa_flags = SA_RESTART;
    sigemptyset(&onTick.sa_mask);
    sigaction(SIGALRM, &onTick, nullptr);
    // To the main thread only, whose processor time the handler reads.
    sigevent toMain{};
    toMain.sigev_notify = SIGEV_THREAD_ID;
    toMain.sigev_signo = SIGALRM;
    toMain._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &toMain, &startTimer) != 0)
        return;
    startWatched = true;
    const itimerspec everySecond{{1, 0}, {1, 0}};
    timer_settime(startTimer, 0, &everySecond, nullptr);
}

void startIsOver() {
    if (!startWatched)
        return;
    timer_delete(startTimer);
    startWatched = false;
    signal(SIGALRM, SIG_DFL);
}
