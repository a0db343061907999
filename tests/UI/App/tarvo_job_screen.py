#!/usr/bin/env python3
"""The job screen by keys and touches, as an operator meets it: plcsim runs the shipped machine,
Tarvo starts in a fresh copy of the shipped data folder on the X display (run under Xvfb), the
carriages are homed and the offered warm-up is cancelled as in tarvo_end_to_end.py. Then, on the
job screen and by keys and touches only: the demo job 0101 is typed into the job-number field and
loads from the shipped jobs folder (its frame from the shipped frame library) with the Start
panel green; a box size past the effective-diameter limit brings up the warning; the frame type
goes from Plastic to Rimless; a hole goes on both eyes; and a touch on Start fails the limits
check, which puts the keypad focus on the field to fix. Every step waits for a window, a log line
or a state of the screen, never for a fixed time. The screenshots of each step and Tarvo's output
and logs are kept in the output folder.

    tarvo_job_screen.py --bin BUILD/bin --source REPO --output FOLDER [--simtime-page TOOL]
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import x11  # noqa: E402
from tarvo_end_to_end import fail  # noqa: E402
from tarvo_session import (WAIT_S, WARMUP_CANCEL, TarvoSession, eventually,  # noqa: E402
                           end_run, is_warmup_form, log_count, logged, run_arguments,
                           start_plcsim, tarvo_environment)

# Twice the shipped settings' barcode time: keys further apart are typed, not scanned.
BARCODE_S = 0.06

# Places on the job screen (its controls have fixed places in the form): the centre of each
# control the operator touches.
JOB_NUMBER = (100, 42)
SIZE = (187, 136)
FRAME = (187, 170)
DRILL_PANEL = (950, 337)
DRILL_TYPE = (480, 431)
DRILL_START_X = (480, 491)
DRILL_START_Y = (480, 521)
DRILL_DIAMETER = (480, 551)
ADD_FEATURE = (353, 675)
GENERATOR_PANEL = (950, 487)
DIAMETER = (490, 508)
START = (955, 85)
# The inside of the Start panel, clear of its caption; of the two lens views (their drawing).
START_FACE = (906, 46)
RIGHT_VIEW = (312, 74, 282, 325)
LEFT_VIEW = (606, 74, 282, 325)
# The boxes (left, top, width, height) of the fields typed into.
JOB_NUMBER_FIELD = (12, 28, 180, 28)
SIZE_FIELD = (124, 122, 127, 28)
FRAME_FIELD = (124, 156, 127, 28)
DRILL_TYPE_FIELD = (420, 418, 120, 26)
DRILL_START_X_FIELD = (420, 478, 120, 26)
DRILL_START_Y_FIELD = (420, 508, 120, 26)
DRILL_DIAMETER_FIELD = (420, 538, 120, 26)
DIAMETER_FIELD = (450, 496, 80, 24)
# Inside the diameter field, clear of its text.
DIAMETER_FACE = (522, 508)

YELLOW = (255, 255, 0)


def pixel(rows, x, y):
    return tuple(rows[y][3 * x: 3 * x + 3])


def area(rows, box):
    left, top, width, height = box
    return [row[3 * left: 3 * (left + width)] for row in rows[top: top + height]]


class Screen(TarvoSession):
    """Tarvo's windows on the display, and what the operator does with them."""

    def __init__(self, tarvo, folder, output):
        super().__init__(x11.open_display(), tarvo, fail)
        self.tarvo = tarvo
        self.folder = folder
        self.output = output
        self.main = None
        self.last_key = 0.0

    def logged(self, text, times=1):
        if not logged(self.folder, text, times):
            fail(f"{text!r} was not logged")

    def grab(self, window=None):
        return x11.pixels(self.display, window or x11.root(self.display))

    def settled(self, window=None):
        """The window's pixels once two grabs in a row agree (a window just shown or changed
        paints itself after the event that changed it)."""
        grabs = [self.grab(window)]

        def agree():
            grabs[:] = [grabs[-1], self.grab(window)]
            return grabs[0] is not None and grabs[0] == grabs[1]
        eventually(agree, 10)
        return grabs[-1]

    def screenshot(self, name):
        path = os.path.join(self.output, name)
        x11.write_png(path, self.settled())
        print("screenshot: " + path)

    def touch(self, place):
        # A touch on the field that is current is the plus key to the screen, made when the
        # touch was: it counts as a key for the barcode time, before and after.
        eventually(lambda: time.monotonic() - self.last_key > BARCODE_S, 1, 0.01)
        x11.click(self.display, self.main, *place)
        self.last_key = time.monotonic()

    def keys(self, *keysyms):
        for keysym in keysyms:
            # Keys closer together than the screen's barcode time ("BarcodeTimeout", 30 ms)
            # are a scanned job number: a hand is slower. A digit waits for the one before
            # to show (the screen takes a lone key only when that time has passed); after
            # another key the time is let pass here.
            eventually(lambda: time.monotonic() - self.last_key > BARCODE_S, 1, 0.01)
            x11.key(self.display, self.main, keysym)
            self.last_key = time.monotonic()

    def field(self, place, box, digits, enter=True):
        """A touch on a field, then its digits as an operator types them: a key the screen
        takes within its barcode time of the one before counts as a scanned job number, so
        each digit is pressed once the field shows the one before. Enter last, if asked."""
        self.touch(place)
        for digit in digits:
            self.changed(box, f"the field to take {digit!r}", lambda: self.keys(digit))
        if enter:
            self.keys("Return")

    def changed(self, box, what, action):
        """Does the action and waits until the part of the main screen in box looks
        different."""
        before = area(self.settled(self.main), box)
        action()
        self.until(lambda: area(self.grab(self.main) or [], box) not in ([], before), what)

    def green(self):
        red, green, blue = pixel(self.grab(self.main), *START_FACE)
        return green >= 240 and red <= 160 and blue <= 160


def start(args, folder):
    """plcsim on the shipped machine and Tarvo in the data folder, as tarvo_end_to_end.py starts
    them."""
    plcsim, up = start_plcsim(args.bin, args.source, folder, args.simtime_page)
    if not up:
        return plcsim, None, None
    log = open(os.path.join(args.output, "tarvo-output.txt"), "w")
    tarvo = subprocess.Popen([os.path.join(args.bin, "Tarvo")], cwd=folder, stdout=log,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=tarvo_environment(os.path.join(args.bin, "Tarvo")))
    return plcsim, tarvo, log


def main_screen(tarvo, folder, output):
    """The session of a Tarvo just started, once its main screen is up."""
    if tarvo is None:
        fail("plcsim did not start")
    screen = Screen(tarvo, folder, output)
    screen.main = screen.until(lambda: x11.find(screen.display, "Job Screen"),
                               "the main screen")
    return screen


def homed_without_warmup(screen):
    """Homes the carriages ("Home Carriages", OK) and cancels the offered warm-up once its
    cycle turns the spindle (as tarvo_end_to_end.py does)."""
    screen.answer("Home Carriages", "Return")
    screen.logged("Machine READY to operate")
    spindle_on = log_count(screen.folder, "Turning on spindle")
    def is_form(window):
        return is_warmup_form(screen.display, window)
    screen.answer("Spindle Warmup", "Return", lambda w: not is_form(w))
    form = screen.shown("Spindle Warmup", is_form)
    screen.logged("Starting Warmup Cycle")
    screen.logged("Turning on spindle", spindle_on + 1)
    x11.click(screen.display, form, *WARMUP_CANCEL)
    screen.answer("Cancel Warmup?", "Return")
    screen.until(lambda: not screen.window("Spindle Warmup"), "the warm-up form to close")


def main():
    args, folder = run_arguments("tarvo-jobscreen-")
    plcsim = tarvo = None
    try:
        plcsim, tarvo, log = start(args, folder)
        screen = main_screen(tarvo, folder, args.output)
        homed_without_warmup(screen)

        # 1. The demo job: its number typed into the job-number field loads it from the jobs
        # folder, its frame from the frame library; the Start panel turns green.
        screen.field(JOB_NUMBER, JOB_NUMBER_FIELD, "0101")
        screen.until(screen.green, "the green Start panel")
        screen.screenshot("jobscreen-1-demo-job.png")

        # 2. A box size of +30 (the 58 mm lens 88 mm wide) takes the lens past the
        # effective-diameter limit: the warning, whose OK brings the size down to the limit.
        # The last digit brings up the box (a key raises the window it is sent to, so no key may
        # follow while the box is up).
        screen.field(SIZE, SIZE_FIELD, "300", enter=False)
        screen.keys("0")
        screen.shown("Effective Diameter Limit")
        screen.screenshot("jobscreen-2-diameter-limit.png")
        screen.answer("Effective Diameter Limit", "Return")

        # 3. The frame type: Plastic -> Metal -> Rimless.
        screen.touch(FRAME)
        for step in ("Metal", "Rimless"):
            screen.changed(FRAME_FIELD, f"the frame type {step}", lambda: screen.keys("Right"))
        screen.screenshot("jobscreen-3-frame-type.png")

        # 4. A hole of 2 mm at (10, 5) on both eyes (the drill frame's "Both Eyes" is on).
        screen.touch(DRILL_PANEL)
        screen.touch(DRILL_TYPE)
        screen.changed(DRILL_TYPE_FIELD, "the drill type Hole", lambda: screen.keys("Right"))
        screen.field(DRILL_START_X, DRILL_START_X_FIELD, "1000", enter=False)
        screen.field(DRILL_START_Y, DRILL_START_Y_FIELD, "500", enter=False)
        screen.field(DRILL_DIAMETER, DRILL_DIAMETER_FIELD, "200", enter=False)
        views = [area(screen.settled(screen.main), view) for view in (RIGHT_VIEW, LEFT_VIEW)]
        screen.touch(ADD_FEATURE)
        screen.until(lambda: all(area(screen.grab(screen.main), view) != before
                                 for view, before in zip((RIGHT_VIEW, LEFT_VIEW), views)),
                     "the hole in both lens views")
        screen.screenshot("jobscreen-4-holes.png")

        # 5. A blank diameter of 30 mm typed on the generator frame (the editor takes digits
        # below its range while the operator types), then Start: the limits check fails on it.
        screen.touch(GENERATOR_PANEL)
        screen.field(DIAMETER, DIAMETER_FIELD, "30", enter=False)
        screen.touch(START)
        boxes = screen.until(
            lambda: [t for t in x11.titles(screen.display) if t != "Job Screen"], "a box")
        if boxes != ["Blank diameter out of range"]:
            fail(f"Start brought up {boxes}, not the blank diameter's range error")
        screen.shown("Blank diameter out of range")
        screen.screenshot("jobscreen-5-limits-check.png")
        screen.answer("Blank diameter out of range", "Return")
        # The focus is on the diameter (the current field is yellow), no cycle has started (the
        # panel is still green).
        focused = screen.until(lambda: pixel(screen.grab(screen.main), *DIAMETER_FACE) == YELLOW,
                               "the focus on the blank diameter")
        if not focused or not screen.green():
            fail("the limits check left the focus elsewhere or started a cycle")
        screen.screenshot("jobscreen-6-focus.png")

        # The operator closes the main screen and shuts down: Tarvo ends with status 0.
        log.flush()
        screen.shut_down(screen.main, os.path.join(args.output, "tarvo-output.txt"))
        print("1 passed, 0 failed")
        return 0
    finally:
        end_run((tarvo, plcsim), folder, args.output)


if __name__ == "__main__":
    sys.exit(main())
