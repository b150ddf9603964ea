// Long names through the X server: starts a program on the X display in $DISPLAY, pastes a
// text of a given length into its focused name box with Ctrl+V from a clipboard this probe
// serves, then types letters through XTest, each timed from its key press until the window's
// Damage reaches the name box, which is what the agent waits for.
//   key-probe NAME=PROGRAM LENGTH KEYS  prints "NAME-paste-LENGTH sample_ns" and
//   "NAME-key-LENGTH sample_ns" lines; LENGTH 0 pastes nothing.
// The paste is timed from the press of V until the box's first Damage after the program has
// taken the text, then the window is left still for 50 ms; between keys it is left still for
// 15 ms.

#include "x_probe.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using xprobe::Clock;

// The name box, in the window's own pixels.
constexpr XRectangle kNameBox{41, 112, 225, 41};

struct Session {
    Display* display;
    Window owner = 0; // the probe's own window, which owns the clipboard
    Atom clipboard = None, targets = None, utf8 = None;
    std::string text = {};
    bool served = false;
};

// Answers a request for the clipboard: its targets, or the text as UTF-8 in one property.
void serve(Session& s, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property ? request.property : request.target;
    if (request.target == s.targets) {
        const Atom offered[] = {s.targets, s.utf8};
        XChangeProperty(s.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.property = property;
    } else if (request.target == s.utf8) {
        XChangeProperty(s.display, request.requestor, property, s.utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.text.data()),
                        static_cast<int>(s.text.size()));
        reply.property = property;
        s.served = true;
    }
    XSendEvent(s.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(s.display);
}

// Hands a request for the clipboard to `serve`, whatever the probe is waiting for.
xprobe::OtherEvent serving(Session& s) {
    return [&s](XEvent& event) {
        if (event.type == SelectionRequest)
            serve(s, event.xselectionrequest);
    };
}

void key(Session& s, KeySym sym, bool press) {
    XTestFakeKeyEvent(s.display, XKeysymToKeycode(s.display, sym), press, CurrentTime);
}

bool run(Display* display, const std::string& name, const std::string& path, long length,
         int keys) {
    Session s{display};
    s.clipboard = XInternAtom(display, "CLIPBOARD", False);
    s.targets = XInternAtom(display, "TARGETS", False);
    s.utf8 = XInternAtom(display, "UTF8_STRING", False);
    s.owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // A name of letters and spaces, as a scanner or a stuck key would leave.
    s.text.reserve(static_cast<size_t>(length));
    while (static_cast<long>(s.text.size()) < length)
        s.text += "Ann Lee ";
    s.text.resize(static_cast<size_t>(length));

    const xprobe::Started program = xprobe::start(display, path);
    bool ok = program.window != 0 && xprobe::waitStill(display, std::chrono::milliseconds(300),
                                                       std::chrono::seconds(10), serving(s));
    if (ok && length > 0) {
        XSetSelectionOwner(display, s.clipboard, s.owner, CurrentTime);
        key(s, XK_Control_L, true);
        const auto start = Clock::now();
        key(s, XK_v, true);
        key(s, XK_v, false);
        key(s, XK_Control_L, false);
        XFlush(display);
        const long long ns =
            xprobe::waitDamage(display, program.window, kNameBox, start, std::chrono::seconds(120),
                               serving(s), [&s] { return s.served; });
        ok = ns >= 0;
        if (ok)
            std::printf("%s-paste-%ld %lld\n", name.c_str(), length, ns);
        ok = ok && xprobe::waitStill(display, std::chrono::milliseconds(50),
                                     std::chrono::seconds(120), serving(s));
    }
    for (int k = 0; ok && k < keys; ++k) {
        const auto start = Clock::now();
        key(s, XK_a, true);
        key(s, XK_a, false);
        XFlush(display);
        const long long ns = xprobe::waitDamage(display, program.window, kNameBox, start,
                                                std::chrono::seconds(60), serving(s));
        ok = ns >= 0;
        if (ok) {
            std::printf("%s-key-%ld %lld\n", name.c_str(), length, ns);
            ok = xprobe::waitStill(display, std::chrono::milliseconds(15), std::chrono::seconds(60),
                                   serving(s));
        }
    }
    if (!ok)
        std::fprintf(stderr, "key-probe: %s stopped answering at %ld characters\n", name.c_str(),
                     length);
    XDestroyWindow(display, s.owner);
    xprobe::stop(display, program);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: key-probe NAME=PROGRAM LENGTH KEYS\n", stderr);
        return 2;
    }
    const auto program = xprobe::namedProgram("key-probe", argv[1]);
    if (!program)
        return 2;
    Display* display = xprobe::openDisplay("key-probe");
    if (!display)
        return 1;
    const bool ok =
        run(display, program->name, program->path, std::atol(argv[2]), std::atoi(argv[3]));
    std::fflush(stdout);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
