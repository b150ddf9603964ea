"""Runs a command in a private session and returns its exit status.

in_session.py MODE COMMAND...   where MODE is one of
  weston            a headless weston (the command gets QT_QPA_PLATFORM=wayland)
  x11-wm            a virtual X display with a window manager
  x11-two-screens   a virtual X display shown as two monitors, the right one at twice the scale
Run with the system interpreter.
"""

import os
import subprocess
import sys
import tempfile

from session import Session


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        try:
            if mode == "x11-two-screens":
                session.open(screen="2732x768x24")
                session.split_into_monitors([("left", 1366, 768, 0),
                                             ("right", 1366, 768, 1366)])
                env = dict(os.environ, QT_SCREEN_SCALE_FACTORS="left=1;right=2")
            elif mode == "x11-wm":
                session.open()
                session.start_window_manager()
                env = dict(os.environ)
            elif mode == "weston":
                session.open()
                session.start_weston()
                env = session.wayland_environment()
            else:
                sys.exit(f"unknown session: {mode}")
            return subprocess.run(command, env=env).returncode
        finally:
            session.close()


if __name__ == "__main__":
    sys.exit(main())
