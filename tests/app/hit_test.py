"""What a screen reader's mouse review finds at a point, against where the screen shows it.

Starts a private session (a virtual X display cut into two screens side by side with xrandr, a
D-Bus session bus and the AT-SPI bus) and the program in it once per row of PLACES: at scale 1
and at QT_SCALE_FACTOR=2 on the left screen, and at QT_SCALE_FACTOR=2 moved onto the right one,
whose corner is not the desktop's. Each time, over AT-SPI in screen coordinates:
- the window's extents are its X window's;
- the control at the middle of each control and seat is that control;
- the name box's character boxes hold the name's letters as the screen shows them, and the
  offset at the middle of each is that letter's;
- every control but the two text boxes is refused when asked for its text, and the program
  keeps running.
Stops everything it started. Run with the system interpreter:
hit_test.py PROGRAM SCREEN_CHECK
"""

import os
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (Checks, extents, find, private_session, run,  # noqa: E402
                     start_on_bus, wait_for, walk, x_window)

SCREEN_WIDTH, SCREEN_HEIGHT = 1400, 1100
# name: (environment, scale, where the window's corner is moved, in the X server's pixels, or
# None to leave it where it opens, on the left screen)
PLACES = {
    "scale 1": ({}, 1, None),
    "QT_SCALE_FACTOR=2": ({"QT_SCALE_FACTOR": "2"}, 2, None),
    "QT_SCALE_FACTOR=2, second screen": ({"QT_SCALE_FACTOR": "2"}, 2, (SCREEN_WIDTH + 100, 40)),
}

# What mouse review must find at the middle of each control, by name and role (as pyatspi
# numbers them); the 36 seats are added below.
CONTROLS = [
    ("TAMRIX AIR RESERVATIONS", "ROLE_LABEL"),
    ("Passenger Name", "ROLE_LABEL"),
    ("Passenger Name", "ROLE_TEXT"),
    ("Ticket", "ROLE_TEXT"),
    ("Unattended Child", "ROLE_CHECK_BOX"),
    ("Special Meal", "ROLE_CHECK_BOX"),
    ("WINDOW SEAT", "ROLE_CHECK_BOX"),
    ("ASSIGN SEAT", "ROLE_PUSH_BUTTON"),
] + [(f"Seat {row}{letter} ({'Window' if letter in 'AD' else 'Aisle'}), free", "ROLE_LABEL")
     for row in range(1, 10) for letter in "ABCD"]
# The only controls with a text to read.
TEXT_BOXES = {("Passenger Name", "ROLE_TEXT"), ("Ticket", "ROLE_TEXT")}

NAME = "Ann Lee"
# Qt 6.4.2 and 6.8.2 tell each letter's box this many logical pixels left of where the box
# draws it: QAccessibleLineEdit::characterRect() leaves out the frame and margin before the text.
QT_SHIFT = 4
NAME_BOX_BACK = (0xc0, 0xc0, 0xff)


def middle(box):
    return box[0] + box[2] // 2, box[1] + box[3] // 2


def label(name, role):
    return f"{name} ({role[5:].lower().replace('_', ' ')})"


def ink_columns(screen_check, shot, box, folder):
    """The columns of the part box of the shot where anything but the name box's background is
    drawn."""
    # Qt's own image code writes the part as a plain pixel map, which needs no library to read.
    part = folder / "part.ppm"
    run([screen_check, "crop", str(shot), *map(str, box), str(part)], check=True)
    data = part.read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    columns = set()
    for y in range(height):
        for x in range(width):
            at = (y * width + x) * 3
            if sum(abs(a - b) for a, b in zip(pixels[at:at + 3], NAME_BOX_BACK)) > 96:
                columns.add(box[0] + x)
    return columns


def accessibility_bus():
    from gi.repository import Gio
    address = run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True,
                  check=True).stdout.strip()
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def check_place(check, session, desktop, program, screen_check, name):
    import pyatspi
    from gi.repository import Gio, GLib
    environment, scale, corner = PLACES[name]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **environment)
    errors = open(session.folder / f"program {name}.err", "w+")
    running, app = start_on_bus(session, desktop, [program], env, errors)
    bus = accessibility_bus()
    try:
        window = wait_for("the main window", lambda: find(app, "Welcome To Tamrix Air"))
        frame_id, frame = wait_for("the main window's X window",
                                   lambda: x_window("Welcome To Tamrix Air"))
        if corner:
            run(["xdotool", "windowmove", "--sync", frame_id, *map(str, corner)], check=True)
            frame = wait_for("the window on the second screen", lambda: (
                lambda shown: shown and shown[1][:2] == corner and shown[1])(
                    x_window("Welcome To Tamrix Air")))
            try:
                wait_for("the toolkit to follow", lambda: extents(window) == frame, timeout=5)
            except AssertionError:
                pass  # the check below says where the window is told to be
        check(extents(window) == frame,
              f"{name}: the window's extents {extents(window)} are its X window's {frame}")

        component = window.queryComponent()
        wrong = []
        for control, role in CONTROLS:
            node = find(window, control, getattr(pyatspi, role))
            box = extents(node)
            hit = component.getAccessibleAtPoint(*middle(box), pyatspi.DESKTOP_COORDS)
            found = (hit.name, hit.getRole()) if hit is not None else None
            if found != (control, getattr(pyatspi, role)) or extents(hit) != box:
                wrong.append(f"at {middle(box)}, the middle of {label(control, role)} {box}: "
                             f"{found and f'{hit.name} ({hit.getRoleName()})'}"
                             f"{f' {extents(hit)}' if hit is not None else ''}")
        check(not wrong, f"{name}: mouse review finds each of {len(CONTROLS)} controls and "
              "seats at its middle" + "".join("\n    " + w for w in wrong))

        name_box = find(window, "Passenger Name", pyatspi.ROLE_TEXT)
        name_box.queryEditableText().setTextContents(NAME)
        text = name_box.queryText()
        wait_for("the typed name", lambda: text.getText(0, -1) == NAME)
        # The box's caret would count as a letter drawn: the focus goes on to ASSIGN SEAT.
        find(window, "ASSIGN SEAT", pyatspi.ROLE_PUSH_BUTTON).queryComponent().grabFocus()
        letters = [tuple(text.getCharacterExtents(i, pyatspi.DESKTOP_COORDS))
                   for i in range(len(NAME))]
        offsets = [text.getOffsetAtPoint(*middle(box), pyatspi.DESKTOP_COORDS)
                   for box in letters]
        check(offsets == list(range(len(NAME))),
              f"{name}: the offset at the middle of each letter's box is its own: {offsets}, "
              f"boxes {letters}")

        # The window's own pixels: a grab of the root window shows the first screen alone.
        shot = session.folder / f"{name}.png"
        run([screen_check, "grab-x11", frame_id, str(shot)], check=True)
        box = extents(name_box)
        # Within the box's sunken frame, whose lines would count as ink.
        margin = 3 * scale
        ink = {frame[0] + x for x in ink_columns(
            screen_check, shot, (box[0] - frame[0] + margin, box[1] - frame[1] + margin,
                                 box[2] - 2 * margin, box[3] - 2 * margin), session.folder)}
        empty = [f"{NAME[i]!r} {letter}" for i, letter in enumerate(letters)
                 if NAME[i] != " " and not any(letter[0] <= x < letter[0] + letter[2]
                                               for x in ink)]
        first, last = letters[0], letters[-1]
        check(ink and not empty and first[0] <= min(ink) < first[0] + first[2]
              and last[0] <= max(ink) < last[0] + last[2] + QT_SHIFT * scale
              and all(box[0] <= b[0] and b[0] + b[2] <= box[0] + box[2] for b in letters),
              f"{name}: the name's letters are drawn in their boxes, inside the name box "
              f"{box}: drawn from column {min(ink, default=None)} to {max(ink, default=None)}; "
              f"boxes with nothing drawn: {empty}")

        refused = []
        for node in walk(window):
            if (node.name, node.getRole()) in {(n, getattr(pyatspi, r)) for n, r in TEXT_BOXES}:
                continue
            what = f"{node.name or '-'} ({node.getRoleName()})"
            claims = "Text" in node.get_interfaces()
            try:
                # Asked over the bus whatever it claims, as a client that trusts no list does
                # (libatspi itself answers 0 for an interface not claimed).
                said = bus.call_sync(node.app.bus_name, node.path,
                                     "org.freedesktop.DBus.Properties", "Get",
                                     GLib.Variant("(ss)", ("org.a11y.atspi.Text",
                                                           "CharacterCount")),
                                     None, Gio.DBusCallFlags.NONE, 5000, None).unpack()
            except GLib.Error as error:
                said = None if running.poll() is None else f"no answer: {error.message}"
            if claims or said is not None:
                refused.append(f"{what}: claims a text: {claims}, answered {said!r}")
            if running.poll() is not None:
                break
        check(not refused and running.poll() is None,
              f"{name}: every control but the text boxes is refused its text, and the program "
              f"runs on (exit status {running.poll()})" + "".join("\n    " + r for r in refused))
    finally:
        session.stop(running)


def main():
    program, screen_check = sys.argv[1:3]
    check = Checks()
    with private_session(check) as session:
        session.open(screen=f"{2 * SCREEN_WIDTH}x{SCREEN_HEIGHT}x24")
        # Two screens as the toolkit reads them, RandR's monitors. The X server's one output
        # goes to the left one, so the screen of its own, spanning both, is no longer listed.
        for index, (monitor, output) in enumerate((("left", "screen"), ("right", "none"))):
            run(["xrandr", "--setmonitor", monitor,
                 f"{SCREEN_WIDTH}/370x{SCREEN_HEIGHT}/290+{index * SCREEN_WIDTH}+0", output],
                check=True, stdout=subprocess.DEVNULL)
        monitors = run(["xrandr", "--listmonitors"], capture_output=True, text=True).stdout
        check("Monitors: 2" in monitors, f"the display has two screens: {monitors!r}")
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)
        for name in PLACES:
            try:
                check_place(check, session, desktop, program, screen_check, name)
            except AssertionError as error:
                check.stopped(f"{name}: {error}")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
