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
    when Start was touched; a lens is polished, and given back, only once its edge was finished."""
    unfinished = edge_finished_before_it_is_polished(day)
    if unfinished:
        return unfinished
    for cycle in day.ended_cycles():
        replaced = job_kept_under_cycle(cycle)
        if replaced:
            return replaced
        written = previous_job(day.folder, cycle)
        if written is None:
            continue  # a cycle stopped before it cut writes none
        unfit = cut_a_job_the_host_sent_unfit(day, written[0])
        if unfit:
            return unfit
        if (cycle.asked and not cycle.chosen) or not cycle.job:
            # The operator was asked and chose the job the screen had loaded, or the field named
            # no number (cleared) and the screen showed only the loaded job.
            continue
        job, eye = written
        asked = cycle.chosen or cycle.job
        note_cycle(day, cycle, job, eye)
        if job != asked or eye != cycle.eye:
            return (f"the cycle started on job {asked!r}, eye {cycle.eye!r} wrote its "
                    f"previous-job file for job {job!r}, eye {eye!r}")
    return None


def job_kept_under_cycle(cycle):
    """The job a cycle cuts stays the one shown until the cycle has ended (where the step that
    started it watched the screen's lens sizes)."""
    if cycle.replaced:
        return (f"the job shown changed while the cycle started at step {cycle.step} ran: "
                f"{cycle.replaced}")
    return None


def cut_a_job_the_host_sent_unfit(day, job):
    """No cycle cuts a job whose traces outline no lens (the host's "coarse" ones)."""
    host = getattr(day, "host", None)
    sent = host.jobs.get(job) if host is not None else None
    if sent is not None and sent.kind == "coarse":
        return f"a cycle cut job {job!r}, whose traces have too few points to outline a lens"

# The cycle's log: a run of the edging cycle begins, a phase begins, the operator's stop, an
# error that ends it, and its end.
RUN_BEGINS = "EdgingCycle: Executing Phases"
RUN_STOPPED = "EdgingCycle: Stopping cycle"
RUN_FAILED = "Cycle: Unrecoverable error"
RUN_ENDS = "Cycle: Ending cycle"
FINISHING = re.compile(r"^(partial )?finishing$", re.IGNORECASE)
POLISHING = re.compile(r"polishing", re.IGNORECASE)


def edge_finished_before_it_is_polished(day):
    """A lens's edge is finished before it is polished or given back: once a first cut (its
    initial probing, then its roughing begun) that the operator stopped had cut a job's eye and
    no finishing of that eye had run to its end (a phase after it begun), the next cycles on
    that job and eye polish nothing, and none ends, before a finishing has run. The job
    screen's cycles are followed by the cycle's log, each run under the job and eye its Start
    showed; a run ended by an error, a power cut or a shutdown leaves the edge's state unknown,
    and so does a new start of the program."""
    state = day.__dict__.setdefault("edges_finished", {"tarvo": day.tarvo, "edges": {},
                                                       "run": None})
    if state["tarvo"] is not day.tarvo:
        state.update(tarvo=day.tarvo, edges={}, run=None)
    edges = state["edges"]
    for line in day.new_log_lines():
        if RUN_BEGINS in line:
            if state["run"] is not None:
                edges.pop(state["run"]["key"], None)
            cycle = next((c for c in reversed(day.cycles) if c.step == day.step_index or
                          (not c.ended and c.seen_running)), None)
            key = (cycle.job, cycle.eye) if cycle is not None and cycle.job else None
            state["run"] = {"key": key, "cut": False, "finishing": None, "stopped": False,
                            "failed": False, "first": None,
                            "step": cycle.step if cycle is not None else day.step_index}
            continue
        run = state["run"]
        if run is None or run["key"] is None:
            continue
        key = run["key"]
        found = PHASE_RUN.search(line)
        if found:
            phase = found.group(1)
            if run["first"] is None:
                run["first"] = phase
            if run["finishing"] == "begun":
                run["finishing"] = "ended"
                edges[key] = "finished"
            if FINISHING.search(phase):
                run["finishing"] = "begun"
            elif POLISHING.search(phase) and edges.get(key) == "unfinished":
                return (f"the cycle started at step {run['step']} on job {key[0]}, eye {key[1]}, "
                        f"began {phase} on an edge whose finishing never ran to its end (a stopped "
                        "cycle cut it), with no finishing before it")
            elif phase == "Roughing":
                run["cut"] = True
        elif RUN_STOPPED in line:
            run["stopped"] = True
        elif RUN_FAILED in line:
            run["failed"] = True
        elif RUN_ENDS in line:
            state["run"] = None
            if run["failed"]:
                edges.pop(key, None)
            elif run["finishing"] is not None and not run["stopped"]:
                edges[key] = "finished"
            elif run["stopped"]:
                if run["cut"] and run["first"] == "Initial probing" and \
                        run["finishing"] != "ended" and edges.get(key) != "finished":
                    edges[key] = "unfinished"
            elif edges.get(key) == "unfinished":
                return (f"the cycle started at step {run['step']} on job {key[0]}, eye {key[1]}, "
                        "ran to its end on an edge whose finishing never ran to its end, and "
                        "finished nothing")
    return None


def note_cycle(day, cycle, job, eye):
    """Each cycle checked, in cycles.txt of the output folder: what was asked and what was cut."""
    with open(os.path.join(day.output, "cycles.txt"), "a") as cycles:
        chosen = f" (the job shown, {cycle.chosen!r}, chosen in the box)" if cycle.chosen else ""
        cycles.write(f"step {day.step_index}: started at step {cycle.step} on job {cycle.job!r}"
                     f"{chosen}, eye {cycle.eye!r}; its previous-job file: job {job!r}, eye "
                     f"{eye!r}\n")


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
    for byte what it was; with the code entered, across every step that confirmed nothing; a
    calibration stopped before anything of it was confirmed leaves it as it was; a damaged
    backup's restore leaves it as it was; a cycle books only the work it did."""
    damaged = getattr(day, "damaged_restore_changed", None)
    if damaged:
        return "the restore of a damaged backup changed setup/: " + damaged
    booked = cycle_booked_more_than_it_did(day)
    if booked:
        return booked
    quiet = step_confirms_nothing(day)
    stopped = stopped_calibration_wrote(day, quiet)
    if stopped:
        return stopped
    if not day.setup_must_hold():
        return open_lock_wrote_unconfirmed(day, quiet)
    now = setup_snapshot(day.folder)
    changed = sorted(name for name in set(now) | set(day.setup)
                     if now.get(name) != day.setup.get(name))
    if changed and spindle_tool_followed(day, now, changed):
        day.setup = now
        return None
    if changed:
        shown = "\n".join(setup_changes(day.setup, now, name) for name in changed)
        return "setup/ changed with no confirmed edit: " + ", ".join(changed) + "\n" + shown
    return None


# Touches and keys that confirm nothing: a way out of a dialog or a field, a page's tab, the
# navigation, a hand-over's button (which saves only what the screen shows, with no drive
# plugged in), the lock's own dialog.
QUIET_BUTTONS = ("Cancel", "Close", "Exit", "No", "Back", "Abort")
QUIET_KEYPAD = ("KeyExit", "KeyHelp", "KeyFieldUp", "KeyFieldDown")
HAND_OVERS = ("UpdateSoftware", "Revertix", "InternetUpdateButton")
QUIET_KEYS = ("Escape", "Tab")
# The keys a box with no field takes as an answer (its default button); it ignores the others.
BOX_ANSWERS = ("Return", "KP_Enter", "space")


def day_table(day, name):
    """A table of the day's module (labday.py's NAVIGATION, LEFT_ALONE)."""
    import sys
    return getattr(sys.modules[type(day).__module__], name, ())


def touch_confirms_nothing(day, title, entry):
    """A touch on a way out, a tab, the navigation, a hand-over, the lock's dialog, or a text of
    a box (its label)."""
    if "Password" in title or entry.get("kind") == "tab":
        return True
    if entry.get("modal") and entry.get("class") == "QLabel":
        return True
    name = entry.get("name") or ""
    text = " ".join((entry.get("text") or "").replace("&", "").split())
    return (name in day_table(day, "NAVIGATION") or name in QUIET_KEYPAD or
            name in HAND_OVERS or text in QUIET_BUTTONS or text in day_table(day, "LEFT_ALONE"))


# The screens the lock never guards: a machine action confirmed there (the diagnostics screen's
# spindle clamp opened, its warning answered) changes the machine's own state, the spindle's
# tool, with the lock closed too. Its save may come a few steps later.
UNGUARDED_SCREENS = ("Job Screen", "Diagnostics Screen")
SPINDLE_TOOL = re.compile(rb"<installedToolIndex\b[^>]*>[^<]*</installedToolIndex>")
MACHINE_ACTION_SAVED_STEPS = 5


def spindle_tool_followed(day, now, changed):
    """Whether what changed is the spindle's tool alone, after a machine action a touch
    confirmed on a screen the lock does not guard, which still shows."""
    acted = open_lock_state(day).get("acted_at")
    main = (day.main_window() or {}).get("title", "")
    if changed != ["machine.xml"] or acted is None or not main.startswith(UNGUARDED_SCREENS) or \
            day.step_index - acted > MACHINE_ACTION_SAVED_STEPS:
        return False
    return SPINDLE_TOOL.sub(b"", day.setup[changed[0]].data) == \
        SPINDLE_TOOL.sub(b"", now[changed[0]].data)


def open_lock_state(day):
    return day.__dict__.setdefault("open_lock", {"open_at": None, "current": False,
                                                 "pending": None, "asked_quiet": False})


def step_confirms_nothing(day):
    """Whether the step confirmed no edit, by what it touched and pressed: only ways out,
    tabs, the navigation, hand-overs, the lock's own dialog, a box's text, Escape and Tab, a key
    a box with no field ignores (a step of none, as a wait, too). The right code goes on with
    what the lock held back: it counts as the step that made the lock ask."""
    state = open_lock_state(day)
    touches, keys = day.step_touches, day.step_keys
    if day.steps and "access code right" in day.steps[-1]:
        return state["asked_quiet"]
    quiet = all(touch_confirms_nothing(day, title, entry) for title, entry in touches) and \
        all("Password" in title or key in QUIET_KEYS or (plain_box and key not in BOX_ANSWERS)
            for title, key, plain_box in keys)
    main = (day.main_window() or {}).get("title", "")
    if main.startswith(UNGUARDED_SCREENS) and not all(
            touch_confirms_nothing(day, title, entry) for title, entry in touches):
        state["acted_at"] = day.step_index
    top = day.top_window()
    if top is not None and "Password" in top.get("title", "") and \
            not all("Password" in step[0] for step in touches + keys):
        state["asked_quiet"] = quiet
    return quiet


def open_lock_wrote_unconfirmed(day, quiet):
    """With the code entered (no cycle running, no lock-free box edited), a step that confirmed
    nothing writes nothing. After a step that may have confirmed an edit, the screen's edits may
    wait to be written until it is left: its steps are not looked at until then, and the
    snapshot is taken again once the files have settled after it was left."""
    state = open_lock_state(day)
    if state["open_at"] != day.step_index - 1 or day.setup is not state.get("snapshot"):
        # The closed lock's check held at the step before, or the snapshot was taken again
        # since (the lock closed, a restore): it is the files.
        state["current"], state["pending"] = True, None
    state["open_at"] = day.step_index
    try:
        return open_lock_step_wrote(day, quiet, state)
    finally:
        state["snapshot"] = day.setup


def open_lock_step_wrote(day, quiet, state):
    if not day.unlocked or day.cycle_running() or day.lock_free_edit or \
            any(not cycle.ended for cycle in day.cycles):
        state["current"] = False
        return None
    main = (day.main_window() or {}).get("title", "")
    if not quiet:
        state["pending"] = main
        return None
    if state["pending"] is not None:
        if state["pending"] == main:
            return None
        state["pending"], state["current"] = None, False
    if not state["current"]:
        day.setup = day.settled_setup()
        state["current"] = True
        return None
    now = setup_snapshot(day.folder)
    changed = sorted(name for name in set(now) | set(day.setup)
                     if now.get(name) != day.setup.get(name))
    if changed:
        shown = "\n".join(setup_changes(day.setup, now, name) for name in changed)
        return ("setup/ changed with the code entered, by a step that confirmed nothing: " +
                ", ".join(changed) + "\n" + shown)
    return None


# How many steps a calibration run the day started is followed to its stop.
CALIBRATION_FOLLOWED_STEPS = 30


def stopped_calibration_wrote(day, quiet):
    """A calibration run the day started (its step kept setup/ as it stood before the run was
    asked for) and stopped with every step since confirming nothing (a Cancel, an Escape at its
    prompt) leaves setup/ as it was before the run: a stopped step puts back what it
    measured, and none was let go on."""
    run = getattr(day, "calibration_run", None)
    if run is None:
        return None
    if run.setdefault("tarvo", day.tarvo) is not day.tarvo or (
            day.step_index != run["step"] and not quiet) or \
            day.step_index - run["step"] > CALIBRATION_FOLLOWED_STEPS:
        day.calibration_run = None
        return None
    lines = day.new_log_lines()
    if any(re.search(r"Calibration cycle (complete|error)", line) for line in lines):
        day.calibration_run = None
        return None
    if not any("Calibration cycle stopped" in line for line in lines):
        return None
    day.calibration_run = None
    before, now = run["before"], day.settled_setup()
    changed = sorted(name for name in set(now) | set(before) if now.get(name) != before.get(name))
    if changed:
        shown = "\n".join(setup_changes(before, now, name) for name in changed)
        return (f"the calibration asked for at step {run['step']} was stopped with nothing of it "
                "confirmed, and changed setup/: " + ", ".join(changed) + "\n" + shown)
    return None


# A phase the cycle's log names as it runs it; the phases that neither cut nor polish the lens
# (they look at it, wait, or change the tool).
PHASE_RUN = re.compile(r"EdgingCycle: Executing (.+?)\s*$")
NOT_CUTTING = re.compile(r"probing|verify|pausing|finishing data|tool change", re.IGNORECASE)
# The settings' counts of the cut itself (the vacuum bag's); the probe tips' and the cycles'
# count follow a probing too.
# What the job screen logs as the operator stops a cycle, or answers a question by stopping it.
STOPPED = re.compile(r"Stop cycle request\.|Stopping cycle\.")
COUNT_FILES = ("counters.xml", "tools.xml", "materials.xml")
CUT_COUNTS = re.compile(r"^\s*Vacuum\w*Count\s*=.*$", re.IGNORECASE | re.MULTILINE)


def cycle_booked_more_than_it_did(day):
    """A cycle books the work it did: one stopped before it ran a phase on the machine changes
    nothing in setup/; one that cut nothing (probed at most) changes no tool's, material's or vacuum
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
        if not phases and not any(STOPPED.search(line) for line in entry["lines"]):
            # A cycle that ends by itself is booked as a cycle, even a recut that found
            # nothing left to do.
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
    every guarded screen's change writes) hold, no calibration cycle starts, and no box of a
    guarded screen changes unless the lock asked."""
    if day.unlocked or day.cycle_running():
        return None
    if day.calibration_started_while_locked() or calibration_logged_started(day):
        return "a calibration started while the access lock was closed"
    return box_changed_past_the_lock(day)


def box_changed_past_the_lock(day):
    """With the lock closed, a touch on a box of a guarded screen asks for the code, or the box
    stays as it was (the setup screen's lock-free boxes aside)."""
    if any("Password" in text for text in day.texts_seen()):
        return None
    lock_free = day_table(day, "LOCK_FREE_BOXES")
    for title, entry in day.step_touches:
        if entry.get("class") != "QCheckBox" or entry.get("modal") or not entry.get("name") or \
                title.startswith(UNGUARDED_SCREENS) or entry["name"] in lock_free:
            continue
        window = next((w for w in day.windows() if w.get("title") == title), None)
        now = day.widget(window, entry["name"]) if window is not None else None
        if now is not None and "checked" in entry and now.get("checked") != entry["checked"]:
            return (f"the box {entry['name']!r} of {title!r} changed with the lock closed, and "
                    "the lock never asked for the code")
    return None


def calibration_logged_started(day):
    """A calibration cycle's start, as the calibration screen logs it, during the step."""
    return any("Calibration cycle started" in line for line in day.new_log_lines())


def rule_what_was_typed_is_what_is_stored(day):
    """A job number typed and confirmed stands in the job-number field, or a box says why not;
    a material's new name typed on the screen's keyboard is its name, in its row and its file; a
    setting confirmed with Enter stands after the program started anew."""
    renamed = renamed_material_stored(day)
    if renamed:
        return renamed
    code = code_typed_went_to_the_lock(day)
    if code:
        return code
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
        return one_eye_job_shown_on_its_eye(day, typed) or refused_job_shown_refused(day, typed)
    return None


# How a job refused for its trace is told, in its box.
TRACE_REFUSED = r"Trace Refused|outlines no lens"


def refused_job_shown_refused(day, number):
    """A job the host sent with traces too coarse to outline a lens, once it stands in the
    field, was said refused in a box, and Start does not offer to edge it."""
    host = getattr(day, "host", None)
    job = host.jobs.get(number) if host is not None else None
    if job is None or job.kind != "coarse":
        return None
    if not said_since_the_step_began(day, TRACE_REFUSED):
        return f"the job {number!r}, whose traces have too few points, was loaded with no box " \
            "saying it is refused"
    start = next((w for w in (day.main_window() or {}).get("widgets", [])
                  if w.get("name") == "StartStopPanel"), None)
    if start is not None and start.get("enabled") and start.get("text", "").startswith("Start") \
            and day.modal_window() is None:
        return f"the job {number!r} was refused for its traces and Start offers to edge it"
    return None


def renamed_material_stored(day):
    """The name a rename typed on the material screen's keyboard and confirmed by its Enter
    shows in the material's row (unless a box said why not) and, once the screen is left, is a
    material's name in setup/materials.xml."""
    renamed = day.__dict__.pop("renamed", None)
    if renamed is None or renamed["box"] is not None:
        return None
    typed = renamed["typed"]
    if renamed["shown"] != typed:
        return (f"the material's name {typed!r} was typed and confirmed, its row shows "
                f"{renamed['shown']!r}")
    if day.main_window() is None or day.main_window().get("title", "").startswith("Material"):
        return None
    path = os.path.join(day.folder, "setup", "materials.xml")
    end = time.monotonic() + 10
    while True:
        try:
            names = [element.text.strip() for element in ElementTree.parse(path).iter()
                     if element.tag == "Name" and element.text]
        except (ElementTree.ParseError, OSError):
            names = []
        if typed in names:
            return None
        if time.monotonic() >= end:
            return (f"the material's name {typed!r} was typed and confirmed, materials.xml has "
                    "no such name")
        time.sleep(0.5)


def code_typed_went_to_the_lock(day):
    """The access code typed on a keyboard as the lock showed is taken whole by the lock, and
    the Return that confirmed it leaves the dialog the code opened standing, in front."""
    typed = day.__dict__.pop("code_at_once", None)
    if typed is None:
        return None
    if typed["lock_stayed"]:
        return (f"the access code was typed right as the lock showed, and the lock still asks "
                f"for it (it took {typed['taken']} of its characters)")
    first, came, gone = typed["first"], typed["came"], typed["gone"]
    if came or gone:
        return (f"the Return that confirmed the access code reached the dialog after the lock "
                f"({first!r}): while it was held and just after its release, "
                f"{'windows came up: ' + repr(came) if came else ''}"
                f"{' and ' if came and gone else ''}"
                f"{'closed: ' + repr(gone) if gone else ''}")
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
    return (unnamed_error_seen(day) or interrupted_cycle_named(day) or
            refused_start_says_why(day) or cancelled_action_left_the_machine_idle(day))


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


# A box's code line ("[Error]10411"): alone it tells the operator nothing to act on.
CODE_LINE = re.compile(r"^\s*\[[^\]]*\]\s*-?\d+\s*$")
# A cause of a refused start that a step of the day's gave, and the words that name it.
CAUSES_SAID = {"the restore": r"restor|backup"}


def refused_start_says_why(day):
    """A box that refused the machine's start after a step of the day's (the spindle's tool
    unknown after a restore) says why in words: more than its code line, and that step as the
    cause."""
    box = day.__dict__.pop("refused_start_box", None)
    if box is None:
        return None
    words = [line.strip() for text in box["texts"] for line in text.splitlines()
             if line.strip() and not CODE_LINE.match(line)]
    if not words:
        return (f"the box {box['title']!r} refused the start after {box['cause']} with no words: "
                f"{box['texts']!r}")
    if not re.search(CAUSES_SAID[box["cause"]], " ".join(words), re.IGNORECASE):
        return (f"the box {box['title']!r} refused the start after {box['cause']} and does not say "
                f"it is why: {' / '.join(words)!r}")
    return None


# The line an action the operator stopped or cancelled logs at its end (the calibration screen's).
CANCELLED_ENDS = ("EVENT = Calibration cycle stopped",)
# The machine's parts as an idle machine's stand, read from plcsim (the result of the part's PLC
# request): the tool store closed (54) and its carriage retracted (62), the front door open (52:
# 0, the start of a cycle asks for it open).
IDLE_PARTS = (("the tool store", 54, 0, "closed"), ("the tool store's carriage", 62, 0,
                                                     "retracted"),
              ("the front door", 52, 0, "open"))
# How long the parts may take to arrive there once the action has logged its end.
IDLE_PARTS_WAIT_S = 30


def cancelled_action_left_the_machine_idle(day):
    """Once an action the operator cancelled (a calibration) has ended, the machine stands as
    an idle machine does: the tool store closed and retracted, the front door open; unless the
    day opened the door or the cover by hand since the machine was last ready."""
    if not any(end in line for line in day.new_log_lines() for end in CANCELLED_ENDS):
        return None
    if getattr(day, "opened_by_hand_since", False) or (day.steps and "opened by hand" in
                                                        day.steps[-1]):
        return None
    import plcsim_control
    standing = {}

    def idle():
        for part, code, idle_result, _ in IDLE_PARTS:
            reply = plcsim_control.send(
                day.control_port, f'<Get var="BRRequestStatus" index="{code}" field="Result"/>')
            found = re.search(r'"(-?\d+)"', reply)
            standing[part] = int(found.group(1)) if found else reply.strip()
        return all(standing[part] == idle_result for part, _, idle_result, _ in IDLE_PARTS)
    end = time.monotonic() + IDLE_PARTS_WAIT_S
    while not idle():
        if time.monotonic() >= end or day.plcsim.poll() is not None:
            wrong = [f"{part} is not {state} (its result {standing[part]!r})"
                     for part, _, idle_result, state in IDLE_PARTS
                     if standing[part] != idle_result]
            return "a cancelled calibration ended, and " + "; ".join(wrong)
        time.sleep(0.5)
    return None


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
    the operator looks: in a box or the status bar shown since the step began; a host's answer
    the program refuses is told as such; and a program the step had written into a full NC
    folder was told as the disk full."""
    lines = day.new_log_lines()
    for logged, said in REFUSALS_SAID:
        hits = [line for line in lines if re.search(logged, line)]
        if hits and not said_since_the_step_began(day, said):
            return f"logged {hits[0].strip()!r} and said it nowhere"
    return (host_answer_told_as_refused(day) or refused_restore_said(day) or
            nc_folder_full_said(day))


# The kinds of the host's jobs whose answer the program refuses: the host's own refusal, a record
# it cannot read, another job's record, a reply broken off (labday_host.py).
ANSWERS_REFUSED = ("unknown", "refused", "other-job", "junk", "closes")
HOST_SILENT = "No data received from host"
# The host-link log's line as the program opens a session with the host.
HOST_SESSION_START = "*** DCS Download Session Start"


def host_answer_told_as_refused(day):
    """A job the step asked of the host whose answer the program must refuse (the host answered
    at once, within the program's wait) is said as "The host was unable to send job number …",
    never as the host's silence."""
    asked = getattr(day, "host_job_asked", None)
    if asked is None or asked[0] != day.step_index or asked[1].kind not in ANSWERS_REFUSED:
        return None
    if not any(HOST_SESSION_START in line for line in day.new_log_lines()):
        return None  # the program asked no host: its host-link settings (a day's edit) say so
    job = asked[1]
    told = said_since_the_step_began(day, rf"unable to send job number {job.number}\b")
    if any(HOST_SILENT in text for text in day.texts_seen()):
        return f"the host answered job {job.number} ({job.kind}) and the screen said " \
            f"{HOST_SILENT!r}"
    if not told:
        return f"the host answered job {job.number} ({job.kind}) and no box said it was refused"
    return None


# How a refused or partly made restore is said.
RESTORE_REFUSAL_SAID = r"not restored|partly restored"


def refused_restore_said(day):
    """A backup the restore program refused (it started Tarvo again without "/restored") is said
    in a box or the status bar during the restore's step."""
    refused = day.__dict__.pop("restore_refused", None)
    if refused is None or said_since_the_step_began(day, RESTORE_REFUSAL_SAID):
        return None
    return (f"the restore program refused the backup {refused} and the restarted Tarvo said it "
            "nowhere")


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
