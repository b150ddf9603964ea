"""The accessibility bus restarting under a running program.

In a private session with the screen reader flag set, as a desktop sets it when a screen reader
runs, a program is started and found over AT-SPI; then the bus launcher, its bus and the registry
are stopped and started again, and a new AT-SPI client looks for the program on the new bus.

  program: the reservations program books a seat, joins the new bus within a few seconds, books
           another seat there with keys typed through the X server, and the keys, the text
           events, the ticket and the seat chart are heard and read over AT-SPI; twice over,
           since the bus may restart again.
  toolkit: a window of the toolkit alone, without the program's correction
           (corrections/accessibility_bus.cpp), must still be lost; once a release of Qt joins the
           new bus by itself, this fails and says the correction can end at that release.

Each AT-SPI client runs in a process of its own, since a client stays on the bus it first
joined. Run with the system interpreter, which has pyatspi:
atspi_bus_restart_test.py program|toolkit PROGRAM
"""

import json
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import Checks, find, press, private_session, run, wait_for  # noqa: E402

# How long the new bus may take to see the program: a few seconds, generously.
REJOIN_SECONDS = 5
CORRECTION = "corrections/accessibility_bus.cpp"
STAR_RULE = "*" * 23


def client(application, name=None):
    """One AT-SPI client on the bus of the moment: waits up to REJOIN_SECONDS for the
    application, books a seat for name if one is given, and prints what it read as JSON."""
    import pyatspi
    from gi.repository import GLib
    desktop = pyatspi.Registry.getDesktop(0)
    began = time.monotonic()
    app = None
    while app is None and time.monotonic() - began < REJOIN_SECONDS:
        app = next((a for a in desktop if a is not None and a.name == application), None)
        if app is None:
            time.sleep(0.05)
    seen = {"found_after": round(time.monotonic() - began, 2) if app else None,
            "applications": [a.name for a in desktop if a is not None]}
    if app is not None:
        seen["toolkit"] = f"{app.toolkitName} {app.toolkitVersion}"
    if app is not None and name is not None:
        window = wait_for("the main window", lambda: find(app, "Welcome To Tamrix Air"))
        ticket = find(window, "Ticket", pyatspi.ROLE_TEXT)
        name_box = find(window, "Passenger Name", pyatspi.ROLE_TEXT)
        # What a screen reader hears of the name typed through the X server: the keys, which
        # the toolkit hands to the registry's keystroke listeners, and the box's text events.
        keys, events = [], []
        pyatspi.Registry.registerEventListener(
            lambda event: events.append((event.type, event.any_data)), "object:text-changed")
        pyatspi.Registry.registerKeystrokeListener(
            lambda key: keys.append(key.event_string) and False, kind=(pyatspi.KEY_PRESSED_EVENT,),
            mask=pyatspi.allModifiers(), synchronous=True, preemptive=True)
        loop = GLib.MainContext.default()

        def pump(until):
            began = time.monotonic()
            while time.monotonic() - began < REJOIN_SECONDS and not until():
                loop.iteration(False)
                time.sleep(0.01)

        x_window = run(["xdotool", "search", "--onlyvisible", "--name", "Welcome To Tamrix Air"],
                       capture_output=True, text=True).stdout.split()[0]
        run(["xdotool", "windowfocus", "--sync", x_window], check=True)
        typing = subprocess.Popen(["xdotool", "type", "--delay", "20", name])
        pump(lambda: typing.poll() is not None)
        pump(lambda: name_box.queryText().getText(0, -1) == name and
             "".join(text for _, text in events) == name and
             len([key for key in keys if key]) >= len(name))
        seen["typed"] = name_box.queryText().getText(0, -1)
        seen["keys"] = [key for key in keys if key]
        seen["events"] = [[kind, str(text)] for kind, text in events]
        press(find(window, "ASSIGN SEAT", pyatspi.ROLE_PUSH_BUTTON))
        seen["ticket"] = wait_for("the ticket", lambda: (
            lambda text: f"Passenger: {name}" in text and text)(ticket.queryText().getText(0, -1)),
            timeout=5).split("\n")
        chart = find(window, "Seat chart")
        seen["taken"] = sorted(node.name for node in chart if node.name.endswith(", taken"))
    print(json.dumps(seen))


def ask(application, name=None):
    answer = run([sys.executable, __file__, "--client", application, *([name] if name else [])],
                 timeout=30, capture_output=True, text=True)
    if answer.returncode != 0:
        said = answer.stderr.strip().splitlines() or ["nothing"]
        raise AssertionError(f"the AT-SPI client failed: {said[-1]}")
    return json.loads(answer.stdout.strip().splitlines()[-1])


def on_the_bus(application, running, name=None):
    """Asks until the application, just started, is on the bus; fails with what it said on
    standard error if it stops first."""
    def seen():
        if running.poll() is not None:
            raise AssertionError(f"{running.args[0]} stopped with {running.returncode}")
        answer = ask(application, name)
        return answer["found_after"] is not None and answer
    return wait_for(f"{application} on the accessibility bus", seen)


def restart_bus(session):
    """Restarts the bus and sets the screen reader flag on the new one, as the desktop's setting
    keeps it."""
    session.restart_accessibility_bus()
    session.set_screen_reader_flag()


def ticket(name, seat):
    return [STAR_RULE, f"Passenger: {name}", seat, "", "", STAR_RULE]


def heard(check, seen, name):
    """Checks what a screen reader heard of the name typed."""
    check(seen["typed"] == name, f"the name typed is in the box: {seen['typed']!r}")
    keys = [key.replace("space", " ") for key in seen["keys"]]
    check("".join(keys) == name,
          f"the registry's keystroke listener hears each key: {seen['keys']!r}")
    inserted = "".join(text for kind, text in seen["events"] if kind.endswith(":insert"))
    check(inserted == name,
          f"the box's text events reach the bus, inserting {inserted!r}")


def program_case(check, session, program):
    application = "Tamrix Air Reservations"
    running = session.start([program], stderr=subprocess.DEVNULL)
    first = on_the_bus(application, running, "Ann Lee")
    heard(check, first, "Ann Lee")
    check(first.get("ticket") == ticket("Ann Lee", "Seat 1B (Aisle)"),
          f"before the restart a booking reads back: {first.get('ticket')!r}")

    taken = ["Seat 1B (Aisle), taken"]
    for name, seat in (("Bob Kay", "Seat 2B (Aisle)"), ("Cy Ng", "Seat 3B (Aisle)")):
        restart_bus(session)
        again = ask(application, name)
        check(again["found_after"] is not None,
              f"the program is on the new bus within {REJOIN_SECONDS} s (found after "
              f"{again['found_after']} s; the new bus lists {again['applications']!r})")
        if again["found_after"] is None:
            return
        check(again["ticket"] == ticket(name, seat),
              f"a booking made over the new bus reads back: {again['ticket']!r}")
        heard(check, again, name)
        taken.append(f"{seat}, taken")
        check(again["taken"] == taken,
              f"the seat chart keeps the earlier bookings and has the new one: "
              f"{again['taken']!r}, expected {taken!r}")
    check(running.poll() is None, "the program still runs")


def toolkit_case(check, session, program):
    application = "toolkit-alone"
    qt = on_the_bus(application, session.start([program], stderr=subprocess.DEVNULL))["toolkit"]
    restart_bus(session)
    second = ask(application)
    release = qt.split()[-1]
    check(second["found_after"] is None,
          f"{qt} still loses the accessibility bus when it restarts (the new bus lists "
          f"{second['applications']!r})" if second["found_after"] is None else
          f"Qt {release} no longer has the fault of staying off a restarted accessibility bus "
          f"(found after {second['found_after']} s); the correction in {CORRECTION} can end "
          f"at {release}")


CASES = {"program": program_case, "toolkit": toolkit_case}


def main():
    if sys.argv[1] == "--client":
        client(*sys.argv[2:])
        return 0
    case, program = CASES[sys.argv[1]], sys.argv[2]
    check = Checks()
    with private_session(check) as session:
        session.open()
        session.set_screen_reader_flag()
        case(check, session, program)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
