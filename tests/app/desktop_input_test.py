"""A name composed in the desktop's input method and clicked straight away reaches the ticket, on
the desktops' Wayland sessions, each wired the way the desktop wires its input method.

desktop_input_test.py gnome|plasma PROGRAM [SCREEN_CHECK [FOLDER_FOR_SHOTS]]

GNOME: the session as im-config sets it up for ibus (GTK_IM_MODULE, QT_IM_MODULE and XMODIFIERS
name ibus, and ibus-daemon, with its pinyin engine, ibus-libpinyin, runs in the session), the
program a native Wayland client of mutter, whose Qt reaches ibus-daemon through its ibus
plug-in over D-Bus. Plasma: KWin runs fcitx5 as its input method (--inputmethod), which speaks
the Wayland input-method protocol to KWin, and the program, with QT_IM_MODULE unset, reaches it
through the Wayland text-input protocol that KWin relays; the test says which one the
program spoke.

Each compositor's output is an X window on a private virtual display, so that real keys and
real pointer clicks (xdotool) reach it. For each row it starts the compositor, the input method
and the program afresh, with a home of the row's own, finds the window on the screen by the
toolkit's own X11 rendering of it, types pinyin with real keys, clicks ASSIGN SEAT with the
real pointer, and reads the ticket over AT-SPI. Stops everything it started, by PID. Run with
the system interpreter, which has pyatspi. SCREEN_CHECK defaults to the one built beside the
program (BUILD/tests/app/screen_check for BUILD/app/PROGRAM); with a folder, the screenshots
taken before each click are kept there.
"""

import contextlib
import os
import re
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (WINDOW_TITLE, Checks, debian_release, find, private_session,  # noqa: E402
                     run, accessible_name, start_on_bus, wait_for)
from input_method_test import FCITX5_PREEDIT, fcitx5_first_candidate, passenger  # noqa: E402

SCREEN = (1280, 720)  # each desktop's screen, in logical pixels
# The name box (its place in the window, in logical pixels) shows what is typed, and its text
# cursor blinks while the window has the focus: it is left out where the window is looked for on
# the screen.
NAME_BOX = "41,112,225,41"

# Each row: what it checks, what the agent does (as in input_method_test.py: "type:…" types
# text, "look" is a second's look at the box, "click" the pointer on ASSIGN SEAT, anything else
# a key for xdotool) and the passenger the ticket names, for each desktop; on Plasma also the
# text-input protocol the program is to speak, and the environment that asks for it. Qt takes,
# of what the compositor offers, qt_text_input_method_v1, zwp_text_input_v2, zwp_text_input_v3
# and zwp_text_input_v1 in that order unless QT_WAYLAND_TEXT_INPUT_PROTOCOL names others: KWin
# offers v2 and v3, so v2 it is; the last rows ask for v3, which KWin offers GTK's programs too.
ROWS = {
    "gnome": [
        ("GNOME, ibus: a composed name clicked straight away is booked as shown",
         ["type:tianzhong", "look", "click"], "田中", None, {}),
        ("GNOME, ibus: a composed name committed with Space, then clicked",
         ["type:tianzhong", "look", "space", "look", "click"], "田中", None, {}),
    ],
    "plasma": [
        ("Plasma, fcitx5 in KWin: a composed name clicked straight away is booked as shown",
         ["type:tianzhong", "look", "click"], FCITX5_PREEDIT, "zwp_text_input_v2", {}),
        ("Plasma, fcitx5 in KWin: a composed name committed with Space, then clicked",
         ["type:tianzhong", "look", "space", "look", "click"], fcitx5_first_candidate(),
         "zwp_text_input_v2", {}),
        ("Plasma, fcitx5 in KWin, text-input-v3: a composed name clicked straight away is "
         "booked as shown", ["type:tianzhong", "look", "click"], FCITX5_PREEDIT,
         "zwp_text_input_v3", {"QT_WAYLAND_TEXT_INPUT_PROTOCOL": "zwp_text_input_v3"}),
        ("Plasma, fcitx5 in KWin, text-input-v3: a composed name committed with Space, then "
         "clicked", ["type:tianzhong", "look", "space", "look", "click"],
         fcitx5_first_candidate(), "zwp_text_input_v3",
         {"QT_WAYLAND_TEXT_INPUT_PROTOCOL": "zwp_text_input_v3"}),
    ],
}

# What the program asks of each text-input protocol's object in its Wayland log, the log's own
# words for the object (libwayland 1.21 writes zwp_text_input_v2@N, 1.23 zwp_text_input_v2#N).
TEXT_INPUT = re.compile(r"-> (zwp_text_input_v\d|qt_text_input_method_v\d)[@#]\d+\.enable\(|"
                        r"-> (zwp_text_input_v\d|qt_text_input_method_v\d)[@#]\d+\.activate\(")
PREEDIT_EVENT = re.compile(r"(zwp_text_input_v\d)[@#]\d+\.preedit_string\(")


def qt_version():
    said = run(["dpkg-query", "-W", "-f=${Version}", "libqt6gui6"], capture_output=True,
               text=True).stdout
    return tuple(int(n) for n in re.match(r"(?:\d+:)?(\d+)\.(\d+)", said).groups())


def wayland_client_protocols(program):
    """The text-input protocols the toolkit's Wayland client library can speak: the interfaces'
    names it holds. The program's platform plug-in loads it from beside the toolkit's own."""
    libraries = run(["ldd", program], capture_output=True, text=True).stdout
    gui = re.search(r"libQt6Gui\.so\.6 => (\S+)", libraries)
    library = gui and Path(gui.group(1)).parent / "libQt6WaylandClient.so.6"
    if not library or not library.exists():
        raise AssertionError(f"no libQt6WaylandClient.so.6 beside the program's libQt6Gui: "
                             f"{libraries}")
    held = library.read_bytes()
    # Each interface's name, as the library matches it against the compositor's globals, is a
    # string of its own in the library: Qt 6.4 and 6.8 also export it as the symbol NAME_interface,
    # Qt 6.11 no longer does, and the name alone says the same in all three.
    return {name for name in ("zwp_text_input_v1", "zwp_text_input_v2", "zwp_text_input_v3",
                              "zwp_text_input_v4", "qt_text_input_method_v1")
            if b"\0" + name.encode() + b"\0" in held}


def xdotool(*args):
    return run(["xdotool", *map(str, args)], capture_output=True, text=True, check=False)


def start_ibus(session, folder, environment):
    """ibus-daemon as a GNOME session runs it (no panel of its own, XIM for X clients), with its
    settings in memory, its engine set to pinyin. It writes its address where clients of the
    Wayland display in the environment look for it."""
    log = open(folder / "ibus.log", "a")
    daemon = session.start(["ibus-daemon", "--panel=disable", "--xim",
                            "--config=/usr/libexec/ibus-memconf"], env=environment,
                           stdout=log, stderr=log)

    def engine_is_pinyin():
        if daemon.poll() is not None:
            raise AssertionError("ibus-daemon stopped: " + (folder / "ibus.log").read_text())
        run(["ibus", "engine", "libpinyin"], env=environment, capture_output=True)
        return run(["ibus", "engine"], env=environment, capture_output=True,
                   text=True).stdout.strip() == "libpinyin"

    wait_for("ibus with its pinyin engine", engine_is_pinyin, timeout=20, step=0.2)
    return daemon


def fcitx5_profile(config):
    """A profile of US keys and pinyin, pinyin active from the start, in config/fcitx5, as
    input_method_test.py writes it."""
    config = Path(config) / "fcitx5"
    config.mkdir(parents=True, exist_ok=True)
    (config / "profile").write_text(
        "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
        "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
        "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n")
    (config / "config").write_text("[Behavior]\nActiveByDefault=True\n")


def start_kwin_with_fcitx5(session):
    """KWin with fcitx5 as its input method. KWin launches fcitx5 itself, with KWin's own
    environment, so fcitx5 reads its profile from the settings folder start_kwin gives KWin:
    the profile is written there just before KWin starts. (Could be an option of start_kwin:
    files to lay in its settings folder.)"""
    plain_start = session.start

    def start(argv, **kwargs):
        if Path(argv[0]).name == "kwin_wayland":
            fcitx5_profile(kwargs["env"]["XDG_CONFIG_HOME"])
        return plain_start(argv, **kwargs)

    session.start = start
    try:
        return session.start_kwin(1, *SCREEN, input_method="/usr/bin/fcitx5")
    finally:
        del session.start


def fcitx5_pid(kwin):
    """The fcitx5 that KWin launched, a child of KWin's process."""
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            name, rest = stat.read_text().split("(", 1)[1].rsplit(")", 1)
        except OSError:
            continue
        if name == "fcitx5" and int(rest.split()[1]) == kwin.pid:
            return int(stat.parent.name)
    return None


def main():
    desktop, program = sys.argv[1:3]
    screen_check = sys.argv[3] if len(sys.argv) > 3 else str(
        Path(program).resolve().parent.parent / "tests" / "app" / "screen_check")
    keep = Path(sys.argv[4]) if len(sys.argv) > 4 else None
    check = Checks()
    qt = qt_version()
    print(f"{desktop} on {debian_release()}, Qt {qt[0]}.{qt[1]}")
    started = time.monotonic()

    def screen_check_run(*arguments):
        return run([screen_check, *map(str, arguments)], capture_output=True, text=True)

    with private_session(check) as session:
        folder = session.folder
        # Room below the compositor's output for the header bar of mutter 50's development kit,
        # which shows it.
        session.open(screen="1366x900x24")
        import pyatspi  # only now: it connects to the session opened above
        registry = pyatspi.Registry.getDesktop(0)

        # The toolkit's own rendering under X11, with no window manager: how the window is
        # found on the compositor's screen.
        env = dict(os.environ)
        env.pop("QT_IM_MODULE", None)
        reference = session.x11_rendering(program, screen_check, folder / "x11.png",
                                          WINDOW_TITLE, env=env)

        protocols = wayland_client_protocols(program)
        if desktop == "plasma":
            print("the toolkit's Wayland client speaks:", ", ".join(sorted(protocols)))
        for index, (what, actions, expected, protocol, asked) in enumerate(ROWS[desktop]):
            if asked and protocol not in protocols:
                # Qt 6.4's client knows text-input v1, v2 and a draft it calls v4
                # (zwp_text_input_v4, which no compositor offers), not v3: asked for v3 it
                # takes its own order, and speaks v2.
                print(f"not run: {what}: Qt {qt[0]}.{qt[1]}'s Wayland client cannot speak "
                      f"{protocol} (it holds {', '.join(sorted(protocols))})")
                continue
            # A home of the row's own: the pinyin engines learn from what was committed and
            # would segment the same keys otherwise in the next row.
            home = folder / f"home{index}"
            home.mkdir()
            os.environ["HOME"] = str(home)
            os.environ["XDG_CONFIG_HOME"] = str(home / ".config")
            os.environ["XDG_CACHE_HOME"] = str(home / ".cache")
            os.environ["XDG_DATA_HOME"] = str(home / ".local" / "share")
            for key in ("QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS"):
                os.environ.pop(key, None)
            daemon = None
            if desktop == "gnome":
                output = session.start_mutter(1, *SCREEN)
                # As im-config's ibus setting exports it to the whole session.
                im = {"GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus",
                      "XMODIFIERS": "@im=ibus"}
                daemon = start_ibus(session, folder, session.wayland_environment(**im))
                program_env = session.wayland_environment(XDG_CURRENT_DESKTOP="GNOME", **im)
            else:
                output = start_kwin_with_fcitx5(session)
                program_env = session.wayland_environment(XDG_CURRENT_DESKTOP="KDE", **asked)
                program_env.pop("QT_IM_MODULE", None)
            kwin = session.compositor[0]
            launched = []  # the fcitx5 KWin launched
            # The X pointer and focus in the compositor's output: its keys go there.
            xdotool("mousemove", SCREEN[0] - 5, SCREEN[1] - 5)
            xdotool("windowfocus", "--sync", output)

            program_env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", WAYLAND_DEBUG="1")
            log = folder / f"program{index}.log"
            errors = open(log, "w+")
            running, app = start_on_bus(session, registry, [program], program_env, errors)
            try:
                window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
                ticket = find(window, accessible_name("TicketBox"), pyatspi.ROLE_TEXT)
                name_box = find(window, accessible_name("NameBox"), pyatspi.ROLE_TEXT)
                assign = find(window, accessible_name("AssignButton"), pyatspi.ROLE_PUSH_BUTTON)

                def window_at():
                    shot = folder / "desktop.png"
                    if screen_check_run("grab-x11", output, shot).returncode != 0:
                        return None
                    said = screen_check_run("find", shot, reference, NAME_BOX)
                    return tuple(map(int, said.stdout.split())) if said.returncode == 0 \
                        else None

                at = wait_for("the window on the compositor's screen", window_at)
                # The compositor gives the new window the keyboard, and the window the name
                # box.
                wait_for("the name box's focus", lambda: name_box.getState().contains(
                    pyatspi.STATE_FOCUSED))
                if desktop == "plasma":
                    # fcitx5 loads its pinyin engine as a text box first takes the focus, and
                    # keys typed before that pass through as they are.
                    def pinyin_active():
                        if kwin.poll() is not None:
                            raise AssertionError("KWin stopped")
                        pid = fcitx5_pid(kwin)
                        if pid is None:
                            return False
                        launched.append(pid)
                        return run(["fcitx5-remote"], capture_output=True,
                                   text=True).stdout.strip() == "2"
                    try:
                        wait_for("fcitx5's pinyin engine, active", pinyin_active, timeout=20,
                                 step=0.1)
                    except AssertionError:
                        said = session.kwin_log.read_text(errors="replace")
                        print("KWin's log, its end:", said[-3000:])
                        raise
                # The button's place in the window, and its size: Qt 6.4 gives the window's
                # place on the screen added to the size in window coordinates, and on Wayland
                # knows no place on the screen.
                component = assign.queryComponent()
                place = component.getExtents(pyatspi.WINDOW_COORDS)
                size = component.getExtents(pyatspi.DESKTOP_COORDS)
                click_at = (at[0] + place.x + size.width // 2,
                            at[1] + place.y + size.height // 2)
                for action in actions:
                    if action.startswith("type:"):
                        xdotool("type", "--delay", "40", action[len("type:"):])
                    elif action == "look":
                        time.sleep(1)
                    elif action == "click":
                        if keep:
                            keep.mkdir(parents=True, exist_ok=True)
                            name = f"{desktop}-{debian_release()}-{index}-before-click.png"
                            screen_check_run("grab-x11", output, folder / "before.png")
                            screen_check_run("crop", folder / "before.png", at[0], at[1],
                                             620, 500, keep / name)
                        xdotool("mousemove", *click_at)
                        xdotool("click", "1")
                    else:
                        xdotool("key", action)
                    # The input method answers each key before the next.
                    time.sleep(0.2)
                try:
                    booked = wait_for("the ticket", lambda: passenger(
                        ticket.queryText().getText(0, -1)), timeout=5)
                except AssertionError:
                    booked = None
                said = log.read_text(errors="replace")
                spoken = sorted({a or b for a, b in TEXT_INPUT.findall(said)})
                preedits = sorted(set(PREEDIT_EVENT.findall(said)))
                if desktop == "gnome":
                    print(f"  the program's input context: Qt's ibus plug-in; text-input "
                          f"objects enabled: {spoken or 'none'}")
                else:
                    print(f"  text-input the program enabled: {spoken or 'none'}; "
                          f"preedit events from KWin on: {preedits or 'none'}")
                    check(spoken == [protocol], f"{what}: the program reaches KWin's input "
                          f"method through {protocol}: it enabled {', '.join(spoken) or 'none'}")
                    relayed = ", ".join(preedits) or "none: the keys went past fcitx5"
                    check(preedits == [protocol], f"{what}: fcitx5 composes in the program "
                          f"through {protocol}: KWin relayed preedit text on {relayed}")
                check(booked == expected, f"{what}: the ticket names {booked!r}, "
                                          f"the agent gave {expected!r}")
            finally:
                session.stop(running)
                if daemon is not None:
                    session.stop(daemon)
                session.stop_compositor()
                # KWin stops the input method it launched; one it left is stopped here.
                for pid in set(launched):
                    with contextlib.suppress(ProcessLookupError, FileNotFoundError):
                        if Path(f"/proc/{pid}/comm").read_text().strip() == "fcitx5":
                            os.kill(pid, signal.SIGTERM)

    print(f"{desktop}: {time.monotonic() - started:.0f} s")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
