#!/usr/bin/env python3
"""The shipped demo jobs edged as an operator edges them: plcsim runs the shipped machine with
its shipped configuration (its demo lens laid into the chuck as the front door closes), Tarvo
starts in a fresh copy of the shipped data folder on the X display (run under Xvfb), the
carriages are homed and the offered warm-up is cancelled as in tarvo_job_screen.py. Then, by keys
and touches only, for 0101 and then 0102 (whose eyes get their two holes drilled): the job number
typed into the job-number field and Enter, Start, "Cycle completed." (the right eye), then a touch
on the Eye field (Right becomes Left), Start, "Cycle completed." (the left eye). The next job
number is typed as soon as the left eye's cycle has completed, and each digit must show.
No control-port step
puts a lens in: the cycle's start closes the door, which lays the demo lens into the chuck, and
its end opens it, which takes the cut lens out. Each cycle must end without a box or an error,
every phase of the job executed, none a recut. Screenshots of each job loaded,
its cycle running and finished are kept in the output folder, with every NC program plcsim ran
(copied as plcsim selects it, seen through its control port's request log), and each program is
checked block by block: the axes within their travel, C turned the shortest way (as plcsim turns
it) and by less than half a turn in a block where a tool cuts, and the spindle turning at its
reached speed wherever a tool moves along its path (cutting, polishing, drilling). Every step waits for a window, a log line or a state of the
screen, never for a fixed time.

    tarvo_demo_jobs.py --bin BUILD/bin --source REPO --output FOLDER [--simtime-page TOOL]
                       [--jobs 0101,0102] [--then JOB]

--jobs names the jobs edged (both, by default) and --then a job typed and loaded after the last
one's left eye, not edged. The tests run each job in a run of its own, the first followed by the
second's number: each run is short, and the two together check what one run of both jobs checks.
"""
import os
import re
import shutil
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
import x11  # noqa: E402
from tarvo_end_to_end import fail  # noqa: E402
from tarvo_job_screen import (JOB_NUMBER, JOB_NUMBER_FIELD, RIGHT_VIEW, START,  # noqa: E402
                              area, homed_without_warmup, main_screen, start)
from tarvo_session import LogsSince, end_run, run_arguments  # noqa: E402

# The Eye field: where a touch lands, and the field.
EYE = (187, 102)
EYE_FIELD = (124, 88, 127, 28)

# A cycle of the demo jobs takes some minutes on the machine; a loaded test machine slows it.
CYCLE_S = int(os.environ.get("TARVO_E2E_CYCLE_S", "1500"))

# The machine's travel as plcsim has it (the B axis as the connection limits it) and C's turn.
TRAVEL = {"X": (-10.0, 400.0), "Y": (-10.0, 250.0), "Z": (-150.0, 150.0), "B": (-130.0, 40.0)}
WORD = re.compile(r"([A-Z])([+-]?(?:\d+\.?\d*|\.\d+))")


def turn_of_c(before, after):
    """The turn plcsim's C makes for a C word: the shortest way, half a turn forward."""
    turn = (after - before) % 360.0
    return turn - 360.0 if turn > 180.0 else turn


def check_program(name, text):
    """The faults of one NC program, block by block, and its summary: whether it probes, the
    spindle speeds its tool path runs at, and its longest C step as written."""
    faults = []
    lines = [line.strip() for line in text.splitlines()]
    probes = any(re.search(r"M21[01](?!\d)", line) for line in lines)
    summary = {"probes": probes, "speeds": set(), "widest_c": 0.0, "widest_turn": 0.0}
    offsets = dict.fromkeys("XYZBC", 0.0)
    at = {}
    motion, feed_mode, speed, at_speed = None, 94, 0.0, True
    for number, line in enumerate(lines, 1):
        if not line or line.startswith(("$", "R", "G801", "G802")):
            continue
        where = f"{name} line {number}: "
        words = WORD.findall(line)
        codes = [(letter, float(value)) for letter, value in words]
        g = [int(v) for letter, v in codes if letter == "G"]
        mcodes = [int(v) for letter, v in codes if letter == "M"]
        axes = {("B" if letter == "A" else letter): v for letter, v in codes
                if letter in "XYZABC"}
        for code in g:
            if code in (0, 1):
                motion = code
            elif code in (93, 94):
                feed_mode = code
        for letter, value in codes:
            if letter == "S":
                speed, at_speed = value, False
        if 209 in mcodes:
            at_speed = True
        if 92 in g:
            offsets.update(axes)
            continue
        if not axes:
            continue
        path = motion == 1 and feed_mode == 93 and not probes
        if path:
            summary["speeds"].add(speed)
            if speed <= 0:
                faults.append(where + "the tool moves along its path, the spindle stands")
            elif not at_speed:
                faults.append(where + "the tool moves before the spindle's speed (M209)")
        for axis, value in axes.items():
            target = value + offsets[axis]
            if axis == "C" and "C" in at:
                # The writers write C modulo 360 (a path crosses 0 by a step of 359.x as
                # written); plcsim turns the shortest way. A tool path turning half a turn in
                # one block would cut in the direction the rule picks, not the path's.
                written = target - at["C"]
                turn = turn_of_c(at["C"], target)
                summary["widest_c"] = max(summary["widest_c"], abs(written))
                summary["widest_turn"] = max(summary["widest_turn"], abs(turn))
                if path and abs(turn) >= 180.0 - 1e-9:
                    faults.append(where + f"C turns {turn:+.3f} where the tool cuts")
            low, high = TRAVEL.get(axis, (None, None))
            if low is not None and not low - 1e-9 <= target <= high + 1e-9:
                faults.append(where + f"{axis} {target:.3f} outside its travel")
            at[axis] = target
    return faults, summary


class Programs:
    """The NC programs plcsim runs, copied from the NC folder as plcsim selects them (its
    control port's request log names each select), in the order run."""

    def __init__(self, folder, output):
        with open(os.path.join(folder, "plcsim-ready.txt")) as ready:
            self.port = int(re.search(r"control=(\d+)", ready.read()).group(1))
        self.nc = os.path.join(folder, "mnt")
        self.output = os.path.join(output, "programs")
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        self.seen = 0
        self.run = []
        # The tool in the spindle as each program was selected (0: none changed to yet).
        self.tool = 0
        self.tools = []

    def log(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as link:
            link.sendall(f'<Log since="{self.seen}"/>'.encode())
            reply = b""
            while not reply.endswith(b"<Ok/>"):
                chunk = link.recv(65536)
                if not chunk:
                    break
                reply += chunk
        return reply.decode(errors="replace")

    def poll(self):
        for seq, code, p1, p2, p3 in re.findall(
                r'<Req seq="(\d+)" code="(\d+)" p1="([^"]*)" p2="([^"]*)" p3="([^"]*)"',
                self.log()):
            self.seen = max(self.seen, int(seq))
            if code == "55" and p1:
                self.tool = int(float(p1))
            if p3 and (code == "2" or (code == "4" and float(p2) == 1.0)):
                source = os.path.join(self.nc, p3 + ".cnc")
                kept = os.path.join(self.output, f"{len(self.run) + 1:03d}-{p3}.cnc")
                try:
                    shutil.copyfile(source, kept)
                except OSError as error:
                    fail(f"the program {p3} plcsim selected could not be kept: {error}")
                self.run.append(kept)
                self.tools.append(self.tool)

    def check(self, first):
        """Checks the programs run since the first'th; prints each one's summary. Answers the
        faults and, in order, the tool and the spindle speeds of each program with a tool path."""
        faults = []
        paths = []
        for path, tool in zip(self.run[first:], self.tools[first:]):
            with open(path, errors="replace") as program:
                found, summary = check_program(os.path.basename(path), program.read())
            faults += found
            if summary["speeds"] and not summary["probes"]:
                paths.append((os.path.basename(path), tool, sorted(summary["speeds"])))
            kind = "probing" if summary["probes"] else (
                "tool path at " + " ".join(f"S{s:.0f}" for s in sorted(summary["speeds"]))
                if summary["speeds"] else "positioning")
            print(f"  {os.path.basename(path)}: {kind}; C: longest step written "
                  f"{summary['widest_c']:.3f}, longest turn {summary['widest_turn']:.3f}")
        return faults, paths


# The phases that run a tool along a path, as the cycle log names them, and the material's
# settings of each for its tool: the settings group and the spindle value (thousands of rpm).
CUTTING = {"Roughing": ("Roughing", "MotorRPM"), "Finishing": ("Finishing", "MotorRPM"),
           "Dry polishing": ("DryPolish", "MotorRPM"), "Wet polishing": ("WetPolish", "MotorRPM"),
           "Back safety beveling": ("SafetyBevel", "MotorRPM"),
           "Front safety beveling": ("SafetyBevel", "MotorRPM"),
           "Drilling": ("DrillingMilling", "DrillRPM")}


class Shipped:
    """What the run folder's material catalogue, tool store and the job file say a job's eye
    gets: its material (by the job's LMATID), the tool at each holder position, and the
    phases the material and the job ask for."""

    def __init__(self, folder, job):
        import xml.etree.ElementTree as ET
        self.folder = folder
        self.job = {}
        with open(os.path.join(folder, "jobs", job + ".job"), errors="replace") as text:
            for line in text:
                key, _, value = line.strip().partition("=")
                self.job.setdefault(key, value)
        lmatid = float(self.job["LMATID"].split(";")[0])
        root = ET.parse(os.path.join(folder, "setup", "materials.xml")).getroot()
        self.material = next(m for m in root if m.find("Lmatid") is not None
                             and float(m.find("Lmatid").text) == lmatid)
        self.positions = {}
        for kind in ET.parse(os.path.join(folder, "setup", "tools.xml")).getroot():
            for profile in kind:
                for tool in profile:
                    at = tool.find("Position")
                    if at is not None and int(at.text) > 0:
                        self.positions[int(at.text)] = (kind.tag, profile.tag)

    def value(self, name):
        return int(float(self.material.find(name).text))

    def phases(self):
        """The cutting phases, in the order the cycle runs them. Polishing and the safety bevels
        follow the material where the job gives no choice of its own (POLISH, FPINB, PINB)."""
        def chosen(field, default):
            given = self.job.get(field)
            return int(float(given.split(";")[0])) != 0 if given else default
        method = self.value("PolishMethod")
        wanted = ["Roughing", "Finishing"]
        if chosen("POLISH", self.value("Polish") != 0):
            wanted += ["Dry polishing"] if method == 0 else ["Wet polishing"]
        if chosen("PINB", self.value("BackSB") != 0):
            wanted.append("Back safety beveling")
        if chosen("FPINB", self.value("FrontSB") != 0):
            wanted.append("Front safety beveling")
        return wanted, self.holes

    @property
    def holes(self):
        """Whether the job, or the stored frame the host link completes it from, drills."""
        if any(k.startswith("DRILLE") for k in self.job):
            return True
        frame = os.path.join(self.folder, "Frames", self.job.get("FMFR", ""),
                             f"{self.job.get('FMFR')} {self.job.get('FRAM')} "
                             f"{self.job.get('EYESIZ')} Eye.frame")
        if not os.path.exists(frame):
            return False
        with open(frame, errors="replace") as text:
            return any(line.startswith("DRILLE") for line in text)

    def speed(self, phase, position):
        """The spindle speed (rpm) the material gives the tool at the position for the phase."""
        kind, profile = self.positions[position]
        group, value = CUTTING[phase]
        element = self.material.find(f"{kind}/{profile}/{group}/{value}")
        return None if element is None else float(element.text) * 1000.0


def edge(screen, programs, job, eye, phases):
    """One eye of the loaded job: Start, the cycle running, "Cycle completed."; no box came up,
    no error was logged, every phase executed, every program it ran checked."""
    name = f"{job}-{eye}"
    screen.screenshot(f"{name}-1-loaded.png")
    logs = LogsSince(screen.folder)
    first = len(programs.run)
    begun = time.monotonic()
    screen.touch(START)

    def boxes():
        return [t for t in x11.titles(screen.display) if t != "Job Screen"]

    def watch(text):
        programs.poll()
        shown = boxes()
        if shown:
            screen.screenshot(f"{name}-box.png")
            fail(f"{name}: the box {shown} came up")
        return logs.count(text) > 0

    screen.until(lambda: watch("Executing Roughing") or logs.count("Cycle completed."),
                 f"{name}'s roughing", CYCLE_S)
    if not logs.count("Executing Roughing"):
        fail(f"{name}: the cycle ended without roughing")
    screen.screenshot(f"{name}-2-running.png")
    screen.until(lambda: watch("Cycle completed."), f"{name}'s \"Cycle completed.\"", CYCLE_S)
    programs.poll()
    screen.until(lambda: screen.green(), f"the Start panel after {name}")
    screen.screenshot(f"{name}-3-finished.png")
    print(f"{name}: Cycle completed. after {time.monotonic() - begun:.0f} s, "
          f"{len(programs.run) - first} programs")
    for phase in phases:
        if logs.count(f"Executing {phase}\n") == 0:
            fail(f"{name}: {phase} was not executed")
    # Each eye is a first cut: a recut would be the eye before edged again.
    for bad in ("Unrecoverable", "No lens was detected", "Probe Fell Off", "Stop cycle request",
                "Moving to recut position"):
        if logs.count(bad):
            fail(f"{name}: {bad!r} was logged")
    faults, paths = programs.check(first)
    if faults:
        fail(f"{name}: " + "; ".join(faults[:20]))
    check_eye(screen, name, job, logs, paths)


def executed(logs):
    """The phases the cycle log names as executed since `logs` was made, in order."""
    path = os.path.join(logs.folder, "logs", "cycle.log")
    with open(path, "rb") as log:
        log.seek(logs.start.get(os.fstat(log.fileno()).st_ino, 0))
        text = log.read().decode(errors="replace")
    return [line.split("Executing ", 1)[1].strip() for line in text.splitlines()
            if "EdgingCycle: Executing " in line]


def check_eye(screen, name, job, logs, paths):
    """The programs the eye got against what the material and the job ask for: each cutting
    phase run once in its order (polishing and the safety bevels as the material gives them,
    drilling where the job has holes, nothing else), each program at the speed the material
    gives its tool for its phase. Prints the eye's programs with tool and speed."""
    shipped = Shipped(screen.folder, job)
    run = [phase for phase in executed(logs) if phase in CUTTING]
    wanted, holes = shipped.phases()
    distinct = [phase for i, phase in enumerate(run) if phase != "Drilling" or
                "Drilling" not in run[:i]]
    if distinct != wanted + (["Drilling"] if holes else []):
        fail(f"{name}: the phases {distinct} ran; the material and the job ask for "
             f"{wanted + (['Drilling'] if holes else [])}")
    if len(run) != len(paths):
        fail(f"{name}: {len(run)} cutting phases ran {len(paths)} programs with a tool path")
    print(f"{name}: the programs with a tool path")
    for phase, (program, tool, speeds) in zip(run, paths):
        kind, profile = shipped.positions.get(tool, ("?", "?"))
        expected = shipped.speed(phase, tool) if tool in shipped.positions else None
        print(f"  {phase}: {program}, tool {tool} ({kind} {profile}), "
              + " ".join(f"S{s:.0f}" for s in speeds))
        if expected is None or expected not in speeds:
            fail(f"{name}: {phase} ran at {speeds} with tool {tool}; the material gives "
                 f"{expected}")


def type_job_number(screen, job):
    """The job number typed as an operator types it once a cycle has completed: each digit must
    show in the job-number field."""
    screen.touch(JOB_NUMBER)
    for digit in job:
        screen.changed(JOB_NUMBER_FIELD, f"the field to take {digit!r}",
                       lambda: screen.keys(digit))
    screen.keys("Return")


# The phases each demo job's eye runs (its material's CR-39 polishes).
EDGED = ["Initial probing", "Roughing", "Probing", "Finishing", "Dry polishing"]
PHASES = {"0101": EDGED, "0102": EDGED + ["Drilling"]}


def load_job(screen, folder, job):
    """The job number typed and the job on the screen: once the screen has loaded it (the Start
    panel may be green from the job before) and the screen has settled."""
    loads = LogsSince(folder)
    type_job_number(screen, job)
    screen.until(lambda: loads.count(f"Loading job {job}."), f"the job {job} loaded")
    screen.until(screen.green, f"the green Start panel of {job}")


def main():
    def more(parser):
        parser.add_argument("--jobs", default="0101,0102",
                            help="the demo jobs edged, both eyes each, in this order")
        parser.add_argument("--then", help="a demo job typed and loaded once the last job's "
                                           "left eye has been edged, not edged")
    args, folder = run_arguments("tarvo-demojobs-", more=more)
    jobs = args.jobs.split(",")
    for job in jobs + ([args.then] if args.then else []):
        if job not in PHASES:
            fail(f"{job} is not a demo job ({', '.join(PHASES)})")
    plcsim = tarvo = None
    try:
        plcsim, tarvo, log = start(args, folder)
        screen = main_screen(tarvo, folder, args.output)
        programs = Programs(folder, args.output)
        homed_without_warmup(screen)
        programs.poll()

        # Each job's right eye, then its left eye, chosen by a touch on the Eye field (the touch
        # itself switches the eye: Right becomes Left).
        for job in jobs:
            phases = PHASES[job]
            load_job(screen, folder, job)
            edge(screen, programs, job, "right", phases)
            screen.changed(EYE_FIELD, f"the Eye field of {job} to show Left",
                           lambda: screen.touch(EYE))
            screen.until(screen.green, f"the green Start panel of {job}'s left eye")
            edge(screen, programs, job, "left", phases)
        if args.then:
            # The next job's number typed as soon as the left eye's cycle has completed; the
            # screen then shows the next job's lens instead of the one before.
            shown = area(screen.settled(screen.main), RIGHT_VIEW)
            load_job(screen, folder, args.then)
            screen.until(lambda: area(screen.grab(screen.main) or [], RIGHT_VIEW)
                         not in ([], shown), f"the lens of {args.then} on the screen")
            screen.screenshot(f"{args.then}-loaded-after-{jobs[-1]}.png")

        # The operator closes the main screen and shuts down: Tarvo ends with status 0.
        log.flush()
        screen.shut_down(screen.main, os.path.join(args.output, "tarvo-output.txt"))
        print("1 passed, 0 failed")
        return 0
    finally:
        end_run((tarvo, plcsim), folder, args.output)


if __name__ == "__main__":
    sys.exit(main())
