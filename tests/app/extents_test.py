"""Where assistive technology is told each control is, against where the screen shows it.

A magnifier that follows the focus, and a screen reader's mouse review, go where the AT-SPI
extents say. Starts a private session (a large virtual X display, a D-Bus session bus and the
AT-SPI bus) and the program in it once per scale: set by QT_SCALE_FACTOR, and by Xft.dpi as an
X11 desktop sets its scale. Each time it reads the extents of every control and seat, takes a
screenshot and checks them against the pixels:
- near the middle and the four corners of a control's extents the screen shows the control's
  own colour (its design's, written out here), and the toggles' pictures lie inside theirs;
- the window's extents and a message box's are those of their X windows, and the OK button
  lies inside its box;
- extents relative to the window are the screen's, moved by the window's place.
Stops everything it started.

`extents_test.py toolkit TOOLKIT_WINDOW` is the canary of the correction of places
(corrections/accessible_proxy.cpp): a window of the toolkit alone, a line edit, at
QT_SCALE_FACTOR=2, its box's extents and whether a point near its X window's far corner is in it,
against its X window's place in the X server's pixels. It passes while the toolkit tells logical
pixels where the correction is on, and fails with fault_gone once the extents are the X window's,
or with fault_uncorrected where the fault is there and the correction off.

Run with the system interpreter:
extents_test.py PROGRAM SCREEN_CHECK
extents_test.py toolkit TOOLKIT_WINDOW
"""

import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (Checks, extents, fault_gone, fault_uncorrected, find,  # noqa: E402
                     press, private_session, run, start_on_bus, toolkit_release, wait_for, walk,
                     x_window)

# name: (environment, X resources, scale)
SCALES = {
    "scale 1": ({}, "", 1),
    "QT_SCALE_FACTOR=1.25": ({"QT_SCALE_FACTOR": "1.25"}, "", 1.25),
    "QT_SCALE_FACTOR=1.5": ({"QT_SCALE_FACTOR": "1.5"}, "", 1.5),
    "QT_SCALE_FACTOR=2": ({"QT_SCALE_FACTOR": "2"}, "", 2),
    "Xft.dpi 120": ({}, "Xft.dpi: 120\n", 1.25),
    "Xft.dpi 192": ({}, "Xft.dpi: 192\n", 2),
}

# The colour each control is painted in, by its accessible name and role.
COLOURS = {
    ("TAMRIX AIR RESERVATIONS", "label"): "#0000ff",
    ("Passenger Name", "text"): "#c0c0ff",
    ("Ticket", "text"): "#c0c0ff",
    ("ASSIGN SEAT", "push button"): "#00ff00",
    ("WINDOW SEAT", "check box"): "#ffff00",
}
FREE_SEAT = "#00ff00"
PICTURE_TOGGLES = {"Unattended Child": "child", "Special Meal": "meal"}


def role_name(node):
    """Orca 43's and libatspi 2.46's name of a role, whichever libatspi runs."""
    import pyatspi
    return {pyatspi.ROLE_PUSH_BUTTON: "push button", pyatspi.ROLE_CHECK_BOX: "check box",
            pyatspi.ROLE_TEXT: "text", pyatspi.ROLE_LABEL: "label"}.get(node.getRole(), "")


def samples(box):
    """The middle of a box and four points near its corners, a fifth of the way in."""
    x, y, width, height = box
    return [(x + width * fx // 10, y + height * fy // 10)
            for fx, fy in ((5, 5), (2, 2), (8, 2), (2, 8), (8, 8))]


def inside(inner, outer):
    return (outer[0] <= inner[0] and outer[1] <= inner[1]
            and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def qt_keeps_sizes_relative_to_the_window(app):
    """Qt 6.4's bridge moves a window-relative box's left and top edges but not its right and
    bottom ones, so its size comes out too large; Qt 6.5 and later move the whole box."""
    version = app.get_toolkit_version()
    return tuple(int(n) for n in version.split(".")[:2]) >= (6, 5)


def check_scale(check, session, desktop, program, screen_check, folder, name):
    import pyatspi
    environment, resources, scale = SCALES[name]
    run(["xrdb", "-nocpp", "-load", "-"], input=resources, text=True, check=True)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **environment)
    errors = open(folder / f"program {name}.err", "w+")
    running, app = start_on_bus(session, desktop, [program], env, errors)
    try:
        window = wait_for("the main window", lambda: find(app, "Welcome To Tamrix Air"))
        frame = wait_for("the main window's X window",
                         lambda: x_window("Welcome To Tamrix Air"))[1]
        check(extents(window, pyatspi.DESKTOP_COORDS) == frame,
              f"{name}: the window's extents {extents(window, pyatspi.DESKTOP_COORDS)} are "
              f"its X window's {frame}")

        controls = [(node, f"{node.name} ({role_name(node)})", COLOURS.get((node.name,
                                                                            role_name(node))))
                    for node in walk(window)]
        controls = [(node, label, colour) for node, label, colour in controls if colour]
        seats = [(node, node.name, FREE_SEAT) for node in walk(window)
                 if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith("Seat ")]
        check(len(controls) == len(COLOURS) and len(seats) == 36,
              f"{name}: {len(controls)} of {len(COLOURS)} painted controls and {len(seats)} of "
              "36 seats are found")

        shot = folder / f"{name}.png"
        run([screen_check, "grab-x11", "0", str(shot)], check=True)
        wrong = []
        for node, label, colour in controls + seats:
            box = extents(node, pyatspi.DESKTOP_COORDS)
            points = samples(box)
            seen = run([screen_check, "colours", str(shot)] + [f"{x},{y}" for x, y in points],
                       capture_output=True, text=True, check=True).stdout.split()
            if any(c != colour for c in seen):
                wrong.append(f"{label} at {box}: {', '.join(seen)} where {colour} is painted")
        check(not wrong, f"{name}: each control and seat shows its colour within its extents"
              + "".join("\n    " + w for w in wrong))

        drawings = run([screen_check, "drawings", str(shot), str(scale)], capture_output=True,
                       text=True).stdout
        drawn = {line.split()[0]: tuple(int(n) for n in line.split()[1:5])
                 for line in drawings.splitlines() if len(line.split()) == 5}
        for toggle, picture in PICTURE_TOGGLES.items():
            box = extents(find(window, toggle, pyatspi.ROLE_CHECK_BOX), pyatspi.DESKTOP_COORDS)
            check(picture in drawn and inside(drawn[picture], box),
                  f"{name}: the {picture} picture, drawn at {drawn.get(picture)}, lies inside "
                  f"the extents of {toggle}, {box}")

        origin = extents(window, pyatspi.DESKTOP_COORDS)[:2]
        keeps_sizes = qt_keeps_sizes_relative_to_the_window(app)
        moved = []
        for node, label, _ in controls + seats:
            on_screen = extents(node, pyatspi.DESKTOP_COORDS)
            expected = (on_screen[0] - origin[0], on_screen[1] - origin[1]) + on_screen[2:]
            relative = extents(node, pyatspi.WINDOW_COORDS)
            if relative[:2] != expected[:2] or (keeps_sizes and relative != expected):
                moved.append(f"{label}: {relative} where {expected} is drawn")
        check(not moved, f"{name}: extents relative to the window are the screen's, moved by "
              f"the window's place{'' if keeps_sizes else ' (their sizes: Qt 6.4 enlarges them)'}"
              + "".join("\n    " + m for m in moved))

        # A request without a name puts up a message box.
        press(find(window, "ASSIGN SEAT", pyatspi.ROLE_PUSH_BUTTON))
        box = wait_for("the message box", lambda: find(app, "Tamrix Air Reservations",
                                                       pyatspi.ROLE_ALERT))
        box_window = wait_for("the message box's X window",
                              lambda: x_window("Tamrix Air Reservations"))[1]
        ok = find(box, "OK", pyatspi.ROLE_PUSH_BUTTON)
        check(extents(box, pyatspi.DESKTOP_COORDS) == box_window
              and inside(extents(ok, pyatspi.DESKTOP_COORDS), box_window),
              f"{name}: the message box's extents {extents(box, pyatspi.DESKTOP_COORDS)} are its "
              f"X window's {box_window}, and its OK button's "
              f"{extents(ok, pyatspi.DESKTOP_COORDS)} lie inside")
        press(ok)
        wait_for("the message box to close", lambda: x_window("Tamrix Air Reservations") is None)
        check(running.poll() is None, f"{name}: the program is still running")
    finally:
        session.stop(running)


CORRECTION = "corrections/accessible_proxy.cpp"
FAULT = "places told to AT-SPI in logical pixels on X11"


def toolkit_case(check, session, toolkit_window):
    """The canary of the correction of places (see the top of this file)."""
    import pyatspi
    release = toolkit_release(toolkit_window)
    corrected = run([toolkit_window, "--corrects-device-pixels"], capture_output=True, text=True,
                    check=True).stdout.strip() == "yes"
    desktop = pyatspi.Registry.getDesktop(0)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_SCALE_FACTOR="2")
    session.start([toolkit_window], env=env, stderr=subprocess.DEVNULL)
    app = wait_for("the toolkit's window on the accessibility bus", lambda: next(
        (a for a in desktop if a is not None and a.name == "toolkit-alone"), None))
    frame = wait_for("its X window", lambda: x_window("toolkit-alone"))[1]
    box = wait_for("its box", lambda: find(app, "Name", pyatspi.ROLE_TEXT))
    told = extents(box, pyatspi.DESKTOP_COORDS)
    corner = (frame[0] + frame[2] - 2, frame[1] + frame[3] - 2)
    holds = box.queryComponent().contains(*corner, pyatspi.DESKTOP_COORDS)
    for what, device, logical, seen in (
            ("tells its box's extents", told == frame, tuple(2 * n for n in told) == frame,
             f"the box is told at {told}, its X window is at {frame}"),
            ("answers whether a point near its X window's far corner is in the box", holds,
             not holds, f"{corner} is {'' if holds else 'not '}in the box, its X window being at {frame}")):
        if device:
            check(not corrected, f"Qt {release} {what} in device pixels, and the correction is "
                  f"off ({seen})" if not corrected else
                  fault_gone(release, FAULT, CORRECTION, seen))
        elif logical:
            check(corrected, f"Qt {release} still {what} in logical pixels at 2x, and the "
                  f"correction is on ({seen})" if corrected else
                  fault_uncorrected(release, FAULT, CORRECTION, seen))
        else:
            check(False, f"Qt {release} {what} neither in device nor in logical pixels at 2x "
                  f"({seen})")


def main():
    if sys.argv[1] == "toolkit":
        check = Checks()
        with private_session(check) as session:
            session.open()
            toolkit_case(check, session, sys.argv[2])
        return check.exit_status()
    program, screen_check = sys.argv[1:3]
    check = Checks()
    with private_session(check) as session:
        folder = session.folder
        # Large enough for the window at twice its size.
        session.open(screen="2800x2000x24")
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)
        for name in SCALES:
            try:
                check_scale(check, session, desktop, program, screen_check, Path(folder),
                            name)
            except AssertionError as error:
                check.stopped(f"{name}: {error}")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
