// Requests through a real X click: starts a program on the X display in $DISPLAY, and for every
// request presses and releases the mouse button on ASSIGN SEAT through XTest, timed until the
// window's Damage reaches the ticket box, so what is measured is what a person waits for: the X
// server, the toolkit's event handling, the request, the repaint and its flush.
//   click-probe FLIGHTS NAME=PROGRAM [NAME=PROGRAM...]  prints "name sample_ns" lines.
// A flight is a fresh start of the program and 36 requests. Before each one a name is typed
// into the focused box and, on every other request, WINDOW SEAT is clicked; a program whose
// name ends in "control" is a bare button and text box, which gets the click on ASSIGN SEAT
// only. Flights alternate between the programs, so all feel the same noise.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where the window's controls are, in its own pixels.
constexpr int kAssignX = 452 + 52, kAssignY = 176 + 52;
constexpr int kWindowSeatX = 296 + 52, kWindowSeatY = 176 + 52;
constexpr XRectangle kTicket{296, 64, 273, 89};

int damageEvent = 0;

struct Session {
    Display* display;
    Window window = 0;
    Damage damage = 0;
    int rootX = 0, rootY = 0;
};

bool touchesTicket(const XRectangle& r) {
    return r.x < kTicket.x + kTicket.width && kTicket.x < r.x + r.width &&
           r.y < kTicket.y + kTicket.height && kTicket.y < r.y + r.height;
}

// Reads events until the window has had no Damage for that long; false past the deadline.
bool waitStill(Session& s, std::chrono::milliseconds still, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == damageEvent + XDamageNotify)
                last = Clock::now();
        }
        if (Clock::now() - last > still)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

void moveTo(Session& s, int x, int y) {
    XTestFakeMotionEvent(s.display, -1, s.rootX + x, s.rootY + y, CurrentTime);
    XFlush(s.display);
}

void click(Session& s) {
    XTestFakeButtonEvent(s.display, 1, True, CurrentTime);
    XTestFakeButtonEvent(s.display, 1, False, CurrentTime);
    XFlush(s.display);
}

void type(Session& s, const char* text) {
    for (const char* c = text; *c; ++c) {
        const KeySym sym = *c == ' ' ? XK_space : XStringToKeysym(std::string(1, *c).c_str());
        const KeyCode code = XKeysymToKeycode(s.display, sym);
        XTestFakeKeyEvent(s.display, code, True, CurrentTime);
        XTestFakeKeyEvent(s.display, code, False, CurrentTime);
    }
    XFlush(s.display);
}

// One timed request: the click, until a Damage event covers part of the ticket box.
long long timedClick(Session& s) {
    const auto start = Clock::now();
    click(s);
    const auto deadline = start + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            if (notify->drawable == s.window && touchesTicket(notify->area))
                return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start)
                    .count();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return -1;
}

bool flight(Display* display, const std::string& name, const std::string& path) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Session s{display};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!s.window && Clock::now() < deadline) {
        XEvent event;
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root)
            s.window = event.xmap.window;
    }
    bool ok = s.window != 0;
    if (ok) {
        s.damage = XDamageCreate(display, s.window, XDamageReportRawRectangles);
        Window child;
        XTranslateCoordinates(display, s.window, root, 0, 0, &s.rootX, &s.rootY, &child);
        // No window manager gives the window the keyboard, so the agent's desk does.
        XSetInputFocus(display, s.window, RevertToParent, CurrentTime);
        moveTo(s, kAssignX, kAssignY);
        ok = waitStill(s, std::chrono::milliseconds(300), std::chrono::seconds(10));
    }
    const bool control = name.size() >= 7 && name.compare(name.size() - 7, 7, "control") == 0;
    for (int request = 0; ok && request < 36; ++request) {
        if (!control) {
            type(s, "ann lee");
            if (request % 2) {
                moveTo(s, kWindowSeatX, kWindowSeatY);
                click(s);
                moveTo(s, kAssignX, kAssignY);
            }
        }
        ok = waitStill(s, std::chrono::milliseconds(15), std::chrono::seconds(5));
        const long long ns = ok ? timedClick(s) : -1;
        ok = ns >= 0;
        if (ok) {
            std::printf("%s %lld\n", name.c_str(), ns);
            ok = waitStill(s, std::chrono::milliseconds(15), std::chrono::seconds(5));
        }
    }
    if (!ok)
        std::fprintf(stderr, "click-probe: %s stopped answering\n", name.c_str());
    if (s.damage)
        XDamageDestroy(display, s.damage);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(display, True);
    return ok;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // a window gone with its program
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: click-probe FLIGHTS NAME=PROGRAM [NAME=PROGRAM...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("click-probe: cannot open the display in $DISPLAY\n", stderr);
        return 1;
    }
    int damageError = 0, xtest = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &damageError, &major, &minor)) {
        std::fputs("click-probe: the X server lacks DAMAGE or XTEST\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const int flights = std::atoi(argv[1]);
    for (int f = 0; f < flights; ++f)
        for (int p = 2; p < argc; ++p) {
            const std::string argument = argv[p];
            const auto eq = argument.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "click-probe: cannot read \"%s\"\n", argv[p]);
                return 2;
            }
            if (!flight(display, argument.substr(0, eq), argument.substr(eq + 1)))
                return 1;
            std::fflush(stdout);
        }
    XCloseDisplay(display);
    return 0;
}
