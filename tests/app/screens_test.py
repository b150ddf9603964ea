"""The program on two screens of different scale, and a move between them.

Starts a private session and in it weston with two outputs side by side, the left at scale 1,
the right at scale 2, each an X window on a virtual X display so that the X pointer, driven
with xdotool, is weston's pointer. The program opens on the right screen, where the pointer
is; then its title bar is dragged, as a user drags it, until the window is on the left screen,
and back. On each screen every picture shows its own drawing for that scale, unscaled, and the
booking made first is still there. Last, the window's corner is dragged inward and outward, and
the window keeps its design's size. Stops everything it started. Run with the system
interpreter, which has pyatspi: screens_test.py PROGRAM SCREEN_CHECK [FOLDER_FOR_SHOTS]
"""

import shutil
import sys
import time
from pathlib import Path

from session import (WINDOW_TITLE, Checks, accessible_name, find, press, private_session, run,
                     program_errors, start_on_bus, wait_for, weston_screenshot,
                     weston_toplevel)

APP_ID = "com.tamrixair.Reservations"
WIDTH, HEIGHT = 1280, 1024
SCALES = [1, 2]
TITLE_BAR = 15  # a point of the title bar, below the window's top edge


def main():
    program, screen_check = sys.argv[1:3]
    keep = Path(sys.argv[3]) if len(sys.argv) > 3 else None
    check = Checks()

    with private_session(check) as session:
        folder = session.folder
        session.open(screen=f"{WIDTH * sum(SCALES)}x{HEIGHT * max(SCALES)}x24")
        windows = session.start_weston_on_x(SCALES, WIDTH, HEIGHT)
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)
        environment = session.wayland_environment(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        def on_x(output, x, y):
            """Where a point of weston's screen, in logical pixels, lies on the X display."""
            scale = SCALES[output]
            left = WIDTH * output
            return WIDTH * sum(SCALES[:output]) + (x - left) * scale, y * scale

        def pointer_to(output, x, y):
            run(["xdotool", "mousemove", *map(str, on_x(output, x, y))], check=True)

        def window():
            return wait_for("the window on weston",
                            lambda: weston_toplevel(environment, APP_ID))

        def drag(output, start, end):
            """Presses at start and lets go at end, both on the one output, moving in steps
            as a hand does: weston follows the pointer only within an output's window."""
            frame = window()["frame"]
            pointer_to(output, *start)
            run(["xdotool", "mousedown", "1"], check=True)
            try:
                # The press goes to the program, whose title bar then asks weston to move
                # the window; a motion before weston has begun the move is lost. So the
                # hand moves a little, and again, until the window follows.
                toward = 1 if end[0] >= start[0] else -1
                nudge = {"x": start[0], "count": 0}

                def follows():
                    # Within a few pixels of the grab, each a new place: a motion to where
                    # the pointer already is would be no motion.
                    nudge["count"] += 1
                    nudge["x"] = start[0] + toward * (1 + nudge["count"] % 4)
                    pointer_to(output, nudge["x"], start[1])
                    return window()["frame"] != frame

                wait_for("the window to follow the pressed pointer", follows, timeout=10,
                         step=0.02)
                steps = 12
                for i in range(1, steps + 1):
                    pointer_to(output, nudge["x"] + (end[0] - nudge["x"]) * i // steps,
                               start[1] + (end[1] - start[1]) * i // steps)
            finally:
                run(["xdotool", "mouseup", "1"], check=True)

        def alone(view, output):
            """Whether the window, title bar included, lies wholly on that output: a
            window partly beyond the desktop's edge also shows on that output alone."""
            left, top, right, bottom = view["frame"] if view else (0, 0, 0, 0)
            return (view is not None and view["outputs"] == [output]
                    and WIDTH * output <= left and right <= WIDTH * (output + 1)
                    and 0 <= top and bottom <= HEIGHT)

        def move_to(output):
            """Drags the title bar until the window shows on that output alone, grabbing
            it where it lies on one output and dragging within that output, and again
            from where it then lies, as a hand would."""
            goal = WIDTH * output + 40  # the window's left edge, well inside the output
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                view = window()
                if alone(view, output):
                    return view
                left, top, right, _ = view["frame"]
                # Clear of the title bar's icon and buttons.
                grabs = range(left + 40, right - 90, 10)
                # Grabbed on the output it goes to where its title bar reaches that far,
                # else on the other, dragged as far toward the goal as the output reaches.
                # Of the points on that output, the one farthest from the goal, which leaves
                # the most room to drag.
                def farthest(on):
                    points = [x for x in grabs if WIDTH * on <= x < WIDTH * (on + 1)]
                    return (max if goal < left else min)(points) if points else None

                on = output
                grab = farthest(on)
                if grab is None:
                    on = 1 - output
                    grab = farthest(on)
                end = min(max(grab + goal - left, WIDTH * on + 4), WIDTH * (on + 1) - 4)
                try:
                    drag(on, (grab, top + TITLE_BAR), (end, top + TITLE_BAR))
                except AssertionError as error:
                    # A press the program missed moves nothing; the hand grabs again.
                    print("grabbing again after:", error)
                    continue
                # Weston says which outputs show the window once it has drawn it there.
                try:
                    return wait_for(f"the window on screen {output} alone",
                                    lambda: (lambda v: alone(v, output) and v)(
                                        weston_toplevel(environment, APP_ID)), timeout=2)
                except AssertionError:
                    pass
            view = window()
            if alone(view, output):
                return view
            raise AssertionError(f"the window did not come to screen {output} alone in "
                                 f"30 s of dragging; it is at {view['frame']} on screens "
                                 f"{view['outputs']}")

        def drag_corner(output, toward):
            """Presses on the window's lower right corner, where the toolkit's frame lets
            a window be resized, drags it step by step to the point toward (dx, dy) from
            where it was, and lets go; returns weston's account of the window then."""
            frame = window()["frame"]
            corner = (frame[2] - 2, frame[3] - 2)
            pointer_to(output, *corner)
            run(["xdotool", "mousedown", "1"], check=True)
            try:
                steps = 12
                for i in range(1, steps + 1):
                    pointer_to(output, corner[0] + toward[0] * i // steps,
                               corner[1] + toward[1] * i // steps)
                    time.sleep(0.02)
            finally:
                run(["xdotool", "mouseup", "1"], check=True)
            time.sleep(0.3)
            return window()

        def shows_drawings(output):
            scale = SCALES[output]
            said = {}

            def sharp():
                shot = weston_screenshot(folder, environment)
                said["shot"] = shot
                said["result"] = run([screen_check, "drawings", str(shot), str(scale)],
                                     capture_output=True, text=True)
                return said["result"].returncode == 0

            try:
                wait_for("the pictures", sharp, timeout=10)
                found = True
            except AssertionError:
                found = False
            lines = said["result"].stdout.strip().splitlines()
            check(found, f"on screen {output} (scale {scale}) each picture shows its "
                  f"{scale}x drawing, unscaled: " + " / ".join(lines))
            return said["shot"]

        # The program opens on the output the pointer is on; weston learns the pointer's
        # place when it enters an output's window and moves there.
        for output, step in ((0, 0), (0, 8), (1, 0), (1, 8)):
            pointer_to(output, WIDTH * output + WIDTH // 2 + step, HEIGHT // 2)
            time.sleep(0.1)
        errors = open(folder / "program.err", "w+")
        running, app = start_on_bus(session, desktop, [program], environment, errors)
        view = wait_for("the window on screen 1", lambda: (lambda v: v and v["outputs"] == [1]
                                                          and v)(weston_toplevel(environment,
                                                                                 APP_ID)))
        main_window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
        name_box = find(main_window, accessible_name("NameBox"), pyatspi.ROLE_TEXT)
        ticket = find(main_window, accessible_name("TicketBox"), pyatspi.ROLE_TEXT)
        name_box.queryEditableText().setTextContents("Ann Lee")
        wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == "Ann Lee")
        press(find(main_window, accessible_name("AssignButton"), pyatspi.ROLE_PUSH_BUTTON))
        booked = wait_for("the ticket", lambda: ticket.queryText().getText(0, -1) or None)

        shots = [shows_drawings(1)]
        for output in (0, 1):
            view = move_to(output)
            check(alone(view, output), f"the window moved to screen {output}")
            shots.append(shows_drawings(output))
            check(ticket.queryText().getText(0, -1) == booked,
                  f"on screen {output} the ticket of the booking made first is still there")
        # The window has one size: dragged by its corner, inward or outward, it keeps it, and
        # no control is cut off.
        def extent(view):
            left, top, right, bottom = view["frame"]
            return right - left, bottom - top

        designed = extent(view)
        for toward in ((-300, -200), (200, 150)):
            dragged = extent(drag_corner(1, toward))
            check(dragged == designed,
                  f"the window dragged by its corner by {toward} keeps its size: it is "
                  f"{dragged[0]} x {dragged[1]}, title bar and edges included, where it was "
                  f"{designed[0]} x {designed[1]}")
        check(ticket.queryText().getText(0, -1) == booked,
              "after the resize the ticket of the booking made first is still there")
        check(running.poll() is None, "the program is still running")
        said = program_errors(errors)
        check(said == "", f"nothing on standard error: {said!r}")
        if keep:
            keep.mkdir(parents=True, exist_ok=True)
            for index, shot in enumerate(shots):
                shutil.copy(shot, keep / f"two-screens-{index}.png")

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
