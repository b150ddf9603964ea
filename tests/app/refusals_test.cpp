// What the program does when the system refuses it a thread or memory (app/refusals.h): one line
// on standard error and a failure exit, no abort; and nothing at all for a message or a failure
// that was no refusal, or that was handled. Each death runs in a child process of its own.

#include "refusals.h"

#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <thread>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

QStringList passedOn;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    passedOn << message;
}

// The address space this process has mapped, from the kernel's account of it.
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// Starts a thread under a limit with room for a little more, not for a thread's stack of 8 MiB.
void startAThreadWithoutRoomForIt() {
    stopWhenTheSystemRefuses();
    const rlim_t limit = mappedBytes() + (1 << 20);
    const rlimit space{limit, limit};
    setrlimit(RLIMIT_AS, &space);
    QThread* thread = QThread::create([] {});
    thread->start();
    thread->wait();
}

// A thread's exception that nothing catches goes to std::terminate.
void runOutOfMemoryUncaught() {
    stopWhenTheSystemRefuses();
    std::thread([] { throw std::bad_alloc(); }).join();
}

// Waits in the start for what never comes, as the toolkit's main thread does for its X11 event
// reader once libxcb has closed the display connection under both.
void standStillInTheStart() {
    stopIfTheStartStandsStill(1);
    QSemaphore never;
    never.acquire();
}

// Waits as long, with the start over: the wait of a window that waits for its user.
void standStillAfterTheStart() {
    stopIfTheStartStandsStill(1);
    startIsOver();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::exit(EXIT_SUCCESS);
}

} // namespace

TEST(Refusals, AStartThatStandsStillEndsTheRunWithOneLine) {
    EXPECT_EXIT(standStillInTheStart(), testing::ExitedWithCode(1),
                "^tamrix-air: cannot go on: the start stood still, waiting on the display "
                "connection or a thread that does not answer; the session's memory or process "
                "limit is too low for the program\n$");
}

TEST(Refusals, AWaitAfterTheStartGoesOn) {
    EXPECT_EXIT(standStillAfterTheStart(), testing::ExitedWithCode(0), "^$");
}

TEST(Refusals, ARefusedThreadEndsTheRunWithOneLine) {
    if (kUnderAddressSanitizer)
        GTEST_SKIP()
            << "AddressSanitizer's shadow memory does not fit under an address-space limit";
    EXPECT_EXIT(
        startAThreadWithoutRoomForIt(), testing::ExitedWithCode(1),
        "^tamrix-air: cannot go on: the system refused a thread \\(.+\\); the session's memory "
        "or process limit is too low for the program\n$");
}

TEST(Refusals, MemoryThatRanOutUncaughtEndsTheRunWithOneLine) {
    EXPECT_EXIT(
        runOutOfMemoryUncaught(), testing::ExitedWithCode(1),
        "^tamrix-air: cannot go on: out of memory; the session's memory limit is too low for "
        "the program\n$");
}

TEST(Refusals, OtherMessagesAndHandledFailuresGoOn) {
    qInstallMessageHandler(recordMessage);
    stopWhenTheSystemRefuses();
    qWarning("QImage: out of memory, returning null image");
    bool handled = false;
    try {
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        handled = true;
    }
    EXPECT_TRUE(handled);
    EXPECT_EQ(passedOn, QStringList{"QImage: out of memory, returning null image"})
        << "the message should reach the handler that was in place";
}
