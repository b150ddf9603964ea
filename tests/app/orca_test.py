"""End to end with the real screen reader.

Starts a private session (virtual X display, D-Bus session bus, AT-SPI bus with the screen
reader flag on), a speech server that speaks into nothing and the screen reader with fresh
preferences, then works the program with real keys as a blind agent would and checks what the
screen reader says, from the lines its debug log records as SPEECH OUTPUT. Stops everything it
started. Run with the system interpreter: orca_test.py PROGRAM
"""

import functools
import os
import re
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session import (APPLICATION_TITLE, DESIGN, MESSAGES, TICKET, WINDOW_TITLE,  # noqa: E402
                     Checks, Session, run, seat_label, accessible_name, tab_stops, wait_for)

WINDOW_BOOKINGS = len(DESIGN["cabin"]["window_order"])  # the window seats of the aircraft


def report_screen_reader(check, session, speech):
    """After a failure, what the screen reader said and, if it ended, its own output."""
    if check.failures and speech is not None:
        print("the screen reader said:", *speech.heard, sep="\n  ")
    if check.failures and session.orca is not None:
        print(f"the screen reader ended with {session.orca.returncode}; its output:",
              (session.folder / "orca.out").read_text().strip()[-2000:], sep="\n")


def orca_version():
    """The screen reader's major version: 43 on Debian 12, 48 on Debian 13."""
    said = run(["orca", "--version"], capture_output=True, text=True).stdout
    return int(re.search(r"(\d+)\.\d+", said).group(1))


# What Orca 48 (Debian 13) says in other words than Orca 43 (Debian 12), whose words the test's
# expectations are written in. The meaning is the same: Orca 48 ends a window's name and a message
# box's text without Orca 43's period, and reads a flat-review item without its role ("label"),
# and libatspi 2.56 names a push button's role "button".
ORCA_48_WORDS = {
    f"{WINDOW_TITLE} frame.": f"{WINDOW_TITLE} frame",
    f"{seat_label('1B')}, taken label.": f"{seat_label('1B')}, taken",
    MESSAGES["missing_name"]["text"] + ".": MESSAGES["missing_name"]["text"],
    MESSAGES["no_window_seats"]["text"] + ".": MESSAGES["no_window_seats"]["text"],
}


# What the screen reader says of itself.
ORCA_MESSAGES = {"Screen reader on.", "Entering flat review.", "Leaving flat review."}


# What the screen reader says a control of each kind is, after its name.
ROLE_WORDS = {"NameBox": "text", "TicketBox": "text", "AssignButton": "push button",
              "ChildToggle": "check box not checked", "MealToggle": "check box not checked",
              "WindowSeatToggle": "check box not checked"}


def focus_words(what, role=None):
    """What the screen reader says as the focus comes to a control: its name and role."""
    return f"{accessible_name(what)} {role or ROLE_WORDS[what]}."


# Where Tab takes the focus from the name box, and what each stop says.
TAB_ROUND = [focus_words(what) for what in tab_stops()]
NAME_BOX = focus_words("NameBox")
ASSIGN = focus_words("AssignButton")


class Speech:
    """What the screen reader has said, read from its debug log as it grows."""

    LINE = re.compile(r" - SPEECH OUTPUT: '(.*)'\s*[\[{]")

    def __init__(self, log, session, version):
        self.log = log
        self.session = session
        self.version = version
        self.heard = []
        self.read_up_to = 0  # characters of the log taken into `heard`
        self.position = 0  # lines of `heard` already matched

    def _poll(self):
        if not self.log.exists():
            return
        text = self.log.read_text(errors="replace")
        complete = text.rfind("\n") + 1
        for line in text[self.read_up_to:complete].splitlines():
            if match := self.LINE.search(line):
                self.heard.append(match.group(1))
        self.read_up_to = max(self.read_up_to, complete)

    def mark(self):
        return self.position

    def since(self, mark):
        self._poll()
        return self.heard[mark:self.position]

    def settle(self, quiet=0.5, timeout=10.0):
        """Waits until the screen reader has written nothing to its log for a while: it has
        worked through the events of what was typed. One still to come when the focus has left
        the box and come back would make it move its focus there silently, and the focus
        event would then say nothing."""
        last = (-1, time.monotonic())

        def quiet_enough():
            nonlocal last
            size = self.log.stat().st_size if self.log.exists() else 0
            now = time.monotonic()
            if size != last[0]:
                last = (size, now)
            return now - last[1] >= quiet

        wait_for("the screen reader to work through what was typed", quiet_enough,
                 timeout=timeout)

    def pass_over_said(self):
        """Once the screen reader has gone quiet, passes over all it has said, so that the next
        expectation hears only what the next key makes it say."""
        self.settle()
        self._poll()
        self.position = len(self.heard)

    def heard_since(self, mark):
        """All that has been said since the mark, matched or not."""
        self._poll()
        return self.heard[mark:]

    def words(self, utterance):
        """An utterance written in Orca 43's words, in the words of the screen reader that runs."""
        if self.version < 48:
            return utterance
        utterance = ORCA_48_WORDS.get(utterance, utterance)
        utterance = utterance.replace(" push button.", " button.")
        if self.version < 51:
            return utterance
        # Orca 51 (Debian 14) ends what it says of a control without a period, its own
        # messages still with one, and names a window without its role; the words are
        # otherwise Orca 48's, and say the same.
        if utterance not in ORCA_MESSAGES:
            utterance = utterance.removesuffix(".")
        return WINDOW_TITLE if utterance == f"{WINDOW_TITLE} frame" else utterance

    def notification(self):
        """Waits for the next notification and returns its text. Orca 43 says it as one utterance,
        "notification TEXT", with a period of its own after a text that ends in a letter; Orca 48
        says "notification" and then the text."""
        if self.version < 48:
            said = self.expect(re.compile("notification "))[len("notification "):]
            return said[:-1] if re.search(r"\w\.$", said) else said
        self.expect("notification")
        return self.expect(re.compile(""))

    def expect(self, wanted, timeout=10.0):
        """Waits until the screen reader says `wanted` (a whole utterance, in Orca 43's words, or a
        pattern that matches one from its start) and returns it; what was said before it is
        passed over."""
        pattern = (wanted if isinstance(wanted, re.Pattern)
                   else re.compile(re.escape(self.words(wanted)) + "$"))

        def said():
            self.session.check_orca_runs()
            self._poll()
            for index in range(self.position, len(self.heard)):
                if pattern.match(self.heard[index]):
                    self.position = index + 1
                    return self.heard[index]
            return None

        try:
            return wait_for(f"the screen reader to say {pattern.pattern!r}", said,
                            timeout=timeout)
        except AssertionError:
            # What ended the screen reader tells more than what it did not say.
            self.session.check_orca_runs()
            recent = self.heard[self.position:][-12:]
            raise AssertionError(f"the screen reader did not say {pattern.pattern!r}; "
                                 f"it said {recent!r}") from None


def xdotool(*args):
    return run(["xdotool", *args], capture_output=True, text=True, check=False)


# The keys of a keyboard that the modifier names of a chord stand for; other keys are named as the
# keymap names them.
MODIFIER_KEYS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L"}


# How long a finger holds a key down. Orca 51 acts on a key after taking in the events that came
# by then, and sees a flat review key released before it acted on it as no longer the last one,
# so each such key would start flat review over from the focus.
KEY_HOLD = "0.1"


@functools.cache
def keyboard():
    """Each key of the X server's keymap by the symbol it gives unshifted."""
    keys = {}
    for line in run(["xmodmap", "-pke"], capture_output=True, text=True,
                    check=True).stdout.splitlines():
        if match := re.match(r"keycode\s+(\d+) = (\S+)", line):
            keys.setdefault(match.group(2), match.group(1))
    return keys


def press(*chords):
    """Presses each chord ("Tab", "shift+Tab", "KP_Insert+KP_Home") as a keyboard does: its
    keys down in order and up in reverse, and no others. Named by symbol, xdotool holds any
    modifier the keymap lists for a symbol's level, even one that changes nothing: with
    xkeyboard-config 2.48 (Debian 14) it holds Alt for KP_Subtract, and Orca 51 hears Alt."""
    for chord in chords:
        codes = [keyboard()[MODIFIER_KEYS.get(key, key)] for key in chord.split("+")]
        xdotool(*[word for code in codes for word in ("keydown", code)], "sleep", KEY_HOLD,
                *[word for code in reversed(codes) for word in ("keyup", code)])


def type_text(text):
    xdotool("type", "--delay", "20", text)


def visible_windows(title):
    return xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$").stdout.split()


def focus_window(title):
    """Gives the X input focus to the window of that title once it is mapped; with no window
    manager in the session, nothing else would."""
    window = wait_for(f"the window {title!r}", lambda: visible_windows(title), timeout=10)[-1]
    xdotool("windowfocus", "--sync", window)


def focus_root_window():
    """Gives the X input focus to the root window, as a window manager does while no window has
    it. Xvfb starts with the focus following the pointer, and on a focus of that kind Orca 51
    (libatspi 2.62's X11 device) fails its grab of the Orca key for good."""
    root = re.search(r"Window id: (\d+)", run(["xwininfo", "-root", "-int"], capture_output=True,
                                              text=True, check=True).stdout).group(1)
    xdotool("windowfocus", "--sync", root)


def dismiss_box(title):
    """Presses OK on the message box of that title and gives the focus back to the main window
    once the box is gone: focused while the box is still up, the window would stay inactive."""
    focus_window(title)
    press("space")
    wait_for(f"the box {title!r} to close", lambda: not visible_windows(title), timeout=10)
    focus_window(WINDOW_TITLE)


def run_as_own_user():
    """Runs the test again as the user TAMRIX_ORCA_USER names, when root is asked to. The screen
    reader starts once per user, and a chroot shares the host's processes, so there the test runs
    as a user of its own, beside any screen reader of the host's."""
    user = os.environ.get("TAMRIX_ORCA_USER")
    if user and os.geteuid() == 0:
        os.execvp("runuser", ["runuser", "-u", user, "--", sys.executable, *sys.argv])


def main():
    run_as_own_user()
    program = sys.argv[1]
    check = Checks()

    with tempfile.TemporaryDirectory() as folder:
        session = Session(folder)
        speech = None
        try:
            session.open()
            session.set_screen_reader_flag()
            session.start_speech_server()
            # Asked first: the screen reader refuses to start beside another process of its name.
            session.wait_for_screen_reader_turn()
            focus_root_window()
            version = orca_version()
            speech = Speech(session.start_orca(), session, version)
            speech.expect("Screen reader on.", timeout=30)

            errors = open(Path(folder) / "program.err", "w")
            running = session.start([program], stderr=errors)
            focus_window(WINDOW_TITLE)
            speech.expect(f"{WINDOW_TITLE} frame.")
            speech.expect(NAME_BOX)
            check(True, "the window opens with the focus in the name box")

            # Tab goes round the controls in the design's order; each says its name and role,
            # and a toggle its checked state.
            for stop in TAB_ROUND:
                press("Tab")
                speech.expect(stop)
            check(True, "Tab goes round the six controls, each with its name and role")

            # A booking with both extras: its seat, passenger and extras in one line.
            press("Tab", "Tab", "Tab")
            speech.expect(focus_words("ChildToggle"))
            press("space")
            speech.expect("checked")
            press("Tab")
            speech.expect(focus_words("MealToggle"))
            press("space")
            speech.expect("checked")
            press("shift+Tab")
            speech.expect(focus_words("ChildToggle", "check box checked"))
            press("Tab", "Tab", "Tab")
            speech.expect(NAME_BOX)
            check(True, "pressed toggles say they are checked")
            type_text("Ann Lee")
            press("Tab")
            speech.expect(ASSIGN)
            start = speech.mark()
            press("space")
            booked = speech.notification()
            check(booked == ", ".join([TICKET["passenger"] + "Ann Lee", seat_label("1B"),
                                       TICKET["child"], TICKET["meal"]]),
                  f"a booking is spoken with its passenger, seat and extras: {booked!r}")

            # An empty name: the message box says it once, and nothing else repeats it.
            press("Tab")
            # The screen reader presents the program's events in order, so once a later focus
            # change is accessible_name, everything the request before it caused has been.
            speech.expect(ASSIGN)
            said = speech.since(start)
            check(sum(u.startswith("notification") for u in said) == 1,
                  f"the booking is spoken once: {said!r}")
            start = speech.mark()
            press("space")
            speech.expect(f"alert {APPLICATION_TITLE}.")
            speech.expect(MESSAGES["missing_name"]["text"] + ".")
            speech.expect("OK push button.")
            dismiss_box(APPLICATION_TITLE)
            speech.expect(NAME_BOX)
            press("Tab")
            speech.expect(ASSIGN)
            said = speech.since(start)
            check(sum(u.count(MESSAGES["missing_name"]["text"]) for u in said) == 1
                  and not any(u.startswith("notification") for u in said),
                  f"a missing name is spoken once, by its message box, and the booking before "
                  f"it is not spoken again: {said!r}")

            # A name in the box is read whole and once when the focus comes back to it, by
            # Shift+Tab and Tab or by Tab all the way round, and leaving it says nothing of its
            # selection.
            press("shift+Tab")
            speech.expect(NAME_BOX)
            type_text("Late Window")
            speech.settle()
            # Each stop is waited for: the screen reader passes over a focus that has already
            # moved on, and would not see the focus come back.
            for route, stops in [("Shift+Tab, Tab", [("shift+Tab", TAB_ROUND[-2]),
                                                     ("Tab", TAB_ROUND[-1])]),
                                 ("Tab round", [("Tab", stop) for stop in TAB_ROUND])]:
                start = speech.mark()
                for key, stop in stops:
                    press(key)
                    speech.expect(stop)
                read = speech.expect(re.compile(""))
                press("Tab")
                speech.expect(ASSIGN)
                said = speech.since(start)
                check(read == speech.words("Late Window selected.")
                      and sum("Late Win" in u for u in said) == 1
                      and not any("unselected" in u for u in said),
                      f"after {route} the name is read whole, once: {said!r}")
                press("shift+Tab")
                speech.expect(NAME_BOX)
                speech.expect("Late Window selected.")
            press("ctrl+a", "BackSpace", "Tab")
            speech.expect(ASSIGN)

            # Flat review reads every seat with its state.
            press("KP_Subtract")
            speech.expect("Entering flat review.")
            # The top line is the banner, as on the screen: the booking spoken a while ago is
            # no line of the window's.
            speech.pass_over_said()
            press("KP_Insert+KP_Home")
            # Orca 48 says the Orca key's name first.
            top = speech.expect(re.compile("(?!insert$)"))
            if version >= 51:
                # Orca 51 makes the window a line of its own, its name, above the window's
                # first line: the banner is the line after it.
                check(top == WINDOW_TITLE,
                      f"flat review's first line is the window's name {WINDOW_TITLE!r}: {top!r}")
                press("KP_Prior")
                top = speech.expect(re.compile(""))
            check(top.startswith(accessible_name("Banner")) and TICKET["passenger"] not in top,
                  f"flat review's top line is the banner {accessible_name('Banner')!r}, and no "
                  f"spoken outcome: {top!r}")
            rows = {}
            for _ in range(30):
                press("KP_Prior")  # the keymap's name of KP_Page_Up
                line = speech.expect(re.compile(""))
                # Orca 51 also reads the seat chart's own line, "Seat chart".
                if row := re.match(r"Seat \d([A-D]) ", line):
                    rows[row.group(1)] = line
                if len(rows) == 4:
                    break
            # Back up to row B, whose first item is seat 1B, and have that one seat read.
            for _ in range(4):
                press("KP_Home")
                if speech.expect(re.compile("")).startswith(seat_label("1B")):
                    break
            press("KP_Insert+KP_Begin")
            seat = speech.expect(re.compile("Seat "))
            check(seat == speech.words(f"{seat_label('1B')}, taken label."),
                  f"flat review reads one seat with its state: {seat!r}")
            press("KP_Subtract")
            speech.expect("Leaving flat review.")
            row_a = f"{seat_label('1A')}, free {seat_label('2A')}, free"
            row_b = f"{seat_label('1B')}, taken {seat_label('2B')}, free"
            check(rows.get("A", "").startswith(row_a),
                  f"flat review reads the free window seats of row A: {rows.get('A')!r}")
            check(rows.get("B", "").startswith(row_b),
                  f"flat review reads seat 1B as taken: {rows.get('B')!r}")
            check(all(len(re.findall(r"Seat \d[A-D] \((Window|Aisle)\), (free|taken)", row)) == 9
                      for row in rows.values()) and len(rows) == 4,
                  "flat review reads all 36 seats with their states")

            # The window seats run out: the next window request says so in a message box, then
            # the guidance is spoken.
            def window_request(name):
                type_text(name)
                speech.settle()
                press("shift+Tab")
                speech.expect(focus_words("WindowSeatToggle"))
                press("space")
                speech.expect("checked")
                press("Tab")
                speech.expect(NAME_BOX)
                speech.expect(f"{name} selected.")
                press("Tab")
                speech.expect(ASSIGN)
                press("space")

            press("shift+Tab")
            speech.expect(NAME_BOX)
            for number in range(1, WINDOW_BOOKINGS + 1):
                window_request(f"W{number}")
                booked = speech.notification()
                seat = seat_label(DESIGN["cabin"]["window_order"][number - 1])
                if booked != f"{TICKET['passenger']}W{number}, {seat}":
                    raise AssertionError(f"window booking {number} was spoken as {booked!r}")
            check(True, f"{WINDOW_BOOKINGS} window bookings are spoken")

            start = speech.mark()
            window_request("Sold Out")
            speech.expect(f"alert {MESSAGES['no_window_seats']['title']}.")
            speech.expect(MESSAGES["no_window_seats"]["text"] + ".")
            speech.expect("OK push button.")
            back = speech.mark()
            dismiss_box(MESSAGES["no_window_seats"]["title"])
            guidance = speech.notification()
            said = speech.since(start)
            check(guidance == TICKET["try_aisle"]
                  and sum(u.count(MESSAGES["no_window_seats"]["text"]) for u in said) == 1
                  and not any(TICKET["passenger"].strip() in u for u in said),
                  f"a sold-out window request speaks its message once, then the guidance, and "
                  f"not the booking before it: {said!r}")
            # The name stays in the box for another try; the box is read again with it whole,
            # before the guidance (Orca 48) or after it (Orca 43).
            def read_again():
                said = speech.heard_since(back)
                box = speech.words(NAME_BOX)
                return said if box in said[:-1] else None

            said = wait_for("the screen reader to read the name box again", read_again)
            read = said[said.index(speech.words(NAME_BOX)) + 1]
            check(read == speech.words("Sold Out.") and sum("Sold Ou" in u for u in said) == 1,
                  f"back from the box, the name that stays is read whole, once: {said!r}")

            check(running.poll() is None, "the program is still running")
        except AssertionError as error:
            check.stopped(error)
        finally:
            session.close()
            report_screen_reader(check, session, speech)

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
