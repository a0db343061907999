#!/usr/bin/env python3
"""The run command (scripts/run.sh) with the programs of a build (TARVO_BIN) in a fresh run
folder, checked for what it starts and what it leaves behind. Every step waits for a state (a
window, a log line, a process's end), never for a fixed time.

    run_command_test.py --bin BUILD/bin --source REPO --output FOLDER desktop
        On the desktop (DISPLAY set; run under xvfb-run): with Tarvo.lock held by another
        program the run says so and starts nothing; then the run shows Tarvo, "Home Carriages"
        is answered Cancel, a second run says so and starts nothing, the main screen is closed
        and the shutdown dialog's "Exit" touched: the run ends with status 0, the settings
        saved and no process it started left (plcsim, which Exit leaves running, stopped by
        its pid).
    run_command_test.py --bin BUILD/bin --source REPO --output FOLDER xvfb
        Without a desktop, the run folder's machine with the automation cell's loader (loader
        type 2) and its warm-up done: racsim is started on a free port that the machine's
        settings name, Tarvo connects to it, the machine is homed, no warm-up is due, the homed
        main screen is taken, "Shut Down" ends the run with status 0 and nothing left running.

    run_command_test.py --bin BUILD/bin --source REPO --output FOLDER restore
        On the desktop: Restore System through the run command. The run folder holds an earlier
        backup whose settings differ from the folder's (the set-up screen unprotected, the
        day's warm-up done). The machine is homed; Setup, Restore System, the earlier backup,
        Restore and Yes end Tarvo without the shutdown dialog; the restore program starts it
        again on the same plcsim, which the run keeps; the restored Tarvo asks which tool the
        spindle holds (Set Active on the tool screen), Reset homes the machine, and the
        settings are the backup's while the logs, with the restore's line, and Tarvo.ini are
        the run's own. "Shut Down" through the request socket then ends the run with status 0
        and nothing left running. Screenshots of each step in the output folder.

Given --simtime-page TOOL (tests/support's tarvo_simtime_page), the run is a test rig: a time
page made beside the run folder at the rigs' scale is named in the run command's environment, so
the programs it starts (plcsim, racsim, Tarvo) read one time, as in the end-to-end runs; the run
command itself sets no page, and a run without one keeps real time.
"""
import argparse
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts"))
import x11  # noqa: E402
from tarvo_session import RIG_SCALE, WAIT_S, LogsSince, TarvoSession, eventually  # noqa: E402


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def processes_in(folder):
    """The processes (but this one) that run in folder or name it in their command line."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            cwd = os.readlink(f"/proc/{entry}/cwd")
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if cwd == folder or cwd.startswith(folder + "/") or folder in command:
            found.append(f"{entry}: {command.strip()}")
    return found


def run_command(args, folder, extra_env=None, **popen):
    env = dict(os.environ, TARVO_BIN=args.bin, TARVO_RUN_FOLDER=folder,
               TARVO_SCREENSHOT=os.path.join(args.output, "run-screenshot.png"))
    env.update(extra_env or {})
    return subprocess.Popen(["bash", os.path.join(args.source, "scripts", "run.sh")], env=env,
                            stdin=subprocess.DEVNULL, text=True, **popen)


# The whole unattended run (Xvfb, plcsim, racsim and Tarvo started, the machine homed, the main
# screen taken, shut down) is several waits of WAIT_S in a row; on a starved machine its start
# alone can take most of one. Inside the test's own limit of 900 s.
WHOLE_RUN_WAIT_S = 3 * WAIT_S


def ended(process, what, seconds=WAIT_S):
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(f"{what} did not end")


def ready_pid(folder, name):
    with open(os.path.join(folder, "logs", f"{name}-ready.txt")) as ready:
        found = re.search(r"READY .*pid=(\d+)", ready.read())
    return int(found.group(1)) if found else None


def second_run_starts_nothing(args, folder, message):
    before = processes_in(folder)
    second = run_command(args, folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output, _ = second.communicate(timeout=WAIT_S)
    # Refused: nothing was run, so the command fails, saying why.
    if second.returncode != 1 or message not in output:
        fail(f"a second run was not refused with {message!r}: {second.returncode} {output!r}")
    after = processes_in(folder)
    if sorted(after) != sorted(before):
        fail(f"a refused run changed the processes: {before} -> {after}")


def desktop(args, folder):
    if not os.environ.get("DISPLAY"):
        fail("needs DISPLAY (run under xvfb-run)")
    # A Tarvo started there by hand holds Tarvo.lock.
    os.makedirs(folder)
    with open(os.path.join(folder, "Tarvo.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        second_run_starts_nothing(args, folder, "Tarvo is already running")
    if os.path.exists(os.path.join(folder, "logs")):
        fail("a refused run prepared the run folder")

    output = open(os.path.join(args.output, "desktop-run.txt"), "w")
    run = run_command(args, folder, stdout=output, stderr=subprocess.STDOUT)
    display = x11.open_display()
    session = TarvoSession(display, run, fail)
    main_screen = session.until(lambda: x11.find(display, "Job Screen"), "the main screen")
    session.answer("Home Carriages", "Escape")
    plcsim = ready_pid(folder, "plcsim")
    if plcsim is None or not os.path.exists(f"/proc/{plcsim}"):
        fail("the run started no plcsim")

    second_run_starts_nothing(args, folder, "already running")

    x11.close(display, main_screen)
    dialog = session.shown("Shutdown")
    x11.click(display, dialog, 149 + 60, 22 + 20)  # "Exit"
    status = ended(run, "the run after Exit")
    if status != 0:
        fail(f"the run ended with status {status}")
    left = processes_in(folder)
    if left or os.path.exists(f"/proc/{plcsim}"):
        fail(f"processes left after Exit: {left}")
    if not os.path.exists(os.path.join(folder, "setup", "optoparams.ini")):
        fail("the settings were not saved")


def xvfb(args, folder):
    # The run folder as the run command makes it, then the cell's loader and a warm-up done in
    # the far future (none is due).
    shutil.copytree(os.path.join(args.source, "data"), folder)
    open(os.path.join(folder, ".shipped"), "w").close()
    machine = os.path.join(folder, "setup", "machine.xml")
    scripts = os.path.join(args.source, "scripts")
    subprocess.run([sys.executable, os.path.join(scripts, "setup_xml.py"), "set", machine,
                    "hardware/loaderType", "2"], check=True)
    subprocess.run([sys.executable, os.path.join(scripts, "ini_set.py"),
                    os.path.join(folder, "setup", "optoparams.ini"), "Setup", "LastWarmup",
                    "99999"], check=True)
    logs = LogsSince(folder)
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    with open(os.path.join(args.output, "xvfb-run.txt"), "w") as output:
        run = subprocess.Popen(["bash", os.path.join(scripts, "run.sh")], stdin=subprocess.DEVNULL,
                               stdout=output, stderr=subprocess.STDOUT,
                               env=dict(env, TARVO_BIN=args.bin, TARVO_RUN_FOLDER=folder,
                                        TARVO_SCREENSHOT=os.path.join(args.output,
                                                                      "run-screenshot.png")))
        status = ended(run, "the run", WHOLE_RUN_WAIT_S)
    text = open(os.path.join(args.output, "xvfb-run.txt"), errors="replace").read()
    if status != 0:
        xvfb_log = os.path.join(folder, "logs", "xvfb.log")
        if os.path.exists(xvfb_log):
            text += "\nxvfb.log:\n" + open(xvfb_log, errors="replace").read()[-2000:]
        fail(f"the run ended with status {status}:\n{text}")
    for line in ("The machine is homed and ready.", "Main screen shown with the machine homed",
                 "Tarvo was asked to shut down."):
        if line not in text:
            fail(f"the run did not say {line!r}:\n{text}")
    if "warm-up was started" in text or not logs.count("Spindle warm-up not due"):
        fail("a warm-up was offered although none was due")
    cell = re.search(r"racsim\) runs on port (\d+)", text)
    if not cell:
        fail("the run started no racsim for the cell's loader")
    port = subprocess.run([sys.executable, os.path.join(scripts, "setup_xml.py"), "get", machine,
                           "automation/controllerPort"], capture_output=True, text=True).stdout
    if port.strip() != cell.group(1):
        fail(f"the machine's settings name port {port.strip()!r}, racsim runs on {cell.group(1)}")
    if not logs.count(f"Connected to the automation controller at 127.0.0.1:{cell.group(1)}"):
        fail("Tarvo did not connect to racsim")
    with open(os.path.join(args.output, "run-screenshot.png"), "rb") as shot:
        if shot.read(8) != b"\x89PNG\r\n\x1a\n":
            fail("no screenshot")
    left = processes_in(folder)
    for name in ("plcsim", "racsim"):
        pid = ready_pid(folder, name)
        if pid is None or os.path.exists(f"/proc/{pid}"):
            left.append(f"{name} {pid}")
    if left:
        fail(f"processes left after Shut Down: {left}")


# Places on the screens, in their windows: the job screen's Setup entry, the setup screen's
# Restore System and Reset, the restore chooser's second row and its Restore, the tool screen's
# Set Active of position 1 and its Job entry.
SETUP_ENTRY = (955, 242)
RESTORE_SYSTEM = (513, 674)
SETUP_RESET = (963, 417)
CHOOSER_SECOND_ROW = (60, 46)
CHOOSER_RESTORE = (262, 252)
SET_ACTIVE_1 = (258, 347)
TOOL_TO_JOB = (44, 40)


def restore(args, folder):
    if not os.environ.get("DISPLAY"):
        fail("needs DISPLAY (run under xvfb-run)")
    shutil.copytree(os.path.join(args.source, "data"), folder)
    open(os.path.join(folder, ".shipped"), "w").close()
    today = int(time.time() // 86400) + 25569  # the day's warm-up done: none is offered
    with open(os.path.join(folder, "setup", "optoparams.ini"), "w") as settings:
        settings.write(f"[Setup]\nProtectSetup=0\nLastWarmup={today}\n")
    os.makedirs(os.path.join(folder, "backups"))
    backup = "backups/TarvoBackup_2015-06-12_0900_SN0000.zip"
    with zipfile.ZipFile(os.path.join(folder, backup), "w") as z:
        z.writestr("setup/optoparams.ini",
                   f"[Setup]\nProtectSetup=0\nLastWarmup={today}\nTraceSizeAdj=0.75\n")
        for name in ("machine.xml", "tools.xml"):
            z.write(os.path.join(args.source, "data", "setup", name), "setup/" + name)
        z.writestr("logs/ui.log", "the backup's log\n")
        z.writestr("Tarvo.ini", "[Tarvo]\nServerLibrary=/nowhere\n")

    output = open(os.path.join(args.output, "restore-run.txt"), "w")
    run = run_command(args, folder, stdout=output, stderr=subprocess.STDOUT)
    display = x11.open_display()
    session = TarvoSession(display, run, fail)
    logs = LogsSince(folder)

    def shot(name):
        session.screenshot(os.path.join(args.output, name))

    session.until(lambda: x11.find(display, "Job Screen"), "the main screen")
    session.answer("Home Carriages", "Return")
    session.until(lambda: logs.count("Machine READY to operate"), "the machine's READY")
    session.until(lambda: logs.count("Spindle warm-up not due"), "no warm-up due")
    plcsim = ready_pid(folder, "plcsim")
    shot("restore-1-homed.png")

    # The main screens keep the keyboard on a control of theirs: they are found, not activated.
    # Once drawn (two grabs in a row agree), a touch reaches them.
    def screen(name):
        window = session.until(lambda: x11.find(display, name), f"the {name!r} screen")
        grabs = [x11.pixels(display, window)]

        def settled():
            grabs[:] = [grabs[-1], x11.pixels(display, window)]
            return grabs[0] == grabs[1]
        eventually(settled, 10)
        return window

    x11.click(display, screen("Job Screen"), *SETUP_ENTRY)
    x11.click(display, screen("Setup Screen"), *RESTORE_SYSTEM)
    chooser = session.shown("Restore Backup")
    x11.click(display, chooser, *CHOOSER_SECOND_ROW)
    shot("restore-2-chooser.png")
    x11.click(display, chooser, *CHOOSER_RESTORE)
    question = session.shown("Restore Backup", lambda w: w != chooser)
    shot("restore-3-question.png")
    restored = LogsSince(folder)
    x11.key(display, question, "Return")
    session.until(lambda: logs.count("Restoring " + backup), "the restore's log line")

    # The restored Tarvo: no shutdown dialog came; it asks which tool the spindle holds.
    # It says first what the restore did, as the restore program wrote it down.
    session.until(lambda: restored.count(" was restored: "), "the restore's account logged")
    session.answer("Restore System", "Return")
    session.until(lambda: restored.count("Main screen shown"), "the restored Tarvo")
    session.answer("Home Carriages", "Return")
    session.answer("Spindle.", "Return")
    # A build that is no release carries a banner in its captions.
    title = session.until(lambda: next((t for t in x11.titles(display)
                                        if t.startswith("Tool Screen")), None), "the tool screen")
    tools = screen(title)
    shot("restore-4-which-tool.png")
    x11.click(display, tools, *SET_ACTIVE_1)
    # The tool screen is guarded: its Set Active asks for the machine's code (the default one,
    # the backup set none of its own).
    prompt = session.shown("Enter Password")
    for digit in "640158":
        x11.key(display, prompt, digit)
        time.sleep(0.1)
    x11.key(display, prompt, "Return")
    session.until(lambda: restored.count("Set tool installed = 1"), "the tool set active")
    x11.click(display, tools, *TOOL_TO_JOB)
    x11.click(display, screen("Job Screen"), *SETUP_ENTRY)
    x11.click(display, screen("Setup Screen"), *SETUP_RESET)
    session.answer("Home Carriages", "Return")
    session.until(lambda: restored.count("Machine READY to operate"),
                  "the restored machine's READY")
    shot("restore-5-restored-homed.png")
    if ready_pid(folder, "plcsim") != plcsim or not os.path.exists(f"/proc/{plcsim}"):
        fail("the restored Tarvo runs on another plcsim")
    settings = open(os.path.join(folder, "setup", "optoparams.ini"), errors="replace").read()
    if "TraceSizeAdj=0.75" not in settings:
        fail("the settings are not the backup's")
    if "Restoring " + backup not in open(os.path.join(folder, "logs", "ui.log"),
                                         errors="replace").read():
        fail("the restore's log line is gone")
    if "nowhere" in open(os.path.join(folder, "Tarvo.ini")).read():
        fail("the restore replaced Tarvo.ini")
    subprocess.run([sys.executable, os.path.join(args.source, "scripts", "shutdown_request.py"),
                    folder], check=True)
    status = ended(run, "the run after Shut Down", WHOLE_RUN_WAIT_S)
    if status != 0:
        fail(f"the run ended with status {status}")
    left = processes_in(folder)
    if left:
        fail(f"processes left after Shut Down: {left}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--simtime-page", help="the tool that makes the run's time page")
    parser.add_argument("case", choices=["desktop", "xvfb", "restore"])
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.output = os.path.abspath(os.path.join(args.output, args.case))
    os.makedirs(args.output, exist_ok=True)
    parent = tempfile.mkdtemp(prefix="tarvo-run-")
    folder = os.path.join(parent, "run")
    try:
        if args.simtime_page is not None:
            page = os.path.join(parent, "simtime.page")
            subprocess.run([args.simtime_page, page, str(RIG_SCALE)], check=True)
            os.environ["TARVO_SIMTIME"] = page
        {"desktop": desktop, "xvfb": xvfb, "restore": restore}[args.case](args, folder)
        print("1 passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(os.path.join(args.output, "logs"), ignore_errors=True)
        if os.path.isdir(os.path.join(folder, "logs")):
            shutil.copytree(os.path.join(folder, "logs"), os.path.join(args.output, "logs"))
        shutil.rmtree(parent, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
