"""End to end with the real screen reader on a Wayland desktop.

As orca_test.py does on X11, but the program runs as a native Wayland client of GNOME's
compositor, mutter, nested on the session's virtual X display (so that real keys, typed on that
display, reach mutter as a keyboard's keys), and the screen reader runs as on a GNOME Wayland
session. There the screen reader takes the keys from the compositor: mutter 48 exports
org.freedesktop.a11y.Manager with its KeyboardMonitor interface, which sends each key to the
screen reader (and to it alone) and keeps from the program the keys the screen reader claims.
A booking typed with real keys is spoken: the keys as they are typed, the button Tab reaches,
and the booking's outcome; the screen reader's own keys (flat review) go to it and not to the
program.

Where the compositor has no keyboard monitor (mutter 43, Debian 12) the screen reader hears only
the keys the program forwards over AT-SPI, and cannot keep its own keys (flat review's) from the
program: the test says so and is skipped (exit status 77).
Stops everything it started. Run with the system interpreter: orca_wayland_test.py PROGRAM
"""

import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from orca_test import (Speech, orca_version, press, report_screen_reader,  # noqa: E402
                       run_as_own_user, type_text, xdotool)
from session import (APPLICATION_TITLE, TICKET, WINDOW_TITLE, Checks, Session, find,  # noqa: E402
                     run, seat_label, accessible_name, wait_for)

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test

A11Y_MANAGER = "org.freedesktop.a11y.Manager"
KEYBOARD_MONITOR = "org.freedesktop.a11y.KeyboardMonitor"
# The one bus name mutter's keyboard monitor answers; the screen reader takes it as it starts.
ORCA_MONITOR_NAME = "org.gnome.Orca.KeyboardMonitor"

# Typed into the name box: what the screen reader echoes for each key of it.
NAME = "Ann Lee"
NAME_ECHO = ["A", "n", "n", "space", "L", "e", "e"]


def has_owner(name):
    reply = run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                 "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                capture_output=True, text=True)
    return "boolean true" in reply.stdout


def mutter_version():
    said = run(["mutter", "--version"], capture_output=True, text=True).stdout
    found = re.search(r"mutter (\S+)", said)
    return found.group(1) if found else "?"


def keyboard_monitor():
    """Whether the mutter running on the session bus exports the keyboard monitor: None if it
    does, else what it lacks. Asked once mutter has its display settings' name, which every
    mutter takes at its start, as it takes the accessibility manager's."""
    wait_for("mutter on the session bus", lambda: has_owner("org.gnome.Mutter.DisplayConfig"))
    try:
        wait_for(A11Y_MANAGER, lambda: has_owner(A11Y_MANAGER), timeout=3)
    except AssertionError:
        return f"it exports no {A11Y_MANAGER} on the session bus"
    interfaces = run(["dbus-send", "--session", "--print-reply", f"--dest={A11Y_MANAGER}",
                      "/org/freedesktop/a11y/Manager",
                      "org.freedesktop.DBus.Introspectable.Introspect"],
                     capture_output=True, text=True).stdout
    if f'<interface name="{KEYBOARD_MONITOR}">' not in interfaces:
        return f"its {A11Y_MANAGER} has no {KEYBOARD_MONITOR} interface"
    return None


def name_box_text():
    """The name box's text, as assistive technology reads it over AT-SPI."""
    import pyatspi
    app = next((a for a in pyatspi.Registry.getDesktop(0)
                if a is not None and a.name == APPLICATION_TITLE), None)
    box = app and (find(app, accessible_name("NameBox"), pyatspi.ROLE_TEXT)
                   or find(app, accessible_name("NameBox"), pyatspi.ROLE_ENTRY))
    if box is None:
        raise AssertionError("the name box is not on the accessibility bus")
    return box.queryText().getText(0, -1)


def in_order(wanted, said):
    """Whether the utterances wanted were said in that order, others between them or not."""
    rest = iter(said)
    return all(any(u.strip() == w for u in rest) for w in wanted)


def main():
    run_as_own_user()
    program = sys.argv[1]
    check = Checks()
    started = time.monotonic()

    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        speech = None
        try:
            session.open()
            session.set_screen_reader_flag()
            mutter_window = session.start_mutter()

            lacks = keyboard_monitor()
            if lacks:
                # Mutter 43 (Debian 12) came before the keyboard monitor (mutter 48). Orca 43
                # then hears only the keys the focused program's toolkit forwards over AT-SPI
                # (Qt does), and cannot keep its own keys from the program: tried, the key that
                # enters flat review also types "-" into the name box. What a screen reader's
                # user does there is not what this test checks.
                mutter = mutter_version()
                print(f"mutter {mutter}: {lacks}")
                print(f"SKIPPED: mutter {mutter} has no keyboard monitor ({A11Y_MANAGER}, "
                      f"mutter 48 on): without it the screen reader gets on Wayland only the "
                      f"keys the program forwards over AT-SPI, and cannot keep its own keys "
                      f"(flat review's) from the program")
                return SKIP
            check(True, f"mutter {mutter_version()} exports {A11Y_MANAGER} with its "
                        f"{KEYBOARD_MONITOR} interface")

            session.start_speech_server()
            # Asked first: the screen reader refuses to start beside another process of its name.
            session.wait_for_screen_reader_turn()
            version = orca_version()
            # The screen reader as on a GNOME Wayland session. It needs DISPLAY there too
            # (Orca 48 runs xkbcomp $DISPLAY for its modifier keys, and fails without it); a
            # GNOME session has Xwayland's, here the virtual display's.
            os.environ["XDG_SESSION_TYPE"] = "wayland"
            os.environ["WAYLAND_DISPLAY"] = session.wayland_display
            # What mutter's keyboard monitor sends, to see that the keys take that way.
            monitored = Path(folder) / "keyboard-monitor.log"
            session.start(["dbus-monitor", "--session",
                           f"type='signal',interface='{KEYBOARD_MONITOR}',member='KeyEvent'"],
                          stdout=open(monitored, "w"), stderr=subprocess.STDOUT)
            wait_for("dbus-monitor", lambda: "NameAcquired" in monitored.read_text()
                     or "NameLost" in monitored.read_text())
            speech = Speech(session.start_orca(), session, version)
            speech.expect("Screen reader on.", timeout=30)
            check(wait_for(ORCA_MONITOR_NAME, lambda: has_owner(ORCA_MONITOR_NAME)),
                  f"the screen reader takes {ORCA_MONITOR_NAME}, the name the keyboard monitor "
                  "answers")

            # The program as a native Wayland client, with no X display to fall back on.
            errors = open(Path(folder) / "program.err", "w")
            running = session.start([program], env=session.wayland_environment(), stderr=errors)
            speech.expect(f"{WINDOW_TITLE} frame.", timeout=20)
            speech.expect(f"{accessible_name('NameBox')} text.")
            check(True, "the Wayland window opens, accessible_name, with the focus in the name box")

            # Real keys on the virtual display go to mutter's window, and from mutter to the
            # program and, through the keyboard monitor, to the screen reader.
            xdotool("windowfocus", "--sync", str(mutter_window))
            start = speech.mark()
            type_text(NAME)
            wait_for("the keys' echo", lambda: in_order(NAME_ECHO, speech.heard_since(start)))
            echo = speech.heard_since(start)
            check(in_order(NAME_ECHO, echo), f"the keys typed are echoed as typed: {echo!r}")
            speech.settle()
            press("Tab")
            speech.expect(f"{accessible_name('AssignButton')} push button.")
            check(True, "Tab to the button says its name and role")
            press("space")
            booked = speech.notification()
            check(booked == f"{TICKET['passenger']}Ann Lee, {seat_label('1B')}",
                  f"the booking typed with real keys is spoken: {booked!r}")

            # The screen reader's own keys: mutter keeps them from the program for it. The
            # focus is back in the name box, where a key the program got would type.
            speech.settle()
            press("KP_Subtract")
            speech.expect("Entering flat review.")
            press("KP_Subtract")
            speech.expect("Leaving flat review.")
            box = name_box_text()
            check(box == "", f"the screen reader's keys go to it and not to the program: the "
                             f"focused name box holds {box!r}")

            events = monitored.read_text(errors="replace").count("member=KeyEvent")
            check(events >= 2 * len(NAME),
                  f"the keys reached the screen reader from mutter's keyboard monitor: {events} "
                  "key events")
            check(running.poll() is None, "the program is still running")
        except AssertionError as error:
            check.stopped(error)
        finally:
            session.close()
            report_screen_reader(check, session, speech)
            print(f"took {time.monotonic() - started:.1f} s")

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
