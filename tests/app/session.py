"""A private desktop session for the end-to-end tests.

A virtual X display, a D-Bus session bus and the AT-SPI bus of the test's own, and on request a
speech server and the screen reader, a window manager, or a weston, headless or with one output
per X window, all started in a temporary folder and stopped by PID; and ways about the
accessibility tree and weston's scene graph. Used with the system interpreter, which has
pyatspi.
"""

import contextlib
import fcntl
import functools
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path


# The design as every test expects it, written out once for the C++ tests, these and the
# autopkgtest (tests/common/design.json): the cabin, the message and ticket texts, the window's
# caption and Tab order, and each control by what it is (CONTROLS["AssignButton"]), with its name
# in the design ("Command4") and the name assistive technology is given for it.
DESIGN = json.loads((Path(__file__).resolve().parents[1] / "common" / "design.json").read_text())
CONTROLS = {control["id"]: control for control in DESIGN["controls"]}
WINDOW_TITLE = DESIGN["window"]["caption"]
APPLICATION_TITLE = DESIGN["window"]["application_title"]
MESSAGES = DESIGN["messages"]
TICKET = DESIGN["ticket"]


def debian_release():
    """The machine's Debian release as a word for file names: "debian12", "debianforky-sid"
    (the testing release's debian_version reads "forky/sid", which would make a folder of it)."""
    version = Path("/etc/debian_version").read_text().split(".")[0].strip()
    return "debian" + version.replace("/", "-")


def toolkit_release(toolkit_window):
    """The release of Qt the toolkit's own window runs on, as "6.8"."""
    return subprocess.run([str(toolkit_window), "--release"], check=True, capture_output=True,
                          text=True, timeout=15).stdout.strip()


def toolkit_corrections(toolkit_window):
    """Which corrections the program's own guards have on for the running Qt, as
    `toolkit_window --corrections` prints them: {"output_scale": False, ...}."""
    said = subprocess.run([str(toolkit_window), "--corrections"], check=True,
                          capture_output=True, text=True, timeout=15).stdout
    return {name: state == "on" for name, state in (line.split() for line in said.splitlines())}


def fault_gone(release, fault, correction, seen=""):
    """What a canary says once the running Qt no longer has the fault its correction is for
    (the words of tests/common/canary.h)."""
    line = f"Qt {release} no longer has {fault}; the correction in {correction} can end at {release}"
    return f"{line} ({seen})" if seen else line


def fault_uncorrected(release, fault, correction, seen=""):
    """What a canary says where the fault is there and the correction's guard leaves the
    release out."""
    line = (f"Qt {release} has {fault}, and the correction in {correction} is off there: its "
            f"guard must take in {release}")
    return f"{line} ({seen})" if seen else line


def pixels(twips):
    """A length of the design in pixels at 96 dpi: 15 twips to the pixel, rounded half up."""
    return (2 * twips + 15) // 30


WINDOW_SIZE = (pixels(DESIGN["window"]["width"]), pixels(DESIGN["window"]["height"]))


def accessible_name(what):
    """The name a screen reader is given for a control, by what it is ('NameBox')."""
    return CONTROLS[what]["accessible"]


def seat_label(seat):
    """The seat's label, "Seat 1B (Aisle)" for "1B"."""
    return next(design["label"] for design in DESIGN["cabin"]["seats"] if design["seat"] == seat)


def booked_ticket(name, seat, child=False, meal=False):
    """The lines of a booked ticket."""
    return [TICKET["star_rule"], TICKET["passenger"] + name, seat_label(seat),
            TICKET["child"] if child else "", TICKET["meal"] if meal else "", TICKET["star_rule"]]


def tab_stops():
    """Where each Tab from the name box leads, back round to it, by what each control is."""
    by_name = {control["name"]: what for what, control in CONTROLS.items()}
    order = DESIGN["window"]["tab_order"]
    return [by_name[name] for name in order[1:] + order[:1]]


def run(argv, timeout=15, **kwargs):
    """subprocess.run with a time limit: a tool that hangs fails the test with a message that
    names it, and the test's cleanup still runs."""
    try:
        return subprocess.run(argv, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{' '.join(map(str, argv))} did not finish within {timeout} s") \
            from None


class Checks:
    """The checks of one test: each says ok or FAILED as it is made, and what failed is
    summed up at the end."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        print(("ok: " if condition else "FAILED: ") + message)
        if not condition:
            self.failures.append(message)

    def stopped(self, error):
        """Records what ended the test early."""
        self.failures.append(str(error))
        print("FAILED:", error)

    def exit_status(self):
        print("all checks passed" if not self.failures
              else f"{len(self.failures)} checks failed")
        return 1 if self.failures else 0


def press(node):
    """Does a node's press action over AT-SPI, as a screen reader's user does."""
    actions = node.queryAction()
    actions.doAction(next(i for i in range(actions.nActions)
                          if actions.getName(i) in ("press", "Press", "click")))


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


# Runs the screen reader with its debug log written line by line: it opens the log with the
# default buffering, so without this nothing reaches the file until kilobytes have gathered.
_LINE_BUFFERED_ORCA = """
import builtins, runpy, sys
log = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def open(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = open
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, name, role=None):
    """The first node of that name under root, and of that role (pyatspi.ROLE_…) if one is given.
    Roles are compared as values, not by their names, which libatspi words differently by
    version (2.46 "push button", 2.56 "button")."""
    for node in walk(root):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def extents(node, coords=None):
    """A node's box (x, y, width, height), on the desktop unless other coordinates (pyatspi's
    …_COORDS) are given."""
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS if coords is None else coords)
    return (box.x, box.y, box.width, box.height)


def x_window(title):
    """The shown X window of that title: its id, and its place and size on the screen in the X
    server's pixels; None while there is none."""
    shown = run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                capture_output=True, text=True).stdout.split()
    if not shown:
        return None
    said = run(["xwininfo", "-id", shown[-1]], capture_output=True, text=True).stdout
    numbers = {key: int(value) for key, value in re.findall(
        r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", said)}
    if len(numbers) < 4:
        return None
    return shown[-1], (numbers["Absolute upper-left X"], numbers["Absolute upper-left Y"],
                       numbers["Width"], numbers["Height"])


# Qt 6.11 logs this when a client of the accessibility bus (the test's own libatspi, a screen
# reader) asks the program for a connection of its own, which Qt does not offer: libatspi then
# goes on over the bus as before, so it tells nothing of what the agent is shown or can do.
TOOLKIT_NO_DIRECT_CONNECTION = ('qt.accessibility.atspi: AtSpiAdaptor::applicationInterface does '
                                'not implement "GetApplicationBusAddress" '
                                '"/org/a11y/atspi/accessible/root"')


def program_errors(errors):
    """What the program wrote into the file errors, but the toolkit's line above."""
    errors.seek(0)
    return "".join(line for line in errors.read().splitlines(keepends=True)
                   if line.rstrip("\n") != TOOLKIT_NO_DIRECT_CONNECTION)


def start_on_bus(session, desktop, argv, env, errors):
    """Starts the program with its standard error going to the file errors and waits until its
    application is on the accessibility bus; returns the process and the application, or says
    what the program said if it stopped first."""
    running = session.start(argv, env=env, stderr=errors)

    def on_the_bus():
        if running.poll() is not None:
            errors.seek(0)
            raise AssertionError(f"the program stopped: {errors.read().strip()}")
        return next((a for a in desktop
                     if a is not None and a.name == APPLICATION_TITLE), None)

    return running, wait_for("the program on the accessibility bus", on_the_bus)


def weston_screenshot(folder, environment):
    """What weston shows, through its own screenshooter; returns the PNG's path in folder."""
    folder = Path(folder)
    before = set(folder.glob("wayland-screenshot-*.png"))
    run(["weston-screenshooter"], cwd=folder, env=environment, check=True,
        stdout=subprocess.DEVNULL)
    new = set(folder.glob("wayland-screenshot-*.png")) - before
    if not new:
        raise AssertionError("weston's screenshooter wrote no picture")
    shot = new.pop()
    # Named by the second it was taken; renamed so the next one cannot take its name.
    kept = folder / f"shot-{len(list(folder.glob('shot-*.png')))}.png"
    shot.rename(kept)
    return kept


@functools.cache
def weston_options():
    """What `weston --help` says: the options this weston understands."""
    return run(["weston", "--help"], capture_output=True, text=True).stdout


# A top-level window in weston's scene graph, its title and app id: weston 16 quotes the two
# as "'top-level window 'T' of A'", earlier ones as "top-level window 'T' of A, 0x...".
WESTON_TOPLEVEL = r"role xdg_toplevel, .*top-level window '([^']*)' of ([^,']*)[,']"


def weston_toplevel(environment, app_id):
    """Weston's own account of the program's window: its title and app id as the compositor
    got them, where the window (title bar included) and its opaque content lie, in logical
    pixels, and the indexes of the outputs it shows on; None while there is no such window."""
    graph = run(["timeout", "3", "weston-debug", "scene-graph"], env=environment,
                capture_output=True, text=True).stdout
    # The outputs a view shows on: weston 16 lists a paint node on each, with the output's
    # index and name, where earlier releases wrote them all on one line.
    view = re.search(WESTON_TOPLEVEL + r".*\n"
                     r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\n"
                     r"\s*\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]\n"
                     r"\s*(?:outputs: (.*)\n|paint nodes:\n((?:\t\t\t.*\n)*))", graph)
    if not view or view.group(2) != app_id and app_id is not None:
        return None
    numbers = [int(n) for n in view.groups()[2:10]]
    outputs = (re.findall(r"(\d+) \(", view.group(11)) if view.group(11) is not None else
               re.findall(r"^\s*output: (\d+) \(", view.group(12), re.MULTILINE))
    return {"title": view.group(1), "app_id": view.group(2),
            "frame": tuple(numbers[0:4]),
            "content": (numbers[4], numbers[5], numbers[6] - numbers[4], numbers[7] - numbers[5]),
            "outputs": [int(n) for n in outputs]}


# The compositor as a test needs it: nothing moves by itself, nothing dims or locks, no panel
# takes a part of the screen, so a maximized window gets all of it.
_WESTON_INI = """\
[core]
idle-time=0
require-input=false

[shell]
animation=none
close-animation=none
startup-animation=none
focus-animation=none
panel-position=none
locking=false
"""


@functools.cache
def mutter_options():
    """What `mutter --help` says: the options this mutter understands."""
    return run(["mutter", "--help"], capture_output=True, text=True).stdout


def mutter_offers(option):
    """Whether this mutter's --help lists the option."""
    return re.search(r"^\s*" + re.escape(option) + r"\b", mutter_options(), re.M) is not None


class Unavailable(Exception):
    """What this release's desktop has not got for a session, and why: a test that needs it
    says so and is skipped."""


class Session:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.processes = []
        self.wayland_display = None
        self.orca = None
        self._turn = None
        self.compositor = []  # what start_mutter or start_kwin started
        self._devkit = None  # mutter 50's headless mutter and its development kit

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def open(self, screen="1366x768x24"):
        runtime = self.folder / "runtime"
        runtime.mkdir(mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = str(runtime)
        os.environ["GSETTINGS_BACKEND"] = "memory"  # keep at-spi out of the user's settings
        os.environ.pop("QT_QPA_PLATFORM", None)
        os.environ.pop("WAYLAND_DISPLAY", None)

        # A display number another server takes at the same moment makes Xvfb give up; then
        # it is started again on the next free one. -noreset: by default the server resets
        # when its last client leaves, as the check below does, and on a busy machine refuses
        # a client that connects during the reset.
        for attempt in range(3):
            read_end, write_end = os.pipe()
            server = self.start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-noreset", "-screen", "0", screen], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as display:
                number = display.readline().strip()
            os.environ["DISPLAY"] = ":" + number
            try:
                wait_for("the X display", lambda: number and run(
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
        reply = run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True)
        return "boolean true" in reply.stdout

    def restart_accessibility_bus(self):
        """Stops the AT-SPI bus launcher, the bus it runs and the registry on that bus, by PID,
        as a session that loses them does, and starts the launcher again; returns once the new
        bus answers. Clients of the old bus (pyatspi in this process too) are left on a dead
        connection."""
        launcher = next(p for p in self.processes if p.args[0] == bus_launcher())
        address = run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                       "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                      capture_output=True, text=True, check=True).stdout.strip()
        registry = run(["dbus-send", f"--bus={address}", "--print-reply=literal",
                        "--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus."
                        "GetConnectionUnixProcessID", "string:org.a11y.atspi.Registry"],
                       capture_output=True, text=True).stdout.split()
        # The bus is the launcher's child; the registry, started by that bus, is nobody's.
        pids = [int(registry[-1])] if registry else []
        pids += self._children(launcher.pid)
        self.stop(launcher)
        self.processes.remove(launcher)
        for pid in pids:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
        wait_for("the old accessibility bus and registry to stop",
                 lambda: all(map(self._gone, pids)), timeout=5)
        # A client that asks for the bus once the old launcher is gone has the session bus start
        # a new one from the launcher's service file, as a desktop session does; only where
        # nobody has asked yet is it started here.
        if not self.a11y_bus_is_up():
            self.start([bus_launcher()], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def new_address():
            reply = run(["dbus-send", "--session", "--print-reply=literal",
                         "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                        capture_output=True, text=True)
            return reply.returncode == 0 and reply.stdout.strip() not in ("", address)

        wait_for("the new accessibility bus", new_address)

    @staticmethod
    def _gone(pid):
        """Whether the process has ended; one that is not ours stays a zombie until its new
        parent reaps it."""
        try:
            return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True

    @staticmethod
    def _children(pid):
        children = []
        for stat in Path("/proc").glob("[0-9]*/stat"):
            try:
                fields = stat.read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                children.append(int(stat.parent.name))
        return children

    def set_screen_reader_flag(self):
        """Says on the accessibility bus that a screen reader runs, as a desktop does when one
        is turned on; programs that start afterwards export their tree for it."""
        bus = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus"]
        status = run(bus + ["org.freedesktop.DBus.Properties.GetAll", "string:org.a11y.Status"],
                     check=True, capture_output=True, text=True).stdout
        # at-spi2-core 2.61 dropped ScreenReaderEnabled and left IsEnabled, writable, as the
        # one flag a desktop sets; Qt reads either, so both say the same to the program.
        flag = "ScreenReaderEnabled" if '"ScreenReaderEnabled"' in status else "IsEnabled"
        run(bus + ["org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                   f"string:{flag}", "variant:boolean:true"],
            check=True, stdout=subprocess.DEVNULL)

    def start_speech_server(self):
        """Starts speech-dispatcher with only its dummy output module, which speaks into
        nothing: the screen reader's log records what it would have said."""
        home = self.folder / "home"
        home.mkdir(exist_ok=True)
        # Without a sound card the server aborts unless libao is told to play into nothing.
        (home / ".libao").write_text("default_driver=null\n")
        os.environ["HOME"] = str(home)
        os.environ["XDG_CONFIG_HOME"] = str(home / ".config")

        config = self.folder / "speechd"
        modules = self.folder / "speechd-modules"
        (config / "modules").mkdir(parents=True)
        modules.mkdir()
        (modules / "sd_dummy").symlink_to("/usr/lib/speech-dispatcher-modules/sd_dummy")
        (config / "speechd.conf").write_text(
            'LogLevel 3\nLogDir "{}"\nAudioOutputMethod "libao"\n'
            'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'.format(self.folder))
        socket = Path(os.environ["XDG_RUNTIME_DIR"]) / "speech-dispatcher" / "speechd.sock"
        self.start(["speech-dispatcher", "--run-single", "--timeout", "0",
                    "--config-dir", str(config), "--module-dir", str(modules),
                    "--communication-method", "unix_socket", "--socket-path", str(socket),
                    "--pid-file", str(self.folder / "speechd.pid")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the speech server", socket.exists)

    @staticmethod
    def other_orcas():
        """The ids of the screen readers this user runs, which the screen reader looks for
        as it starts (it names its process orca) and refuses to start beside."""
        return run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                   text=True).stdout.split()

    def _another_orca(self, pids):
        return AssertionError(
            f"another screen reader of this user runs (pid {', '.join(pids)}), perhaps another "
            "run of this test, and the screen reader starts only once per user: run the test "
            "again when that one has ended")

    # Where the runs of the screen reader test on this machine take their turns: /var/tmp, which
    # every run of the suite on the machine sees, and a chroot's runs among themselves.
    ORCA_TURN = Path("/var/tmp")

    def wait_for_screen_reader_turn(self, timeout=300):
        """Waits until no other run of this test of this user holds the screen reader: it runs
        once per user, and another copy of the suite may be running its own test. Held until
        the session closes. Taken before anything starts a process of the screen reader's
        name, `orca --version` too, which the screen reader counts as another of itself."""
        if self._turn is not None:
            return
        self._turn = open(self.ORCA_TURN / f"tamrix-air-screen-reader-{os.getuid()}.lock", "w")
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(self._turn, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"another run of the screen reader test held "
                                         f"{self._turn.name} for {timeout} s") from None
                time.sleep(0.5)

    def start_orca(self):
        """Starts the screen reader with preferences of its own and its debug log in the
        session's folder, once no other run of the test holds it; returns the log's path.
        Fails, saying so, when another one of this user runs."""
        self.wait_for_screen_reader_turn()
        if pids := self.other_orcas():
            raise self._another_orca(pids)
        prefs = self.folder / "orca-prefs"
        prefs.mkdir()
        log = self.folder / "orca.log"
        options, env = ["--user-prefs", str(prefs), "--disable", "braille"], None
        if "--user-prefs" not in run(["orca", "--help"], capture_output=True, text=True).stdout:
            # Orca 50 and later keep their preferences in GSettings alone and took the two
            # options away: the key file back end in a folder of the test's own is that
            # folder, and the braille key turned off there is what --disable braille was.
            env = dict(os.environ, GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=str(prefs))
            run(["gsettings", "set", "org.gnome.Orca.Braille:/org/gnome/orca/default/braille/",
                 "enabled", "false"], check=True, env=env)
            options = []
        self.orca = self.start(
            ["/usr/bin/python3", "-c", _LINE_BUFFERED_ORCA, *options, "--debug-file", str(log)],
            stdout=open(self.folder / "orca.out", "w"), stderr=subprocess.STDOUT, env=env)
        return log

    def check_orca_runs(self):
        """Raises, with what the screen reader said, once it has stopped; plainly when it
        stopped because another one of this user runs."""
        if self.orca is None or self.orca.poll() is None:
            return
        said = (self.folder / "orca.out").read_text(errors="replace").strip()
        if pids := self.other_orcas():
            raise self._another_orca(pids)
        raise AssertionError(f"the screen reader stopped with {self.orca.returncode}: "
                             f"{said[-2000:]!r}")

    def stop_orca(self):
        # It looks at SIGTERM only when its next event arrives, so it gets a while to leave.
        if self.orca is None or self.orca.poll() is not None:
            return
        self.orca.send_signal(signal.SIGTERM)
        try:
            self.orca.wait(timeout=3)
        except subprocess.TimeoutExpired:
            self.orca.kill()
            self.orca.wait()

    # The X11 window managers a session can run: openbox, and the X11 sessions of GNOME and
    # Plasma, whose window managers replace any that runs.
    WINDOW_MANAGERS = {
        "openbox": ["openbox", "--sm-disable"],
        "mutter": ["mutter", "--x11", "--replace"],
        "kwin": ["kwin_x11", "--replace"],
    }

    def start_window_manager(self, which="openbox"):
        """Starts the X11 window manager named on the X display, with a home and settings of
        the session's own, and waits until it has taken over the screen; says what it said if
        it stopped first. Raises Unavailable where the desktop has no X11 session."""
        if which == "mutter" and not mutter_offers("--x11"):
            # Mutter 50 dropped its X11 back end: GNOME has no X11 session from then on.
            said = run(["mutter", "--version"], capture_output=True, text=True).stdout
            raise Unavailable(f"{said.splitlines()[0] if said else 'mutter'} is no X11 window "
                              "manager (its --help offers no --x11): this release's GNOME has "
                              "no X11 session")
        home = self.folder / "home"
        home.mkdir(exist_ok=True)
        environment = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
        environment.pop("WAYLAND_DISPLAY", None)

        def managed():
            root = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                  capture_output=True, text=True).stdout
            if "window id" in root:
                return True
            if manager.poll() is not None:
                raise AssertionError(f"{which} stopped: " + errors.read_text().strip()[-2000:])
            return False

        for attempt in range(2):
            errors = self.folder / f"{which}{attempt}.err"
            manager = self.start(self.WINDOW_MANAGERS[which], env=environment,
                                 stdout=subprocess.DEVNULL, stderr=open(errors, "w"))
            try:
                wait_for("the window manager", managed, timeout=30)
                return
            except AssertionError as error:
                # Said, then tried once more: a start that fails twice is a fault.
                print("retrying after:", error)
                self.stop(manager)
                if attempt == 1:
                    raise

    def start_weston(self, scale=1, width=1280, height=1024):
        """Starts a headless weston that draws with pixman, with its screenshooter and debug
        streams; returns its log's path. The Wayland display's name is in
        self.wayland_display and WAYLAND_DISPLAY."""
        # Weston 16's headless back end has no seat unless asked for a fake one, and without
        # one it activates no window; earlier releases do not know the option.
        seat = ["--fake-seat"] if "--fake-seat" in weston_options() else []
        return self._weston(["--backend=headless-backend.so", f"--width={width}",
                             f"--height={height}", f"--scale={scale}", *seat], "")

    def start_weston_on_x(self, scales, width=1280, height=1024):
        """Starts weston on the X display with one output, an X window, per scale given, the
        outputs side by side from the left, each width x height in logical pixels. Lays their
        X windows side by side too and returns their ids, so that the X pointer reaches each."""
        outputs = "".join(f"\n[output]\nname=screen{i}\nscale={scale}\n"
                          for i, scale in enumerate(scales))
        self._weston(["--backend=x11-backend.so", f"--output-count={len(scales)}",
                      f"--width={width}", f"--height={height}"], outputs)
        windows = {}

        def mapped():
            tree = run(["xwininfo", "-root", "-children"], capture_output=True,
                       text=True).stdout
            for window, index in re.findall(r"(0x[0-9a-f]+) \"Weston Compositor - screen(\d+)\"",
                                            tree):
                windows[int(index)] = int(window, 16)
            return len(windows) == len(scales)

        wait_for("weston's output windows", mapped)
        x = 0
        for index, scale in enumerate(scales):
            run(["xdotool", "windowmove", "--sync", str(windows[index]), str(x), "0"],
                check=True, stdout=subprocess.DEVNULL)
            x += width * scale
        return [windows[i] for i in range(len(scales))]

    def _weston(self, backend, outputs):
        index = len([p for p in self.folder.iterdir() if p.name.startswith("weston")])
        config = self.folder / f"weston{index}.ini"
        config.write_text(_WESTON_INI + outputs)
        log = self.folder / f"weston{index}.log"
        name = f"wayland-tamrix-{index}"
        self.start(["weston", *backend, "--use-pixman", "--debug", f"--config={config}",
                    f"--socket={name}", f"--log={log}"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = Path(os.environ["XDG_RUNTIME_DIR"]) / name
        wait_for("weston", lambda: socket.exists() and log.exists()
                 and "launching" in log.read_text())
        self.wayland_display = name
        os.environ["WAYLAND_DISPLAY"] = name
        return log

    def _compositor_on_x(self, title, what):
        """The X window in which a nested compositor shows its output, once it is mapped."""
        def mapped():
            tree = run(["xwininfo", "-root", "-children"], capture_output=True,
                       text=True).stdout
            found = re.search(r"(0x[0-9a-f]+) \"" + title, tree)
            return found and int(found.group(1), 16)
        return wait_for(what, mapped)

    def start_mutter(self, scale=1, width=1280, height=720, desktop_portal=False):
        """Starts mutter, GNOME's compositor, nested: a Wayland compositor whose one monitor,
        width x height logical pixels at the scale, is an X window on the session's display.
        Fractional scales take its scale-monitor-framebuffer feature, set in settings of the
        session's own. With desktop_portal, also the settings portal a GNOME session runs,
        which tells the toolkit the title bar's buttons. Returns the X window's id; the
        Wayland display's name is in self.wayland_display. Mutter 50, which has no nested
        mode, shows its monitor in its development kit's window instead."""
        index = len([p for p in self.folder.iterdir() if p.name.startswith("mutter")])
        if not mutter_offers("--nested"):
            return self._start_mutter_devkit(index, scale, width, height, desktop_portal)
        config = self.folder / f"mutter{index}-config"
        (config / "glib-2.0" / "settings").mkdir(parents=True)
        (config / "glib-2.0" / "settings" / "keyfile").write_text(
            "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
        name = f"wayland-tamrix-mutter-{index}"
        environment = dict(os.environ, XDG_CONFIG_HOME=str(config), GSETTINGS_BACKEND="keyfile",
                           MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{round(width * scale)}x"
                                                         f"{round(height * scale)}",
                           MUTTER_DEBUG_DUMMY_MONITOR_SCALES=str(scale))
        environment.pop("WAYLAND_DISPLAY", None)
        log = self.folder / f"mutter{index}.log"
        mutter = self.start(["mutter", "--nested", "--wayland", "--no-x11",
                             f"--wayland-display={name}"], env=environment,
                            stdout=open(log, "w"), stderr=subprocess.STDOUT)
        socket = Path(os.environ["XDG_RUNTIME_DIR"]) / name

        def up():
            if mutter.poll() is not None:
                raise AssertionError("mutter stopped: " + log.read_text()[-2000:])
            return socket.exists()
        wait_for("mutter", up)
        self.compositor = [mutter]
        window = self._compositor_on_x("mutter", "mutter's output window")
        self.wayland_display = name
        if desktop_portal:
            self.start_settings_portal(config)
        return window

    def _start_mutter_devkit(self, index, scale, width, height, desktop_portal):
        """start_mutter on mutter 50: a headless mutter whose one monitor its development
        kit adds and shows in a window on the session's display, the pointer and keys of that
        window passed to mutter as a remote desktop's. The X window holds the kit's header bar
        above the monitor; the tests find the program's window in it by its pixels."""
        from screencast import HeadlessMutter  # GLib's bindings, only for this mutter

        if scale != 1:
            raise AssertionError("the development kit's window shows mutter's monitor at the X "
                                 "display's scale, 1")
        kit = HeadlessMutter(self.folder / f"mutter{index}", scale, (width, height),
                             devkit=True)
        self._devkit = kit
        self.compositor = [kit.process]
        self.wayland_display = kit.wayland_display
        if desktop_portal:
            self.start_settings_portal(kit.folder / "config")
        return kit.devkit_window

    def start_settings_portal(self, config):
        """The desktop portal with GNOME's back end, as a GNOME session runs them, for the
        compositor last started, with settings in the folder config; the toolkit asks it for
        the title bar's button layout. GNOME's own default layout is taken. Stopped with the
        compositor."""
        environment = dict(os.environ, XDG_CONFIG_HOME=str(config), GSETTINGS_BACKEND="keyfile",
                           XDG_CURRENT_DESKTOP="GNOME", WAYLAND_DISPLAY=self.wayland_display)
        for program in ("/usr/libexec/xdg-desktop-portal-gnome", "/usr/libexec/xdg-desktop-portal"):
            self.compositor.append(self.start(
                [program], env=environment, stdout=subprocess.DEVNULL,
                stderr=open(self.folder / (Path(program).name + ".log"), "w")))
        wait_for("the settings portal", lambda: "boolean true" in run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.portal.Desktop"],
            capture_output=True, text=True).stdout)

    def start_kwin(self, scale=1, width=1280, height=720, input_method=None, data_dirs=(),
                   debug=()):
        """Starts KWin, Plasma's compositor, as a Wayland compositor whose one output, width x
        height logical pixels at the scale, is an X window on the session's display; with
        input_method, the program KWin runs as its input method. Its settings and home are the
        session's. data_dirs come before the system's where it looks for desktop entries and
        icons; its log (self.kwin_log) has the debug lines of the logging categories in debug
        too. Returns the X window's id; the Wayland display's name is in
        self.wayland_display."""
        # The installed binary carries a file capability, which a sandbox may refuse to run;
        # a copy has none. It keeps its name, by which it finds its own platform plug-in.
        index = len([p for p in self.folder.iterdir() if p.name.startswith("kwin")])
        folder = self.folder / f"kwin{index}"
        (folder / "bin").mkdir(parents=True)
        (folder / "config").mkdir()
        # KWin 6 takes its output's scale from its settings, written at its first start with
        # the scale it guesses (1 here), and --scale only sizes its X window; KWin 5 takes
        # --scale.
        physical = {"width": round(width * scale), "height": round(height * scale),
                    "refreshRate": 60000}
        (folder / "config" / "kwinoutputconfig.json").write_text(json.dumps([
            {"name": "outputs", "data": [{"connectorName": "X11-0", "mode": physical,
                                          "scale": scale, "transform": "Normal"}]},
            {"name": "setups", "data": [{"lidClosed": False, "outputs": [
                {"enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0},
                 "priority": 0}]}]}]))
        binary = folder / "bin" / "kwin_wayland"
        binary.write_bytes(Path("/usr/bin/kwin_wayland").read_bytes())
        binary.chmod(0o755)
        name = f"wayland-tamrix-kwin-{index}"
        environment = dict(os.environ, HOME=str(folder), XDG_CONFIG_HOME=str(folder / "config"),
                           QT_LOGGING_RULES=";".join(f"{category}.debug=true" for category in
                                                     ("js", "kwin_scripting", *debug)),
                           XDG_DATA_DIRS=":".join([*map(str, data_dirs), "/usr/local/share",
                                                   "/usr/share"]))
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_IM_MODULE"):
            environment.pop(key, None)
        log = folder / "kwin.log"
        argv = [str(binary), "--x11-display", os.environ["DISPLAY"], "--width", str(width),
                "--height", str(height), "--scale", str(scale), "--socket", name,
                "--no-lockscreen"]
        if input_method:
            argv += ["--inputmethod", input_method]
            # KWin 6.7 gives the input method no key of a device KWIN_DEVICE_SKIPS_INPUT_METHOD
            # names, and reads it unset as one empty name, its nested X11 keyboard's (a real
            # desk's keyboards have names): a name no device has lets the keys through.
            environment["KWIN_DEVICE_SKIPS_INPUT_METHOD"] = "tamrix-no-such-device"
        kwin = self.start(argv, env=environment, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        socket = Path(os.environ["XDG_RUNTIME_DIR"]) / name

        def up():
            if kwin.poll() is not None:
                raise AssertionError("KWin stopped: " + log.read_text()[-2000:])
            return socket.exists() and "boolean true" in run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.kde.KWin"],
                capture_output=True, text=True).stdout
        wait_for("KWin", up, timeout=30)
        self.compositor = [kwin]
        self.kwin_log = log
        window = self._compositor_on_x("KDE Wayland Compositor", "KWin's output window")
        self.wayland_display = name
        return window

    def kwin_script(self, source):
        """Runs a script in KWin and returns the lines it printed."""
        index = len([p for p in self.folder.iterdir() if p.name.startswith("kwin-script")])
        script = self.folder / f"kwin-script{index}.js"
        marker = f"tamrix-script-{index} done"
        script.write_text(source + f'\nprint("{marker}");\n')
        start = len(self.kwin_log.read_text(errors="replace"))
        loaded = run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                      "/Scripting", "org.kde.kwin.Scripting.loadScript", f"string:{script}",
                      f"string:tamrix-script-{index}"], capture_output=True, text=True,
                     check=True).stdout
        number = re.search(r"int32 (-?\d+)", loaded).group(1)
        # KWin 5 names the script's object by its number alone, KWin 6 under /Scripting.
        for path in (f"/Scripting/Script{number}", f"/{number}"):
            if run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", path,
                    "org.kde.kwin.Script.run"], capture_output=True).returncode == 0:
                break
        printed = wait_for("the script's lines", lambda: (
            lambda text: marker in text and text)(self.kwin_log.read_text(errors="replace")[start:]))
        run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
             "org.kde.kwin.Scripting.unloadScript", f"string:tamrix-script-{index}"],
            capture_output=True)
        lines = [line.split("js: ", 1)[1] for line in printed.splitlines() if "js: " in line]
        return lines[:lines.index(marker)] if marker in lines else lines

    def activated_by_bus(self):
        """The processes the session bus started on request (a desktop's services), which
        stop with it only if told."""
        bus = next((p for p in self.processes if p.args[0] == "dbus-daemon"), None)
        return [] if bus is None else self._children(bus.pid)

    def x11_rendering(self, program, screen_check, path, title, env=None):
        """What the program's window, titled so, shows under X11 with no window manager, once
        two grabs of it agree: the reference the Wayland tests compare with. Saved at path."""
        shown = self.start([program], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                    capture_output=True, text=True).stdout.split()
        again = Path(path).with_name(Path(path).stem + "-again.png")

        def painted():
            grab = lambda to: run([screen_check, "grab-x11", found[0], str(to)],
                                  capture_output=True).returncode == 0
            return grab(path) and grab(again) and run(
                [screen_check, "compare", str(again), str(path), "0", "0"],
                capture_output=True).returncode == 0

        wait_for("the window painted under X11", painted)
        self.stop(shown)
        return path

    def wayland_environment(self, **extra):
        """The environment of a Qt program on the session's weston and not on its X display."""
        env = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=self.wayland_display,
                   **extra)
        env.pop("DISPLAY", None)
        return env

    def stop_compositor(self):
        """Stops what start_mutter or start_kwin started, and what the session bus started
        for it, so that the next one starts afresh."""
        self._stop_activated()
        for process in reversed(self.compositor):
            if self._devkit is not None and process is self._devkit.process:
                self._devkit.stop()  # the kit's window, mutter, and the screen cast's PipeWire
                self._devkit = None
            self.stop(process)
        self.compositor = []

    def _stop_activated(self):
        """Stops, and waits for, what the session bus started on request. Qt 6.8 asks the
        desktop portal for its settings, and the portal starts the document portal, which
        mounts a file system in the runtime folder: stopped while the bus still runs, it
        unmounts it; left to lose its bus, it leaves the mount behind, dead."""
        for pid in self.activated_by_bus():
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 5
            while Path(f"/proc/{pid}").exists() and time.monotonic() < deadline:
                with contextlib.suppress(ChildProcessError):
                    os.waitpid(pid, os.WNOHANG)
                time.sleep(0.02)

    def _unmount_leftovers(self):
        """Unmounts what a service left mounted in the session's folder, lazily, so that the
        folder can be removed."""
        mounts = Path("/proc/self/mountinfo").read_text().splitlines()
        for point in sorted((line.split()[4] for line in mounts
                             if line.split()[4].startswith(str(self.folder) + "/")),
                            reverse=True):
            for unmount in (["fusermount3", "-u", "-z"], ["umount", "-l"]):
                if shutil.which(unmount[0]) and point in Path("/proc/self/mountinfo").read_text():
                    run([*unmount, point], capture_output=True)

    def stop(self, process):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def close(self):
        self.stop_orca()
        self._stop_activated()
        if self._devkit is not None:
            self._devkit.stop()
        for process in reversed(self.processes):
            self.stop(process)
        self._unmount_leftovers()
        if self._turn is not None:
            self._turn.close()


@contextlib.contextmanager
def private_session(check):
    """A session in a temporary folder of its own (`session.folder`), closed with everything it
    started however the test ends; an AssertionError that ends the test early is recorded by
    `check` with what it says."""
    with tempfile.TemporaryDirectory() as name:
        session = Session(name)
        try:
            yield session
        except AssertionError as error:
            check.stopped(error)
        finally:
            session.close()
