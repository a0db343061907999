#!/usr/bin/env python3
"""Tarvo whose start-up fails: a bad number in the settings fails the setup step; the failure is
logged, the start-up ends, no screen is shown and Tarvo ends with status 1 (a sanitized Tarvo
also with a clean leak check).

    tarvo_failed_start.py --bin BUILD/bin --output FOLDER
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

# Settings that fail Tarvo's start-up at once, before it needs a machine.
BAD_SETUP = "[Setup]\nThinGrooveEdge=not a number\n"


def arguments():
    """The build's programs (--bin) and the folder the programs' output goes to (--output, made
    here)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    return args


def data_folder(prefix):
    """A fresh data folder whose settings fail the start-up."""
    folder = tempfile.mkdtemp(prefix=prefix)
    os.makedirs(os.path.join(folder, "setup"))
    with open(os.path.join(folder, "setup", "optoparams.ini"), "w") as ini:
        ini.write(BAD_SETUP)
    return folder


def run_in(folder, command, output_file):
    """The command run in the data folder on Qt's offscreen platform, its output kept in the
    file; the finished process and all that the data folder's logs hold."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # A generous bound against a hang: the start-up takes seconds.
    run = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                         timeout=600)
    with open(output_file, "w") as out:
        out.write(run.stdout + run.stderr)
    logs = ""
    for name in glob.glob(os.path.join(folder, "logs", "*")):
        with open(name, errors="replace") as log:
            logs += log.read()
    return run, logs


def main():
    args = arguments()
    folder = data_folder("tarvo-failed-start-")
    try:
        run, logs = run_in(folder, [os.path.join(args.bin, "Tarvo")],
                           os.path.join(args.output, "tarvo-output.txt"))
        if run.returncode != 1:
            print(f"FAILED: Tarvo ended with status {run.returncode}", file=sys.stderr)
            return 1
        for text in ("Start-up step 2 failed", "Start-up failed; no screen shown"):
            if text not in logs:
                print(f"FAILED: not logged: {text}", file=sys.stderr)
                return 1
        if "Main screen shown" in logs:
            print("FAILED: a main screen was shown", file=sys.stderr)
            return 1
        if "LeakSanitizer" in run.stderr:
            print("FAILED: Tarvo's leak check found leaks", file=sys.stderr)
            return 1
        print("1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
