"""A private desktop session for the end-to-end tests.

A virtual X display, a D-Bus session bus and the AT-SPI bus of the test's own, and on request a
speech server and the screen reader, all started in a temporary folder and stopped by PID. Used
with the system interpreter, which has pyatspi.
"""

import os
import re
import signal
import subprocess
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


# Runs the screen reader with its debug log written line by line: it opens the log with the
# default buffering, so without this nothing reaches the file until kilobytes have gathered.
_LINE_BUFFERED_ORCA = """
import builtins, runpy, sys
log = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def open(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain_open(file, mode, 1, *args[1:], **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = open
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class Session:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.processes = []
        self.orca = None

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

    def set_screen_reader_flag(self):
        """Says on the accessibility bus that a screen reader runs, as a desktop does when one
        is turned on; programs that start afterwards export their tree for it."""
        subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
             "string:ScreenReaderEnabled", "variant:boolean:true"],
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

    def start_orca(self):
        """Starts the screen reader with preferences of its own and its debug log in the
        session's folder; returns the log's path."""
        prefs = self.folder / "orca-prefs"
        prefs.mkdir()
        log = self.folder / "orca.log"
        self.orca = self.start(
            ["/usr/bin/python3", "-c", _LINE_BUFFERED_ORCA, "--user-prefs", str(prefs),
             "--debug-file", str(log), "--disable", "braille"],
            stdout=open(self.folder / "orca.out", "w"), stderr=subprocess.STDOUT)
        return log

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

    def close(self):
        self.stop_orca()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
