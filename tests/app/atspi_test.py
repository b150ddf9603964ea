"""End to end through a real assistive-technology client.

Starts a private session (a virtual X display, a D-Bus session bus and the AT-SPI bus), starts
the program in it, and works it over AT-SPI as a screen reader user would: read the tree, type
a name, press ASSIGN SEAT, read the ticket and the state of a seat back. Stops everything it
started. Run with the system interpreter, which has pyatspi: atspi_test.py PROGRAM
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def wait_for(what, check, timeout=15.0, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def bus_launcher():
    service = Path("/usr/share/dbus-1/services/org.a11y.Bus.service").read_text()
    return re.search(r"^Exec=(\S+)", service, re.M).group(1)


class Session:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.processes = []

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def open(self):
        runtime = self.folder / "runtime"
        runtime.mkdir(mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = str(runtime)
        os.environ["GSETTINGS_BACKEND"] = "memory"  # keep at-spi out of the user's settings
        os.environ.pop("QT_QPA_PLATFORM", None)

        # A display number another server takes at the same moment makes Xvfb give up; then
        # it is started again on the next free one.
        for attempt in range(3):
            read_end, write_end = os.pipe()
            server = self.start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-screen", "0", "1366x768x24"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as display:
                number = display.readline().strip()
            os.environ["DISPLAY"] = ":" + number
            try:
                wait_for("the X display", lambda: number and subprocess.run(
                    ["xdpyinfo"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL).returncode == 0, timeout=5)
                break
            except AssertionError:
                server.kill()
                server.wait()
                if attempt == 2:
                    raise

        address = f"unix:path={self.folder / 'bus'}"
        self.start(["dbus-daemon", "--session", "--nofork", "--address=" + address],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        wait_for("the session bus", lambda: (self.folder / "bus").exists())

        self.start([bus_launcher()], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the accessibility bus", self.a11y_bus_is_up)

    @staticmethod
    def a11y_bus_is_up():
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True)
        return "boolean true" in reply.stdout

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name, role=None):
    for node in walk(root):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def main():
    program = sys.argv[1]
    failures = []

    def check(condition, message):
        print(("ok: " if condition else "FAILED: ") + message)
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        try:
            session.open()
            import pyatspi  # only now: it connects to the session opened above

            env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            desktop = pyatspi.Registry.getDesktop(0)

            def start_program():
                errors = open(Path(folder) / "program.err", "w+")
                running = session.start([program], env=env, stderr=errors)

                def on_the_bus():
                    if running.poll() is not None:
                        errors.seek(0)
                        raise AssertionError(f"the program stopped: {errors.read().strip()}")
                    return next((a for a in desktop
                                 if a is not None and a.name == "Tamrix Air Reservations"),
                                None)

                return wait_for("the program on the accessibility bus", on_the_bus)

            try:
                app = start_program()
            except AssertionError as error:
                # Said, then tried once more: a start that fails twice is a fault.
                print("retrying after:", error)
                app = start_program()
            window = wait_for("the main window", lambda: find(app, "Welcome To Tamrix Air"))
            check(window.getRoleName() == "frame", "the main window is a frame")

            name_box = find(window, "Passenger Name", "text")
            assign = find(window, "ASSIGN SEAT", "push button")
            ticket = find(window, "Ticket", "text")
            window_seat = find(window, "WINDOW SEAT", "check box")
            chart = find(window, "Seat chart")
            check(None not in (name_box, assign, ticket, window_seat, chart),
                  "the name box, the ticket, the toggles, the button and the chart are found")
            check(all(find(window, n, "check box") for n in ("Unattended Child", "Special Meal")),
                  "the picture toggles are named for what they mean")
            check(chart.childCount == 36, "the seat chart has one child per seat")
            seat_1b = find(chart, "Seat 1B (Aisle)")
            check(seat_1b is not None and seat_1b.description == "Free", "seat 1B starts free")
            states = window_seat.getState()
            check(not states.contains(pyatspi.STATE_CHECKED), "WINDOW SEAT starts unchecked")

            name_box.queryEditableText().setTextContents("Ann Lee")
            check(wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == "Ann Lee"),
                  "a name is typed into the name box")
            actions = assign.queryAction()
            press = next(i for i in range(actions.nActions)
                         if actions.getName(i) in ("press", "Press", "click"))
            actions.doAction(press)

            text = wait_for("the ticket", lambda: ticket.queryText().getText(0, -1) or None)
            lines = text.split("\n")
            check(lines == ["*" * 23, "Passenger: Ann Lee", "Seat 1B (Aisle)", "", "", "*" * 23],
                  f"the ticket reads back line by line: {lines!r}")
            check(wait_for("seat 1B taken",
                           lambda: find(chart, "Seat 1B (Aisle)").description == "Taken",
                           timeout=5),
                  "seat 1B is taken after the booking")
            check(find(chart, "Seat 1A (Window)").description == "Free", "seat 1A is still free")
            check(name_box.queryText().getText(0, -1) == "", "the name box is cleared")
        except AssertionError as error:
            failures.append(str(error))
            print("FAILED:", error)
        finally:
            session.close()

    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
