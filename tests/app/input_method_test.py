"""Every way an agent enters a name reaches the ticket: real input methods, real keys.

Starts a private session (virtual X display, D-Bus session bus, AT-SPI bus, openbox), and in it
ibus with its pinyin engine (ibus-libpinyin) and fcitx5 with its own (fcitx5-chinese-addons),
each as a child of this test. For each row it starts the program afresh, types with real keys
through the X server (xdotool), in the row's keyboard layout and input method, presses or clicks
ASSIGN SEAT with the real pointer or keys, and reads the ticket over AT-SPI. Stops everything it
started. Run with the system interpreter, which has pyatspi: input_method_test.py PROGRAM
"""

import os
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (TICKET, WINDOW_TITLE, Checks, find, private_session, run,  # noqa: E402
                     accessible_name, start_on_bus, wait_for)


# fcitx5's pinyin shows the syllables it has read, spaced, in the box while it composes; a
# request commits that, as the agent sees it. ibus-libpinyin shows its first candidate instead.
FCITX5_PREEDIT = "tian zhong"


def fcitx5_first_candidate():
    """What Space commits for "tianzhong" under fcitx5: its first candidate, which its language
    model ranks otherwise by version: 5.0 (Debian 12) 田中, 5.1 (Debian 13) 天中."""
    version = run(["fcitx5", "--version"], capture_output=True, text=True).stdout.strip()
    return "田中" if version.startswith("5.0.") else "天中"


# Each row: what it checks, the input method (None for the keyboard alone), the layout
# (setxkbmap's arguments), what the agent does, and the passenger the ticket names. An action is
# text to type ("type:…"), a key or chord for xdotool, "click" for the pointer on ASSIGN SEAT, or
# "look": the agent looks at the box before going on. An input method answers keys over the bus,
# fcitx5 some hundred milliseconds behind a fast typist, and the box shows no composition over
# AT-SPI to wait for, so a look is a second's pause.
ROWS = [
    ("ibus: a composed name clicked straight away is booked as shown", "ibus", ["us"],
     ["type:tianzhong", "look", "click"], "田中"),
    ("ibus: a composed name committed with Space, then clicked", "ibus", ["us"],
     ["type:tianzhong", "look", "space", "look", "click"], "田中"),
    ("fcitx5: a composed name clicked straight away is booked as shown", "fcitx5", ["us"],
     ["type:tianzhong", "look", "click"], FCITX5_PREEDIT),
    ("fcitx5: a composed name committed with Space, then clicked", "fcitx5", ["us"],
     ["type:tianzhong", "look", "space", "look", "click"], fcitx5_first_candidate()),
    ("Return on the focused ASSIGN SEAT presses it", None, ["us"],
     ["type:Ann Lee", "Tab", "Return"], "Ann Lee"),
    ("keypad Enter on the focused ASSIGN SEAT presses it", None, ["us"],
     ["type:Ann Lee", "Tab", "KP_Enter"], "Ann Lee"),
    ("Alt+letter, Alt+Shift+letter and Super+letter type nothing", None, ["us"],
     ["type:Maria Lopez", "alt+a", "alt+shift+s", "alt+w", "super+w", "click"], "Maria Lopez"),
    ("AltGr types a Polish letter", None, ["pl"],
     ["type:Pi", "ISO_Level3_Shift+e", "type:cek", "click"], "Pięcek"),
    ("dead keys compose accented letters (us intl)", None, ["us", "-variant", "intl"],
     ["type:Jos", "dead_acute", "e", "space", "type:M", "dead_diaeresis", "u", "type:ller",
      "click"], "José Müller"),
]


def xdotool(*args):
    return run(["xdotool", *args], capture_output=True, text=True, check=False)


def start_ibus(session, folder):
    """ibus-daemon with its settings in memory and no panel, as a child of this test (it ends
    with its parent), its engine set to pinyin."""
    log = open(folder / "ibus.log", "w")
    daemon = session.start(["ibus-daemon", "--panel=disable",
                            "--config=/usr/libexec/ibus-memconf"], stdout=log, stderr=log)

    def engine_is_pinyin():
        run(["ibus", "engine", "libpinyin"], capture_output=True)
        return run(["ibus", "engine"], capture_output=True, text=True).stdout.strip() == "libpinyin"

    wait_for("ibus with its pinyin engine", engine_is_pinyin, timeout=20, step=0.2)
    return daemon


def start_fcitx5(session, folder):
    """fcitx5 with a profile of US keys and pinyin, pinyin active from the start."""
    config = Path(os.environ["XDG_CONFIG_HOME"]) / "fcitx5"
    config.mkdir(parents=True, exist_ok=True)
    (config / "profile").write_text(
        "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
        "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
        "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n")
    (config / "config").write_text("[Behavior]\nActiveByDefault=True\n")
    log = open(folder / "fcitx5.log", "w")
    daemon = session.start(["fcitx5", "--disable=wayland,waylandim"], stdout=log, stderr=log)

    # Asked without starting it: the session bus would start an fcitx5 of its own, with none of
    # this profile, for a client such as fcitx5-remote that asks before this one is up.
    def on_the_bus():
        if daemon.poll() is not None:
            raise AssertionError("fcitx5 stopped: " + (folder / "fcitx5.log").read_text()[-1000:])
        reply = run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/", "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"],
                    capture_output=True, text=True)
        return "boolean true" in reply.stdout

    wait_for("fcitx5 on the session bus", on_the_bus, timeout=20, step=0.1)
    return daemon


def passenger(ticket):
    match = re.search("^" + re.escape(TICKET["passenger"]) + "(.*)$", ticket, re.M)
    return match.group(1) if match else None


def main():
    program = sys.argv[1]
    check = Checks()

    with private_session(check) as session:
        folder = session.folder
        session.open()
        session.start_window_manager()
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)

        for index, (what, method, layout, actions, expected) in enumerate(ROWS):
            # A home of the row's own: the pinyin engines learn from what was committed and
            # would segment the same keys otherwise in the next row.
            home = folder / f"home{index}"
            home.mkdir()
            os.environ["HOME"] = str(home)
            os.environ["XDG_CONFIG_HOME"] = str(home / ".config")
            os.environ["XDG_CACHE_HOME"] = str(home / ".cache")
            os.environ["XDG_DATA_HOME"] = str(home / ".local" / "share")
            daemon = None
            if method == "ibus":
                daemon = start_ibus(session, folder)
            elif method == "fcitx5":
                daemon = start_fcitx5(session, folder)
            run(["setxkbmap", *layout], check=True)

            environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            environment.pop("QT_IM_MODULE", None)
            if method:
                environment["QT_IM_MODULE"] = {"ibus": "ibus", "fcitx5": "fcitx"}[method]
            errors = open(folder / "program.err", "w+")
            running, app = start_on_bus(session, desktop, [program], environment, errors)
            try:
                window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
                ticket = find(window, accessible_name("TicketBox"), pyatspi.ROLE_TEXT)
                assign = find(window, accessible_name("AssignButton"), pyatspi.ROLE_PUSH_BUTTON)
                x_window = wait_for("the window on the X display", lambda: xdotool(
                    "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$").stdout.split())
                xdotool("windowactivate", "--sync", x_window[-1])
                # The name box has the focus once the window is active.
                wait_for("the name box's focus", lambda: find(
                    window, "Passenger Name", pyatspi.ROLE_TEXT).getState().contains(
                        pyatspi.STATE_FOCUSED))
                if method == "fcitx5":
                    # It loads its pinyin engine as the box first takes the focus, and keys
                    # typed before that pass through as they are.
                    log = folder / "fcitx5.log"

                    def pinyin_active():
                        return ("Loaded addon pinyin" in log.read_text(errors="replace")
                                and run(["fcitx5-remote"], capture_output=True,
                                        text=True).stdout.strip() == "2")

                    wait_for("fcitx5's pinyin engine, active", pinyin_active, timeout=20,
                             step=0.1)
                for action in actions:
                    if action.startswith("type:"):
                        xdotool("type", "--delay", "40", action[len("type:"):])
                    elif action == "look":
                        time.sleep(1)
                    elif action == "click":
                        area = assign.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                        xdotool("mousemove", str(area.x + area.width // 2),
                                str(area.y + area.height // 2))
                        xdotool("click", "1")
                    else:
                        xdotool("key", action)
                    # The input method answers each key over the bus before the next.
                    time.sleep(0.2)
                try:
                    booked = wait_for("the ticket", lambda: passenger(
                        ticket.queryText().getText(0, -1)), timeout=5)
                except AssertionError:
                    booked = None
                check(booked == expected, f"{what}: the ticket names {booked!r}, "
                                          f"the agent gave {expected!r}")
            finally:
                session.stop(running)
                if daemon is not None:
                    session.stop(daemon)

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
