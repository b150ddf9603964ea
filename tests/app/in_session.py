"""Runs a command in a private session and returns its exit status.

in_session.py MODE COMMAND...   where MODE is one of
  weston            a headless weston (the command gets QT_QPA_PLATFORM=wayland)
  x11-wm            a virtual X display with a window manager (openbox)
  gnome-x11         the same with GNOME's X11 window manager (mutter --x11)
  plasma-x11        the same with Plasma's (kwin_x11)
The command gets the mode in TAMRIX_SESSION. Where the release's desktop has not got the
session (GNOME's X11 session from mutter 50 on), says so and exits with 77, CTest's
SKIP_RETURN_CODE for these tests. Run with the system interpreter.
"""

import os
import sys
import tempfile

from session import Session, Unavailable, run

SKIP = 77


def main():
    mode, command = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        try:
            managers = {"x11-wm": "openbox", "gnome-x11": "mutter", "plasma-x11": "kwin"}
            if mode in managers:
                session.open()
                session.start_window_manager(managers[mode])
                env = dict(os.environ)
            elif mode == "weston":
                session.open()
                session.start_weston()
                env = session.wayland_environment()
            else:
                sys.exit(f"unknown session: {mode}")
            env["TAMRIX_SESSION"] = mode
            # Ends before CTest's time limit, so that what the session started is stopped.
            return run(command, env=env, timeout=100).returncode
        except Unavailable as error:
            print("SKIPPED:", error)
            return SKIP
        except AssertionError as error:
            print("FAILED:", error)
            return 1
        finally:
            session.close()


if __name__ == "__main__":
    sys.exit(main())
