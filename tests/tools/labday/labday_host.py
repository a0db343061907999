"""The lab's host on a lab day: the lab-host program (tests/tools/labhost) listening on loopback,
serving real records of the shared reference set (a left-eye-only form and a refused form among
them), the shipped demo jobs' and two built-in test jobs' lines under numbers of its own, and
answering each job after a delay drawn from the day's seed, one of them later than the program's
wait. Tarvo reaches it as the lab configures it: the run folder's [Setup] of
setup/optoparams.ini written before Tarvo starts (docs/host-link.md)."""
import os
import re
import subprocess
import sys

# The shared reference set beside the source tree (read at run time, never copied into it).
SAMPLES = os.path.join("..", "shared", "reference", "dcs", "samples")

# The program waits 12 s (its clock) for the host's answer; a late answer comes well after.
PROGRAM_WAIT_MS = 12000
LATE_MS = 2 * PROGRAM_WAIT_MS
# Delays within the wait, drawn for each job.
DELAYS_MS = (0, 0, 200, 1000, 4000, 8000)

# Job numbers of the host's own: none starts with 0 (a number with one may be a local file) and
# none is a built-in number.
# (number, sample file, what is changed: "" none, "L" the record made left-eye only,
#  "refused" a label the program cannot read)
SAMPLE_JOBS = (
    ("5101", "lensprotocol-R1000_1.oma", ""),
    ("5102", "lensprotocol-R1000_2.oma", ""),
    ("5103", "lensprotocol-R1000_3.oma", ""),
    ("5104", "lensprotocol-R360_1.oma", ""),
    ("5105", "lensprotocol-R360_2.oma", ""),
    ("5106", "lensprotocol-R360_3.oma", ""),
    ("5107", "lensprotocol-STHKFMT.oma", ""),
    ("5108", "lensprotocol-TRCFMT6.oma", ""),
    ("5109", "omafiledesigner-gt3000-400pt.oma", ""),
    ("5110", "lensprotocol-R360_3.oma", "L"),
    ("5111", "omafiledesigner-gt3000-400pt.oma", "L"),
    ("5112", "lensprotocol-R360_2.oma", "refused"),
)
# The shipped demo jobs' lines, served by the host.
DEMO_JOBS = (("5121", "0101"), ("5122", "0102"))
# Two of the program's built-in test records (a square and a circle), as a host sends them.
BUILT_IN_JOBS = (
    ("5131", "DO=B\r\nFUPC=004\r\nFMFR=ZEK\r\nFRAM=ZEK Square\r\nEYESIZ=40\r\nLMATTYPE=2;2\r\n"
             "FTYP=3;3\r\nETYP=2;2\r\nBEVP=4;4\r\nTRCFMT=1;4;U;R;F\r\nR=2828;2828;2828;2828\r\n"
             "A=4500;13500;22500;31500\r\n"),
    ("5132", "DO=B\r\nFTYP=2\r\nLMATTYPE=2;2\r\nTRCFMT=1;400;E;R;F\r\n" +
             "R=2900;2900;2900;2900;2900;2900;2900;2900;2900;2900\r\n" * 40),
)
# A number the host does not know, and the job it answers late (a good record).
UNKNOWN_JOB = "5999"
LATE_JOB = "5150"
LATE_SAMPLE = "lensprotocol-R360_2.oma"
# The shipped materials' LMATIDs (CR-39, Polycarb, Trivex) a record is given, drawn for each job.
MATERIALS = ("11", "14", "17")

# Jobs the host answers oddly, asked by the walk's "odd host job" step alone (the "host job" step
# draws among the jobs above only, so the default walk stays the seed's). Each is made from a real
# sample at run time, with the first material, and answered at once unless its delay says:
# (number, kind, sample, how)
#  "other-job": the answer names another job of the host's and carries its lines;
#  "coarse": the record's traces cut to so many evenly spaced points (no lens outline);
#  "slow": a good record answered within the program's wait, but late enough for a cycle to
#   start before it lands;
#  "junk": a framed reply whose trace lines hold no numbers;
#  "closes": the host hangs up half-way through its answer.
ODD_JOBS = (
    ("5141", "other-job", "5101", ""),
    ("5142", "coarse", "lensprotocol-R360_1.oma", 5),
    ("5143", "coarse", "lensprotocol-R1000_1.oma", 3),
    ("5144", "slow", "lensprotocol-R360_1.oma", 8000),
    ("5145", "junk", "", ""),
    ("5146", "closes", "lensprotocol-R360_2.oma", ""),
)
# The slow one, answered while a cycle started before it runs.
SLOW_JOB = "5144"
JUNK_LINES = "DO=B\r\nTRCFMT=1;abc;E;R;F\r\nR=zz;;-\r\n"
# The kinds whose answer the program must refuse, telling the operator as 1014 "The host was unable
# to send job number …" (never as the host's silence).
REFUSED_ANSWERS = ("other-job", "junk", "closes")


def coarse_traces(lines, points):
    """The served lines with each trace cut to so many evenly spaced radii of its own (its TRCFMT
    saying so), on one R line."""
    out, trace = [], None

    def flush():
        if trace is not None:
            header, radii = trace
            step = len(radii) / points
            kept = [radii[int(i * step)] for i in range(points)]
            out.append(re.sub(r"^(\s*TRCFMT\s*=\s*\d+\s*;)\s*\d+", rf"\g<1>{points}", header))
            out.append("R=" + ";".join(kept))
    for line in lines.split("\r\n"):
        label = line.split("=", 1)[0].strip().upper()
        if label == "TRCFMT":
            flush()
            trace = (line, [])
        elif label == "R" and trace is not None:
            trace[1].extend(r.strip() for r in line.split("=", 1)[1].split(";") if r.strip())
        else:
            flush()
            trace = None
            out.append(line)
    flush()
    return "\r\n".join(out)


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def served_lines(text, change, material):
    """A reference record as this host serves it: without its own JOB, REQ and STATUS (the host
    frames each answer with its own), its LMATID one of the shipped materials; "L" makes it a
    left-eye-only record (DO=L), "refused" gives its traces more points than a trace may have."""
    lines = []
    for line in crlf(text).split("\r\n"):
        label = line.split("=", 1)[0].strip().upper()
        if not line or label in ("JOB", "REQ", "STATUS", "LMATID", "DO"):
            continue
        if change == "refused" and label == "TRCFMT":
            line = re.sub(r"^(\s*TRCFMT\s*=\s*\d+\s*;)\s*\d+", r"\g<1>999999", line)
        lines.append(line)
    eye = "L" if change == "L" else "B"
    return "\r\n".join([f"DO={eye}", f"LMATID={material};{material}"] + lines) + "\r\n"


class Job:
    def __init__(self, number, kind, eye="B", delay_ms=0):
        self.number = number
        # "sample", "left", "refused", "demo", "built-in", "unknown", "late", or a kind of ODD_JOBS
        self.kind = kind
        self.eye = eye
        self.delay_ms = delay_ms


class LabDayHost:
    """The host's jobs (made in the output folder, where they stay for a look after the day),
    its program, and the settings that point the run folder at it."""

    def __init__(self, args, random):
        """random: the host's own, drawn from the day's seed (its materials and delays)."""
        self.args = args
        self.random = random
        self.folder = os.path.join(args.output, "host-jobs")
        self.program = args.labhost or os.path.join(args.bin, "..", "tests", "tools",
                                                    "labhost", "labhost")
        self.process = None
        self.port = 0
        self.output = None
        self.jobs = {}
        self.make_jobs()

    def make_jobs(self):
        os.makedirs(self.folder, exist_ok=True)
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        samples = os.path.join(self.args.source, SAMPLES)
        # Every draw is made whether the reference set is here or not: the walk stays the seed's.
        for number, sample, change in SAMPLE_JOBS + ((LATE_JOB, LATE_SAMPLE, ""),):
            material = self.random.choice(MATERIALS)
            delay = LATE_MS if number == LATE_JOB else self.random.choice(DELAYS_MS)
            path = os.path.join(samples, sample)
            if not os.path.isfile(path):
                continue
            with open(path, encoding="latin-1") as record:
                lines = served_lines(record.read(), change, material)
            kind = "late" if number == LATE_JOB else \
                {"": "sample", "L": "left", "refused": "refused"}[change]
            self.add(Job(number, kind, "L" if change == "L" else "B", delay), lines)
        for number, demo in DEMO_JOBS:
            delay = self.random.choice(DELAYS_MS)
            with open(os.path.join(self.args.source, "data", "jobs", demo + ".job"),
                      encoding="latin-1") as record:
                self.add(Job(number, "demo", "B", delay), crlf(record.read()))
        for number, lines in BUILT_IN_JOBS:
            # The lab's host names the lens's material, which the program's own test records
            # leave to the screen.
            material = self.random.choice(MATERIALS)
            self.add(Job(number, "built-in", "B", self.random.choice(DELAYS_MS)),
                     f"LMATID={material};{material}\r\n" + lines)
        self.jobs[UNKNOWN_JOB] = Job(UNKNOWN_JOB, "unknown")
        self.make_odd_jobs(samples)

    def make_odd_jobs(self, samples):
        """The jobs of ODD_JOBS (no draw of the host's random: the other jobs stay the seed's)."""
        self.answer_as = {}
        self.close_half_way = []
        for number, kind, sample, how in ODD_JOBS:
            if kind == "other-job":
                if sample in self.jobs:
                    self.answer_as[number] = sample
                    self.jobs[number] = Job(number, kind)
                continue
            if kind == "junk":
                self.add(Job(number, kind), JUNK_LINES)
                continue
            path = os.path.join(samples, sample)
            if not os.path.isfile(path):
                continue
            with open(path, encoding="latin-1") as record:
                lines = served_lines(record.read(), "", MATERIALS[0])
            if kind == "coarse":
                lines = coarse_traces(lines, how)
            if kind == "closes":
                self.close_half_way.append(number)
            self.add(Job(number, kind, "B", how if kind == "slow" else 0), lines)

    def choose_odd(self, random):
        """A job of ODD_JOBS the host serves, drawn by the walk's random."""
        odd = sorted(n for n, j in self.jobs.items() if j.kind in {k for _, k, _, _ in ODD_JOBS})
        return self.jobs[random.choice(odd)] if odd else self.jobs[UNKNOWN_JOB]

    def add(self, job, lines):
        with open(os.path.join(self.folder, job.number + ".dcs"), "w", encoding="latin-1",
                  newline="") as record:
            record.write(lines)
        self.jobs[job.number] = job

    def has_samples(self):
        return any(job.kind == "sample" for job in self.jobs.values())

    def choose(self, random):
        """A job number to ask for, drawn by the walk's random: mostly one the host serves, now
        and then the one it does not know or the one it answers late."""
        kinds = random.choices(("served", "unknown", "late"), (16, 2, 1))[0]
        served = sorted(n for n, j in self.jobs.items() if j.kind in ("sample", "left", "refused",
                                                                        "demo", "built-in"))
        if kinds == "late" and LATE_JOB in self.jobs:
            return self.jobs[LATE_JOB]
        if kinds == "unknown" or not served:
            return self.jobs[UNKNOWN_JOB]
        return self.jobs[random.choice(served)]

    def configure(self, folder):
        """The run folder's host settings, as the lab sets them with Tarvo ended: TCP, the
        edger connecting to the host at loopback and this host's port."""
        subprocess.run([sys.executable, os.path.join(self.args.source, "scripts", "ini_set.py"),
                        os.path.join(folder, "setup", "optoparams.ini"),
                        "Setup", "HostPort", "3", "Setup", "HostConnection", "2",
                        "Setup", "RemoteIPAddress", "127.0.0.1",
                        "Setup", "RemoteDevicePort", str(self.port)], check=True)

    def start(self):
        """The host program (again) on its port: the first start on a free one the kernel
        gives, later ones on the same, so the run folder's settings stay as they were. It is
        started after plcsim, on the rig's time page plcsim made."""
        self.stop()
        if self.output is None:
            self.output = open(os.path.join(self.args.output, "labhost-output.txt"), "w+")
        command = [self.program, "listen", str(self.port), self.folder]
        for job in self.jobs.values():
            if job.delay_ms:
                command += ["--delay", f"{job.number}={job.delay_ms}"]
        for number, other in self.answer_as.items():
            command += ["--answer-as", f"{number}={other}"]
        for number in self.close_half_way:
            command += ["--close-half-way", number]
        start = self.output.tell()
        self.process = subprocess.Popen(command, stdout=self.output, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        from tarvo_session import eventually

        def listening():
            self.output.seek(start)
            found = re.search(r"lab host running \(port (\d+)\)", self.output.read())
            self.output.seek(0, os.SEEK_END)
            return found
        found = eventually(lambda: listening() or self.process.poll() is not None, 30, 0.05)
        found = listening()
        if not found:
            raise RuntimeError(f"the lab host did not start ({' '.join(command)})")
        self.port = int(found.group(1))

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process = None
