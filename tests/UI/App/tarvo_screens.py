#!/usr/bin/env python3
"""The frame screen and the job screen shown from each other's navigation column, as an operator
meets them: plcsim runs the shipped machine, Tarvo starts in a fresh copy of the shipped data
folder on the X display (run under Xvfb), the carriages are homed and the offered warm-up is
cancelled as in tarvo_job_screen.py. Then a touch on the job screen's Frame entry shows the frame
screen in its place (the job screen hidden); a size adjustment typed there by keys goes to the
settings file when a touch on the frame screen's Job entry shows the job screen again (the frame
screen hidden). Every step waits for a window, a file or a log line, never for a fixed time. The
screenshots of each step and Tarvo's output and logs are kept in the output folder.

    tarvo_screens.py --bin BUILD/bin --source REPO --output FOLDER [--simtime-page TOOL]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import x11  # noqa: E402
from tarvo_end_to_end import fail  # noqa: E402
from tarvo_job_screen import area, homed_without_warmup, main_screen, start  # noqa: E402
from tarvo_session import end_run, log_count, logged, run_arguments  # noqa: E402

# The job screen's Frame entry below its Setup button; the frame screen's Job entry at the top
# of its column; the frame screen's Plastic size adjustment.
JOB_TO_FRAME = (955, 281)
FRAME_TO_JOB = (955, 29)
PLASTIC_SIZE = (260, 125)
# The access code a fresh machine has.
ACCESS_CODE = "640158"
# Where the two screens differ: the frame screen's Setup..Material entries, the job screen's
# Start and Pause.
COLUMN = (900, 60, 110, 150)


def shown_alone(screen, name, other, before):
    """The window titled name once it holds the keyboard and has drawn itself over the screen
    as it was before (the grab before the touch), and the other main screen unmapped."""
    window = screen.shown(name)
    screen.until(lambda: x11.find(screen.display, other) is None, f"{other} to be hidden")
    screen.until(lambda: area(screen.grab() or [], COLUMN) not in ([], area(before, COLUMN)),
                 f"{name} to be drawn")
    return window


def main():
    args, folder = run_arguments("tarvo-screens-")
    plcsim = tarvo = None
    try:
        plcsim, tarvo, log = start(args, folder)
        screen = main_screen(tarvo, folder, args.output)
        homed_without_warmup(screen)
        for form in ("TToolForm", "TMaterialForm", "TMaintenanceForm"):
            if log_count(folder, f"{form} is not built") != 0:
                fail(f"{form} is built, yet was logged as not built")
        screen.screenshot("screens-1-job.png")

        # 1. The job screen's Frame entry: the frame screen in its place.
        job = screen.main
        before = screen.settled()
        screen.touch(JOB_TO_FRAME)
        frame = shown_alone(screen, "Frame Screen", "Job Screen", before)
        screen.screenshot("screens-2-frame.png")

        # 2. A size adjustment of +1.25 for Plastic, typed by keys. The frame screen is
        # protected: its first key asks for the access code (and is dropped), which the shipped
        # default code answers.
        screen.main = frame
        screen.touch(PLASTIC_SIZE)
        screen.keys("1")
        lock = screen.shown("Enter Password")
        screen.screenshot("screens-3-frame-access-code.png")
        for digit in ACCESS_CODE:
            x11.key(screen.display, lock, digit)
        screen.until(lambda: not screen.window("Enter Password"), "the access code taken")
        for digit in "125":
            screen.keys(digit)
        screen.screenshot("screens-4-frame-typed.png")

        # 3. The frame screen's Job entry: the settings saved, the job screen back in its place.
        before = screen.settled()
        screen.touch(FRAME_TO_JOB)
        shown_alone(screen, "Job Screen", "Frame Screen", before)
        settings = os.path.join(folder, "setup", "optoparams.ini")
        screen.until(lambda: os.path.exists(settings) and
                     "SizeOffset=1.25" in open(settings, errors="replace").read(),
                     "the size adjustment in the settings file")
        screen.main = job
        screen.screenshot("screens-5-job-again.png")

        log.flush()
        screen.shut_down(screen.main, os.path.join(args.output, "tarvo-output.txt"))
        print("1 passed, 0 failed")
        return 0
    finally:
        end_run((tarvo, plcsim), folder, args.output)


if __name__ == "__main__":
    sys.exit(main())
