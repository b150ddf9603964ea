"""Physical-pixel screenshots of a headless mutter, at a monitor scale of 1, 1.25, 1.5 or 2.

A nested mutter draws each monitor scaled down into an X window of the monitor's logical size,
so an X screenshot of it does not show what a real screen at that scale would show. This
module instead runs, in a folder the caller owns, a PipeWire daemon and its session manager
(WirePlumber: PipeWire itself never links a consumer to a producer) and
`mutter --headless --wayland --no-x11 --virtual-monitor WxH`, whose one virtual monitor has the
physical size logical * scale; sets the scale with DisplayConfig.ApplyMonitorsConfig (fractional
scales with the experimental feature scale-monitor-framebuffer, given through a keyfile
GSettings backend in <folder>/config); and takes a screenshot through mutter's own
org.gnome.Mutter.ScreenCast API with GStreamer's pipewiresrc as the consumer.

The caller has set XDG_RUNTIME_DIR (a private folder) and DBUS_SESSION_BUS_ADDRESS (a private
dbus-daemon) in os.environ; mutter takes the D-Bus names org.gnome.Mutter.* there, so one
HeadlessMutter runs on a bus at a time. Every process is started here and stopped by PID.

Debian packages: mutter, pipewire, pipewire-bin, wireplumber, gstreamer1.0-pipewire,
gstreamer1.0-tools, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, python3-gi,
gir1.2-glib-2.0, dbus-daemon. Used with the system interpreter.

With devkit=True, mutter 50's development kit runs instead of a virtual monitor of mutter's
own (`mutter --devkit`): a window on the X display in DISPLAY that shows the one monitor it adds
through the same screen cast, and hands that window's pointer and keys to mutter over its remote
desktop API; what nested mode was before mutter 50. Its package is mutter-dev-bin.

    mutter = HeadlessMutter(folder, scale=1.5)      # started; the scale is checked
    subprocess.Popen(program, env=mutter.client_env({"QT_QPA_PLATFORM": "wayland"}))
    mutter.screenshot(folder / "shot.png")          # 1920x1080 PNG
    mutter.stop()
"""

import atexit
import contextlib
import itertools
import os
import re
import signal
import struct
import subprocess
import time
import weakref
from pathlib import Path

from gi.repository import Gio, GLib

LOGICAL_SIZE = (1280, 720)

_DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                   "org.gnome.Mutter.DisplayConfig")
_SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
_SCREEN_CAST_PATH = "/org/gnome/Mutter/ScreenCast"
_TEMPORARY = 1          # ApplyMonitorsConfig's method: not written to monitors.xml
_LAYOUT_LOGICAL = 1     # GetCurrentState's layout-mode with scale-monitor-framebuffer

_instances = itertools.count()


class ScreencastError(AssertionError):
    """Something of the headless mutter or its screen cast did not work; says what."""


def _wait_for(what, check, timeout, step=0.05, log=None):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            tail = ""
            if log is not None and Path(log).exists():
                tail = "\n--- " + str(log) + ":\n" + "\n".join(
                    Path(log).read_text(errors="replace").splitlines()[-15:])
            raise ScreencastError(f"timed out after {timeout} s waiting for {what}{tail}")
        time.sleep(step)


def _stop_process(process, grace=5.0):
    """Stops one process this module started, by its PID: SIGTERM, then SIGKILL."""
    if process is None or process.poll() is not None:
        return
    os.kill(process.pid, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait(grace)


def _ended(pid):
    """Whether the process has ended: gone, or a zombie its parent has still to reap."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def png_size(path):
    """(width, height) of a PNG file, from its IHDR chunk."""
    with open(path, "rb") as file:
        head = file.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ScreencastError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def _complete_png(path):
    try:
        data = Path(path).read_bytes()
    except OSError:
        return False
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


class HeadlessMutter:
    """A headless mutter with one virtual monitor of logical size 1280x720 (by default) at
    `scale`, and a PipeWire daemon for its screen casts, started in `folder` on construction.

    wayland_display: the name to give clients in WAYLAND_DISPLAY (its socket is in
    XDG_RUNTIME_DIR). connector: the virtual monitor's connector. physical_size: its size in
    pixels, which is the size of every screenshot.
    """

    def __init__(self, folder, scale=1.0, logical_size=LOGICAL_SIZE, timeout=20.0,
                 devkit=False):
        self.folder = Path(folder)
        self.devkit = devkit
        self.scale = float(scale)
        self.logical_size = tuple(logical_size)
        self.physical_size = tuple(round(side * self.scale) for side in self.logical_size)
        if any(abs(p / self.scale - l) > 1e-6
               for p, l in zip(self.physical_size, self.logical_size)):
            raise ValueError(f"scale {scale} makes {self.logical_size} no whole physical size")
        runtime = os.environ.get("XDG_RUNTIME_DIR")
        if not runtime or not Path(runtime).is_dir():
            raise ScreencastError("XDG_RUNTIME_DIR must be set to an existing private folder")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise ScreencastError("DBUS_SESSION_BUS_ADDRESS must be set (a private bus)")
        self.runtime_dir = Path(runtime)
        tag = f"sc-{os.getpid()}-{next(_instances)}"
        while (self.runtime_dir / f"wl-{tag}").exists() or \
                (self.runtime_dir / f"pw-{tag}").exists():
            tag = f"sc-{os.getpid()}-{next(_instances)}"
        self.wayland_display = f"wl-{tag}"
        self.pipewire_remote = f"pw-{tag}"
        self.timeout = timeout
        self.logs = self.folder / f"screencast-{tag}"
        self.logs.mkdir(parents=True, exist_ok=True)
        self.connector = None
        self.devkit_window = None
        self._pipewire = self._wireplumber = self._mutter = None
        self._bus = None
        self._shots = itertools.count()
        # A test that ends without stop() still stops what this started, when Python exits.
        atexit.register(lambda ref=weakref.ref(self): ref() and ref().stop())
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    # --- starting -----------------------------------------------------------------------

    def _environment(self):
        config = self.folder / "config"
        settings = config / "glib-2.0" / "settings"
        settings.mkdir(parents=True, exist_ok=True)
        (settings / "keyfile").write_text(
            "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
        # The development kit's window goes on the X display mutter is started with.
        kept = ("DISPLAY", "XAUTHORITY") if self.devkit else ()
        env = {k: v for k, v in os.environ.items() if k in kept or k not in (
            "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "PIPEWIRE_REMOTE", "PIPEWIRE_CORE",
            "XAUTHORITY")}
        env.update(XDG_CONFIG_HOME=str(config), GSETTINGS_BACKEND="keyfile",
                   XDG_STATE_HOME=str(self.folder / "state"),
                   XDG_DATA_HOME=str(self.folder / "data"),
                   PIPEWIRE_REMOTE=self.pipewire_remote)
        if self.devkit:
            # The kit's window stands for the desk's screen, which no screen reader reads as a
            # window: kept off the accessibility bus, it takes no part in what Orca says.
            env.update(GTK_A11Y="none", NO_AT_BRIDGE="1")
        return env

    def _spawn(self, name, argv, env):
        log = open(self.logs / f"{name}.log", "wb")
        try:
            return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
        finally:
            log.close()

    def _start(self):
        env = self._env = self._environment()
        # The daemon makes its socket under the name in PIPEWIRE_CORE; clients find it
        # through PIPEWIRE_REMOTE.
        self._pipewire = self._spawn("pipewire", ["pipewire"],
                                     dict(env, PIPEWIRE_CORE=self.pipewire_remote))
        _wait_for("the PipeWire socket", lambda: self._alive("pipewire") and
                  (self.runtime_dir / self.pipewire_remote).exists(), self.timeout,
                  log=self.logs / "pipewire.log")
        self._wireplumber = self._spawn("wireplumber", ["wireplumber"], env)
        width, height = self.physical_size
        monitor = ["--devkit"] if self.devkit else [
            "--headless", f"--virtual-monitor={width}x{height}"]
        self._mutter = self._spawn("mutter", [
            "mutter", *monitor, "--wayland", "--no-x11",
            f"--wayland-display={self.wayland_display}"], env)
        self._bus = Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        _wait_for("mutter's Wayland socket and D-Bus names",
                  lambda: self._alive("mutter") and self._alive("wireplumber")
                  and (self.runtime_dir / self.wayland_display).exists()
                  and self._owned_by_mutter(_DISPLAY_CONFIG[0])
                  and self._owned_by_mutter(_SCREEN_CAST), self.timeout,
                  log=self.logs / "mutter.log")
        if self.devkit:
            self._fit_devkit_window()
        self._set_scale()

    def _x_size(self, window):
        said = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True,
                              timeout=10).stdout
        return tuple(int(n) for n in re.findall(r"(?:Width|Height): +(\d+)", said))

    def _monitor_size(self):
        """The current mode's size of the one monitor, or None while there is none."""
        _, monitors, _, _ = self.current_state()
        return next(((mode[1], mode[2]) for monitor in monitors for mode in monitor[1]
                     if mode[6].get("is-current")), None)

    def _fit_devkit_window(self):
        """Finds the development kit's X window (devkit_window) and sizes it so that its
        monitor, which takes the size the window leaves it, has the physical size."""
        def shown():
            self._alive("mutter")
            tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                                  text=True, timeout=10).stdout
            found = re.search(r"(0x[0-9a-f]+) \"Mutter Development Kit\"", tree)
            return found and self._monitor_size() and int(found.group(1), 16)
        self.devkit_window = _wait_for("the development kit's window and monitor", shown,
                                       self.timeout, log=self.logs / "mutter.log")
        window = self._x_size(self.devkit_window)
        monitor = self._monitor_size()
        # The kit's header bar and borders: what the window holds beside the monitor.
        width, height = (want + outer - inner for want, outer, inner
                         in zip(self.physical_size, window, monitor))
        subprocess.run(["xdotool", "windowsize", str(self.devkit_window), str(width),
                        str(height)], check=True, timeout=10)
        _wait_for(f"the development kit's monitor at {self.physical_size}",
                  lambda: self._monitor_size() == self.physical_size, self.timeout,
                  log=self.logs / "mutter.log")

    def _alive(self, name):
        process = getattr(self, "_" + name)
        if process.poll() is not None:
            log = self.logs / f"{name}.log"
            raise ScreencastError(f"{name} exited with {process.returncode}:\n" + "\n".join(
                log.read_text(errors="replace").splitlines()[-20:]))
        return True

    def _owned_by_mutter(self, name):
        try:
            pid = self._bus.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 2000, None)[0]
        except GLib.Error:
            return False
        if pid != self._mutter.pid:
            raise ScreencastError(f"{name} is held by PID {pid}, not by our mutter: one "
                                  "HeadlessMutter per D-Bus session bus")
        return True

    def _call(self, destination, path, interface, method, args=None, reply=None,
              timeout=None):
        if self._bus is None:
            raise ScreencastError(f"{interface}.{method}: the headless mutter is stopped")
        try:
            return self._bus.call_sync(
                destination, path, interface, method, args,
                GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                int((timeout or self.timeout) * 1000), None)
        except GLib.Error as error:
            raise ScreencastError(f"{interface}.{method}: {error.message}") from None

    def current_state(self):
        """DisplayConfig.GetCurrentState: (serial, monitors, logical_monitors, properties)."""
        return self._call(*_DISPLAY_CONFIG, "GetCurrentState",
                          reply="(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")

    def current_scale(self):
        """The scale of the logical monitor that shows our virtual monitor."""
        _, _, logical_monitors, _ = self.current_state()
        for _, _, scale, _, _, monitors, _ in logical_monitors:
            if any(monitor[0] == self.connector for monitor in monitors):
                return scale
        raise ScreencastError(f"no logical monitor shows {self.connector}")

    def _set_scale(self):
        serial, monitors, _, properties = self.current_state()
        if len(monitors) != 1:
            raise ScreencastError(f"mutter has {len(monitors)} monitors, not the one virtual "
                                  f"monitor: {monitors}")
        (connector, _vendor, _product, _serial), modes, _ = monitors[0]
        self.connector = connector
        width, height = self.physical_size
        mode = next((m for m in modes if (m[1], m[2]) == (width, height)), None)
        if mode is None:
            raise ScreencastError(f"{connector} has no {width}x{height} mode: {modes}")
        mode_id, supported = mode[0], mode[5]
        scale = next((s for s in supported if abs(s - self.scale) < 1e-4), None)
        if scale is None:
            raise ScreencastError(f"mutter does not offer scale {self.scale} for "
                                  f"{width}x{height}; it offers {supported}")
        if self.scale != int(self.scale) and properties.get("layout-mode") != _LAYOUT_LOGICAL:
            raise ScreencastError("mutter is not in the logical layout mode: the experimental "
                                  "feature scale-monitor-framebuffer did not take effect")
        self._call(*_DISPLAY_CONFIG, "ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})",
            (serial, _TEMPORARY, [(0, 0, scale, 0, True, [(connector, mode_id, {})])], {})))
        _wait_for(f"scale {self.scale} on {connector}",
                  lambda: abs(self.current_scale() - self.scale) < 1e-4, self.timeout)

    # --- screenshots --------------------------------------------------------------------

    def screenshot(self, path, settle=0.3, timeout=None):
        """Writes a PNG of what the monitor shows, in physical pixels, to `path`: a screen
        cast of the monitor through org.gnome.Mutter.ScreenCast, received by GStreamer's
        pipewiresrc. mutter sends a frame when the cast starts and then one per redraw (a
        blinking text cursor makes one each 0.5 s); the newest frame received within `settle`
        seconds of the first is kept. Returns the PNG's (width, height)."""
        timeout = timeout or self.timeout
        path = Path(path)
        frames = self.logs / f"shot-{next(self._shots)}"
        frames.mkdir()
        session = self._call(_SCREEN_CAST, _SCREEN_CAST_PATH, _SCREEN_CAST, "CreateSession",
                             GLib.Variant("(a{sv})", ({},)), "(o)")[0]
        consumer = None
        subscription = None
        try:
            stream = self._call(_SCREEN_CAST, session, _SCREEN_CAST + ".Session",
                                "RecordMonitor", GLib.Variant("(sa{sv})", (self.connector, {
                                    "cursor-mode": GLib.Variant("u", 0)})), "(o)")[0]
            nodes = []
            subscription = self._bus.signal_subscribe(
                None, _SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream, None,
                Gio.DBusSignalFlags.NONE, lambda *args: nodes.append(args[5][0]))
            self._call(_SCREEN_CAST, session, _SCREEN_CAST + ".Session", "Start")
            context = GLib.MainContext.default()

            def node_added():
                while context.pending():
                    context.iteration(False)
                return nodes
            node = _wait_for("the screen cast's PipeWireStreamAdded", node_added, timeout,
                             step=0.01, log=self.logs / "mutter.log")[0]
            log = open(frames / "gst.log", "wb")
            consumer = subprocess.Popen(
                ["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}", "do-timestamp=true",
                 "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
                 "pngenc", "snapshot=false", "!",
                 "multifilesink", f"location={frames}/%06d.png", "max-files=4"],
                env=self._env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)
            log.close()

            def frame_files():
                if consumer.poll() is not None:
                    raise ScreencastError(
                        f"gst-launch-1.0 exited with {consumer.returncode}:\n"
                        + (frames / "gst.log").read_text(errors="replace"))
                return sorted(frames.glob("*.png"))
            _wait_for("a first frame of the screen cast", frame_files, timeout, step=0.02,
                      log=frames / "gst.log")
            time.sleep(settle)
        finally:
            _stop_process(consumer)
            if subscription is not None:
                self._bus.signal_unsubscribe(subscription)
            try:
                self._call(_SCREEN_CAST, session, _SCREEN_CAST + ".Session", "Stop",
                           timeout=5)
            except ScreencastError:
                pass
        shot = next((f for f in sorted(frames.glob("*.png"), reverse=True)
                     if _complete_png(f)), None)
        if shot is None:
            raise ScreencastError(f"no complete frame in {frames}")
        path.write_bytes(shot.read_bytes())
        size = png_size(path)
        if size != self.physical_size:
            raise ScreencastError(f"the screenshot is {size[0]}x{size[1]}, not the monitor's "
                                  f"{self.physical_size[0]}x{self.physical_size[1]}")
        return size

    # --- clients and stopping -----------------------------------------------------------

    def client_env(self, extra=None):
        """os.environ for a Wayland client of this mutter, with `extra` on top."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY")}
        env["WAYLAND_DISPLAY"] = self.wayland_display
        env.update(extra or {})
        return env

    @property
    def process(self):
        """mutter's process."""
        return self._mutter

    def devkit_pid(self):
        """The PID of the development kit mutter launched, its child; None if there is none."""
        if self._mutter is None:
            return None
        for stat in Path("/proc").glob("[0-9]*/stat"):
            try:
                name, rest = stat.read_text().split("(", 1)[1].rsplit(")", 1)
            except OSError:
                continue
            if name == "mutter-devkit" and int(rest.split()[1]) == self._mutter.pid:
                return int(stat.parent.name)
        return None

    def stop(self):
        """Stops the development kit, mutter, WirePlumber and PipeWire, which this object
        started, by PID."""
        # Mutter leaves the kit it launched running when it stops first.
        if self.devkit and (pid := self.devkit_pid()) is not None:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
            _wait_for("the development kit to stop", lambda: _ended(pid), 5)
        for name in ("_mutter", "_wireplumber", "_pipewire"):
            _stop_process(getattr(self, name))
        if self._bus is not None:
            try:
                self._bus.close_sync(None)
            except GLib.Error:
                pass            # the bus daemon went first
            self._bus = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
