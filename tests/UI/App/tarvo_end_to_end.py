#!/usr/bin/env python3
"""Tarvo end to end, as an operator meets it: plcsim runs the shipped machine, Tarvo starts in a
fresh copy of the shipped data folder and shows its main screen on the X display (run under
Xvfb); the job screen asks "Home Carriages" and the operator answers OK: every axis is homed and
the machine is ready; the screen then offers the spindle warm-up ("Spindle Warmup", OK), whose
form runs the warm-up (on the shipped machine's mill in holder 3) until the operator cancels it
(Cancel, "Cancel Warmup?" answered Yes), and closes when the stopped cycle has ended; a second
Tarvo in the same folder ends at once without a window; the operator closes the main screen, the
shutdown dialog comes up and "Shut Down" is touched; Tarvo ends with status 0 (a sanitized Tarvo
with a clean leak check, the server library unloaded before it), its settings saved, and plcsim
is ended by the server's control monitor. Every step waits for a state (a window, its end, a log
line), never for a fixed time. The screenshots (the job screen after homing, the warm-up form
spinning, the main screen before closing) and Tarvo's output and logs are kept in the output folder.

    tarvo_end_to_end.py --bin BUILD/bin --source REPO --output FOLDER [--simtime-page TOOL]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import x11  # noqa: E402
from tarvo_session import (WAIT_S, WARMUP_CANCEL, TarvoSession, eventually,  # noqa: E402
                           end_run, is_warmup_form, log_count, logged, run_arguments,
                           start_plcsim, tarvo_environment)


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    args, folder = run_arguments("tarvo-e2e-", clear_screenshots=False)
    plcsim = tarvo = None
    try:
        plcsim, up = start_plcsim(args.bin, args.source, folder, args.simtime_page)
        if not up:
            fail("plcsim did not start")

        log = open(os.path.join(args.output, "tarvo-output.txt"), "w")
        environment = tarvo_environment(os.path.join(args.bin, "Tarvo"))
        tarvo = subprocess.Popen([os.path.join(args.bin, "Tarvo")], cwd=folder, stdout=log,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 env=environment)
        display = x11.open_display()
        main_screen = eventually(lambda: x11.find(display, "Job Screen") or tarvo.poll() is not None)
        if tarvo.poll() is not None or not main_screen:
            fail(f"no main screen (Tarvo ended with {tarvo.poll()})")

        session = TarvoSession(display, tarvo, fail)
        window, until, shown, answer = session.window, session.until, session.shown, session.answer

        def screenshot(name):
            session.screenshot(os.path.join(args.output, name))

        # The first activation asks to home the carriages; OK (the box's default button) starts
        # the machine, which homes every axis behind the busy box.
        answer("Home Carriages", "Return")
        for axis in "ZYXBC":
            if not logged(folder, f"FIND HOME {axis} axis"):
                fail(f"the {axis} axis was not homed")
        if not logged(folder, "Machine READY to operate"):
            fail("the machine did not become ready after homing")

        # The ready machine's first warm-up of the day is offered by a box (OK only); its
        # answer shows the warm-up form, whose cycle spins the spindle.
        offer = shown("Spindle Warmup", lambda w: not is_warmup_form(display, w))
        screenshot("homed.png")
        spindle_on = log_count(folder, "Turning on spindle")
        x11.key(display, offer, "Return")
        form = shown("Spindle Warmup", lambda w: is_warmup_form(display, w))
        if not logged(folder, "Starting Warmup Cycle"):
            fail("the warm-up form started no cycle")
        if not logged(folder, "Turning on spindle", spindle_on + 1):
            fail("the warm-up never turned the spindle on")
        # The form shows the turning spindle (speed, progress, time left) at its next refresh.
        turned_on = x11.pixels(display, form)
        until(lambda: x11.pixels(display, form) not in (None, turned_on),
              "the warm-up form to show the turning spindle")
        screenshot("warmup-form.png")

        # Cancel asks "Cancel Warmup?"; Yes (its default button) stops the cycle and the form
        # closes once the cycle has ended.
        x11.click(display, form, *WARMUP_CANCEL)
        answer("Cancel Warmup?", "Return")
        until(lambda: not window("Spindle Warmup"), "the warm-up form to close")

        second = subprocess.run([os.path.join(args.bin, "Tarvo")], cwd=folder,
                                capture_output=True, text=True, timeout=WAIT_S, env=environment)
        if second.returncode != 0 or "already running" not in second.stderr:
            fail(f"a second Tarvo was not refused: {second.returncode} {second.stderr!r}")

        screenshot("main-screen.png")

        log.flush()
        session.shut_down(main_screen, os.path.join(args.output, "tarvo-output.txt"))
        if not os.path.exists(os.path.join(folder, "setup", "optoparams.ini")):
            fail("the settings were not saved")
        if eventually(lambda: plcsim.poll() is not None, 60) is False:
            fail("plcsim still runs after Shut Down")
        if os.path.exists(os.path.join(folder, "run", "shutdown.sock")):
            fail("the shutdown socket was left behind")
        print("1 passed, 0 failed")
        return 0
    finally:
        end_run((tarvo, plcsim), folder, args.output)


if __name__ == "__main__":
    sys.exit(main())
