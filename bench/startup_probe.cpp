// Starts a program on the X display in $DISPLAY and reports, per run, the milliseconds from
// exec until its first top-level window is mapped, and its peak resident memory (VmHWM, KiB)
// once it has idled for a moment. Programs are run in turn, so both feel the same noise:
//   startup-probe RUNS PROGRAM [PROGRAM...]   prints "program run ms kib" lines.

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool runOnce(Display* display, const char* program, double& ms, long& kib) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    bool mapped = false;
    const auto deadline = start + std::chrono::seconds(20);
    while (!mapped && Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                mapped = true;
                break;
            }
        }
        if (!mapped)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kib = peakResidentKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return mapped;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: startup-probe RUNS PROGRAM [PROGRAM...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("startup-probe: cannot open the display in $DISPLAY\n", stderr);
        return 1;
    }
    const int runs = std::atoi(argv[1]);
    for (int run = 0; run < runs; ++run) {
        for (int p = 2; p < argc; ++p) {
            double ms = 0;
            long kib = 0;
            if (!runOnce(display, argv[p], ms, kib)) {
                std::fprintf(stderr, "startup-probe: %s mapped no window\n", argv[p]);
                return 1;
            }
            std::printf("%s %d %.3f %ld\n", argv[p], run, ms, kib);
            std::fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return 0;
}
