"""A running Tarvo on an X display, met as an operator meets it: its windows waited for until Qt
has activated them, boxes answered with a key, log lines of its data folder waited for, and
screenshots taken once the screen has settled. Nothing waits a fixed time: every wait is for a
state, given up after WAIT_S seconds. Shared by the run command and the end-to-end tests.

    session = TarvoSession(x11.open_display(), tarvo_process, fail)
    session.answer("Home Carriages", "Return")
    if not logged(folder, "Machine READY to operate"): ...
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import time

import x11

# Generous: a loaded machine makes the start slower, never wrong.
WAIT_S = int(os.environ.get("TARVO_E2E_WAIT_S", "240"))

# The scale of a test run's time page (simulated seconds per real second), the machine rigs' own:
# the machine's start, homing and cycles pass ten times faster than on the machine, and the time
# holds while one of the machine's periodic threads falls behind, so a loaded machine makes the
# run slower, never wrong. Every step of a run waits for a state, never for a span of time.
RIG_SCALE = 10.0


def rig_nc_time_factor():
    """TARVO_RIG_NC_TIME_FACTOR when it is a number above 0, else 0.1."""
    try:
        factor = float(os.environ.get("TARVO_RIG_NC_TIME_FACTOR", ""))
    except ValueError:
        return 0.1
    return factor if factor > 0 else 0.1


# plcsim's NC time factor in a test run (tests/support/RigTime.h's kRigNcTimeFactor, and the same
# environment variable to replace it): every NC block and M-code takes a tenth of its time, while
# part motions, the server and Tarvo keep theirs. The runs check what the cycles did, never how
# long a program took; the run command keeps the machine's own program time.
RIG_NC_TIME_FACTOR = rig_nc_time_factor()

# The warm-up form is a fixed-size dialog; the box that offers the warm-up has the same title.
WARMUP_FORM_SIZE = (426, 106)
WARMUP_CANCEL = (343 + 75 // 2, 70 + 25 // 2)  # the form's Cancel button, inside the form


def eventually(check, seconds=WAIT_S, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


def run_arguments(prefix, clear_screenshots=True, more=None):
    """An end-to-end script's arguments (the build's programs, the source tree, the output folder,
    the tool that makes the run's time page, and those more(parser) adds) and a fresh data folder
    named with prefix. The output folder is made, and emptied of an earlier run's screenshots when
    asked."""
    import argparse
    import tempfile
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--simtime-page", help="the tool that makes the run's time page")
    if more is not None:
        more(parser)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    if clear_screenshots:
        for old in os.listdir(args.output):
            if old.endswith(".png"):
                os.remove(os.path.join(args.output, old))
    return args, tempfile.mkdtemp(prefix=prefix)


def tarvo_environment(binary, base=None):
    """Tarvo's environment. A sanitized Tarvo is checked for leaks when it ends (the caller sets
    the suppressions of the system libraries' own leaks). Mesa's software driver is unloaded when
    Tarvo's display closes, after which what it left on the heap belongs to no module and no
    suppression can name it: preloaded (after the sanitizer's runtime, which must come first),
    it stays mapped to the end."""
    env = dict(os.environ if base is None else base)
    ldd = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    asan = re.search(r"libasan\.so\S*\s+=>\s+(\S+)", ldd)
    drivers = sorted(glob.glob("/usr/lib/*/dri/swrast_dri.so"))
    if asan and drivers:
        env["LD_PRELOAD"] = asan.group(1) + ":" + drivers[0]
    return env


def log_count(folder, text):
    """How many times text stands in Tarvo's logs in the data folder (the older generation of a
    rolled-over log too)."""
    count = 0
    for path in glob.glob(os.path.join(folder, "logs", "*.log")):
        try:
            with open(path, errors="replace") as log:
                count += log.read().count(text)
        except OSError:
            pass
    return count


def logged(folder, text, times=1, seconds=WAIT_S):
    """Waits until text stands in Tarvo's logs at least times times."""
    return eventually(lambda: log_count(folder, text) >= times, seconds)


def start_plcsim(bin_dir, source, folder, page_tool=None):
    """A fresh copy of the shipped data folder in folder, plcsim on its machine on free loopback
    ports (its control port with the test commands, as the run command opens it), and Tarvo's
    settings there pointing at it and at the build's libraries. Returns
    plcsim's process and whether it came up (its ready line within a minute). Given page_tool
    (tests/support's tarvo_simtime_page), the run is a test rig: a time page made in folder at
    RIG_SCALE is named in this process's environment, so plcsim and a Tarvo started after it read
    one time, which holds while any of their periodic threads falls behind, and plcsim runs its
    NC programs at RIG_NC_TIME_FACTOR."""
    shutil.copytree(os.path.join(source, "data"), folder, dirs_exist_ok=True)
    rig = []
    if page_tool is not None:
        page = os.path.join(folder, "simtime.page")
        subprocess.run([page_tool, page, str(RIG_SCALE)], check=True)
        os.environ["TARVO_SIMTIME"] = page
        rig = ["--nc-time-factor", str(RIG_NC_TIME_FACTOR)]
    os.makedirs(os.path.join(folder, "mnt"), exist_ok=True)
    ready = open(os.path.join(folder, "plcsim-ready.txt"), "w+")
    plcsim = subprocess.Popen(
        [os.path.join(bin_dir, "plcsim"), "--foreground", "--ready-line", "--test-control",
         "-p0", "--pvi-port", "0", "--nc-dir", os.path.join(folder, "mnt"),
         "--config", os.path.join(folder, "setup", "plcsim.conf")] + rig,
        stdout=ready, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def ready_line():
        ready.seek(0)
        return re.search(r"PLCSIM READY pvi=(\d+) control=(\d+)", ready.read())
    found = eventually(ready_line, 60)
    if not found:
        return plcsim, False
    pvi, control = found.group(1), found.group(2)
    subprocess.run(
        [sys.executable, os.path.join(source, "scripts", "ini_set.py"),
         os.path.join(folder, "Tarvo.ini"),
         "BR", "ConnectType", "2", "BR", "RemoteIP", "127.0.0.1", "BR", "RemotePort", pvi,
         "BR", "ConnectTimeOut", "60",
         "Runtime", "PviLibrary", os.path.join(bin_dir, "libpvicom.so"),
         "Runtime", "NCFolder", os.path.join(folder, "mnt") + "/",
         "Runtime", "ControlPort", control,
         "Runtime", "EndArgs", f"--end -i127.0.0.1 -p{control}",
         "Tarvo", "ServerLibrary", os.path.join(bin_dir, "libCorvanServer.so"),
         "Tarvo", "RacLibrary", os.path.join(bin_dir, "librac.so")], check=True)
    return plcsim, True


def is_warmup_form(display, window):
    return x11.size(display, window) == WARMUP_FORM_SIZE


class TarvoSession:
    """Tarvo's windows on display while process runs; fail(message) ends the caller's run (it
    does not return)."""

    def __init__(self, display, process, fail):
        self.display = display
        self.process = process
        self.fail = fail

    def running(self):
        return self.process.poll() is None

    def window(self, name, where=lambda w: True):
        """The first mapped window titled name for which where holds."""
        for candidate in x11.find_all(self.display, name):
            if where(candidate):
                return candidate
        return None

    def until(self, check, what, seconds=WAIT_S):
        value = eventually(lambda: check() or not self.running(), seconds)
        if not self.running():
            self.fail(f"Tarvo ended with {self.process.poll()} while waiting for {what}")
        if not value:
            self.fail(f"{what} did not come (windows: {x11.titles(self.display)})")
        return value

    def shown(self, name, where=lambda w: True):
        """The window titled name once Qt has activated it (it holds the keyboard): it is mapped
        and exposed, and a key or touch reaches it."""
        found = self.until(lambda: self.window(name, where), f"the {name!r} window")
        self.until(lambda: x11.focus(self.display) == found or
                   found not in x11.find_all(self.display, name),
                   f"the {name!r} window to be activated")
        return found

    def screenshot(self, path):
        """The screen once it has settled: without a compositor a window that has just come up
        shows what lay there before until it has painted itself, so the screen is taken when two
        grabs in a row agree (or as it is after 10 s; nothing checks it)."""
        display = self.display
        grabs = [x11.pixels(display, x11.root(display))]

        def settled():
            grabs[:] = [grabs[-1], x11.pixels(display, x11.root(display))]
            return grabs[0] == grabs[1]
        eventually(settled, 10)
        x11.write_png(path, grabs[-1])
        print("screenshot: " + path)

    def answer(self, name, keysym, where=lambda w: True):
        """Presses a key in the box titled name and waits until that box has gone."""
        box = self.shown(name, where)
        x11.key(self.display, box, keysym)
        self.until(lambda: box not in x11.find_all(self.display, name),
                   f"the {name!r} box to close")

    def shut_down(self, main_screen, output_path):
        """Closes the main screen and touches "Shut Down" in the shutdown dialog; Tarvo must end
        with status 0 and, built with the leak check, report no leak in its output (the file
        output_path, flushed by the caller)."""
        x11.close(self.display, main_screen)
        dialog = self.shown("Shutdown")
        x11.click(self.display, dialog, 76, 42)  # "Shut Down"
        try:
            status = self.process.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.fail("Tarvo did not end after Shut Down")
        with open(output_path, errors="replace") as output:
            if "LeakSanitizer" in output.read():
                self.fail(f"Tarvo's leak check found leaks (see {output_path})")
        if status != 0:
            self.fail(f"Tarvo ended with status {status}")


def end_run(processes, folder, output):
    """Ends what a test run started and still runs, keeps the run's logs beside its screenshots
    (for a look after a failure) and removes its data folder."""
    for process in processes:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
    shutil.rmtree(os.path.join(output, "logs"), ignore_errors=True)
    if os.path.isdir(os.path.join(folder, "logs")):
        shutil.copytree(os.path.join(folder, "logs"), os.path.join(output, "logs"))
    # A run ending on a failure shows where the program stood, in the test's own output: the
    # output folder may not outlive the build that holds it.
    if sys.exc_info()[0] is not None:
        for name, lines in (("sys.log", 60), ("error.log", 20)):
            path = os.path.join(folder, "logs", name)
            if os.path.isfile(path):
                with open(path, errors="replace") as log:
                    tail = log.readlines()[-lines:]
                print(f"--- the last lines of {name} ---", file=sys.stderr)
                sys.stderr.write("".join(tail))
    shutil.rmtree(folder, ignore_errors=True)


class LogsSince:
    """Tarvo's logs in a data folder that already holds the logs of earlier runs: only the lines
    written after this object was made are counted. A log rolled over meanwhile is followed to
    its older generation by its inode."""

    def __init__(self, folder):
        self.folder = folder
        self.start = {}
        for path in glob.glob(os.path.join(folder, "logs", "*.log")):
            try:
                info = os.stat(path)
            except OSError:
                continue
            self.start[info.st_ino] = info.st_size

    def count(self, text):
        count = 0
        for path in glob.glob(os.path.join(self.folder, "logs", "*.log")):
            try:
                with open(path, "rb") as log:
                    log.seek(self.start.get(os.fstat(log.fileno()).st_ino, 0))
                    count += log.read().decode(errors="replace").count(text)
            except OSError:
                pass
        return count

    def logged(self, text, times=1, seconds=WAIT_S):
        """Waits until text stands in the new lines at least times times."""
        return eventually(lambda: self.count(text) >= times, seconds)
