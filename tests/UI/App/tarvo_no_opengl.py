#!/usr/bin/env python3
"""Tarvo on a platform without OpenGL panels: Qt's offscreen platform while an X display is set
(run under Xvfb), where the display would give an OpenGL context but the platform cannot compose
an OpenGL panel. plcsim runs the shipped machine and Tarvo starts in a fresh copy of the shipped
data folder; it logs that its lens panels are not drawn, shows its main screen and runs on: a
shutdown asked through its request socket is handled by its event loop, and it ends with status 0
without ever having made an OpenGL panel. Every step waits for a log line or the program's end,
never for a fixed time; Tarvo's output and logs are kept in the output folder.

    tarvo_no_opengl.py --bin BUILD/bin --source REPO --output FOLDER [--simtime-page TOOL]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import shutdown_request  # noqa: E402
from tarvo_end_to_end import fail  # noqa: E402
from tarvo_session import (WAIT_S, end_run, eventually, log_count, run_arguments,  # noqa: E402
                           start_plcsim, tarvo_environment)


def main():
    args, folder = run_arguments("tarvo-no-opengl-")
    if not os.environ.get("DISPLAY"):
        fail("no X display: run under xvfb-run")
    plcsim = tarvo = None
    output_path = os.path.join(args.output, "tarvo-output.txt")
    try:
        plcsim, up = start_plcsim(args.bin, args.source, folder, args.simtime_page)
        if not up:
            fail("plcsim did not start")
        binary = os.path.join(args.bin, "Tarvo")
        env = tarvo_environment(binary)
        env["QT_QPA_PLATFORM"] = "offscreen"
        with open(output_path, "w") as log:
            tarvo = subprocess.Popen([binary], cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, env=env)
            for text in ("No OpenGL on this display: the lens panels are not drawn",
                         "Main screen shown"):
                if not eventually(lambda: log_count(folder, text) > 0 or
                                  tarvo.poll() is not None):
                    fail(f"not logged: {text}")
                if tarvo.poll() is not None:
                    fail(f"Tarvo ended with status {tarvo.returncode} before it logged: {text}")
            # The request is handled by the event loop the main screen runs in.
            if shutdown_request.main(["shutdown_request.py", folder]) != 0:
                fail(f"the shutdown request was not taken (Tarvo status {tarvo.poll()})")
            try:
                status = tarvo.wait(WAIT_S)
            except subprocess.TimeoutExpired:
                fail("Tarvo did not end after the shutdown request")
        with open(output_path, errors="replace") as out:
            text = out.read()
        if "QOpenGLWidget is not supported" in text:
            fail("Tarvo made an OpenGL panel on a platform that cannot hold one")
        if "LeakSanitizer" in text:
            fail(f"Tarvo's leak check found leaks (see {output_path})")
        if status != 0:
            fail(f"Tarvo ended with status {status}")
        print("1 passed, 0 failed")
        return 0
    finally:
        end_run((tarvo, plcsim), folder, args.output)


if __name__ == "__main__":
    sys.exit(main())
