#!/usr/bin/env python3
"""Tarvo end to end, as an operator meets it: plcsim runs the shipped machine, Tarvo starts in a
fresh copy of the shipped data folder and shows its main screen on the X display (run under
Xvfb); the job screen asks "Home Carriages" and the operator skips homing; a second Tarvo in
the same folder ends at once without a window; a screenshot of the main screen is kept; the
operator closes the main screen, the shutdown dialog comes up and "Shut Down" is
touched; Tarvo ends with status 0 (a sanitized Tarvo with a clean leak check, the server library
unloaded before it), its settings saved, and plcsim is ended by the server's control monitor.

    tarvo_end_to_end.py --bin BUILD/bin --source REPO --output FOLDER
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import x11  # noqa: E402

WAIT_S = int(os.environ.get("TARVO_E2E_WAIT_S", "240"))  # generous: a loaded machine makes the start slower, never wrong


def eventually(check, seconds=WAIT_S, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


def tarvo_environment(binary):
    """Tarvo's environment. A sanitized Tarvo is checked for leaks when it ends (the test sets
    the suppressions of the system libraries' own leaks). Mesa's software driver is unloaded when
    Tarvo's display closes, after which what it left on the heap belongs to no module and no
    suppression can name it: preloaded (after the sanitizer's runtime, which must come first),
    it stays mapped to the end."""
    env = dict(os.environ)
    ldd = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    asan = re.search(r"libasan\.so\S*\s+=>\s+(\S+)", ldd)
    drivers = sorted(glob.glob("/usr/lib/*/dri/swrast_dri.so"))
    if asan and drivers:
        env["LD_PRELOAD"] = asan.group(1) + ":" + drivers[0]
    return env


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="tarvo-e2e-")
    plcsim = tarvo = None
    try:
        shutil.copytree(os.path.join(args.source, "data"), folder, dirs_exist_ok=True)
        os.makedirs(os.path.join(folder, "mnt"), exist_ok=True)
        ready = open(os.path.join(folder, "plcsim-ready.txt"), "w+")
        plcsim = subprocess.Popen(
            [os.path.join(args.bin, "plcsim"), "--foreground", "--ready-line", "-p0",
             "--pvi-port", "0", "--nc-dir", os.path.join(folder, "mnt"),
             "--config", os.path.join(folder, "setup", "plcsim.conf")],
            stdout=ready, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

        def ready_line():
            ready.seek(0)
            return re.search(r"PLCSIM READY pvi=(\d+) control=(\d+)", ready.read())
        found = eventually(ready_line, 60)
        if not found:
            fail("plcsim did not start")
        pvi, control = found.group(1), found.group(2)
        subprocess.run(
            [sys.executable, os.path.join(args.source, "scripts", "ini_set.py"),
             os.path.join(folder, "Tarvo.ini"),
             "BR", "ConnectType", "2", "BR", "RemoteIP", "127.0.0.1", "BR", "RemotePort", pvi,
             "BR", "ConnectTimeOut", "60",
             "Runtime", "PviLibrary", os.path.join(args.bin, "libpvicom.so"),
             "Runtime", "NCFolder", os.path.join(folder, "mnt") + "/",
             "Runtime", "ControlPort", control,
             "Runtime", "EndArgs", f"--end -i127.0.0.1 -p{control}",
             "Tarvo", "ServerLibrary", os.path.join(args.bin, "libCorvanServer.so"),
             "Tarvo", "RacLibrary", os.path.join(args.bin, "librac.so")], check=True)

        log = open(os.path.join(args.output, "tarvo-output.txt"), "w")
        environment = tarvo_environment(os.path.join(args.bin, "Tarvo"))
        tarvo = subprocess.Popen([os.path.join(args.bin, "Tarvo")], cwd=folder, stdout=log,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 env=environment)
        display = x11.open_display()
        main_screen = eventually(lambda: x11.find(display, "Job Screen") or tarvo.poll() is not None)
        if tarvo.poll() is not None or not main_screen:
            fail(f"no main screen (Tarvo ended with {tarvo.poll()})")

        # The first activation asks to home the carriages. The shipped data folder does not
        # name the tool that plcsim's spindle holds, so a start would stop at "which tool is
        # installed": the operator skips homing (Cancel). Homing by OK is shown on the rig,
        # whose machine names its spindle's tool (JobScreenAtPlc).
        home = eventually(lambda: x11.find(display, "Home Carriages") or tarvo.poll() is not None)
        if tarvo.poll() is not None or not home:
            fail("the job screen did not ask to home the carriages")
        time.sleep(0.5)
        x11.key(display, home, "Escape")
        if not eventually(lambda: not x11.find(display, "Home Carriages")):
            fail("the Home Carriages question did not close on Cancel")

        second = subprocess.run([os.path.join(args.bin, "Tarvo")], cwd=folder,
                                capture_output=True, text=True, timeout=WAIT_S, env=environment)
        if second.returncode != 0 or "already running" not in second.stderr:
            fail(f"a second Tarvo was not refused: {second.returncode} {second.stderr!r}")

        # The status bar's first refresh follows the show; give it a moment to paint.
        time.sleep(2)
        shot = os.path.join(args.output, "main-screen.png")
        x11.screenshot(display, shot)
        print("screenshot: " + shot)

        x11.close(display, main_screen)
        dialog = eventually(lambda: x11.find(display, "Shutdown"))
        if not dialog:
            fail("closing the main screen brought no shutdown dialog")
        time.sleep(0.5)
        x11.click(display, dialog, 76, 42)  # "Shut Down"
        try:
            status = tarvo.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            fail("Tarvo did not end after Shut Down")
        log.flush()
        with open(os.path.join(args.output, "tarvo-output.txt"), errors="replace") as output:
            if "LeakSanitizer" in output.read():
                fail("Tarvo's leak check found leaks (see tarvo-output.txt)")
        if status != 0:
            fail(f"Tarvo ended with status {status}")
        if not os.path.exists(os.path.join(folder, "setup", "optoparams.ini")):
            fail("the settings were not saved")
        if eventually(lambda: plcsim.poll() is not None, 60) is False:
            fail("plcsim still runs after Shut Down")
        if os.path.exists(os.path.join(folder, "run", "shutdown.sock")):
            fail("the shutdown socket was left behind")
        print("1 passed, 0 failed")
        return 0
    finally:
        for process in (tarvo, plcsim):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        # The run's logs stay beside the screenshot, for a look after a failure.
        shutil.rmtree(os.path.join(args.output, "logs"), ignore_errors=True)
        if os.path.isdir(os.path.join(folder, "logs")):
            shutil.copytree(os.path.join(folder, "logs"), os.path.join(args.output, "logs"))
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
