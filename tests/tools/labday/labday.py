#!/usr/bin/env python3
"""A lab day on the rig: plcsim runs the shipped machine, Tarvo starts in a fresh copy of the
shipped data folder on the X display (run it under Xvfb), the carriages are homed and the offered
warm-up is cancelled; then a random walk over what an operator and a technician do, as XTest key
presses and releases and touches on the widgets' places, which Tarvo's widget map gives
(TARVO_WIDGET_MAP): a job loaded by its number (typed or by the keypad, a number nobody knows),
Start, Stop at any moment, the Eye field, any field edited, any screen, page, list row or chooser
visited, any dialog opened and left by its button, Escape or Enter, the access code right or
wrong by keyboard or keypad, plcsim's lens taken out or put back. After every step the rules of
labday_rules.py are checked; the day ends with the shutdown request.

    labday.py --bin BUILD/bin --source REPO --output FOLDER --seed N [--steps K]
              [--simtime-page TOOL] [--labhost PROGRAM] [--skip RULE]...
    labday.py … --replay FOLDER/choices.json [--drop I..J]...

The lab's host, the door opened by hand and the backup and restore are labday_lab.py's steps
(labday_host.py serves the host's jobs); the steps at the screens the access lock guards, reached
by --weight only, are labday_guard.py's.

The walk's choices come from the seed alone, so a run is repeated by its seed (what the program
answers, and when, may still differ a little from run to run). Every step is logged with its
time to FOLDER/steps.txt; on a broken rule the run stops with exit status 1 and keeps the seed,
the steps, a screenshot and the run folder in FOLDER. The walk's choices, step by step, are kept
in FOLDER/choices.json: --replay walks them again, --drop leaving some steps out
(labday_replay.py; labday_shrink.py shortens a failing day with them).
"""
import json
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../../../scripts"))
sys.path.insert(0, HERE)
import x11  # noqa: E402
import labday_replay  # noqa: E402
import labday_rules  # noqa: E402
import labday_host  # noqa: E402
from labday_lab import LabSteps  # noqa: E402
from labday_guard import GuardSteps  # noqa: E402
from labday_world import WorldSteps  # noqa: E402
import plcsim_control  # noqa: E402
from tarvo_session import (WAIT_S, WARMUP_CANCEL, TarvoSession, eventually,  # noqa: E402
                           is_warmup_form, LogsSince, start_plcsim, tarvo_environment)

# The shipped machine's access code (the default of a new machine) and one that is not it.
ACCESS_CODE = "640158"
WRONG_CODE = "111111"
# The jobs the shipped data folder holds, and one nobody knows.
KNOWN_JOBS = ("0101", "0102")
UNKNOWN_JOB = "9876"
# Twice the shipped settings' barcode time: keys further apart are typed, not scanned.
KEY_GAP_S = 0.06
# A hand between two digits: slower than the barcode time by far.
DIGIT_GAP_S = 0.15
# How long the setup files must stand unchanged after a cycle before they are the new snapshot.
SETUP_SETTLED_S = 3.0
# What the job screen logs as Start is touched.
START_REQUEST = "Start cycle request."
# How long a step waits for the screen to settle (two maps in a row alike) before it goes on.
SETTLE_S = 8.0

# Buttons a random touch leaves alone: they end the program, start another one, or replace the
# data folder; the day reaches the shutdown by its own last step.
LEFT_ALONE = {"Shut Down", "Exit Program", "Restore System", "Upd SW", "Internet Update",
              "Remote Support", "Install New Software"}
# The navigation column's buttons, one for each main screen.
NAVIGATION = {"JobButton", "SetupButton", "FrameButton", "ToolButton", "MaterialButton",
              "CalibrationButton", "MaintenanceButton", "DiagnosticsButton"}
# The setup screen's boxes a touch changes while the lock is closed, by design.
LOCK_FREE_BOXES = {"Automation", "PivotClampArmCheckBox"}
# Classes a touch means something on.
TOUCHABLE = {"QPushButton", "QCheckBox", "QRadioButton", "QLineEdit", "QComboBox", "QLabel",
             "TClickPanel", "TToolPicture", "QToolButton"}
# Classes that take typed keys as a value.
FIELDS = {"QLineEdit", "QComboBox", "QSpinBox", "QDoubleSpinBox", "QTextEdit", "QPlainTextEdit"}
# Buttons that leave a dialog, in the order an operator tries them.
WAYS_OUT = ("Cancel", "Close", "Exit", "No", "OK", "Ok", "Done", "Back", "Yes")
# Windows that stay up while the machine works and go by themselves.
BUSY_TITLES = ("Busy", "Please Wait", "Wait")
# What such a window says when its title does not (the machine's operation window).
BUSY_TEXTS = ("Machine Is Busy", "Please Wait")


def fail_run(message):
    raise RuntimeError(message)


class Cycle:
    """A cycle the day started: the job and eye the screen showed when Start was touched."""

    def __init__(self, job, eye, step):
        self.job = job
        self.eye = "L" if eye.strip().lower().startswith("l") else "R"
        self.step = step
        self.started_at = time.time() - 1.0
        self.ended = False
        # The screen asked whether to edge the loaded job while the field named another.
        self.asked = False
        # The cycle's Start panel was seen to run it.
        self.seen_running = False
        # The job the operator chose in the box that asked (the one shown), and how the job
        # shown changed under the cycle while it ran ("" none seen), where a step watched it.
        self.chosen = None
        self.replaced = ""


class LabDay(LabSteps, GuardSteps, WorldSteps):
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.output = args.output
        self.random = labday_replay.walk_random(args)
        self.map_path = os.path.join(folder, "widgets.json")
        self.map = {"windows": []}
        self.steps = []
        self.step_index = 0
        self.started = time.monotonic()
        self.tarvo = None
        self.plcsim = None
        self.control_port = None
        self.display = None
        self.session = None
        self.setup = {}
        self.unlocked = False
        self.cycles = []
        self.last_typed_job = None
        self.stuck_dialog = None
        self.shutting_down = False
        # The shutdown request was taken and the program did not end within the wait.
        self.shutdown_hung = False
        # A lock-free box of the setup screen was touched on this visit of the screen.
        self.lock_free_edit = False
        self.calibrations_locked = 0
        self.steps_since_cycle = None
        self.was_running = False
        self.seen_texts = []
        self.log_marks = {}
        self.step_lines = []
        self.last_key = 0.0
        # The spindle's tool the PLC last reported (0: none), kept across power cuts.
        self.spindle_tool = None
        # What the step touched and pressed, for rule 2: (window title, entry) and (window title,
        # keysym, whether the window is a box with no field).
        self.step_touches = []
        self.step_keys = []
        self.host = labday_host.LabDayHost(args, random.Random(f"lab host {args.seed}"))

    # --- the rig --------------------------------------------------------------------------

    def start(self):
        """The day's first start: the shipped data folder, plcsim and Tarvo, homed."""
        self.boot()
        self.setup = labday_rules.setup_snapshot(self.folder)

    def boot(self):
        """plcsim on the data folder's machine and Tarvo on the display, as the run command
        starts them, the carriages homed and an offered warm-up cancelled. The shipped data
        folder is copied in only the first time: after a shutdown or a power cut the day goes
        on with the files the program left."""
        first = self.plcsim is None
        # The host reads the rig's time page, which plcsim's start makes anew.
        self.host.stop()
        if first:
            self.plcsim, up = start_plcsim(self.args.bin, self.args.source, self.folder,
                                           self.args.simtime_page)
        else:
            up = self.restart_plcsim()
        if not up:
            fail_run("plcsim did not start")
        self.host.start()
        if first:
            self.host.configure(self.folder)
        with open(os.path.join(self.folder, "plcsim-ready.txt")) as ready:
            self.control_port = int(ready.read().split("control=")[1].split()[0])
        if first:
            self.output_file = open(os.path.join(self.output, "tarvo-output.txt"), "w")
        binary = os.path.join(self.args.bin, "Tarvo")
        environment = tarvo_environment(binary)
        environment["TARVO_WIDGET_MAP"] = self.map_path
        # The system libraries' own leaks at the end, as the end-to-end runs leave them out.
        environment.setdefault("LSAN_OPTIONS", "suppressions=" + os.path.join(
            self.args.source, "tests", "support", "lsan-qt.supp"))
        since = LogsSince(self.folder) if os.path.isdir(os.path.join(self.folder, "logs")) \
            else None
        self.tarvo = subprocess.Popen([binary], cwd=self.folder, stdout=self.output_file,
                                      stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                      env=environment)
        if self.display is None:
            self.display = x11.open_display()
        self.session = TarvoSession(self.display, self.tarvo, fail_run)
        self.session.until(lambda: x11.find(self.display, "Job Screen"), "the main screen")
        self.home(since)
        self.mark_logs()

    def restart_plcsim(self):
        """plcsim started again on the data folder's machine (new ports, written into
        Tarvo.ini as the first start wrote them), without copying the shipped files again."""
        if self.plcsim.poll() is None:
            self.plcsim.kill()
            self.plcsim.wait()
        keep = os.path.join(self.folder, ".labday-keep")
        shutil.rmtree(keep, ignore_errors=True)
        os.makedirs(keep)
        source = os.path.join(keep, "source")
        os.makedirs(source)
        # start_plcsim copies source/data over the folder: an empty one copies nothing.
        os.makedirs(os.path.join(source, "data"))
        os.symlink(os.path.join(self.args.source, "scripts"), os.path.join(source, "scripts"))
        self.plcsim, up = start_plcsim(self.args.bin, source, self.folder,
                                       self.args.simtime_page)
        shutil.rmtree(keep, ignore_errors=True)
        return up

    def home(self, since=None):
        """"Home Carriages" answered OK and an offered warm-up cancelled once it turns the
        spindle; a start that logs no warm-up due offers none."""
        session = self.session
        logs = since or LogsSince(self.folder)
        if not self.answer_homing():
            return
        if not self.ready_or_tool_told(logs):
            fail_run("the machine did not become ready")

        def is_form(window):
            return is_warmup_form(self.display, window)

        # The job screen logs when no warm-up is due: no box is then waited for.
        def offered():
            return session.window("Spindle Warmup", lambda w: not is_form(w)) or \
                (logs.count("Spindle warm-up not due") > 0 and "not due")
        offer = eventually(offered, 30)
        if not offer or offer == "not due":
            return
        spindle_on = logs.count("Turning on spindle")
        session.answer("Spindle Warmup", "Return", lambda w: not is_form(w))
        form = session.shown("Spindle Warmup", is_form)
        logs.logged("Turning on spindle", spindle_on + 1)
        x11.click(self.display, form, *WARMUP_CANCEL)
        session.answer("Cancel Warmup?", "Return")
        session.until(lambda: not session.window("Spindle Warmup"), "the warm-up form to close")
        self.read_map(fresh=True)

    def ready_or_tool_told(self, logs):
        """The homing made the machine ready; or it found the spindle's tool unknown (a power
        cut or a shutdown in a tool change or the tool store's cleaning left it so), and the
        technician answers as the box asks: the tool the machine holds set active on the tool
        screen, with the code, and the setup screen's Reset homes."""
        session = self.session
        eventually(lambda: logs.count("Machine READY to operate") or session.window("Spindle."),
                   WAIT_S)
        if logs.count("Machine READY to operate"):
            return True
        if not session.window("Spindle."):
            return False
        held = self.tool_the_machine_holds()
        session.answer("Spindle.", "Return")
        tools = self.shown_in_map(lambda w: w.get("title", "").startswith("Tool Screen"))
        if held is None:
            return False
        button = eventually(lambda: self.read_map(fresh=True) and
                            self.widget(self.main_window(), f"Tool{held}SetActive"), 5, 0.2)
        if not button:
            # The day's technician left no tool at the spindle tool's holder (the tool screen's
            # types edited with the code): the box said the tool is unknown, and the day goes
            # on with the machine not homed until a tool is set up.
            return True
        tools = self.main_window()
        self.touch(tools, button)
        prompt = self.shown_in_map(lambda w: "Password" in w.get("title", ""))
        self.enter_digits(prompt, ACCESS_CODE, False)
        self.unlocked = True
        if not logs.logged(f"Set tool installed = {held}"):
            return False
        for screen, name in ((tools, "JobButton"), ("Job Screen", "SetupButton"),
                             ("Setup Screen", "ResetHome")):
            window = screen if isinstance(screen, dict) else self.shown_in_map(
                lambda w, title=screen: w.get("title", "").startswith(title))
            control = self.widget(window, name)
            if control is None:
                return False
            if name == "SetupButton":
                self.lock_closes()
            self.touch(window, control)
            self.settle()
            if self.no_cutter_told():
                return True
        return not self.answer_homing() or logs.logged("Machine READY to operate")

    def answer_homing(self):
        """"Home Carriages" answered OK: True. The technician's tool set-up may hold no cutter
        (a day's edit on the tool screen with the code): the job screen then says so in its
        box and sends the operator to the tool screen without homing; the box is left and the
        day goes on unhomed (False)."""
        session = self.session
        eventually(lambda: session.window("Home Carriages") or self.no_cutter_shown(), WAIT_S)
        if self.no_cutter_told():
            return False
        session.answer("Home Carriages", "Return")
        return True

    def no_cutter_shown(self):
        return self.session.window("Verify Tool Configuration")

    def no_cutter_told(self):
        """The box saying no cutter is installed, left by its OK: True when it was up."""
        if not self.no_cutter_shown():
            return False
        self.session.answer("Verify Tool Configuration", "Return")
        self.read_map(fresh=True)
        return True

    def tool_the_machine_holds(self):
        """The spindle's tool as the PLC last reported it (TOOL= of its updates) this day, or
        None. A PLC started again after a power cut reports it unknown (-1): the technician
        still knows the tool the machine held before, and nobody has changed it since."""
        self.note_spindle_tool(self.read_new_log_lines())
        return self.spindle_tool if self.spindle_tool else None

    def note_spindle_tool(self, lines):
        for line in lines:
            if "UPDATE:" in line and "TOOL=" in line:
                found = line.split("TOOL=")[1].split(";")[0].strip()
                if found.isdigit():
                    self.spindle_tool = int(found)

    def shown_in_map(self, where):
        """The first window of a fresh map for which where holds, waited for; {} if none."""
        found = eventually(lambda: self.read_map(fresh=True) and
                           next((w for w in self.windows() if where(w)), None), WAIT_S, 0.2)
        return found or {}

    # --- the widget map -------------------------------------------------------------------

    def read_map(self, fresh=False):
        """The newest map; fresh: one written after this call began."""
        since = time.monotonic() * 1000
        def newest():
            try:
                with open(self.map_path) as file:
                    found = json.load(file)
            except (OSError, ValueError):
                return None
            if fresh and found.get("monotonic_ms", 0) < since:
                return None
            return found
        found = eventually(newest, 30, 0.05)
        if found:
            self.map = found
            self.remember_texts()
        return self.map

    def settle(self):
        """Waits until two fresh maps in a row show the same windows and texts."""
        last = None
        end = time.monotonic() + SETTLE_S
        while time.monotonic() < end and self.tarvo.poll() is None:
            current = self.read_map(fresh=True)
            shape = json.dumps(current.get("windows"), sort_keys=True)
            if shape == last:
                return
            last = shape

    def remember_texts(self):
        for window in self.map.get("windows", []):
            self.seen_texts.append(window.get("title", ""))
            for widget in window.get("widgets", []):
                if widget.get("text"):
                    self.seen_texts.append(widget["text"])

    def texts_seen(self):
        return self.seen_texts

    def windows(self):
        return self.map.get("windows", [])

    def modal_window(self):
        """The dialog in front: the modal window, else any window beside the main screen."""
        main = self.main_window()
        dialogs = [w for w in self.windows() if w is not main]
        for window in dialogs:
            if window.get("modal"):
                return window
        for window in dialogs:
            if window.get("active"):
                return window
        return dialogs[-1] if dialogs else None

    def top_window(self):
        """The window a touch goes to: the dialog in front, else the main screen."""
        return self.modal_window() or self.main_window()

    def main_window(self):
        """The main screen: the largest window that is not modal."""
        plain = [w for w in self.windows() if not w.get("modal")]
        return max(plain, key=lambda w: w["w"] * w["h"]) if plain else None

    def widget(self, window, name):
        for widget in window.get("widgets", []) if window else []:
            if widget.get("name") == name:
                return widget
        return None

    def widget_text(self, title, name):
        for window in self.windows():
            if window.get("title") == title:
                found = self.widget(window, name)
                return found.get("text") if found else None
        return None

    # --- the operator's hands -------------------------------------------------------------

    def window_id(self, window):
        return x11.find(self.display, window.get("title", "")) if window else None

    def touch(self, window, entry):
        """A press and release at the centre of the entry, inside the window's X window."""
        target = self.window_id(window)
        if target is None:
            return False
        self.note_lock_free_touch(window, entry)
        self.step_touches.append((window.get("title", ""), dict(entry, modal=window.get("modal"))))
        inner = window["inner"]
        x = entry["x"] - inner["x"] + entry["w"] // 2
        y = entry["y"] - inner["y"] + entry["h"] // 2
        self.gap()
        x11.click(self.display, target, x, y)
        self.last_key = time.monotonic()
        return True

    def gap(self):
        eventually(lambda: time.monotonic() - self.last_key > KEY_GAP_S, 1, 0.01)

    def key(self, keysym, window=None):
        window = window or self.top_window()
        target = self.window_id(window)
        if target is None:
            return False
        self.gap()
        self.step_keys.append((window.get("title", ""), keysym, window.get("modal") and not any(
            w["class"] in FIELDS for w in window.get("widgets", []))))
        x11.key(self.display, target, keysym)
        self.last_key = time.monotonic()
        return True

    def type_digits(self, digits, window=None):
        for digit in digits:
            self.key(digit, window)
            time.sleep(DIGIT_GAP_S)

    def enter_digits(self, window, digits, by_keypad):
        """Digits and Enter, on the window's keypad (its Key0 … Key9 and KeyEnter) or as key
        presses and releases, at a hand's pace; False when a keypad key touched was greyed."""
        if not by_keypad:
            self.type_digits(digits, window)
            self.key("Return", window)
            return True
        # A greyed keypad takes no touch (the job screen's, while a cycle gives the job back).
        self.read_map(fresh=True)
        window = next((w for w in self.windows() if w.get("title") == window.get("title")),
                      window)
        keys = [self.widget(window, "Key" + digit) for digit in digits]
        enter = self.widget(window, "KeyEnter")
        taken = all(key is not None and key.get("enabled") for key in keys + [enter])
        for key in keys:
            if key is not None:
                self.touch(window, key)
                time.sleep(DIGIT_GAP_S)
        if enter is not None:
            self.touch(window, enter)
        return taken

    # --- the steps ------------------------------------------------------------------------

    def step_touch(self):
        """A touch on anything that takes one in the top window."""
        window = self.top_window()
        if window is None:
            return "no window"
        entries = [w for w in window["widgets"] if w.get("enabled") and
                   w["class"] in TOUCHABLE and w["w"] > 4 and w["h"] > 4 and
                   " ".join(w.get("text", "").split()) not in LEFT_ALONE]
        entries += [p for p in window.get("parts", []) if p.get("enabled")]
        if window.get("title") == "Shutdown":
            entries = [w for w in entries if w.get("text") == "Cancel"]
        if not entries:
            return self.step_key()
        entry = self.random.choice(entries)
        if (window.get("title") == "Job Screen" and entry.get("name") == "SetupButton"):
            self.lock_closes()
        if entry.get("name") == "StartStopPanel" and entry.get("text", "").startswith("Start"):
            self.cycle_starts(window)
        self.touch(window, entry)
        label = entry.get("name") or entry.get("text") or entry.get("class", "?")
        return f"touch {label!r} ({entry.get('kind') or entry.get('class')}) in {window.get('title')!r}"

    def step_screen(self):
        """A touch on the navigation column of the main screen: another screen, as an operator
        or a technician goes from one to the next (a random touch finds the column's few
        buttons seldom among a screen's many controls)."""
        main = self.main_window()
        if self.modal_window() is not None or main is None:
            return self.step_touch()
        buttons = [w for w in main.get("widgets", []) if w.get("name") in NAVIGATION and
                   w.get("enabled") and w["w"] > 4 and w["h"] > 4]
        if not buttons:
            return self.step_touch()
        # Half the time back to the job screen, where the cycles are started.
        back = [w for w in buttons if w.get("name") == "JobButton"]
        button = back[0] if back and self.random.random() < 0.5 else self.random.choice(buttons)
        if main.get("title") == "Job Screen" and button.get("name") == "SetupButton":
            self.lock_closes()
        self.touch(main, button)
        return f"screen {button.get('name')!r} from {main.get('title')!r}"

    def step_key(self):
        keysym = self.random.choice(("Escape", "Return", "Up", "Down", "Left", "Right", "Tab",
                                     "0", "1", "5", "9", "minus", "plus", "period"))
        window = self.top_window()
        self.key(keysym, window)
        return f"key {keysym} in {window.get('title') if window else None!r}"

    def job_screen_control(self, name):
        """The job screen and its enabled control of that name, when the job screen is in front
        with no dialog over it; else the screen and None."""
        main = self.main_window()
        if self.modal_window() is not None or main is None or main.get("title") != "Job Screen":
            return main, None
        control = self.widget(main, name)
        return main, control if control is not None and control.get("enabled") else None

    def step_job(self):
        """A job number typed into the job-number field (or by the keypad) and Enter."""
        main, field = self.job_screen_control("JobNumberEdit")
        if field is None:
            return self.step_touch()
        job = self.random.choice(KNOWN_JOBS + KNOWN_JOBS + (UNKNOWN_JOB,))
        by_keypad = self.random.random() < 0.3
        self.touch(main, field)
        # What stands in the field goes first, as an operator clears it before a new number.
        clear = self.widget(main, "KeyClear")
        if clear is not None:
            self.touch(main, clear)
        held = not by_keypad and self.keypad_greyed(main)
        taken = self.enter_digits(main, job, by_keypad) and not held
        during = self.cycle_running()
        if job in KNOWN_JOBS and not during and taken:
            # A known job loads from the jobs folder: the field shows it once the job is
            # converted, or a box says why not.
            def loaded_or_told():
                self.read_map(fresh=True)
                return (self.modal_window() is not None or
                        (self.widget_text("Job Screen", "JobNumberEdit") or "").strip() == job)
            eventually(loaded_or_told, 30, 0.1)
            self.last_typed_job = job
        return (f"job {job} by {'keypad' if by_keypad else 'keyboard'}"
                f"{' during a cycle' if during else ''}{'' if taken else ' (keypad greyed)'}")

    def keypad_greyed(self, window):
        """Whether the window's keypad is greyed now: the job screen greys it while a cycle
        holds the job (a stopped cycle too, until it has ended, while the Start panel already
        reads Start), and drops the keyboard's keys as well meanwhile."""
        self.read_map(fresh=True)
        window = next((w for w in self.windows() if w.get("title") == window.get("title")),
                      window)
        key = self.widget(window, "Key0")
        return key is not None and not key.get("enabled")

    def step_start(self):
        main, start = self.job_screen_control("StartStopPanel")
        if start is None:
            return self.step_touch()
        starting = start.get("text", "").startswith("Start")
        if starting:
            self.cycle_starts(main)
        logs = LogsSince(self.folder)
        self.touch(main, start)
        if not starting and eventually(lambda: logs.count(START_REQUEST), 1.0, 0.1):
            # The cycle ended between the map and the touch, which then started the next one:
            # its job and eye are the fields' while it runs. The next one's start rewrote the
            # previous-job file of the one that ended (the same job's): that one is not checked.
            for cycle in self.cycles:
                cycle.ended = True
            self.read_map(fresh=True)
            self.cycle_starts(self.shown_in_map(lambda w: w.get("title") == "Job Screen"))
            return f"touch {start.get('text')!r}: the cycle had ended, and a new one started"
        return f"touch {start.get('text')!r}"

    def step_code(self):
        """The access code, right or wrong, by keyboard or by the dialog's keypad, when the lock
        asks for it; otherwise a touch."""
        window = self.top_window()
        if window is None or "Password" not in window.get("title", ""):
            return self.step_touch()
        right = self.random.random() < 0.7
        code = ACCESS_CODE if right else WRONG_CODE
        by_keypad = self.random.random() < 0.4 and self.widget(window, "Key0") is not None
        self.enter_digits(window, code, by_keypad)
        if right:
            self.unlocked = True
        return f"access code {'right' if right else 'wrong'} by {'keypad' if by_keypad else 'keyboard'}"

    def step_lens(self):
        """plcsim's chuck emptied, or the demo lens put back, while no cycle runs."""
        if self.cycle_running():
            return self.step_wait()
        if self.random.random() < 0.5:
            element = '<Workpiece kind="none"/>'
        else:
            element = '<Workpiece kind="lens" front-radius="88.33" back-radius="132.5" ct="5"/>'
        reply = plcsim_control.send(self.control_port, element)
        return f"plcsim {element} -> {reply.strip()[:40]}"

    def step_fault(self):
        """A PLC error raised by the machine now and then (plcsim's control port), as a fault of
        the machine's own would come: the program says it in a box and Reset brings the machine
        back; or the door or the cover opened by hand (labday_lab.py)."""
        if self.random.random() < 0.5:
            return self.opened_by_hand()
        element = '<Fault kind="plc-error" number="1002" source="5" text="lab day"/>'
        reply = plcsim_control.send(self.control_port, element)
        return f"plcsim {element} -> {reply.strip()[:40]}"

    def step_shutdown(self):
        """The shutdown request another program of the operator's sends, at any moment; then the
        run command again (plcsim and Tarvo on the same data folder)."""
        running = self.cycle_running()
        status = self.request_shutdown()
        if status is None:
            self.shutdown_hung = True
            return "shutdown request: Tarvo did not end"
        self.after_restart()
        self.boot()
        return f"shutdown request{' during a cycle' if running else ''}: ended with {status}, " \
               "started again"

    def step_power_cut(self):
        """Tarvo and plcsim killed at once, as a power cut ends them; then the run command
        again."""
        running = self.cycle_running()
        self.shutting_down = True
        for process in (self.tarvo, self.plcsim):
            process.kill()
            process.wait()
        self.after_restart()
        self.boot()
        return f"power cut{' during a cycle' if running else ''}, started again"

    def after_restart(self):
        """What the day knew of the program's state before it ended."""
        self.keep_lines_before_restart()
        self.shutting_down = False
        self.unlocked = False
        for cycle in self.cycles:
            cycle.ended = True
        self.was_running = False
        self.steps_since_cycle = 0

    def keep_lines_before_restart(self):
        """What the program that ended logged during the step, and the cycle it was running:
        the next start marks the logs anew, and the step's rules still read them."""
        self.lines_before_restart = self.read_new_log_lines()
        self.cycle_before_restart = next((cycle for cycle in reversed(self.cycles)
                                          if not cycle.ended and cycle.seen_running), None)

    def step_wait(self):
        seconds = self.random.choice((0.5, 1, 2, 4))
        time.sleep(seconds)
        return f"wait {seconds} s"

    def is_busy(self, window):
        """A window that stays while the machine works and goes by itself: by its title, or by
        its text (the machine's "Machine Is Busy" window, "!!! Please Wait !!!")."""
        if any(busy in window.get("title", "") for busy in BUSY_TITLES):
            return True
        return any(busy in (w.get("text") or "") for w in window.get("widgets", [])
                   for busy in BUSY_TEXTS)

    def step_leave(self):
        """Every dialog left: Escape, then the ways out it shows; a dialog that stays after all
        of them breaks a rule (busy boxes are waited for)."""
        for _ in range(6):
            window = self.modal_window()
            if window is None:
                self.stuck_dialog = None
                return "leave: no dialog"
            title = window.get("title", "")
            if self.is_busy(window):
                eventually(lambda: self.read_map(fresh=True) and self.modal_window() is None, 120, 0.5)
                continue
            self.key("Escape", window)
            self.settle()
            if self.modal_window() is None or self.modal_window().get("title") != title:
                continue
            ways = [w for w in window["widgets"] if w["class"] == "QPushButton" and
                    w.get("enabled") and w.get("text") in WAYS_OUT]
            ways.sort(key=lambda w: WAYS_OUT.index(w.get("text")))
            if ways:
                self.touch(window, ways[0])
                self.settle()
                continue
            # A window beside the screen that showed it (the server's monitor) is hidden by
            # that screen's button.
            main = self.main_window()
            hide = [w for w in (main or {}).get("widgets", []) if w["class"] == "QPushButton"
                    and w.get("enabled") and " ".join(w.get("text", "").split()).startswith("Hide")]
            if not window.get("modal") and hide:
                self.touch(main, hide[0])
                self.settle()
        window = self.modal_window()
        self.stuck_dialog = window.get("title") if window is not None else None
        return f"leave: {self.stuck_dialog or 'done'}"

    STEPS = (("touch", 40), ("key", 12), ("job", 10), ("start", 8), ("code", 8),
             ("lens", 3), ("fault", 2), ("wait", 6), ("leave", 6), ("shutdown", 1),
             ("power_cut", 1), ("screen", 5)) + LabSteps.LAB_STEPS + GuardSteps.GUARD_STEPS + \
        WorldSteps.WORLD_STEPS

    def choose(self):
        names = [name for name, _ in self.STEPS]
        weights = [self.args.weights.get(name, weight) for name, weight in self.STEPS]
        if self.top_window() and "Password" in self.top_window().get("title", ""):
            # A steered day's weight for the code steers the answer at the lock as well.
            code = self.args.weights.get("code", 6)
            return self.random.choices(("code", "key", "touch"), (code, 2, 2))[0]
        return self.random.choices(names, weights)[0]

    # --- what the rules read --------------------------------------------------------------

    def cycle_starts(self, main):
        job = (self.widget(main, "JobNumberEdit") or {}).get("text", "")
        eye = (self.widget(main, "EyeEdit") or {}).get("text", "")
        self.cycles.append(Cycle(job.strip(), eye, self.step_index))

    def cycle_running(self):
        """The Start panel reads Stop: a cycle runs (Start: none; Reset: none, the machine
        waits for its Reset)."""
        start = self.widget_text("Job Screen", "StartStopPanel")
        return start is not None and not start.startswith(("Start", "Reset"))

    def ended_cycles(self):
        """The cycles that ran and ended since the last look (each is checked once). A Start
        that never showed its cycle running within a few steps started none (a box refused it,
        or the operator cancelled the question)."""
        running = self.cycle_running()
        ended = []
        for cycle in self.cycles:
            if cycle.ended:
                continue
            if running:
                cycle.seen_running = True
            elif cycle.seen_running:
                cycle.ended = True
                ended.append(cycle)
            elif self.step_index - cycle.step > 5:
                cycle.ended = True
        return ended

    def note_lock_free_touch(self, window, entry):
        """The setup screen's Automation and Pivot Clamp Arm boxes change with a touch while the
        lock is closed: an edit the operator made, written at once or when the screen is left."""
        if window.get("title") == "Setup Screen" and entry.get("name") in LOCK_FREE_BOXES:
            self.lock_free_edit = True

    def lock_free_edit_holds(self):
        """While the setup screen that took a lock-free edit shows, setup/ may change; once it
        is left, what the edit wrote is the snapshot."""
        if not self.lock_free_edit:
            return False
        main = self.main_window()
        if main is not None and main.get("title") == "Setup Screen":
            return True
        self.lock_free_edit = False
        self.setup = self.settled_setup()
        return False

    def setup_must_hold(self):
        """Whether setup/ must be as the snapshot says: not while the lock is open or a cycle
        runs; after a cycle's end the snapshot is taken again once the files have settled."""
        if self.lock_free_edit_holds():
            return False
        if self.cycle_running():
            self.was_running = True
            return False
        if self.was_running:
            self.was_running = False
            self.steps_since_cycle = 0
        if self.unlocked or any(not c.ended for c in self.cycles):
            return False
        if self.steps_since_cycle is not None:
            self.steps_since_cycle = None
            self.setup = self.settled_setup()
        return True

    def settled_setup(self):
        """The setup snapshot once the files have stopped changing: a cycle's end books its
        counts, and the settings' periodic save writes them, a moment after its Start panel is
        back. Settled is the same snapshot for SETUP_SETTLED_S, looked at for a minute at most."""
        end = time.monotonic() + 60
        last = labday_rules.setup_snapshot(self.folder)
        since = time.monotonic()
        while time.monotonic() < end and time.monotonic() - since < SETUP_SETTLED_S:
            time.sleep(0.25)
            now = labday_rules.setup_snapshot(self.folder)
            if now != last:
                last, since = now, time.monotonic()
        return last

    def lock_closes(self):
        """The job screen's Setup button closes the lock again (the next guarded screen asks
        anew): what the open lock let change is written by then, so the snapshot starts again."""
        if self.unlocked:
            self.settle()
            self.unlocked = False
            self.setup = labday_rules.setup_snapshot(self.folder)

    def calibration_started_while_locked(self):
        return False

    def mark_logs(self):
        self.note_spindle_tool(self.read_new_log_lines())
        self.log_marks = {}
        for name in os.listdir(os.path.join(self.folder, "logs")):
            path = os.path.join(self.folder, "logs", name)
            try:
                self.log_marks[path] = os.path.getsize(path)
            except OSError:
                pass

    def read_new_log_lines(self):
        lines = []
        for name in os.listdir(os.path.join(self.folder, "logs")):
            path = os.path.join(self.folder, "logs", name)
            try:
                with open(path, "rb") as log:
                    log.seek(self.log_marks.get(path, 0))
                    lines += log.read().decode(errors="replace").splitlines()
            except OSError:
                pass
        return lines

    def new_log_lines(self):
        return self.step_lines

    def new_errors(self):
        return []

    def was_shown(self, number, text):
        return True

    def tarvo_output(self):
        self.output_file.flush()
        with open(os.path.join(self.output, "tarvo-output.txt"), errors="replace") as output:
            return output.read()

    # --- the day --------------------------------------------------------------------------

    def log_step(self, text):
        line = f"{self.step_index:4d} {time.monotonic() - self.started:8.2f}s {text}"
        self.steps.append(line)
        with open(os.path.join(self.output, "steps.txt"), "a") as steps:
            steps.write(line + "\n")
        print(line, flush=True)

    def run(self, count):
        for self.step_index in range(1, count + 1):
            self.read_map()
            self.seen_texts = []
            self.step_touches, self.step_keys = [], []
            self.random.begin_step()
            step = self.choose()
            text = getattr(self, "step_" + step)()
            self.settle()
            if any(t == "Job Number Mismatch" for t in self.seen_texts):
                for cycle in self.cycles:
                    if not cycle.ended:
                        cycle.asked = True
            self.step_lines = self.read_new_log_lines()
            self.mark_logs()
            self.log_step(text)
            self.random.save(os.path.join(self.output, "choices.json"))
            broken = labday_rules.broken_rule(self, self.args.skip)
            self.last_typed_job = None
            if broken:
                self.broke(*broken)
                return 1
        self.step_index += 1
        broken = self.closing_step()
        if broken:
            self.broke(*broken)
            return 1
        return self.shut_down()

    def closing_step(self):
        """The day's last step, every dialog left, with the rules checked after it as after
        every step: what the last steps started (a cycle stopped) has ended by then."""
        self.read_map()
        self.seen_texts = []
        self.step_touches, self.step_keys = [], []
        text = self.step_leave()
        self.settle()
        self.step_lines = self.read_new_log_lines()
        self.mark_logs()
        self.log_step(text)
        return labday_rules.broken_rule(self, self.args.skip)

    def request_shutdown(self):
        """The shutdown request as another program sends it; Tarvo's status once it has ended, or
        None when it did not end within the wait."""
        self.shutting_down = True
        subprocess.run([sys.executable, os.path.join(self.args.source, "scripts",
                                                     "shutdown_request.py"), self.folder])
        try:
            return self.tarvo.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            return None

    def shut_down(self):
        """The shutdown request, once no cycle runs: Tarvo ends with status 0 and, built with
        the leak check, reports no leak."""
        eventually(lambda: self.read_map(fresh=True) and not self.cycle_running(), WAIT_S, 0.5)
        status = self.request_shutdown()
        if status is None:
            self.broke("rule_no_crash_and_no_false_error", "Tarvo did not end after the "
                       "shutdown request")
            return 1
        self.log_step(f"shutdown request: Tarvo ended with {status}")
        broken = labday_rules.rule_no_crash_and_no_false_error(self)
        if status != 0 or broken:
            self.broke("rule_no_crash_and_no_false_error", broken or f"Tarvo ended with {status}")
            return 1
        return 0

    def broke(self, rule, how):
        self.log_step(f"BROKEN {rule}: {how}")
        with open(os.path.join(self.output, "broken.txt"), "w") as report:
            report.write(f"seed {self.args.seed}\nstep {self.step_index}\n{rule}: {how}\n\n")
            report.write("\n".join(self.steps) + "\n")
        try:
            x11.write_png(os.path.join(self.output, "broken.png"),
                          x11.pixels(self.display, x11.root(self.display)))
        except Exception as error:  # a screenshot is a help, never the result
            print(f"no screenshot: {error}", file=sys.stderr)
        kept = os.path.join(self.output, "run-folder")
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(self.folder, kept, symlinks=True, ignore_dangling_symlinks=True,
                        ignore=shutil.ignore_patterns("*.sock", "simtime.page"))
        print(f"FAILED: seed {self.args.seed}, step {self.step_index}: {rule}: {how}",
              file=sys.stderr)

    def end(self):
        for process in (self.tarvo, self.plcsim):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        self.host.stop()


def main():
    import argparse
    import tempfile
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--seed", type=int, help="the walk's seed (with --replay: the file's)")
    parser.add_argument("--steps", type=int, default=120)
    parser.add_argument("--simtime-page", help="the tool that makes the run's time page")
    parser.add_argument("--labhost", help="the lab-host program (default: the build's, beside "
                        "--bin)")
    parser.add_argument("--skip", action="append", default=[], metavar="RULE",
                        help="a rule not checked (to look past a known fault)")
    parser.add_argument("--weight", action="append", default=[], metavar="STEP=N",
                        help="a step's weight in the walk's draw, the touch's being 40 (a steered "
                        "day: e.g. restore=10 for a day of backups and restores)")
    parser.add_argument("--replay", metavar="CHOICES",
                        help="walk the steps another day recorded (its choices.json) again")
    parser.add_argument("--drop", action="append", default=[], metavar="I..J",
                        help="with --replay: steps left out, by their numbers in steps.txt")
    args = parser.parse_args()
    steps = {name for name, _ in LabDay.STEPS}
    args.weights = {}
    for given in args.weight:
        name, _, weight = given.partition("=")
        if name not in steps or not weight.isdigit():
            parser.error(f"--weight {given}: a step of {sorted(steps)} and a whole number")
        args.weights[name] = int(weight)
    if args.replay:
        args.seed = labday_replay.recorded_seed(args.replay)
    elif args.seed is None:
        parser.error("--seed or --replay is needed")
    args.bin, args.source, args.output = (os.path.abspath(path) for path in
                                          (args.bin, args.source, args.output))
    if args.simtime_page:
        args.simtime_page = os.path.abspath(args.simtime_page)
    if args.labhost:
        args.labhost = os.path.abspath(args.labhost)
    os.makedirs(args.output, exist_ok=True)
    for old in ("steps.txt", "broken.txt", "broken.png", "cycles.txt"):
        if os.path.exists(os.path.join(args.output, old)):
            os.remove(os.path.join(args.output, old))
    folder = tempfile.mkdtemp(prefix=f"labday-{args.seed}-")
    day = LabDay(args, folder)
    status = 1
    try:
        day.start()
        day.log_step(f"seed {args.seed}: homed, the warm-up cancelled")
        status = day.run(args.steps)
    except RuntimeError as error:
        day.broke("the rig", str(error))
    except Exception:  # the driver's own fault: kept as a broken day, with its trace
        import traceback
        traceback.print_exc()
        day.broke("the driver", traceback.format_exc().strip().splitlines()[-1])
    finally:
        day.end()
        shutil.rmtree(folder, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
