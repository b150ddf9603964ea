"""The program on Wayland, end to end, against a real compositor.

Starts a private session (a virtual X display, a D-Bus session bus, the AT-SPI bus) and in it a
headless weston, and checks: the program starts on weston with nothing on standard error; its
window shows what it shows under X11, pixel for pixel; weston knows it by the desktop entry's
name; a booking and the missing-name box work over AT-SPI; on a screen of scale 2 the pictures
are their 2x drawings. It installs the build into a folder of its own and checks the desktop
entry there against the running window: its Icon= is installed in the hicolor theme and is the
window's icon under X11, its StartupWMClass is a part of the window's WM_CLASS and its name is
the app id on Wayland. Stops everything it started. Run with the system interpreter, which has
pyatspi:
wayland_test.py PROGRAM SCREEN_CHECK CMAKE BUILD_DIR
"""

import re
import subprocess
import sys

from session import (APPLICATION_TITLE, MESSAGES, WINDOW_SIZE, WINDOW_TITLE, Checks, booked_ticket,
                     find, press, private_session, run, accessible_name, start_on_bus, wait_for,
                     program_errors, walk, weston_screenshot, weston_toplevel)

ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
# The name box's text cursor, in the window, blinks while the window has the focus; it is left
# out of the comparison.
CURSOR = "41,112,16,41"


def x11_window(title):
    found = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                capture_output=True, text=True).stdout.split()
    return int(found[0])


def desktop_entry_keys(entry):
    """The keys of the entry's [Desktop Entry] group."""
    keys, group = {}, None
    for line in entry.read_text().splitlines():
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def installed(cmake, build, prefix):
    """Installs the build under the prefix; its desktop entry and its hicolor icon theme."""
    done = run([cmake, "--install", build, "--prefix", str(prefix)], capture_output=True,
               text=True, timeout=120)
    assert done.returncode == 0, f"cmake --install failed: {done.stdout}{done.stderr}"
    entries = sorted((prefix / "share" / "applications").glob("*.desktop"))
    assert len(entries) == 1, f"the install holds one desktop entry, not {entries}"
    return entries[0], prefix / "share" / "icons" / "hicolor"


def wm_class(window):
    """The two parts of the window's WM_CLASS, the instance and the class."""
    shown = run(["xprop", "-id", str(window), "WM_CLASS"], capture_output=True, text=True).stdout
    return re.findall(r'"([^"]*)"', shown)


def icon_sizes(window):
    """The sizes of the pictures in the window's _NET_WM_ICON, which xprop draws one by one."""
    shown = run(["xprop", "-len", "100000000", "-id", str(window), "_NET_WM_ICON"],
                capture_output=True, text=True).stdout
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", shown)]


def polled(condition, timeout=10):
    """Whether the condition comes true within the time; for what a first frame may not show."""
    try:
        return wait_for("a frame", condition, timeout=timeout)
    except AssertionError:
        return False


def main():
    program, screen_check, cmake, build = sys.argv[1:5]
    check = Checks()

    def run_check(*arguments):
        return run([screen_check, *arguments], capture_output=True, text=True)

    with private_session(check) as session:
        folder = session.folder
        desktop_entry, icon_theme = installed(cmake, build, folder / "prefix")
        app_id = desktop_entry.name.removesuffix(".desktop")
        entry = desktop_entry_keys(desktop_entry)
        icon = entry.get("Icon", "")
        themed = sorted(str(path.relative_to(icon_theme))
                        for path in icon_theme.glob(f"*/apps/{icon}.*"))
        check(icon != "" and "/" not in icon and themed,
              f"the desktop entry's Icon={icon} names an icon the install puts in hicolor: "
              f"found {themed}")
        session.open()
        import pyatspi  # only now: it connects to the session opened above
        desktop = pyatspi.Registry.getDesktop(0)

        # Under X11: the reference rendering, and the window's icon.
        x11 = session.start([program], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
        window = x11_window(WINDOW_TITLE)
        # The icon is given once the first frame is shown.
        polled(lambda: sorted(icon_sizes(window)) == [(s, s) for s in ICON_SIZES])
        sizes = icon_sizes(window)
        check(sorted(sizes) == [(s, s) for s in ICON_SIZES],
              f"x11: the window's icon comes at every size the program ships: {sizes}")
        numbers = folder / "icon.txt"
        numbers.write_text(run(["xprop", "-notype", "-len", "100000000", "-id", str(window),
                                "-f", "_NET_WM_ICON", "32c", "=$0+\\n", "_NET_WM_ICON"],
                               capture_output=True, text=True).stdout)
        same = run_check("icon", str(numbers), str(icon_theme), icon)
        check(same.returncode == 0,
              f"x11: the window's icon is the theme's {icon} at every size: "
              + same.stdout.strip().replace("\n", "; "))
        parts = wm_class(window)
        startup = entry.get("StartupWMClass")
        check(startup in parts,
              f"x11: the desktop entry's StartupWMClass={startup} is a part of the "
              f"window's WM_CLASS {parts}")
        reference = folder / "x11.png"

        def painted():
            if run_check("grab-x11", str(window), str(reference)).returncode != 0:
                return False
            again = folder / "x11-again.png"
            run_check("grab-x11", str(window), str(again))
            return run_check("compare", str(again), str(reference), "0", "0").returncode == 0

        wait_for("the window painted under X11", painted)
        session.stop(x11)

        # On weston.
        session.start_weston()
        errors = open(folder / "program.err", "w+")
        environment = session.wayland_environment(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        wayland, app = start_on_bus(session, desktop, [program], environment, errors)
        view = wait_for("the window on weston", lambda: weston_toplevel(environment, None))
        check(view["app_id"] == app_id,
              f"wayland: the app id {view['app_id']!r} is the desktop entry's name")
        check(view["title"] == WINDOW_TITLE, f"wayland: the window is titled {view['title']!r}")
        left, top, width, height = view["content"]
        check((width, height) == WINDOW_SIZE,
              f"wayland: the window's content is {width} x {height}, the design's {WINDOW_SIZE}")

        last = {}

        def content_matches():
            shot = weston_screenshot(folder, environment)
            compared = run_check("compare", str(shot), str(reference), str(left), str(top),
                                 CURSOR)
            last["said"] = compared.stdout.strip()
            return compared.returncode == 0

        matched = polled(content_matches)
        check(matched, "wayland: the window's content is the X11 rendering pixel for pixel"
              + ("" if matched else f" ({last['said']}; its content lies at {left} {top})"))

        # Over AT-SPI: the missing-name box, then a booking.
        main_window = wait_for("the main window", lambda: find(app, WINDOW_TITLE))
        name_box = find(main_window, accessible_name("NameBox"), pyatspi.ROLE_TEXT)
        assign = find(main_window, accessible_name("AssignButton"), pyatspi.ROLE_PUSH_BUTTON)
        ticket = find(main_window, accessible_name("TicketBox"), pyatspi.ROLE_TEXT)

        press(assign)
        box = wait_for("the missing-name box", lambda: find(app, APPLICATION_TITLE,
                                                             pyatspi.ROLE_ALERT))
        said = [node.name for node in walk(box) if node.name]
        check(MESSAGES["missing_name"]["text"] in said,
              f"wayland: the box with no name says so: {said!r}")
        press(find(box, "OK", pyatspi.ROLE_PUSH_BUTTON))
        wait_for("the box to close", lambda: find(app, APPLICATION_TITLE,
                                                  pyatspi.ROLE_ALERT) is None)

        name_box.queryEditableText().setTextContents("Ann Lee")
        wait_for("the typed name", lambda: name_box.queryText().getText(0, -1) == "Ann Lee")
        press(assign)
        text = wait_for("the ticket", lambda: ticket.queryText().getText(0, -1) or None)
        check(text.split("\n")[1:3] == booked_ticket("Ann Lee", "1B")[1:3],
              f"wayland: a booking over AT-SPI writes its ticket: {text!r}")
        check(wayland.poll() is None, "wayland: the program is still running")

        said = program_errors(errors)
        check(said == "", f"wayland: nothing on standard error: {said!r}")
        session.stop(wayland)

        # On a screen of scale 2.
        session.start_weston(scale=2)
        environment = session.wayland_environment(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        errors = open(folder / "program-2x.err", "w+")
        fine, _ = start_on_bus(session, desktop, [program], environment, errors)
        wait_for("the window on the 2x screen", lambda: weston_toplevel(environment, None))
        def sharp():
            last["said"] = run_check("drawings", str(weston_screenshot(folder, environment)), "2")
            return last["said"].returncode == 0

        check(polled(sharp), "wayland at scale 2: each picture shows its 2x drawing, "
              "unscaled: " + " / ".join(last["said"].stdout.strip().splitlines()))
        session.stop(fine)

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
