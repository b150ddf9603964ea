"""Runs a command in a private session and returns its exit status.

in_session.py MODE COMMAND...   where MODE is one of
  weston            a headless weston (the command gets QT_QPA_PLATFORM=wayland)
  x11-wm            a virtual X display with a window manager
Run with the system interpreter.
"""

import os
import sys
import tempfile

from session import Session, run


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        try:
            if mode == "x11-wm":
                session.open()
                session.start_window_manager()
                env = dict(os.environ)
            elif mode == "weston":
                session.open()
                session.start_weston()
                env = session.wayland_environment()
            else:
                sys.exit(f"unknown session: {mode}")
            # Ends before CTest's time limit, so that what the session started is stopped.
            return run(command, env=env, timeout=100).returncode
        except AssertionError as error:
            print("FAILED:", error)
            return 1
        finally:
            session.close()


if __name__ == "__main__":
    sys.exit(main())
