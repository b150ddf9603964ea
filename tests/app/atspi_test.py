"""End to end through a real assistive-technology client.

Starts a private session (a virtual X display, a D-Bus session bus and the AT-SPI bus), starts
the program in it, and works it over AT-SPI as a screen reader user would: read the tree, type
a name, press ASSIGN SEAT, read the ticket, the announcement and the state of a seat back. Stops everything it
started. Run with the system interpreter, which has pyatspi: atspi_test.py PROGRAM
"""

import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (Checks, find, press, private_session, start_on_bus,  # noqa: E402
                     wait_for)


def main():
    program = sys.argv[1]
    check = Checks()

    with private_session(check) as session:
        folder = session.folder
        session.open()
        import pyatspi  # only now: it connects to the session opened above

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        desktop = pyatspi.Registry.getDesktop(0)
        from gi.repository import Atspi, GLib
        shown = []  # the objects told as turning up, as the screen reader hears them
        # Listened for before the program starts, which asks the registry once what is heard.
        listener = Atspi.EventListener.new(
            lambda event: event.detail1 and shown.append(event.source))
        listener.register("object:state-changed:showing")

        def told_shown(name, role):
            while GLib.MainContext.default().iteration(False):
                pass
            return any(o.name == name and o.getRole() == role for o in shown)

        def start_program():
            errors = open(Path(folder) / "program.err", "w+")
            return start_on_bus(session, desktop, [program], env, errors)[1]

        try:
            app = start_program()
        except AssertionError as error:
            # Said, then tried once more: a start that fails twice is a fault.
            print("retrying after:", error)
            app = start_program()
        window = wait_for("the main window", lambda: find(app, "Welcome To Tamrix Air"))
        check(window.getRole() == pyatspi.ROLE_FRAME, "the main window is a frame")

        name_box = find(window, "Passenger Name", pyatspi.ROLE_TEXT)
        assign = find(window, "ASSIGN SEAT", pyatspi.ROLE_PUSH_BUTTON)
        ticket = find(window, "Ticket", pyatspi.ROLE_TEXT)
        window_seat = find(window, "WINDOW SEAT", pyatspi.ROLE_CHECK_BOX)
        chart = find(window, "Seat chart")
        check(None not in (name_box, assign, ticket, window_seat, chart),
              "the name box, the ticket, the toggles, the button and the chart are found")
        check(all(find(window, n, pyatspi.ROLE_CHECK_BOX) for n in ("Unattended Child", "Special Meal")),
              "the picture toggles are named for what they mean")
        check(chart.childCount == 36, "the seat chart has one child per seat")
        check(find(chart, "Seat 1B (Aisle), free", pyatspi.ROLE_LABEL) is not None,
              "seat 1B reads as its label and its state, free")
        states = window_seat.getState()
        check(not states.contains(pyatspi.STATE_CHECKED), "WINDOW SEAT starts unchecked")

        name_box.queryEditableText().setTextContents("Ann Lee")
        check(wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == "Ann Lee"),
              "a name is typed into the name box")
        press(assign)

        text = wait_for("the ticket", lambda: ticket.queryText().getText(0, -1) or None)
        lines = text.split("\n")
        check(lines == ["*" * 23, "Passenger: Ann Lee", "Seat 1B (Aisle)", "", "", "*" * 23],
              f"the ticket reads back line by line: {lines!r}")
        check(wait_for("seat 1B taken",
                       lambda: find(chart, "Seat 1B (Aisle), taken", pyatspi.ROLE_LABEL), timeout=5),
              "seat 1B reads as taken after the booking")
        check(find(chart, "Seat 1A (Window), free", pyatspi.ROLE_LABEL) is not None,
              "seat 1A still reads as free")
        line = "Passenger: Ann Lee, Seat 1B (Aisle)"
        check(wait_for("the notification", lambda: told_shown(line, pyatspi.ROLE_NOTIFICATION),
                       timeout=5),
              "the booking is announced by a notification told as shown, with the ticket's line")
        # It draws nothing, so it is told as off the screen: flat review leaves it out.
        outcome = find(window, line, pyatspi.ROLE_NOTIFICATION)
        check(outcome is not None and not outcome.getState().contains(pyatspi.STATE_SHOWING),
              "the notification is not told as showing, as nothing of it is on the screen")
        check(name_box.queryText().getText(0, -1) == "", "the name box is cleared")

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
