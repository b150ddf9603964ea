"""A second start on the same desk brings the running window forward.

In a private session, on X11 under openbox and GNOME's mutter and on Wayland under weston (on X,
for its keyboard), or with `plasma` on Wayland under KWin: starts the program, books a seat over
AT-SPI, puts another window in front of it, then starts the program a second time with a
launcher's token. The second start must end with status 0 and its line at once, one window of
the program must be left, and its booking kept: the next booking takes the next seat. The first
window must come forward under X11 (the window manager's _NET_ACTIVE_WINDOW and stacking) and,
where the compositor offers xdg-activation, on Wayland (the frame's active state); weston offers
none, and KWin refuses a token it did not issue and marks the window as asking for attention. On
KWin the user has clicked in the window in front first, as one working there has: with no input
in it, KWin 6.7 lets any window come forward, token or none.
Without a session bus, a start opens its window as before. Run with the system interpreter,
which has pyatspi; where GNOME has no X11 session (mutter 50), the test says so and leaves mutter
out:
single_instance_test.py PROGRAM [plasma]
"""

import os
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (Checks, find, press, private_session, run, start_on_bus,  # noqa: E402
                     wait_for, WESTON_TOPLEVEL)

WINDOW_TITLE = "Welcome To Tamrix Air"
APP_ID = "com.tamrixair.Reservations"
# Long enough for a loaded machine, far shorter than the time a second window would stay.
SECOND_START_LIMIT = 10


def root_property(name, env=None):
    shown = run(["xprop", "-root", name], capture_output=True, text=True, env=env).stdout
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", shown)]


def x11_windows(*query):
    """The shown X windows that xdotool finds by the query, by default the program's: by the
    instance of its WM_CLASS, for mutter 48 draws title bars in windows of another program's that
    carry the window's title."""
    query = query or ("--classname", "tamrix-air")
    return [int(w) for w in run(["xdotool", "search", "--onlyvisible", *query],
                                capture_output=True, text=True).stdout.split()]


def weston_toplevels(env):
    graph = run(["timeout", "3", "weston-debug", "scene-graph"], env=env, capture_output=True,
                text=True).stdout
    return re.findall(WESTON_TOPLEVEL, graph)


def offers_activation(env):
    """Whether the compositor offers xdg-activation, by wayland-info's list of its globals."""
    listed = run(["wayland-info"], env=env, capture_output=True, text=True).stdout
    return "xdg_activation_v1" in listed


def book(app, name):
    """Books a seat for the name over AT-SPI; returns the ticket's seat line."""
    import pyatspi
    window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
    name_box = find(window, "Passenger Name", pyatspi.ROLE_TEXT)
    ticket = find(window, "Ticket", pyatspi.ROLE_TEXT)
    name_box.queryEditableText().setTextContents(name)
    wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == name)
    press(find(window, "ASSIGN SEAT", pyatspi.ROLE_PUSH_BUTTON))
    lines = wait_for("the ticket", lambda: (lambda text: f"Passenger: {name}" in text and text)(
        ticket.queryText().getText(0, -1))).split("\n")
    return lines[2]


def frame_is_active(app):
    import pyatspi
    window = find(app, WINDOW_TITLE)
    return window is not None and window.getState().contains(pyatspi.STATE_ACTIVE)


def start_again(session, program, env, check, where):
    """Starts the program a second time and checks that it ends with its line; returns the
    process, left running if it did not end, so that its window is counted."""
    started = time.monotonic()
    second = session.start([program], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    try:
        said, _ = second.communicate(timeout=SECOND_START_LIMIT)
    except subprocess.TimeoutExpired:
        check(False, f"{where}: the second start ends within {SECOND_START_LIMIT} s: it was "
                     "still running")
        return second
    print(f"{where}: the second start took {time.monotonic() - started:.2f} s")
    check(second.returncode == 0 and "already running" in said,
          f"{where}: the second start ends with status 0 and says the program runs already: "
          f"status {second.returncode}, said {said.strip()!r}")
    return second


def settled(what, condition):
    """Waits a while for what a window manager or compositor does next; whether it came is for
    the check that follows to say."""
    try:
        wait_for(what, condition, timeout=5)
    except AssertionError:
        pass


def on_x11(session, program, desktop, check, manager):
    folder = session.folder
    session.start_window_manager(manager)
    where = f"x11 under {manager}"
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    errors = open(folder / f"x11-{manager}.err", "w+")
    first, app = start_on_bus(session, desktop, [program], env, errors)
    window = wait_for("the window", lambda: (x11_windows() or [None])[0])
    check(book(app, "Ann Lee") == "Seat 1B (Aisle)", f"{where}: the first booking takes 1B")

    cover = session.start(["xmessage", "-geometry", "900x700+0+0", "in front"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    covering = wait_for("the other window", lambda: (x11_windows("--class", "Xmessage")
                                                      or [None])[0])
    # Asked again until it holds: a window manager ignores a request for a window it has not
    # taken over yet, which on a loaded machine can be a while after the window is mapped.
    def cover_active():
        run(["xdotool", "windowactivate", str(covering)], capture_output=True)
        return root_property("_NET_ACTIVE_WINDOW") == [covering]

    wait_for("the other window active", cover_active, step=0.5)

    # A launcher's token carries the time of the click that started it, on the X server's clock,
    # which is the system's monotonic clock in milliseconds.
    clicked = int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000) & 0xFFFFFFFF
    second_env = dict(env, DESKTOP_STARTUP_ID=f"tamrix-test-{os.getpid()}_TIME{clicked}")
    second = start_again(session, program, second_env, check, where)
    settled("the window active", lambda: root_property("_NET_ACTIVE_WINDOW") == [window])
    windows = x11_windows()
    check(windows == [window], f"{where}: one window of the program is shown: {windows}")
    active = root_property("_NET_ACTIVE_WINDOW")
    check(active == [window], f"{where}: the window manager made the first window active again: "
                              f"active {active}, the program's {window}, the other {covering}")
    stacking = root_property("_NET_CLIENT_LIST_STACKING")
    check(stacking[-1:] == [window], f"{where}: the first window is on top: stacking {stacking}")
    seat = book(app, "Bob Day")
    check(seat == "Seat 2B (Aisle)", f"{where}: the booking is kept, the next one takes 2B: {seat}")
    check(first.poll() is None, f"{where}: the first start still runs")
    programs = [a.name for a in desktop if a is not None and a.name == "Tamrix Air Reservations"]
    check(len(programs) == 1, f"{where}: one program on the accessibility bus: {programs}")
    session.stop(second)

    # Without a session bus nothing can be asked, and a start opens its window as it always did.
    alone = session.start([program], env=dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path="
                                              + str(folder / "no-bus")),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = wait_for("a window without a bus", lambda: len(x11_windows()) == 2
                         or alone.poll() is not None)
    except AssertionError:
        shown = False
    check(shown and alone.poll() is None,
          f"{where}: without a session bus a start opens its window: {x11_windows()}, "
          f"status {alone.poll()}")
    session.stop(alone)
    session.stop(cover)
    session.stop(first)


# KWin's account of the program's windows: whether each is active and demands attention.
_KWIN_WINDOWS = f"""
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; i++)
    if (all[i].caption.indexOf("{WINDOW_TITLE}") == 0)
        print("window active=" + all[i].active + " attention=" + all[i].demandsAttention);"""

# Where KWin shows the window in front, in its output's logical pixels.
_KWIN_COVER = """
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; i++)
    if (all[i].caption == "Flower")
        print("cover " + all[i].frameGeometry.x + " " + all[i].frameGeometry.y + " "
              + all[i].frameGeometry.width + " " + all[i].frameGeometry.height);"""


def click_in_kwin_cover(session, output):
    """Clicks in the middle of the window in front through KWin's output window on X, as the
    user does who works in it: KWin 6.7 keeps a window from coming forward only over a window
    that has had the user's input since."""
    shown = wait_for("KWin's account of the window in front",
                     lambda: session.kwin_script(_KWIN_COVER))
    x, y, width, height = (round(float(n)) for n in shown[0].split()[1:])
    origin = re.search(r"Position: (\d+),(\d+)", run(
        ["xdotool", "getwindowgeometry", str(output)], capture_output=True, text=True).stdout)
    at = (x + width // 2, y + height // 2)
    run(["xdotool", "mousemove", str(int(origin.group(1)) + at[0]),
         str(int(origin.group(2)) + at[1]), "click", "1"], check=True)
    # KWin reads the pointer's move and the click in one go from X: once it tells the pointer
    # there, it has had the click too.
    wait_for("KWin to have the click", lambda: session.kwin_script(
        'print("pointer " + workspace.cursorPos.x + " " + workspace.cursorPos.y);')
        == [f"pointer {at[0]} {at[1]}"])


def on_wayland(session, program, desktop, check, compositor):
    where = f"wayland on {compositor}"
    if compositor == "kwin":
        # KWin 6.7 tells a refused request for a token among its debug lines.
        output = session.start_kwin(debug=["kwin_core"])
        ours = lambda: session.kwin_script(_KWIN_WINDOWS)
    else:
        # On X, so that weston has a keyboard and gives a window the focus: headless, none is
        # active.
        session.start_weston_on_x([1])
        ours = lambda: [t for t in weston_toplevels(env) if t[1] == APP_ID]
    env = session.wayland_environment(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    errors = open(session.folder / f"wayland-{compositor}.err", "w+")
    first, app = start_on_bus(session, desktop, [program], env, errors)
    wait_for("the window active", lambda: frame_is_active(app))
    check(book(app, "Ann Lee") == "Seat 1B (Aisle)", f"{where}: the first booking takes 1B")

    cover = session.start(["weston-flower"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    wait_for("the other window in front", lambda: not frame_is_active(app))
    if compositor == "kwin":
        click_in_kwin_cover(session, output)

    activation = offers_activation(env)
    print(f"{where}: the compositor", "offers" if activation else "does not offer",
          "xdg-activation")
    second_env = dict(env, XDG_ACTIVATION_TOKEN=f"tamrix-test-{os.getpid()}")
    logged = len(session.kwin_log.read_text(errors="replace")) if compositor == "kwin" else 0
    second = start_again(session, program, second_env, check, where)
    if compositor == "kwin":
        # A real launcher's token is one KWin issued; it refuses this one, as it refuses focus
        # stealing, and marks the window as asking for attention.
        settled("the window to ask for attention", lambda: "attention=true" in " ".join(ours()))
        shown = ours()
        check(shown == ["window active=false attention=true"],
              f"{where}: one window of the program, handed the token: KWin, which did not issue "
              f"it, leaves it behind asking for attention: {shown}")
        # A window without the launcher's token asks KWin for one of its own, which KWin
        # refuses while the window in front is active, and says so.
        refused = [line for line in session.kwin_log.read_text(errors="replace")[logged:]
                   .splitlines() if "Cannot grant a token" in line]
        check(not refused, f"{where}: the window asked with the launcher's token, not one of its "
                           f"own: KWin said {refused}")
    else:
        if activation:
            settled("the window active", lambda: frame_is_active(app))
            check(frame_is_active(app), f"{where}: the compositor made the first window active")
        shown = wait_for("the compositor's windows", ours)
        check(len(shown) == 1, f"{where}: one window of the program is shown: {shown}")
    seat = book(app, "Bob Day")
    check(seat == "Seat 2B (Aisle)", f"{where}: the booking is kept, the next one takes 2B: {seat}")
    check(first.poll() is None, f"{where}: the first start still runs")
    programs = [a.name for a in desktop if a is not None and a.name == "Tamrix Air Reservations"]
    check(len(programs) == 1, f"{where}: one program on the accessibility bus: {programs}")
    for process in (second, cover, first):
        session.stop(process)
    if compositor == "kwin":
        session.stop_compositor()


def main():
    from session import Unavailable

    program, desktop_name = sys.argv[1], (sys.argv[2:] or ["reference"])[0]
    check = Checks()
    with private_session(check) as session:
        session.open()
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)
        if desktop_name == "plasma":
            on_wayland(session, program, desktop, check, "kwin")
            return check.exit_status()
        # Weston first: its output window is found before a window manager frames it.
        on_wayland(session, program, desktop, check, "weston")
        # Mutter weighs the time a launcher's token carries against the user's last input, and
        # refuses a window that asks with an older one; openbox lets an application's request
        # through.
        for manager in ("openbox", "mutter"):
            try:
                on_x11(session, program, desktop, check, manager)
            except Unavailable as error:
                print(f"not run: x11 under {manager}: {error}")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
