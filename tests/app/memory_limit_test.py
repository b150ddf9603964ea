"""Under a tight address-space limit the program books the whole flight, or says why it stops.

A site sets its desks' session limits (`ulimit -v`) a little above what a program needs to start.
Starts a private session (a virtual X display, a D-Bus session bus and the AT-SPI bus) and, at 1x
and at QT_SCALE_FACTOR=2, finds by halving the least address space the program starts in (its
window shown, painted and on the accessibility bus), then starts it under that limit plus 16 MiB
and books all 36 seats with real keys and clicks through the X server (xdotool): every other
booking a window seat, whose toggle is clicked first, so that its face draws the focus ring. Each
booking is read back from the seat chart over AT-SPI, and the program must have started no thread
while booking, since one the system refused then would end the flight. Every start of the search
must put the window on the screen or stop within its bound, and every booking must happen within
its bound: a program that waits for a thread the system refused fails here, saying at which
booking and what it was doing. Run with the system interpreter, which has pyatspi:
memory_limit_test.py PROGRAM SCREEN_CHECK
"""

import os
import resource
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import Checks, private_session, run, wait_for  # noqa: E402

WINDOW_TITLE = "Welcome To Tamrix Air"
MiB = 1 << 20
HEADROOM = 16 * MiB
# The search's range: the program cannot start in the lower, and starts well inside the upper.
SEARCH = (64 * MiB, 512 * MiB)
# A start shows the window in a fraction of a second; one that has neither shown it nor stopped
# by then waits for something that will not come.
START_BOUND = 15
BOOKING_BOUND = 10
# Once its window is on the screen, a program paints it and joins the accessibility bus at once;
# one that has not done so by then never does.
PAINT_BOUND = 3
# A point of the banner left of its caption, in the window's logical pixels, and the banner's
# colour.
BANNER_EDGE = (56, 20)
BANNER_BLUE = "#0000ff"

# The seats each class hands out, in its order: along one side of the cabin front to back, then
# back to front along the other.
WINDOW_ORDER = [f"{row}A" for row in range(1, 10)] + [f"{row}D" for row in range(9, 0, -1)]
AISLE_ORDER = [f"{row}B" for row in range(1, 10)] + [f"{row}C" for row in range(9, 0, -1)]

# The scale factors the program gets (None: the screen's own, 1).
SCALES = [None, "2"]


def limited(limit):
    """What the started program runs under: the limit on its address space, and no core file."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def xdotool(*args):
    run(["xdotool", *map(str, args)], check=True, capture_output=True)


def threads_of(process):
    """The names of a process's threads, sorted."""
    return sorted((task / "comm").read_text().strip()
                  for task in Path(f"/proc/{process.pid}/task").iterdir())


def what_it_does(process, errors):
    """How a program that missed its bound was found: still running (and whether it used the
    processor) or stopped, with the end of what it said."""
    errors.seek(0)
    said = errors.read().strip().replace("\n", " | ")[-400:]
    if process.poll() is not None:
        return f"it stopped with {process.returncode}, saying {said!r}"
    fields = Path(f"/proc/{process.pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (f"it still runs, state {fields[0]}, {int(fields[11]) + int(fields[12])} ticks of "
            f"processor time so far, having said {said!r}")


class Program:
    """One start of the program under a limit, its standard error kept in the session's
    folder."""

    def __init__(self, session, desktop, tools, scale, limit):
        program, self.screen_check = tools
        self.scale = scale
        self.session = session
        self.desktop = desktop
        self.limit = limit
        self.errors = open(session.folder / f"program-{scale or 1}-{limit // MiB}.err", "w+")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_SCALE_FACTOR", None)
        if scale:
            env["QT_SCALE_FACTOR"] = scale
        self.process = session.start([program], env=env, stderr=self.errors,
                                     preexec_fn=limited(limit))
        self.app = None

    def shown(self):
        """Waits until the window is on the screen, painted, and on the accessibility bus
        (True), or the program has stopped, or its window has stayed unpainted or unheard
        (False); raises if the program neither put its window on the screen nor stopped within
        the bound."""
        mapped = []

        def up():
            if self.process.poll() is not None:
                self.errors.seek(0)
                said = self.errors.read().strip().split("\n")
                self.why_not = f"stops with {self.process.returncode}: {said[-1]!r}"
                return "stopped"
            if not mapped:
                found = run(["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
                            capture_output=True, text=True).stdout.split()
                if found:
                    mapped.append((found[-1], time.monotonic()))
                return False
            if self.app is None:
                self.app = next((a for a in self.desktop
                                 if a is not None and a.name == "Tamrix Air Reservations"), None)
            if self.app is not None and self.painted(mapped[0][0]):
                return "shown"
            if time.monotonic() - mapped[0][1] > PAINT_BOUND:
                self.why_not = ("its window stayed unpainted" if self.app is not None
                                else "its window stayed off the accessibility bus")
                return "blank"
            return False
        try:
            return wait_for("the window", up, timeout=START_BOUND) == "shown"
        except AssertionError:
            raise AssertionError(
                f"under {self.limit // MiB} MiB the program neither showed its window nor "
                f"stopped within {START_BOUND} s: "
                + what_it_does(self.process, self.errors)) from None

    def painted(self, x_window):
        """Whether the banner shows its blue: the toolkit leaves a window black whose picture
        it could not allocate."""
        shot = self.session.folder / "shot.png"
        if run([self.screen_check, "grab-x11", x_window, shot],
               capture_output=True).returncode != 0:
            return False
        scale = float(self.scale or 1)
        at = f"{round(BANNER_EDGE[0] * scale)},{round(BANNER_EDGE[1] * scale)}"
        return run([self.screen_check, "colours", shot, at], capture_output=True,
                   text=True).stdout.strip() == BANNER_BLUE

    def stop(self):
        self.session.stop(self.process)


def least_start(session, desktop, tools, scale, check):
    """The least address space, to the MiB, in which the program starts."""
    low, high = SEARCH
    tries = []
    first = Program(session, desktop, tools, scale, high)
    started = first.shown()
    first.stop()
    if not started:
        raise AssertionError(f"the program did not start even under {high // MiB} MiB: "
                             + what_it_does(first.process, first.errors))
    while high - low > MiB:
        middle = (low + high) // 2 // MiB * MiB
        attempt = Program(session, desktop, tools, scale, middle)
        try:
            started = attempt.shown()
        finally:
            attempt.stop()
        tries.append(f"{middle // MiB} MiB " + ("starts" if started else attempt.why_not))
        if started:
            high = middle
        else:
            low = middle
    print(f"{scale or 1}x: " + ", ".join(tries))
    check(True, f"{scale or 1}x: every start of the search showed the window or stopped within "
                f"{START_BOUND} s; the least is {high // MiB} MiB")
    return high


def book_the_flight(session, desktop, tools, scale, limit, check):
    """Books the 36 seats under the limit; returns how many were booked."""
    import pyatspi
    running = Program(session, desktop, tools, scale, limit)
    try:
        if not running.shown():
            raise AssertionError(f"the program did not start under {limit // MiB} MiB: "
                                 + what_it_does(running.process, running.errors))
        window = wait_for("the main window", lambda: next(
            (w for w in running.app if w is not None and w.name == WINDOW_TITLE), None))
        controls = {}
        for node in walk_controls(window):
            controls.setdefault(node.name, node)
        chart = controls["Seat chart"]
        seats = {}
        for index in range(chart.childCount):
            child = chart.getChildAtIndex(index)
            seats[child.name.split(" ")[1]] = child

        def middle(name):
            area = controls[name].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return area.x + area.width // 2, area.y + area.height // 2

        places = {name: middle(name) for name in ("WINDOW SEAT", "ASSIGN SEAT")}
        x_window = run(["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
                       capture_output=True, text=True).stdout.split()[-1]
        xdotool("windowfocus", "--sync", x_window)
        window_seat = controls["WINDOW SEAT"]

        threads_at_start = threads_of(running.process)
        booked = 0
        for number in range(1, 37):
            wants_window = number % 2 == 0
            seat = (WINDOW_ORDER if wants_window else AISLE_ORDER)[(number - 1) // 2]
            doing = "typing the name"
            try:
                # The last booking of a class leaves the name in the box, beside its advice.
                xdotool("key", "ctrl+a")
                xdotool("type", "--delay", "4", f"Passenger {number}")
                if wants_window:
                    doing = "clicking WINDOW SEAT"
                    xdotool("mousemove", *places["WINDOW SEAT"])
                    xdotool("click", 1)
                    wait_for("WINDOW SEAT pressed, with the focus", lambda: all(
                        window_seat.getState().contains(s)
                        for s in (pyatspi.STATE_CHECKED, pyatspi.STATE_FOCUSED)),
                        timeout=BOOKING_BOUND)
                doing = "clicking ASSIGN SEAT"
                xdotool("mousemove", *places["ASSIGN SEAT"])
                xdotool("click", 1)
                doing = f"waiting for seat {seat} to read taken"
                wait_for(f"seat {seat} taken", lambda: seats[seat].name.endswith(", taken"),
                         timeout=BOOKING_BOUND)
                booked += 1
            except Exception as error:  # an AT-SPI call to a program that hangs times out
                check(False, f"{scale or 1}x under {limit // MiB} MiB: booking {number} "
                             f"({'window' if wants_window else 'aisle'} seat {seat}) did not "
                             f"happen within {BOOKING_BOUND} s, {doing} ({error}); "
                             + what_it_does(running.process, running.errors))
                return booked
        check(booked == 36, f"{scale or 1}x under {limit // MiB} MiB: all 36 bookings "
                            f"happened, 18 of them window seats clicked with the focus ring")
        threads = threads_of(running.process)
        check(threads == threads_at_start,
              f"{scale or 1}x: the program started no thread while booking: it ran "
              f"{threads_at_start} after its start and {threads} after the bookings")
        return booked
    finally:
        running.stop()


def walk_controls(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None and child.name != "Seat chart":
            yield from walk_controls(child)
        elif child is not None:
            yield child


def main():
    tools = sys.argv[1:3]
    check = Checks()

    with private_session(check) as session:
        # Large enough for the whole window at 2x.
        session.open(screen="2560x1600x24")
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)
        for scale in SCALES:
            least = least_start(session, desktop, tools, scale, check)
            book_the_flight(session, desktop, tools, scale, least + HEADROOM, check)

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
