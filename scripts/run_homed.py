#!/usr/bin/env python3
"""Runs Tarvo on an X display with nobody at the machine (the run command under Xvfb) and acts as
its operator: answers "Home Carriages" with OK, waits until the machine is homed and ready, lets
the offered spindle warm-up start and cancels it (a stopped warm-up counts as the day's, so the
next run that day is offered none), takes a screenshot of the homed main screen, and then asks
Tarvo to shut down through its request socket ("Shut Down"). Every step waits for a window, its
end or a log line of this run, never for a fixed time.

    run_homed.py --folder DATA_FOLDER --screenshot FILE.png [--preload LIBS] -- TARVO [SWITCHES...]

The exit status is Tarvo's once it has ended after the shutdown request; 1 when a step failed
(Tarvo is then asked to shut down all the same, and ended when it does not).
"""
import argparse
import os
import subprocess
import sys

import shutdown_request
import x11
from tarvo_session import (WAIT_S, WARMUP_CANCEL, LogsSince, TarvoSession, eventually,
                           is_warmup_form)


class StepFailed(Exception):
    pass


def fail(message):
    raise StepFailed(message)


def operate(session, logs, screenshot):
    display = session.display
    session.until(lambda: x11.find(display, "Job Screen"), "the main screen")

    # The first activation asks to home the carriages; OK starts the machine, which homes every
    # axis behind the busy box.
    session.answer("Home Carriages", "Return")
    session.until(lambda: logs.count("Machine READY to operate"), "the machine's READY")
    print("The machine is homed and ready.", flush=True)

    # Once ready the screen offers the day's warm-up (a box with OK alone), or logs that none is
    # due. OK shows the warm-up form; its Cancel, answered Yes, stops the cycle and the form
    # closes once the cycle has ended.
    def offer():
        return session.window("Spindle Warmup", lambda w: not is_warmup_form(display, w))
    session.until(lambda: offer() or logs.count("Spindle warm-up not due"),
                  "the warm-up offer or its not being due")
    if not logs.count("Spindle warm-up not due"):
        box = session.shown("Spindle Warmup", lambda w: not is_warmup_form(display, w))
        x11.key(display, box, "Return")
        form = session.shown("Spindle Warmup", lambda w: is_warmup_form(display, w))
        session.until(lambda: logs.count("Starting Warmup Cycle"), "the warm-up cycle")
        x11.click(display, form, *WARMUP_CANCEL)
        session.answer("Cancel Warmup?", "Return")
        session.until(lambda: not session.window("Spindle Warmup"), "the warm-up form to close")
        print("The offered spindle warm-up was started and cancelled.", flush=True)

    session.screenshot(screenshot)
    print(f"Main screen shown with the machine homed; screenshot in {screenshot}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--preload", default="")
    parser.add_argument("tarvo", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.tarvo[1:] if args.tarvo[:1] == ["--"] else args.tarvo
    if not command:
        parser.error("the Tarvo command is missing")

    logs = LogsSince(args.folder)
    environment = dict(os.environ)
    if args.preload:
        environment["LD_PRELOAD"] = args.preload
    tarvo = subprocess.Popen(command, cwd=args.folder, env=environment, stdin=subprocess.DEVNULL)
    session = TarvoSession(x11.open_display(), tarvo, fail)
    failed = False
    try:
        operate(session, logs, args.screenshot)
    except StepFailed as error:
        print(f"run: {error}", file=sys.stderr, flush=True)
        failed = True
    if tarvo.poll() is None:
        if shutdown_request.main(["shutdown_request.py", args.folder]) == 0:
            print("Tarvo was asked to shut down.", flush=True)
        if not eventually(lambda: tarvo.poll() is not None):
            print("run: Tarvo did not end after the shutdown request; ended", file=sys.stderr)
            tarvo.kill()
            failed = True
    status = tarvo.wait()
    return 1 if failed else status


if __name__ == "__main__":
    sys.exit(main())
