#pragma once
// What the probes that drive a program through the X server share: the display in $DISPLAY with
// DAMAGE and XTEST, the NAME=PROGRAM arguments, and a program started on that display with its
// first top-level window found, watched for Damage and given the keyboard (no window manager
// runs, so the probe does what the agent's desk would). Times are read between XTest's fake
// input and the Damage that answers it: events are polled, every 20 µs while a Damage is
// awaited and every 100 µs while the window is left still. Events other than Damage are handed
// to the caller where it asks for them (the key probe serves the clipboard so).

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace xprobe {

using Clock = std::chrono::steady_clock;
using OtherEvent = std::function<void(XEvent&)>;

// The display with both extensions and X errors ignored, or null once the probe has said why.
Display* openDisplay(const char* probe);

struct NamedProgram {
    std::string name;
    std::string path;
};

// NAME=PROGRAM, or nothing once the probe has said it cannot read it.
std::optional<NamedProgram> namedProgram(const char* probe, const std::string& argument);

struct Started {
    pid_t pid = 0;
    Window window = 0; // 0 where none was mapped within 20 s
    Damage damage = 0;
};

Started start(Display* display, const std::string& path);
// Ends the program and forgets its window.
void stop(Display* display, const Started& started);

bool touches(const XRectangle& a, const XRectangle& b);

// Reads events until the window has had no Damage for `still`; false past `limit`.
bool waitStill(Display* display, std::chrono::milliseconds still, std::chrono::seconds limit,
               const OtherEvent& other = {});

// Reads events until a Damage on the window reaches the box (and, where given, `counts` says it
// counts): the nanoseconds since `since`, or -1 past `limit`.
long long waitDamage(Display* display, Window window, const XRectangle& box,
                     Clock::time_point since, std::chrono::seconds limit,
                     const OtherEvent& other = {}, const std::function<bool()>& counts = {});

} // namespace xprobe
