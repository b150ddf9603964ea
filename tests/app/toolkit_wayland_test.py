"""The canaries of the Wayland corrections: a window of the toolkit alone, without them, on weston.

In a private session, weston runs with its outputs as X windows, so that the X pointer, driven
with xdotool, is weston's pointer, and the window is opened or handled as the program's window is
in the tests of the corrected program (screens_test.py, desktops_test.py). Each case finds
whether the toolkit still has its fault and compares that with whether the correction is on for
the running Qt, as the correction's own header decides (`toolkit_window --corrections`): a fault
gone where the correction is on, or found where it is off, fails the case and says so.

  output_scale  opened on the 2x output of two (1x and 2x), the window's surface has buffer
                scale 1 there, as the toolkit's Wayland log shows (corrections/output_scale.h)
  maximize      a window of one size, its title bar's maximize button clicked: weston grants
                the maximized state, as the toolkit says it, and the window is left in it
                (MaximizeRefusal in corrections/wayland_size.h)
  largest_size  the same, and the window is kept to its one size against the size weston
                configures, or loses its connection for it (MaximizeRefusal, before Qt 6.7)
  design_size   a window of one size, dragged inward by its corner: it takes the smaller size
                weston configures (holdDesignSize in corrections/wayland_size.h)

Stops everything it started. toolkit_wayland_test.py CASE TOOLKIT_WINDOW
"""

import re
import sys
import time

from session import (Checks, fault_gone, fault_uncorrected, private_session, run,
                     toolkit_corrections, toolkit_release, wait_for, weston_toplevel)

APP_ID = "toolkit_window"
WIDTH, HEIGHT = 1280, 1024  # each output, in logical pixels
FIXED = (300, 200)  # the window of one size
# Qt's plain title bar, from the window's top right corner, title bar and edges included: its
# maximize button, the middle one of three.
MAXIMIZE_BUTTON = (-40, 15)
# How long a toolkit has to show what it makes of the compositor's word.
SETTLE = 3

FAULTS = {
    "output_scale": ("a window's buffer scale taken from the screen it had before it entered an "
                     "output", "corrections/output_scale.cpp"),
    "maximize": ("maximize offered by its title bar to a window of one size, which weston "
                 "grants and leaves", "corrections/wayland_size.cpp (MaximizeRefusal)"),
    "largest_size": ("a window of one size kept to it against the size weston configures for "
                     "maximize (QTBUG-120035)",
                     "corrections/wayland_size.cpp (MaximizeRefusal, liftFixedSize)"),
    "design_size": ("sizes below a window's least applied while weston drags its edge",
                    "corrections/wayland_size.cpp (holdDesignSize)"),
}
# Which of toolkit_window's corrections each case watches.
SWITCHES = {"output_scale": "output_scale", "maximize": "maximize_refusal",
            "largest_size": "largest_size", "design_size": "design_size"}


def judge(check, case, release, on, fault, seen):
    """Passes while the fault is there where the correction is on, and absent where it is off."""
    fault_words, correction = FAULTS[case]
    if on:
        check(fault, f"Qt {release} has {fault_words}, and the correction is on ({seen})"
              if fault else fault_gone(release, fault_words, correction, seen))
    else:
        check(not fault, f"Qt {release} is free of {fault_words}, and the correction is off "
              f"({seen})" if not fault else fault_uncorrected(release, fault_words, correction,
                                                              seen))


def buffer_scales(log):
    """The buffer scales the toolkit set on its top-level window's surface, in its Wayland log
    (libwayland 1.21 writes an object as wl_surface@N, 1.23 as wl_surface#N)."""
    text = log.read_text(errors="replace")
    surface = re.search(r"get_xdg_surface\(new id xdg_surface[@#]\d+, wl_surface[@#](\d+)\)",
                        text)
    if not surface:
        return []
    return [int(n) for n in re.findall(rf"wl_surface[@#]{surface.group(1)}\.set_buffer_scale"
                                       r"\((\d+)\)", text)]


def configured_after(log, request):
    """The sizes weston configured the window to after the toolkit's request (set_maximized,
    resize), in the toolkit's Wayland log; None before the request. Qt 6.4 may lose its
    connection for the first before it has told the window its state."""
    text = log.read_text(errors="replace")
    asked = re.search(rf"-> xdg_toplevel[@#]\d+\.{request}\(", text)
    if not asked:
        return None
    return re.findall(r"xdg_toplevel[@#]\d+\.configure\((\d+, \d+), array", text[asked.end():])


def least(sizes, between):
    """The smallest of sizes written "W<between>H", leaving out the 0 x 0 with which weston
    leaves the size to the window."""
    given = [tuple(map(int, size.split(between))) for size in sizes]
    given = [size for size in given if size != (0, 0)]
    return f"{min(given, key=lambda s: s[0] * s[1])}" if given else "none"


def main():
    case, toolkit_window = sys.argv[1:3]
    check = Checks()
    release = toolkit_release(toolkit_window)
    on = toolkit_corrections(toolkit_window)[SWITCHES[case]]
    scales = [1, 2] if case == "output_scale" else [1]

    with private_session(check) as session:
        folder = session.folder
        # A strip of the X screen below weston's outputs, from which the pointer enters them:
        # an output whose X window the pointer has not entered may not follow it.
        session.open(screen=f"{WIDTH * sum(scales)}x{HEIGHT * max(scales) + 100}x24")
        session.start_weston_on_x(scales, WIDTH, HEIGHT)
        environment = session.wayland_environment(WAYLAND_DEBUG="1")

        def pointer_to(output, x, y):
            """To a point of weston's screen, in logical pixels, on that output's X window."""
            left = WIDTH * sum(scales[:output])
            run(["xdotool", "mousemove", str(left + (x - WIDTH * output) * scales[output]),
                 str(y * scales[output])], check=True)

        # The window opens on the output the pointer is on; weston learns the pointer's place
        # when it enters an output's window and moves there.
        last = len(scales) - 1
        run(["xdotool", "mousemove", "10", str(HEIGHT * max(scales) + 50)], check=True)
        for output, step in [(i, s) for i in range(len(scales)) for s in (0, 8)]:
            pointer_to(output, WIDTH * output + WIDTH // 2 + step, HEIGHT // 2)
            time.sleep(0.1)
        argv = [toolkit_window] if case == "output_scale" else \
            [toolkit_window, "--fixed", "x".join(map(str, FIXED))]
        log = folder / "toolkit.log"
        said = folder / "toolkit.out"
        window = session.start(argv, env=environment, stdout=open(said, "w"),
                               stderr=open(log, "w"))
        view = wait_for(f"the window on output {last}", lambda: (
            lambda v: v and v["outputs"] == [last] and v)(weston_toplevel(environment, APP_ID)))

        def lines(prefix):
            return [line.split(" ", 1)[1] if " " in line else ""
                    for line in said.read_text().splitlines() if line.split(" ")[0] == prefix]

        def settled(what, condition, timeout=SETTLE):
            """Whether the condition comes true within the time."""
            try:
                return wait_for(what, condition, timeout=timeout)
            except AssertionError:
                return False

        if case == "output_scale":
            settled("buffer scale 2", lambda: buffer_scales(log)[-1:] == [2])
            set_scales = buffer_scales(log)
            judge(check, case, release, on, set_scales[-1:] != [2],
                  f"on the {scales[last]}x output the window's surface was given buffer scales "
                  f"{set_scales}")
        elif case in ("maximize", "largest_size"):
            _, top, right, _ = view["frame"]
            # A click the title bar missed, as the first may be while the window is new,
            # asks for nothing; the hand clicks again.
            for _ in range(5):
                for step in (4, 0):
                    pointer_to(0, right + MAXIMIZE_BUTTON[0] - step, top + MAXIMIZE_BUTTON[1])
                    time.sleep(0.05)
                run(["xdotool", "click", "1"], check=True)
                if settled("the request for maximize",
                           lambda: configured_after(log, "set_maximized") is not None, timeout=1):
                    break
                print("clicking again: the toolkit asked for nothing")
            else:
                raise AssertionError("five clicks on the title bar's maximize button, at "
                                     f"{MAXIMIZE_BUTTON} from its top right corner, asked "
                                     "weston for nothing")
            whole = f"{WIDTH}, {HEIGHT}"
            settled("the maximized state", lambda: "maximized" in lines("states")
                    or window.poll() is not None)
            configured = configured_after(log, "set_maximized")
            # Granted: the toolkit says so, or weston configured it the whole output.
            granted = "maximized" in lines("states") or whole in (configured or [])
            if case == "maximize":
                # Left maximized: a refusal asks it back at once.
                settled("the maximized state asked back", lambda: window.poll() is not None
                        or lines("states")[-1:] != ["maximized"], timeout=1)
                left_maximized = granted and (window.poll() is not None
                                              or lines("states")[-1:] == ["maximized"])
                judge(check, case, release, on, left_maximized,
                      "the title bar's maximize button clicked, the toolkit "
                      + ("asked for no maximize" if configured is None else
                         f"asked for maximize, was configured {configured} and told the states "
                         f"{lines('states')}"))
            else:
                if not granted:
                    raise AssertionError(f"weston did not grant maximize, so the size it "
                                         f"configures for it cannot be seen: the toolkit was "
                                         f"told {lines('states')}")
                fixed = "x".join(map(str, FIXED))
                settled("another size or the end of the connection", lambda: window.poll()
                        is not None or any(size != fixed for size in lines("size")))
                lost = window.poll() is not None
                sizes = lines("size")
                error = re.search(r"error \d+: (.*)", log.read_text(errors="replace"))
                judge(check, case, release, on, lost or all(size == fixed for size in sizes),
                      f"maximized, the window took the sizes {sizes}"
                      + (f" and lost its connection: {error.group(1) if error else 'ended'}"
                         if lost else ""))
        else:
            _, _, right, bottom = view["frame"]
            corner = (right - 2, bottom - 2)
            pointer_to(0, *corner)
            run(["xdotool", "mousedown", "1"], check=True)
            try:
                for i in range(1, 13):
                    pointer_to(0, corner[0] - 120 * i // 12, corner[1] - 80 * i // 12)
                    time.sleep(0.02)
            finally:
                run(["xdotool", "mouseup", "1"], check=True)

            def smaller():
                return [size for size in lines("size")
                        if any(a < b for a, b in zip(map(int, size.split("x")), FIXED))]
            settled("a smaller size", smaller)
            configured = configured_after(log, "resize")
            if configured is None:
                raise AssertionError("the press on the window's corner asked weston for no "
                                     "resize")
            judge(check, case, release, on, bool(smaller()),
                  f"dragged inward by its corner, the window of {FIXED[0]}x{FIXED[1]} was "
                  f"configured {len(configured)} sizes down to {least(configured, ', ')} and "
                  f"took {len(lines('size'))} sizes down to {least(lines('size'), 'x')}")

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
