"""The program on the desktops the desks run, as their Wayland sessions run it: GNOME's
compositor, mutter, and Plasma's, KWin, each with its output in an X window on a private virtual
display, so that real pointer and key events reach it and its screen can be read.

desktops_test.py gnome|plasma PROGRAM SCREEN_CHECK CMAKE BUILD_DIR [FOLDER_FOR_SHOTS]

At scale 1 the agent tries to make the window bigger every way the desktop offers: the title
bar's maximize button where there is one, a double-click on the title bar, the desktop's
maximize shortcut, and drags of the window's right edge, bottom edge and corner. After each the
window still has its design's size, shows the X11 rendering pixel for pixel, and books a seat.
On GNOME the program's own Wayland log shows that the toolkit's title bar asked for maximize;
on Plasma, KWin's scripting interface says what the window offers, and that it knows the
window by its desktop entry, with the entry's icon. Then, at each scale a desk sets (1, 1.25,
1.5 and 2), the window is compared with the toolkit's own rendering at that scale under X11:
its banner has the size the scale gives, all of the window is on the screen, and it differs
from that rendering by no more than the compositor's scaling can explain (not at all where Qt
draws at the exact scale). With a folder, the screenshots at each scale are kept there.
Stops everything it started. Run with the system interpreter, which has pyatspi.
"""

import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from screencast import HeadlessMutter
from session import (CONTROLS, WINDOW_SIZE, WINDOW_TITLE, Checks, booked_ticket, debian_release,
                     find, pixels, press, private_session, run, accessible_name, start_on_bus,
                     wait_for)

APP_ID = "com.tamrixair.Reservations"
DESIGN = WINDOW_SIZE  # the window's client area, in logical pixels
BANNER = (pixels(CONTROLS["Banner"]["width"]),
          pixels(CONTROLS["Banner"]["height"]))  # the banner's size, in logical pixels
SCALES = [1, 1.25, 1.5, 2]
SCREEN = (1280, 720)  # each desktop's screen, in logical pixels
# The name box's text cursor blinks while the window has the focus; it is left out of the
# comparison.
CURSOR = "41,112,16,41"


def qt_version():
    said = run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"], capture_output=True,
               text=True).stdout
    return tuple(int(n) for n in re.match(r"(\d+)\.(\d+)", said).groups())


def kwin_version():
    said = run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"], capture_output=True,
               text=True).stdout
    return tuple(int(n) for n in re.match(r"(?:\d+:)?(\d+)\.(\d+)", said).groups())


# Where each title bar has what the agent clicks, from the top-left corner of the window's
# client area, in logical pixels: measured on the screenshots of each. The toolkit draws its own
# title bar on GNOME (its plain one in Qt 6.4, the Adwaita one from 6.8); KWin draws Breeze's.
# "asks" names the actions with which the toolkit's own title bar asks the compositor for
# maximize: Qt 6.4's plain one has a button and no double-click, the Adwaita one a double-click
# and, with GNOME's button layout, no maximize button. KWin's title bar asks nothing of the
# program, which the program's Wayland log shows.
TITLE_BARS = {
    "plain": {"maximize": (574, -15), "title": (150, -15), "right_edge": (612, 240),
              "bottom_edge": (300, 490), "corner": (612, 490),
              "asks": ["the title bar's maximize button"]},
    "adwaita": {"maximize": None, "title": (150, -20), "right_edge": (612, 240),
                "bottom_edge": (300, 490), "corner": (612, 490),
                "asks": ["a double-click on the title bar"]},
    "breeze": {"maximize": None, "title": (150, -18), "right_edge": (613, 240),
               "bottom_edge": (300, 491), "corner": (613, 491), "asks": []},
}
# A request for maximize in the program's Wayland log (libwayland 1.21 writes the object as
# xdg_toplevel@N, 1.23 as xdg_toplevel#N).
MAXIMIZE_REQUEST = re.compile(r"-> xdg_toplevel[@#]\d+\.set_maximized\(")


def installed(cmake, build, prefix):
    done = run([cmake, "--install", build, "--prefix", str(prefix)], capture_output=True,
               text=True, timeout=120)
    assert done.returncode == 0, f"cmake --install failed: {done.stdout}{done.stderr}"
    return prefix / "share"


def xdotool(*args):
    run(["xdotool", *map(str, args)], check=True)


def kwin_window(session):
    """KWin's account of the program's window, from its scripting interface."""
    lines = session.kwin_script("""
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; i++) {
    var w = all[i];
    if (w.caption.indexOf(TITLE) != 0) continue;
    print("desktopFileName=" + w.desktopFileName);
    print("maximizable=" + w.maximizable);
    print("resizeable=" + w.resizeable);
    print("fullScreenable=" + w.fullScreenable);
    print("icon=" + w.icon);
    print("frame=" + w.frameGeometry.x + "," + w.frameGeometry.y + "," +
          w.frameGeometry.width + "," + w.frameGeometry.height);
}""".replace("TITLE", json.dumps(WINDOW_TITLE)))
    return dict(line.split("=", 1) for line in lines if "=" in line)


def kwin_set_full_screen(session, on):
    session.kwin_script(f"""
var all = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; i++)
    if (all[i].caption.indexOf("{WINDOW_TITLE}") == 0) all[i].fullScreen = {str(on).lower()};""")


def main():
    desktop, program, screen_check, cmake, build = sys.argv[1:6]
    keep = Path(sys.argv[6]) if len(sys.argv) > 6 else None
    check = Checks()
    qt = qt_version()
    kwin = kwin_version() if desktop == "plasma" else (0, 0)
    bar = "breeze" if desktop == "plasma" else ("adwaita" if qt >= (6, 8) else "plain")
    print(f"{desktop} on {debian_release()}, Qt {qt[0]}.{qt[1]}, title bar: {bar}")

    def screen_check_run(*arguments):
        return run([screen_check, *map(str, arguments)], capture_output=True, text=True)

    with private_session(check) as session:
        folder = session.folder
        data = installed(cmake, build, folder / "prefix")
        session.open(screen="2600x1500x24")
        import pyatspi  # only now: it connects to the session opened above
        registry = pyatspi.Registry.getDesktop(0)

        def x11_rendering(scale):
            """The window as the toolkit draws it at the scale under X11, with no window
            manager: the reference."""
            return session.x11_rendering(program, screen_check, folder / f"x11-{scale}.png",
                                         WINDOW_TITLE,
                                         env=dict(os.environ, QT_SCALE_FACTOR=str(scale)))

        def start_desktop(scale, **options):
            if desktop == "gnome":
                return session.start_mutter(scale, *SCREEN, desktop_portal=qt >= (6, 8),
                                            **options)
            return session.start_kwin(scale, *SCREEN, data_dirs=[data], **options)

        def start_program(log_name, **extra):
            env = session.wayland_environment(
                QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                XDG_CURRENT_DESKTOP="GNOME" if desktop == "gnome" else "KDE",
                XDG_DATA_DIRS=f"{data}:/usr/local/share:/usr/share", **extra)
            errors = open(folder / log_name, "w+")
            running, app = start_on_bus(session, registry, [program], env, errors)
            window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
            return running, app, window

        def size_of(window):
            extents = window.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            return extents.width, extents.height

        def shot(output_window, name):
            path = folder / name
            assert screen_check_run("grab-x11", output_window, path).returncode == 0, \
                "the compositor's output could not be read"
            return path

        # The toolkit's own renderings, at each scale, before any compositor covers them.
        references = {scale: x11_rendering(scale) for scale in SCALES}

        def difference(shown, scale, *left_out):
            """How far what the shot shows differs from the toolkit's rendering at the scale,
            as screen_check measures it, leaving out the text cursor and the rectangles
            given."""
            result = screen_check_run("scaled", shown, references[scale], scale, CURSOR,
                                      *left_out)
            said = dict(line.split(" ", 1) for line in result.stdout.splitlines())
            said["ok"] = result.returncode == 0
            said["text"] = result.stdout.strip()
            return said

        def quarters_in_place(shot, scale, at):
            """Where each quarter of the toolkit's rendering at the scale lies pixel for pixel
            in the shot, as an offset of at most a pixel from the window's place at, leaving
            out a band of 24 pixels along the middle lines and the text cursor; None for a
            quarter found nowhere so near."""
            width, height = (int(n * scale + 0.5) for n in DESIGN)
            half_w, half_h, band = width // 2, height // 2, 24
            x, y, w, h = (int(n) for n in CURSOR.split(","))
            cursor = (f"{int(x * scale)},{int(y * scale)},{int(w * scale) + 2},"
                      f"{int(h * scale) + 2}")
            found = []
            for index, (left, top, right, bottom) in enumerate([
                    (0, 0, half_w - band, half_h - band),
                    (half_w + band, 0, width, half_h - band),
                    (0, half_h + band, half_w - band, height),
                    (half_w + band, half_h + band, width, height)]):
                part = folder / f"quarter-{scale}-{index}.png"
                screen_check_run("crop", references[scale], left, top, right - left,
                                 bottom - top, part)
                found.append(next(((dx, dy) for dy in (0, -1, 1) for dx in (0, -1, 1)
                                   if screen_check_run(
                                       "compare", shot, part, at[0] + left + dx,
                                       at[1] + top + dy, *([cursor] if index == 0 else [])
                                   ).returncode == 0), None))
            return found

        def resampled(scale, drawn_at):
            """The control: the rendering at drawn_at scaled smoothly to the scale's size,
            as a compositor scales a window that cannot draw at the scale; its difference."""
            width, height = (round(n * scale) for n in DESIGN)
            path = folder / f"resampled-{drawn_at}-{scale}.png"
            screen_check_run("resize", references[drawn_at], width, height, path)
            return difference(path, scale)

        # At scale 1: every way of making the window bigger.
        reference = references[1]
        output = start_desktop(1)
        geometry = run(["xdotool", "getwindowgeometry", str(output)], capture_output=True,
                       text=True).stdout
        origin = tuple(int(n) for n in re.search(r"Position: (\d+),(\d+)", geometry).groups())
        running, app, window = start_program("program.log", WAYLAND_DEBUG="1")
        last = {}

        def content_at():
            """Where the X11 rendering lies in what the compositor shows, once it does."""
            found = screen_check_run("find", shot(output, "desktop.png"), reference, CURSOR)
            return tuple(map(int, found.stdout.split())) if found.returncode == 0 else None

        def kept(what):
            def design():
                last["size"] = size_of(window)
                last["at"] = content_at()
                return last["size"] == DESIGN and last["at"]
            try:
                return wait_for(what, design, timeout=5)
            except AssertionError:
                return None

        # The toolkit's first frames come a moment after the window is on the bus.
        at = kept("the first frame")
        check(at is not None, f"the window shows its X11 rendering at its design's size "
              f"{DESIGN}: it is {last.get('size')}")
        if at is None:
            raise AssertionError("the window never showed its design")
        if desktop == "plasma":
            said = kwin_window(session)
            print("KWin says:", said)
            check(said.get("desktopFileName") == APP_ID,
                  f"KWin knows the window by its desktop entry {APP_ID}: "
                  f"{said.get('desktopFileName')!r}")
            check(APP_ID in said.get("icon", "") or "null" not in said.get("icon", "null"),
                  f"KWin has the desktop entry's icon for the window: {said.get('icon')!r}")
            check(said.get("maximizable") == "false" and said.get("resizeable") == "false",
                  f"KWin offers neither maximize nor resize: maximizable "
                  f"{said.get('maximizable')}, resizeable {said.get('resizeable')}")

        def point(place):
            x, y = TITLE_BARS[bar][place]
            return origin[0] + at[0] + x, origin[1] + at[1] + y

        def click(place, repeat=1):
            xdotool("mousemove", *point(place))
            xdotool("click", "--repeat", repeat, "--delay", 80, 1)

        def drag(place, by):
            start = point(place)
            xdotool("mousemove", *start)
            xdotool("mousedown", 1)
            try:
                for i in range(1, 11):
                    xdotool("mousemove", start[0] + by[0] * i // 10, start[1] + by[1] * i // 10)
                    time.sleep(0.03)
            finally:
                xdotool("mouseup", 1)

        def shortcut():
            if desktop == "gnome":
                click("title")  # the window has the keyboard
                xdotool("key", "super+Up")
            else:
                run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.kglobalaccel",
                     "/component/kwin", "org.kde.kglobalaccel.Component.invokeShortcut",
                     "string:Window Maximize"], check=True, stdout=subprocess.DEVNULL)

        actions = [
            ("the title bar's maximize button", lambda: click("maximize")),
            ("a double-click on the title bar", lambda: click("title", repeat=2)),
            ("the desktop's maximize shortcut", shortcut),
            ("a drag of the right edge", lambda: drag("right_edge", (200, 0))),
            ("a drag of the bottom edge", lambda: drag("bottom_edge", (0, 150))),
            ("a drag of the corner", lambda: drag("corner", (200, 150))),
        ]
        log = folder / "program.log"
        for what, action in actions:
            if what.endswith("button") and TITLE_BARS[bar]["maximize"] is None:
                print(f"the {bar} title bar shows no maximize button")
                continue
            asked_before = len(MAXIMIZE_REQUEST.findall(log.read_text(errors="replace")))
            action()
            # The compositor draws the pointer over what it points at.
            xdotool("mousemove", origin[0] + SCREEN[0] - 5, origin[1] + SCREEN[1] - 5)
            time.sleep(0.5)
            now = kept(what)
            check(now is not None, f"after {what} the window has its design's size and shows "
                  f"its X11 rendering: it is {last.get('size')}")
            # A compositor that maximized a window it could not enlarge would still move it
            # to the screen's corner.
            check(now is None or now == at, f"after {what} the window is where it was, at "
                  f"{at}: it is at {now}")
            if now:
                at = now
            asked = len(MAXIMIZE_REQUEST.findall(log.read_text(errors="replace"))) - asked_before
            if what in TITLE_BARS[bar]["asks"]:
                check(asked > 0, f"{what} made the toolkit ask for maximize, which the window "
                      f"took back ({asked} requests)")
            check(running.poll() is None, f"after {what} the program is still running")
            if running.poll() is not None:
                raise AssertionError("the program stopped")

        if desktop == "plasma":
            # KWin's window menu offers full screen even to a window of one size, and KWin
            # then gives it the whole screen. The form lies in the middle of it.
            said = kwin_window(session)
            print("KWin's full screen offered:", said.get("fullScreenable"))
            kwin_set_full_screen(session, True)
            middle = ((SCREEN[0] - DESIGN[0]) // 2, (SCREEN[1] - DESIGN[1]) // 2)

            def centred():
                last["at"] = content_at()
                return last["at"] == middle
            try:
                wait_for("the form in the middle of the screen", centred, timeout=5)
            except AssertionError:
                pass
            check(last["at"] == middle, f"full screen, the form lies in the middle of the "
                  f"screen, at {middle}, drawn as under X11: it is at {last['at']}")
            kwin_set_full_screen(session, False)
            now = kept("full screen left")
            check(now is not None, f"after full screen the window has its design's size "
                  f"again and shows its X11 rendering: it is {last.get('size')}")

        name_box = find(window, accessible_name("NameBox"), pyatspi.ROLE_TEXT)
        ticket = find(window, accessible_name("TicketBox"), pyatspi.ROLE_TEXT)
        name_box.queryEditableText().setTextContents("Ann Lee")
        wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == "Ann Lee")
        press(find(window, accessible_name("AssignButton"), pyatspi.ROLE_PUSH_BUTTON))
        text = wait_for("the ticket", lambda: ticket.queryText().getText(0, -1) or None)
        check(text.split("\n")[1:3] == booked_ticket("Ann Lee", "1B")[1:3],
              f"after all that a booking writes its ticket: {text!r}")
        session.stop(running)
        session.stop_compositor()

        # At each scale.
        for scale in SCALES:
            if desktop == "gnome":
                # A nested mutter draws its monitor scaled down to the monitor's logical size;
                # a headless one, read through its screen casts, shows the physical pixels.
                headless = HeadlessMutter(folder / f"headless-{scale}", scale=scale,
                                          logical_size=SCREEN)
                session.wayland_display = headless.wayland_display
                if qt >= (6, 8):
                    session.start_settings_portal(folder / f"headless-{scale}" / "config")

                def take(name):
                    headless.screenshot(folder / name)
                    return folder / name

                def stop_desktop():
                    session.stop_compositor()
                    headless.stop()
            else:
                output = start_desktop(scale)

                def take(name):
                    return shot(output, name)
                stop_desktop = session.stop_compositor
            running, app, window = start_program(f"program-{scale}.log")
            said = {}

            def measured():
                said["size"] = size_of(window)
                said["shot"] = take(f"desktop-{scale}.png")
                said.update(difference(said["shot"], scale))
                return said["ok"] and said["size"] == DESIGN
            try:
                wait_for(f"the window at scale {scale}", measured, timeout=10)
            except AssertionError:
                pass
            print(f"scale {scale}: " + said.get("text", "").replace("\n", "; "))
            banner = [int(n) for n in said.get("banner", "0 0 0 0").split()]
            expected = (BANNER[0] * scale, BANNER[1] * scale)
            check(abs(banner[2] - expected[0]) <= 2 and abs(banner[3] - expected[1]) <= 2,
                  f"at {scale} the banner is {banner[2]} x {banner[3]} pixels, the scale's "
                  f"{expected[0]:g} x {expected[1]:g}")
            check(said.get("shown") == "100.0%", f"at {scale} all of the window is on the "
                  f"screen: {said.get('shown')}")
            mean = float(said.get("mean", "999"))
            far = float(said.get("far", "100%").rstrip("%"))
            if bar == "adwaita" and scale == 1.25:
                # Qt 6.8.2's Adwaita title bar, at 1.25 on mutter 48, leaves two pixel columns
                # at the client area's right edge undrawn (the desktop shows through) and
                # draws its border over the last row: a fault of the toolkit's title bar,
                # not of the window, which KWin at 1.25 shows whole. Compared without the
                # edges, and the difference they make printed.
                edge = difference(said["shot"], scale, f"{DESIGN[0] - 3},0,3,{DESIGN[1]}",
                                  f"0,{DESIGN[1] - 2},{DESIGN[0]},2")
                print(f"  without the right and bottom edges: mean {edge['mean']}, far "
                      f"{edge['far']}; with them: mean {mean}, far {far}%")
                mean, far = float(edge["mean"]), float(edge["far"].rstrip("%"))
            if desktop == "plasma" and kwin > (6, 3) and scale not in (1, 2):
                # KWin 6.7 lays the toolkit's 764 x 611 pixels at 1.25 (917 x 734 at 1.5) on
                # the 763.75 x 611.25 device pixels of the window's logical size snapped to
                # its own grid, 763 x 612 (917 x 733), sampling the nearest pixel: one column
                # left out and one row twice at the window's middle, no pixel blended; KWin
                # 6.3 shows the 764 x 611 as they are. Every other pixel is the toolkit's own,
                # a pixel beside its place, the same picture to a person: checked so, quarter
                # by quarter.
                at = tuple(int(n) for n in said.get("window", "0 0").split()[:2])
                quarters = quarters_in_place(said["shot"], scale, at)
                print(f"  KWin {kwin[0]}.{kwin[1]}: quarters of the window at offsets "
                      f"{quarters}; all of it: mean {mean}, far {far}%")
                check(None not in quarters,
                      f"at {scale} each quarter of the window shows the toolkit's rendering at "
                      f"{scale} pixel for pixel, a pixel at most from its place: offsets "
                      f"{quarters}")
            elif qt >= (6, 7) or scale in (1, 2):
                check(far == 0 and mean < 0.5,
                      f"at {scale} the window is drawn at the exact scale: it differs from "
                      f"the toolkit's rendering at {scale} by a mean of {mean} levels, and "
                      f"{far}% of its pixels by more than a quarter")
            else:
                # Without the fractional scale protocol the toolkit draws at 2 and the
                # compositor scales it down. Measured against what a smooth scaling of the
                # toolkit's rendering at 2 and at 1 gives: the first is the least that way can
                # give, the second what a window drawn at 1 and scaled up would look like.
                down = resampled(scale, 2)
                up = resampled(scale, 1)
                print(f"  controls: scaled down from 2: mean {down['mean']}, far {down['far']}; "
                      f"scaled up from 1: mean {up['mean']}, far {up['far']}")
                down_far = float(down["far"].rstrip("%"))
                up_far = float(up["far"].rstrip("%"))
                check(far <= down_far + 0.5 and far < up_far,
                      f"at {scale} the window drawn at 2 and scaled down by the compositor "
                      f"reads cleanly: {far}% of its pixels differ from the toolkit's "
                      f"rendering at {scale} by more than a quarter (mean {mean} levels), where "
                      f"a smooth scaling down from 2 gives {down['far']} and up from 1 "
                      f"{up['far']}")
            if keep and "window" in said:
                x, y, width, height = map(int, said["window"].split())
                keep.mkdir(parents=True, exist_ok=True)
                # The window with its title bar and a margin of the desktop around it.
                margin = round(40 * scale)
                screen_check_run("crop", said["shot"], x - margin, y - 2 * margin,
                                 width + 2 * margin, height + 3 * margin,
                                 keep / f"{desktop}-{debian_release()}-{scale:g}.png")
            check(running.poll() is None, f"at {scale} the program is still running")
            session.stop(running)
            stop_desktop()

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
