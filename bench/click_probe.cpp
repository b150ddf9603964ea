// Requests through a real X click: starts a program on the X display in $DISPLAY, and for every
// request presses and releases the mouse button on ASSIGN SEAT through XTest, timed until the
// window's Damage reaches the ticket box, so what is measured is what a person waits for: the X
// server, the toolkit's event handling, the request, the repaint and its flush.
//   click-probe FLIGHTS NAME=PROGRAM [NAME=PROGRAM...]  prints "name sample_ns" lines.
// A flight is a fresh start of the program and 36 requests. Before each one a name is typed
// into the focused box and, on every other request, WINDOW SEAT is clicked; a program whose
// name ends in "control" is a bare button and text box, which gets the click on ASSIGN SEAT
// only. Flights alternate between the programs, so all feel the same noise.

#include "x_probe.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using xprobe::Clock;

// Where the window's controls are, in its own pixels.
constexpr int kAssignX = 452 + 52, kAssignY = 176 + 52;
constexpr int kWindowSeatX = 296 + 52, kWindowSeatY = 176 + 52;
constexpr XRectangle kTicket{296, 64, 273, 89};

struct Session {
    Display* display;
    int rootX = 0, rootY = 0;
};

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

bool flight(Display* display, const std::string& name, const std::string& path) {
    const xprobe::Started program = xprobe::start(display, path);
    Session s{display};
    bool ok = program.window != 0;
    if (ok) {
        Window child;
        XTranslateCoordinates(display, program.window, DefaultRootWindow(display), 0, 0, &s.rootX,
                              &s.rootY, &child);
        moveTo(s, kAssignX, kAssignY);
        ok = xprobe::waitStill(display, std::chrono::milliseconds(300), std::chrono::seconds(10));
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
        ok = xprobe::waitStill(display, std::chrono::milliseconds(15), std::chrono::seconds(5));
        long long ns = -1;
        if (ok) {
            // One timed request: the click, until a Damage event covers part of the ticket box.
            const auto start = Clock::now();
            click(s);
            ns = xprobe::waitDamage(display, program.window, kTicket, start,
                                    std::chrono::seconds(5));
        }
        ok = ns >= 0;
        if (ok) {
            std::printf("%s %lld\n", name.c_str(), ns);
            ok = xprobe::waitStill(display, std::chrono::milliseconds(15), std::chrono::seconds(5));
        }
    }
    if (!ok)
        std::fprintf(stderr, "click-probe: %s stopped answering\n", name.c_str());
    xprobe::stop(display, program);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: click-probe FLIGHTS NAME=PROGRAM [NAME=PROGRAM...]\n", stderr);
        return 2;
    }
    Display* display = xprobe::openDisplay("click-probe");
    if (!display)
        return 1;
    const int flights = std::atoi(argv[1]);
    for (int f = 0; f < flights; ++f)
        for (int p = 2; p < argc; ++p) {
            const auto program = xprobe::namedProgram("click-probe", argv[p]);
            if (!program)
                return 2;
            if (!flight(display, program->name, program->path))
                return 1;
            std::fflush(stdout);
        }
    XCloseDisplay(display);
    return 0;
}
