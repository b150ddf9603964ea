// Long names through the X server: starts a program on the X display in $DISPLAY, pastes a
// text of a given length into its focused name box with Ctrl+V from a clipboard this probe
// serves, then types letters through XTest, each timed from its key press until the window's
// Damage reaches the name box, which is what the agent waits for.
//   key-probe NAME=PROGRAM LENGTH KEYS  prints "NAME-paste-LENGTH sample_ns" and
//   "NAME-key-LENGTH sample_ns" lines; LENGTH 0 pastes nothing.
// The paste is timed from the press of V until the box's first Damage after the program has
// taken the text, then the window is left still for 50 ms; between keys it is left still for
// 15 ms.

#include <X11/Xatom.h>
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

namespace {

using Clock = std::chrono::steady_clock;

// The name box, in the window's own pixels.
constexpr XRectangle kNameBox{41, 112, 225, 41};

int damageEvent = 0;

struct Session {
    Display* display;
    Window window = 0;
    Window owner = 0; // the probe's own window, which owns the clipboard
    Atom clipboard = None, targets = None, utf8 = None;
    std::string text = {};
    bool served = false;
};

bool touchesBox(const XRectangle& r) {
    return r.x < kNameBox.x + kNameBox.width && kNameBox.x < r.x + r.width &&
           r.y < kNameBox.y + kNameBox.height && kNameBox.y < r.y + r.height;
}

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

// Reads events, serving the clipboard, until a Damage reaches the box (after the text was
// served, when `afterServed`); the time of it, or -1 past the deadline.
long long waitBoxDamage(Session& s, Clock::time_point start, bool afterServed,
                        std::chrono::seconds limit) {
    const auto deadline = start + limit;
    while (Clock::now() < deadline) {
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == SelectionRequest) {
                serve(s, event.xselectionrequest);
                continue;
            }
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            if (notify->drawable == s.window && touchesBox(notify->area) &&
                (!afterServed || s.served))
                return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start)
                    .count();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return -1;
}

bool waitStill(Session& s, std::chrono::milliseconds still, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == SelectionRequest)
                serve(s, event.xselectionrequest);
            else if (event.type == damageEvent + XDamageNotify)
                last = Clock::now();
        }
        if (Clock::now() - last > still)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

void key(Session& s, KeySym sym, bool press) {
    XTestFakeKeyEvent(s.display, XKeysymToKeycode(s.display, sym), press, CurrentTime);
}

bool run(Display* display, const std::string& name, const std::string& path, long length,
         int keys) {
    const Window root = DefaultRootWindow(display);
    Session s{display};
    s.clipboard = XInternAtom(display, "CLIPBOARD", False);
    s.targets = XInternAtom(display, "TARGETS", False);
    s.utf8 = XInternAtom(display, "UTF8_STRING", False);
    s.owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // A name of letters and spaces, as a scanner or a stuck key would leave.
    s.text.reserve(static_cast<size_t>(length));
    while (static_cast<long>(s.text.size()) < length)
        s.text += "Ann Lee ";
    s.text.resize(static_cast<size_t>(length));

    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!s.window && Clock::now() < deadline) {
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root)
            s.window = event.xmap.window;
    }
    bool ok = s.window != 0;
    Damage damage = 0;
    if (ok) {
        damage = XDamageCreate(display, s.window, XDamageReportRawRectangles);
        // No window manager gives the window the keyboard, so the agent's desk does.
        XSetInputFocus(display, s.window, RevertToParent, CurrentTime);
        ok = waitStill(s, std::chrono::milliseconds(300), std::chrono::seconds(10));
    }
    if (ok && length > 0) {
        XSetSelectionOwner(display, s.clipboard, s.owner, CurrentTime);
        key(s, XK_Control_L, true);
        const auto start = Clock::now();
        key(s, XK_v, true);
        key(s, XK_v, false);
        key(s, XK_Control_L, false);
        XFlush(display);
        const long long ns = waitBoxDamage(s, start, true, std::chrono::seconds(120));
        ok = ns >= 0;
        if (ok)
            std::printf("%s-paste-%ld %lld\n", name.c_str(), length, ns);
        ok = ok && waitStill(s, std::chrono::milliseconds(50), std::chrono::seconds(120));
    }
    for (int k = 0; ok && k < keys; ++k) {
        const auto start = Clock::now();
        key(s, XK_a, true);
        key(s, XK_a, false);
        XFlush(display);
        const long long ns = waitBoxDamage(s, start, false, std::chrono::seconds(60));
        ok = ns >= 0;
        if (ok) {
            std::printf("%s-key-%ld %lld\n", name.c_str(), length, ns);
            ok = waitStill(s, std::chrono::milliseconds(15), std::chrono::seconds(60));
        }
    }
    if (!ok)
        std::fprintf(stderr, "key-probe: %s stopped answering at %ld characters\n", name.c_str(),
                     length);
    if (damage)
        XDamageDestroy(display, damage);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XDestroyWindow(display, s.owner);
    XSync(display, True);
    return ok;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // a window gone with its program
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: key-probe NAME=PROGRAM LENGTH KEYS\n", stderr);
        return 2;
    }
    const std::string argument = argv[1];
    const auto eq = argument.find('=');
    if (eq == std::string::npos) {
        std::fprintf(stderr, "key-probe: cannot read \"%s\"\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("key-probe: cannot open the display in $DISPLAY\n", stderr);
        return 1;
    }
    int damageError = 0, xtest = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &xtest, &damageError, &major, &minor)) {
        std::fputs("key-probe: the X server lacks DAMAGE or XTEST\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const bool ok = run(display, argument.substr(0, eq), argument.substr(eq + 1),
                        std::atol(argv[2]), std::atoi(argv[3]));
    std::fflush(stdout);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
