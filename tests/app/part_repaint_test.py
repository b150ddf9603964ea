"""The canary of corrections/whole_repaint.cpp: a window of the toolkit alone, on a headless
mutter at a fractional scale, where the toolkit draws its own title bar, repaints itself whole in
another colour and at once a few small squares of itself, while mutter is stopped (by its PID),
so that the first repaint's buffer stays held and the second goes into another. The screen cast
shows whether the toolkit left the squares' first row and column of device pixels unpainted
(lines of the old colour, or black in a new buffer, in a window of the new one). Where the correction's guard takes the release in, the lines must
be there; once a release of Qt paints them, this fails and says the correction can end there.
Where the guard leaves the release out, they must not be there. About 10 s.

part_repaint_test.py TOOLKIT_WINDOW SCREEN_CHECK
"""

import os
import select
import signal
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from screencast import HeadlessMutter  # noqa: E402
from session import (Checks, fault_gone, fault_uncorrected, private_session,  # noqa: E402
                     run, toolkit_corrections, toolkit_release, wait_for)

SCALES = [1.25, 1.5]
FIRST, SECOND = "#4060a0", "#f0e0c0"  # the window's colours, in tests/app/toolkit_window.cpp
WINDOW = (240, 160)  # its size in logical pixels, the same
FAULT = ("the fault of leaving the first row and column of device pixels of a part repainted "
         "into a new buffer unpainted at a fractional scale")
CORRECTION = "corrections/whole_repaint.cpp"


def main():
    toolkit_window, screen_check = sys.argv[1:3]
    check = Checks()
    release = toolkit_release(toolkit_window)
    # Whether the correction's own guard takes this release in, as its header decides.
    corrected = toolkit_corrections(toolkit_window)["whole_repaint"]
    with private_session(check) as session:
        session.open()
        seen = []
        for scale in SCALES:
            mutter = HeadlessMutter(session.folder / f"mutter-{scale}", scale=scale)
            try:
                window = subprocess.Popen(
                    [toolkit_window, "--part-repainted"], stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE, text=True,
                    env=mutter.client_env({"QT_QPA_PLATFORM": "wayland",
                                           "XDG_CURRENT_DESKTOP": "GNOME"}))
                session.processes.append(window)  # stopped with the session however it ends
                said = {}

                def shown(colour):
                    shot = session.folder / f"shot-{scale}.png"
                    mutter.screenshot(shot)
                    result = run([screen_check, "holes", shot, colour], capture_output=True,
                                 text=True)
                    said["text"] = result.stdout.strip()
                    # The first frame may come at scale 1, before the toolkit knows the scale.
                    box = said["text"].split("\n")[0].split()[1:]
                    return result.returncode == 0 and all(
                        abs(int(shown) - side * scale) <= 2 for shown, side in zip(box[2:], WINDOW))
                wait_for(f"the window at {scale}", lambda: shown(FIRST), timeout=10)
                os.kill(mutter.process.pid, signal.SIGSTOP)
                try:
                    window.stdin.write("repaint\n")
                    window.stdin.flush()
                    ready = select.select([window.stdout], [], [], 10)[0]
                    answer = window.stdout.readline() if ready else ""
                finally:
                    os.kill(mutter.process.pid, signal.SIGCONT)
                check(answer == "repainted\n", f"at {scale} the window repainted itself while "
                      f"mutter was stopped: it said {answer!r}")
                wait_for(f"the window repainted at {scale}", lambda: shown(SECOND), timeout=10)
                holes = int(said["text"].split("holes ")[1].split()[0])
                print(f"scale {scale}: " + said["text"].replace("\n", "; "))
                seen.append(f"{holes} unpainted pixels at {scale}")
                session.stop(window)
            finally:
                mutter.stop()
        found = any(not line.startswith("0 ") for line in seen)
        summary = ", ".join(seen)
        if corrected:
            check(found, f"Qt {release} still has {FAULT} ({summary})" if found
                  else fault_gone(release, FAULT, CORRECTION, summary))
        else:
            check(not found, f"Qt {release} has not {FAULT} ({summary})" if not found
                  else fault_uncorrected(release, FAULT, CORRECTION, summary))
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
