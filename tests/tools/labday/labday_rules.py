"""The rules a lab day checks after every step (docs/testing.md, "A lab day"). Each rule is one
function of the day's state that returns None when it holds, or a sentence saying how it broke.

The day's state (`LabDay` in labday.py) gives: the data folder, Tarvo's and plcsim's processes
and Tarvo's output file, the widget map of the step just made, the setup snapshot with whether it
must still hold, and the cycles started with the job and eye the screen showed at their Start."""
import hashlib
import os
import re
import time
import xml.etree.ElementTree as ElementTree

# Texts no box may show: an error the program could not name is a refusal nobody can act on.
UNNAMED_ERRORS = ("An unknown error has occurred", "An unknown cycle error has occurred")

# What a sanitized program writes when it finds a fault (its report ends the program or not).
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                     "ERROR: LeakSanitizer")


def setup_snapshot(folder):
    """Every file of the data folder's setup/ by its name, as its bytes' digest; optoparams.ini
    without its [Versions] record, which the program writes once after a start."""
    snapshot = {}
    setup = os.path.join(folder, "setup")
    for root, _, files in os.walk(setup):
        for name in sorted(files):
            path = os.path.join(root, name)
            try:
                with open(path, "rb") as file:
                    data = file.read()
            except OSError:
                continue
            if name.lower() == "optoparams.ini":
                data = without_versions(data)
            snapshot[os.path.relpath(path, setup)] = SetupFile(data)
    return snapshot


class SetupFile:
    """A setup file's bytes, compared by their digest; kept to show what changed."""

    def __init__(self, data):
        self.data = data
        self.digest = hashlib.sha256(data).hexdigest()

    def __eq__(self, other):
        return isinstance(other, SetupFile) and other.digest == self.digest


def setup_changes(before, after, name):
    """A short unified diff of one setup file between two snapshots."""
    import difflib
    old = before[name].data.decode(errors="replace").splitlines() if name in before else []
    new = after[name].data.decode(errors="replace").splitlines() if name in after else []
    lines = list(difflib.unified_diff(old, new, "before/" + name, "after/" + name, n=1,
                                      lineterm=""))
    if not lines and name in before and name in after:
        old_bytes, new_bytes = before[name].data, after[name].data
        at = next((i for i, (a, b) in enumerate(zip(old_bytes, new_bytes)) if a != b),
                  min(len(old_bytes), len(new_bytes)))
        return (f"{name}: {len(old_bytes)} bytes before, {len(new_bytes)} after, first "
                f"difference at byte {at}: {old_bytes[at - 20:at + 20]!r} -> "
                f"{new_bytes[at - 20:at + 20]!r}")
    return "\n".join(lines[:40])


def without_versions(data):
    lines = data.decode("utf-8", errors="replace").splitlines()
    kept, inside = [], False
    for line in lines:
        if line.strip().startswith("["):
            inside = line.strip().lower() == "[versions]"
        # The record's place among the sections moves the blank line between two of them.
        if not inside and line.strip():
            kept.append(line)
    return "\n".join(kept).encode()


def rule_the_lens_cut_is_the_lens_asked_for(day):
    """Each cycle that ended wrote its previous-job file for the job and the eye the screen showed
    when Start was touched."""
    for cycle in day.ended_cycles():
        written = previous_job(day.folder, cycle)
        if written is None:
            continue  # a cycle stopped before it cut writes none
        if cycle.asked or not cycle.job:
            # The operator was asked and chose the job the screen had loaded, or the field named
            # no number (cleared) and the screen showed only the loaded job.
            continue
        job, eye = written
        note_cycle(day, cycle, job, eye)
        if job != cycle.job or eye != cycle.eye:
            return (f"the cycle started on job {cycle.job!r}, eye {cycle.eye!r} wrote its "
                    f"previous-job file for job {job!r}, eye {eye!r}")
    return None


def note_cycle(day, cycle, job, eye):
    """Each cycle checked, in cycles.txt of the output folder: what was asked and what was cut."""
    with open(os.path.join(day.output, "cycles.txt"), "a") as cycles:
        cycles.write(f"step {day.step_index}: started at step {cycle.step} on job {cycle.job!r}, "
                     f"eye {cycle.eye!r}; its previous-job file: job {job!r}, eye {eye!r}\n")


def previous_job(folder, cycle):
    """The job number and the active eye ("R" or "L") of the newest previous-job file written
    since the cycle's Start (a temporary one being written aside), or None."""
    found = None
    root = os.path.join(folder, "previousjobs")
    for name in os.listdir(root) if os.path.isdir(root) else []:
        # A file still being written stands under a temporary name until it is renamed whole.
        if ".tmp" in name:
            continue
        path = os.path.join(root, name)
        try:
            changed = os.stat(path).st_mtime
        except OSError:
            continue
        if changed >= cycle.started_at and (found is None or changed > found[0]):
            found = (changed, path)
    if found is None:
        return None
    try:
        tree = ElementTree.parse(found[1])
    except (ElementTree.ParseError, OSError):
        return (os.path.basename(found[1]), "unreadable")
    eye = first_text(tree, "ActiveEye")
    job = first_text(tree, "JobNumber") or first_text(tree, "Job") or \
        os.path.splitext(os.path.basename(found[1]))[0]
    return job, eye


def first_text(tree, tag):
    for element in tree.iter():
        if element.tag.lower() == tag.lower() and element.text:
            return element.text.strip()
    return None


def rule_nothing_is_written_that_nobody_changed(day):
    """While the access code was not entered and no cycle ran since the snapshot, setup/ is byte
    for byte what it was; a damaged backup's restore leaves it as it was; a cycle books only the
    work it did."""
    damaged = getattr(day, "damaged_restore_changed", None)
    if damaged:
        return "the restore of a damaged backup changed setup/: " + damaged
    booked = cycle_booked_more_than_it_did(day)
    if booked:
        return booked
    if not day.setup_must_hold():
        return None
    now = setup_snapshot(day.folder)
    changed = sorted(name for name in set(now) | set(day.setup)
                     if now.get(name) != day.setup.get(name))
    if changed:
        shown = "\n".join(setup_changes(day.setup, now, name) for name in changed)
        return "setup/ changed with no confirmed edit: " + ", ".join(changed) + "\n" + shown
    return None


# A phase the cycle's log names as it runs it; the phases that neither cut nor polish the lens
# (they look at it, wait, or change the tool).
PHASE_RUN = re.compile(r"EdgingCycle: Executing (.+?)\s*$")
NOT_CUTTING = re.compile(r"probing|verify|pausing|finishing data|tool change", re.IGNORECASE)
# The settings' counts of the cut itself (the vacuum bag's); the probe tips' and the cycles'
# count follow a probing too.
COUNT_FILES = ("counters.xml", "tools.xml", "materials.xml")
CUT_COUNTS = re.compile(r"^\s*Vacuum\w*Count\s*=.*$", re.IGNORECASE | re.MULTILINE)


def cycle_booked_more_than_it_did(day):
    """A cycle books the work it did: one that ran no phase on the machine changes nothing in
    setup/; one that cut nothing (probed at most) changes no tool's, material's or vacuum
    count. Each cycle is watched from its Start, with the lock closed throughout and the same
    Tarvo, until its end; then the files are compared once they have settled."""
    watched = day.__dict__.setdefault("cycles_watched", {})
    for cycle in day.cycles:
        entry = watched.get(id(cycle))
        if entry is None:
            if cycle.ended:
                continue
            entry = {"before": setup_snapshot(day.folder), "tarvo": day.tarvo, "lines": [],
                     "skip": day.unlocked, "done": False}
            watched[id(cycle)] = entry
        if entry["done"]:
            continue
        entry["lines"] += day.new_log_lines()
        entry["skip"] = entry["skip"] or day.unlocked
        if not cycle.ended:
            continue
        entry["done"] = True
        if entry["skip"] or entry["tarvo"] is not day.tarvo or not cycle.seen_running:
            continue
        phases = [found.group(1) for found in map(PHASE_RUN.search, entry["lines"]) if found]
        phases = [phase for phase in phases if phase != "Phases"]
        if any(not NOT_CUTTING.search(phase) for phase in phases):
            continue
        before, after = entry["before"], day.settled_setup()
        changed = sorted(name for name in set(before) | set(after)
                         if before.get(name) != after.get(name))
        if phases:
            # The machine's own state (the spindle's tool) follows what it did; the counts
            # follow only a cut.
            changed = [name for name in changed if name.lower() in COUNT_FILES or
                       (name.lower() == "optoparams.ini" and
                        cut_counts(before, name) != cut_counts(after, name))]
        if changed:
            did = ("ran " + ", ".join(phases)) if phases else "ran no phase"
            shown = "\n".join(setup_changes(before, after, name) for name in changed)
            return (f"the cycle started at step {cycle.step} {did} and cut nothing, and booked "
                    f"in " + ", ".join(changed) + "\n" + shown)
    return None


def cut_counts(snapshot, name):
    data = snapshot[name].data.decode(errors="replace") if name in snapshot else ""
    return CUT_COUNTS.findall(data)


def rule_a_guarded_action_needs_the_code(day):
    """No guarded screen's change takes effect while the lock is closed: the setup files (which
    every guarded screen's change writes) hold, and no calibration cycle starts."""
    if day.unlocked or day.cycle_running():
        return None
    if day.calibration_started_while_locked() or calibration_logged_started(day):
        return "a calibration started while the access lock was closed"
    return None


def calibration_logged_started(day):
    """A calibration cycle's start, as the calibration screen logs it, during the step."""
    return any("Calibration cycle started" in line for line in day.new_log_lines())


def rule_what_was_typed_is_what_is_stored(day):
    """A job number typed and confirmed stands in the job-number field, or a box says why not; a
    setting confirmed with Enter stands after the program started anew."""
    lost = confirmed_setting_lost(day)
    if lost:
        return lost
    typed = day.last_typed_job
    if typed is None or day.modal_window() is not None:
        return None
    shown = day.widget_text("Job Screen", "JobNumberEdit")
    if shown is not None and shown.strip() not in (typed, ""):
        return f"the job number {typed!r} was typed and confirmed, the field shows {shown!r}"
    if shown is not None and shown.strip() == typed:
        return one_eye_job_shown_on_its_eye(day, typed)
    return None


def confirmed_setting_lost(day):
    """A setting confirmed with Enter on the setup screen (the day's setting step) is what that
    screen shows once the program has started anew (a power cut, a shutdown request), unless a
    restore brought the backup's settings back meanwhile. While the program that took it runs,
    a field showing another value was changed since: it is not followed further."""
    confirmed = getattr(day, "settings_confirmed", {})
    main = day.main_window()
    if not confirmed or main is None or day.modal_window() is not None or \
            not main.get("title", "").startswith("Setup Screen"):
        return None
    for name, kept in list(confirmed.items()):
        field = day.widget(main, name)
        if field is None:
            continue
        shown = (field.get("text") or "").strip()
        if kept.tarvo is day.tarvo:
            if shown != kept.text:
                del confirmed[name]
            continue
        del confirmed[name]
        restored = any(" restore of " in line for line in day.steps[kept.steps_before:])
        if shown != kept.text and not restored:
            return (f"the setting {name} confirmed with Enter at step {kept.step} as "
                    f"{kept.text!r} shows {shown!r} after the program started anew")
    return None


def one_eye_job_shown_on_its_eye(day, number):
    """A job the host sent for one eye only is shown, once loaded, on that eye (the one Start
    edges)."""
    host = getattr(day, "host", None)
    job = host.jobs.get(number) if host is not None else None
    if job is None or job.eye not in ("L", "R"):
        return None
    eye = (day.widget_text("Job Screen", "EyeEdit") or "").strip()
    if eye and eye[0].upper() != job.eye:
        return f"the job {number!r} for the {job.eye!r} eye only was loaded showing eye {eye!r}"
    return None


def rule_the_machine_comes_back(day):
    """No box shows an error that names nothing, and every dialog can be left (checked by the
    day's leave step, which reports here)."""
    for window in day.windows():
        texts = [window.get("title", "")] + [w.get("text", "") for w in window["widgets"]]
        for text in texts:
            for unnamed in UNNAMED_ERRORS:
                if unnamed in text:
                    return f"the box {window.get('title')!r} says {text!r}"
    if day.stuck_dialog is not None:
        return f"the dialog {day.stuck_dialog!r} could not be left by Escape or its buttons"
    return unnamed_error_seen(day) or interrupted_cycle_named(day)


def unnamed_error_seen(day):
    """No box shown during the step, one left within it too (a step that brings the machine back
    leaves the boxes it meets), said an error that names nothing."""
    for text in day.texts_seen():
        for unnamed in UNNAMED_ERRORS:
            if unnamed in (text or ""):
                return f"a box shown during the step said {text!r}"
    return None


def interrupted_cycle_named(day):
    """After a power cut that ended a running cycle, the next start names the job that cycle
    was cutting in a box (the cycles started on a demo job the field named)."""
    cycle = day.__dict__.pop("cycle_before_restart", None)
    if cycle is None or cycle.asked or not day.steps or " power cut during a cycle" not in \
            day.steps[-1]:
        return None
    if not cycle.job or not re.fullmatch(r"\d+", cycle.job):
        return None
    main = day.main_window()
    for window in day.windows():
        if window is main:
            continue
        texts = [window.get("title", "")] + [w.get("text", "") for w in window["widgets"]]
        if any(cycle.job in text for text in texts):
            return None
    return (f"a power cut ended the cycle of job {cycle.job} and the next start named it in no "
            "box")


# Log lines that record a refusal or a lost link, and what the operator must then see somewhere
# (a box or the status bar) while the step runs or at the step after it.
REFUSALS_SAID = (
    # The host's own refusal (its STATUS) is said as the host's answer.
    (r"Record refused at label STATUS", r"unable to send job"),
    (r"Record refused at label (?!STATUS\b)", r"refused|record"),
    (r"The PLC is not available", r"link|PLC|machine"),
    (r"GCode file .* could not be written|No space left|is the disk full", r"disk|space|folder"),
)


# How long a refusal the log recorded may take to show its box or status line: on a loaded
# machine the box comes a moment after the line.
REFUSAL_SAID_WAIT_S = 30


def said_since_the_step_began(day, said):
    """Whether a box or the status bar shown since the step began says it, waiting for it a
    while (the widget map read again until then)."""
    end = time.monotonic() + REFUSAL_SAID_WAIT_S
    while True:
        if any(re.search(said, text, re.IGNORECASE) for text in day.texts_seen()):
            return True
        if time.monotonic() >= end or day.tarvo.poll() is not None:
            return False
        day.read_map(fresh=True)


def rule_every_refusal_is_said(day):
    """Each refusal a log recorded during the step (the kinds of REFUSALS_SAID) was said where
    the operator looks: in a box or the status bar shown since the step began; and a program the
    step had written into a full NC folder was told as the disk full."""
    lines = day.new_log_lines()
    for logged, said in REFUSALS_SAID:
        hits = [line for line in lines if re.search(logged, line)]
        if hits and not said_since_the_step_began(day, said):
            return f"logged {hits[0].strip()!r} and said it nowhere"
    return nc_folder_full_said(day)


def nc_folder_full_said(day):
    """A program written while the day held the NC folder's disk full (its nc_full step) is
    not written whole: the operator is told that the disk is full, in a box or the status bar."""
    written = day.__dict__.pop("nc_written_while_full", None)
    if written and not said_since_the_step_began(day, r"disk"):
        opened = written[0].split(NC_OPENED_AT)[-1].replace(" opened", "").strip()
        return (f"the program wrote {opened!r} into a full NC folder and no box said the disk "
                "is full")
    return None


NC_OPENED_AT = "GCode generator: File "


def rule_no_crash_and_no_false_error(day):
    """Tarvo and plcsim run (until the day shuts down), no sanitizer reported, and no [ERR] line
    of the known kinds that follow a success."""
    if day.shutdown_hung:
        return "Tarvo took the shutdown request and did not end"
    if day.tarvo.poll() is not None and not day.shutting_down:
        return f"Tarvo ended with {day.tarvo.poll()}"
    if day.plcsim.poll() is not None and not day.shutting_down:
        return f"plcsim ended with {day.plcsim.poll()}"
    output = day.tarvo_output()
    for report in SANITIZER_REPORTS:
        if report in output:
            return f"Tarvo's output has a sanitizer report ({report!r})"
    for line in day.new_log_lines():
        if "[ERR]" in line and re.search(r"Timeout stopping", line):
            return f"an error line for a stop that succeeded: {line.strip()!r}"
    return interlock_tripped(day)


# The PLC's safety interlocks as its runtime errors: the spindle or a move with the door (102) or
# the cover (101) open. Unless the day opened one by hand, only the program's own commands trip
# them.
INTERLOCK_ERRORS = re.compile(r"RUNTIME ERROR: \(\d+:10[12]\)")


def interlock_tripped(day):
    """No safety interlock of the machine tripped during the step, the lines of a program that
    ended in it (a shutdown, a power cut) included; from a step that opened the door or the cover
    by hand, or pressed the E-stop, until the machine is ready again, the interlock is what stops
    it."""
    lines = day.__dict__.pop("lines_before_restart", []) + day.new_log_lines()
    # The E-stop held, the PLC refuses the spindle as with a door open.
    if day.steps and ("opened by hand" in day.steps[-1] or " E-stop" in day.steps[-1]):
        day.opened_by_hand_since = True
    if getattr(day, "opened_by_hand_since", False):
        if any("Machine READY to operate" in line for line in lines):
            day.opened_by_hand_since = False
        return None
    for line in lines:
        if INTERLOCK_ERRORS.search(line):
            return f"the machine's interlock tripped: {line.strip()!r}"
    return None


RULES = (
    rule_the_lens_cut_is_the_lens_asked_for,
    rule_nothing_is_written_that_nobody_changed,
    rule_a_guarded_action_needs_the_code,
    rule_what_was_typed_is_what_is_stored,
    rule_the_machine_comes_back,
    rule_every_refusal_is_said,
    rule_no_crash_and_no_false_error,
)


def broken_rule(day, skipped=()):
    """The first rule that does not hold, as (its name, how it broke), or None; the rules named
    in skipped are not checked."""
    for rule in RULES:
        if rule.__name__ in skipped:
            continue
        broken = rule(day)
        if broken:
            return rule.__name__, broken
    return None
