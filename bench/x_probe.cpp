#include "x_probe.h"

#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xprobe {

namespace {

int damageEvent = 0;

bool isDamage(const XEvent& event) {
    return event.type == damageEvent + XDamageNotify;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // a window gone with its program
}

} // namespace

Display* openDisplay(const char* probe) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display in $DISPLAY\n", probe);
        return nullptr;
    }
    int damageError = 0, xtest = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &damageError, &major, &minor)) {
        std::fprintf(stderr, "%s: the X server lacks DAMAGE or XTEST\n", probe);
        XCloseDisplay(display);
        return nullptr;
    }
    XSetErrorHandler(ignoreErrors);
    return display;
}

std::optional<NamedProgram> namedProgram(const char* probe, const std::string& argument) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "%s: cannot read \"%s\"\n", probe, argument.c_str());
        return std::nullopt;
    }
    return NamedProgram{argument.substr(0, eq), argument.substr(eq + 1)};
}

Started start(Display* display, const std::string& path) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    Started started;
    started.pid = fork();
    if (started.pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!started.window && Clock::now() < deadline) {
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root)
            started.window = event.xmap.window;
    }
    if (started.window) {
        started.damage = XDamageCreate(display, started.window, XDamageReportRawRectangles);
        XSetInputFocus(display, started.window, RevertToParent, CurrentTime);
    }
    return started;
}

void stop(Display* display, const Started& started) {
    if (started.damage)
        XDamageDestroy(display, started.damage);
    kill(started.pid, SIGTERM);
    waitpid(started.pid, nullptr, 0);
    XSync(display, True);
}

bool touches(const XRectangle& a, const XRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool waitStill(Display* display, std::chrono::milliseconds still, std::chrono::seconds limit,
               const OtherEvent& other) {
    const auto deadline = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (isDamage(event))
                last = Clock::now();
            else if (other)
                other(event);
        }
        if (Clock::now() - last > still)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

long long waitDamage(Display* display, Window window, const XRectangle& box,
                     Clock::time_point since, std::chrono::seconds limit, const OtherEvent& other,
                     const std::function<bool()>& counts) {
    const auto deadline = since + limit;
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (!isDamage(event)) {
                if (other)
                    other(event);
                continue;
            }
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            if (notify->drawable == window && touches(notify->area, box) && (!counts || counts()))
                return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since)
                    .count();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return -1;
}

} // namespace xprobe
