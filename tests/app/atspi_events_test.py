"""What a screen reader is told as the focus moves, as AT-SPI events, against a table.

The screen reader test hears what Orca makes of these; this one records the events themselves,
as a real AT-SPI client's listener gets them, so that an event Orca happens to say nothing of
(a caret move told for a box the focus has just left, a focus told twice) still fails. Starts a
private session (a virtual X display, a D-Bus session bus and the AT-SPI bus), listens, starts
the program, types a name and then, with real keys, goes through STEPS: Shift+Tab out of the
name box to WINDOW SEAT, Space on it, Tab into the name box, Tab out to ASSIGN SEAT and Space on
it. After each key the events of the main window's controls are compared with the step's table.
Stops everything it started. Run with the system interpreter: atspi_events_test.py PROGRAM
"""

import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (Checks, find, private_session, run, start_on_bus,  # noqa: E402
                     wait_for)

TITLE = "Welcome To Tamrix Air"
NAME = "Ann Lee"
KINDS = ["focus:", "object:state-changed:focused", "object:state-changed:checked",
         "object:state-changed:pressed", "object:state-changed:selected",
         "object:text-caret-moved", "object:text-changed", "object:text-selection-changed",
         "object:selection-changed"]
ROLE_NAMES = {}  # filled in once pyatspi may be imported
NAME_BOX = "Passenger Name (text)"
WINDOW_SEAT = "WINDOW SEAT (check box)"
ASSIGN = "ASSIGN SEAT (push button)"
TICKET = "Ticket (text)"

# Each step: its name, the key, and the events it tells, in order, as (kind, control, detail):
# the detail is the new state for a state change and the offset for a caret move.
STEPS = [
    ("Shift+Tab out of the name box to WINDOW SEAT", "shift+Tab", [
        ("object:state-changed:focused", NAME_BOX, 0),
        ("object:state-changed:focused", WINDOW_SEAT, 1),
        ("focus:", WINDOW_SEAT, 0),
    ]),
    ("Space on WINDOW SEAT", "space", [
        ("object:state-changed:checked", WINDOW_SEAT, 1),
    ]),
    ("Tab into the name box", "Tab", [
        ("object:state-changed:focused", WINDOW_SEAT, 0),
        ("object:state-changed:focused", NAME_BOX, 1),
        ("focus:", NAME_BOX, 0),
    ]),
    ("Tab out to ASSIGN SEAT", "Tab", [
        ("object:state-changed:focused", NAME_BOX, 0),
        ("object:state-changed:focused", ASSIGN, 1),
        ("focus:", ASSIGN, 0),
    ]),
    # The booking clears the name box while the focus is on the button, then gives the focus
    # back to the box, which the focus event reads afresh: no caret move is told of a box the
    # focus is not in.
    ("Space on ASSIGN SEAT, booking the name", "space", [
        ("object:text-changed:delete", NAME_BOX, 0),
        ("object:text-changed:delete", TICKET, 0),
        ("object:text-changed:insert", TICKET, 0),
        ("object:state-changed:checked", WINDOW_SEAT, 0),
        ("object:state-changed:focused", ASSIGN, 0),
        ("object:state-changed:focused", NAME_BOX, 1),
        ("focus:", NAME_BOX, 0),
    ]),
]


def described(node):
    """A control's name and role, the role as libatspi 2.46 words it whichever libatspi runs
    (2.56 says "button" for a push button)."""
    try:
        role = node.getRole()
        return f"{node.name} ({ROLE_NAMES.get(role) or node.getRoleName()})"
    except Exception:  # noqa: BLE001 (a control gone from the bus)
        return "?"


def main():
    program = sys.argv[1]
    check = Checks()
    with private_session(check) as session:
        session.open()
        import pyatspi  # only now: it connects to the session opened above
        from gi.repository import Atspi, GLib
        ROLE_NAMES.update({pyatspi.ROLE_TEXT: "text", pyatspi.ROLE_CHECK_BOX: "check box",
                           pyatspi.ROLE_PUSH_BUTTON: "push button"})
        desktop = pyatspi.Registry.getDesktop(0)
        heard = []

        def listen(event):
            heard.append((event.type, event.source, event.detail1))

        # Listened for before the program starts, which asks the registry once what is heard.
        listener = Atspi.EventListener.new(listen)
        for kind in KINDS:
            listener.register(kind)

        def drain():
            while GLib.MainContext.default().iteration(False):
                pass

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        errors = open(session.folder / "program.err", "w+")
        running, app = start_on_bus(session, desktop, [program], env, errors)
        window = wait_for("the main window", lambda: find(app, TITLE))
        name_box = find(window, "Passenger Name", pyatspi.ROLE_TEXT)
        shown = wait_for("the X window", lambda: run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(TITLE)}$"],
            capture_output=True, text=True).stdout.split())
        run(["xdotool", "windowfocus", "--sync", shown[-1]], check=True)
        run(["xdotool", "type", "--delay", "10", NAME], check=True)
        wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == NAME)

        def settled(expected):
            """Waits for the step's last event, then for the program to answer a call of its
            own, which it sends after every event that key made; then hands those on."""
            def last_heard():
                drain()
                return any((kind, described(source), detail) == expected[-1]
                           for kind, source, detail in heard)
            try:
                wait_for("the step's last event", last_heard, timeout=5)
            except AssertionError:
                pass  # the table's comparison says what was told instead
            name_box.queryText().getText(0, -1)
            drain()

        drain()
        heard.clear()
        for step, key, expected in STEPS:
            run(["xdotool", "key", key], check=True)
            settled(expected)
            # The window's own events (it is activated, it shows) are no matter here.
            told = [(kind, described(source), detail) for kind, source, detail in heard
                    if described(source) not in ("?", f"{TITLE} (frame)")]
            heard.clear()
            check(told == expected,
                  f"{step}: told " + "".join(f"\n    {t}" for t in told)
                  + ("" if told == expected else "\n  where the table has"
                     + "".join(f"\n    {e}" for e in expected)))
        check(running.poll() is None, "the program is still running")
        listener.deregister(KINDS[0])
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
