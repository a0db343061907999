"""The lab day's steps where the world meets the program: a setting changed on the setup screen and
confirmed with Enter (and looked at again after the program was started anew), the machine's
E-stop pressed and released, the link to the PLC lost, and the NC folder's disk full. LabDay
(labday.py) takes them in as a part of its own; each returns the line steps.txt logs. They have
weight 0 in the walk: a steered day (--weight) reaches them."""
import os
import re
import subprocess
import time

import plcsim_control
from tarvo_session import WAIT_S, LogsSince, eventually, rig_nc_time_factor

# The setup screen's pages whose number settings a technician changes on a lab day (the host's
# and the password's page is the rig's own: its ports point at the lab's host).
SETTING_PAGES = ("Preferences", "Settings")
# The values typed into a number setting: each within the range of the settings of those pages.
SETTING_VALUES = ("0", "1", "2.25", "0.5", "3", "1.75")
NUMBER = re.compile(r"^-?\d+(\.\d+)?$")
# How long the machine's box after an E-stop or a lost link may take to come.
BOX_S = 30
# The cycle's log line of each phase it runs.
PHASE_RUNS = "EdgingCycle: Executing"
# How long a homing may take on a loaded machine.
HOMING_S = 120


class ConfirmedSetting:
    """A setting the day changed and confirmed with Enter: its control, its page, what the field
    showed then, and the program that took it."""

    def __init__(self, name, page, text, tarvo, step, steps_before):
        self.name = name
        self.page = page
        self.text = text
        self.tarvo = tarvo
        self.step = step
        # The day's steps.txt lines before it: a restore after it brings other settings back.
        self.steps_before = steps_before


class WorldSteps:
    """Steps of LabDay; they use its hands (touch, key, enter_digits), its map and its seed."""

    WORLD_STEPS = (("setting", 0), ("estop", 0), ("plc_link", 0), ("nc_full", 0))

    # --- a setting confirmed with Enter ---------------------------------------------------

    def confirmed_settings(self):
        """The settings confirmed with Enter, by their control's name (labday_rules reads them)."""
        if not hasattr(self, "settings_confirmed"):
            self.settings_confirmed = {}
        return self.settings_confirmed

    def step_setting(self):
        """A number setting on the setup screen's Preferences or Settings page changed and
        confirmed with Enter, the access code entered when the lock asks for it; what the field
        shows then is kept for rule 4. When the program has started anew since a setting was
        confirmed (a power cut, a shutdown), the step first goes to that setting's page, so that
        the rule sees what the new program shows."""
        screen = self.setup_screen()
        if screen is None:
            return self.step_touch()
        earlier = [kept for kept in self.confirmed_settings().values()
                   if kept.tarvo is not self.tarvo]
        if earlier:
            kept = earlier[0]
            screen = self.setup_page(kept.page)
            return f"setting: the page {kept.page!r} of {kept.name} looked at after a new start"
        page = self.random.choice(SETTING_PAGES)
        screen = self.setup_page(page)
        if screen is None:
            return f"setting: the page {page!r} not reachable"
        fields = [w for w in screen.get("widgets", []) if w.get("class") == "QLineEdit" and
                  w.get("enabled") and NUMBER.match((w.get("text") or "").strip())]
        if not fields:
            return f"setting: no number setting on {page!r}"
        field = self.random.choice(fields)
        shown = field.get("text", "").strip()
        value = self.random.choice([v for v in SETTING_VALUES if not same_number(v, shown)])
        self.touch(screen, field)
        self.settle()
        # The first key asks for the code while the lock is closed; the value is typed anew once
        # it is open.
        self.type_setting(value[0], screen)
        self.settle()
        lock = self.modal_window()
        if lock is not None and "Password" in lock.get("title", ""):
            self.enter_digits(lock, ACCESS_CODE, False)
            self.unlocked = True
            self.settle()
            self.type_setting(value, screen)
        else:
            self.type_setting(value[1:], screen)
        self.key("Return", screen)
        self.settle()
        if self.modal_window() is not None:
            # A value the setting does not take is refused in a box; the field keeps its own.
            box = self.modal_window().get("title")
            self.step_leave()
            return f"setting {field.get('name')} on {page!r}: {value} refused ({box!r})"
        now = self.widget(self.main_window(), field.get("name"))
        text = (now or {}).get("text", "").strip()
        self.confirmed_settings()[field.get("name")] = ConfirmedSetting(
            field.get("name"), page, text, self.tarvo, self.step_index, len(self.steps))
        return f"setting {field.get('name')} on {page!r}: {shown} -> typed {value}, Enter: {text}"

    def type_setting(self, value, screen):
        for key in value:
            self.key("period" if key == "." else key, screen)
            time.sleep(0.15)

    def setup_page(self, page):
        """The setup screen's page of that tab shown (touched when another one shows); the
        screen, or None when it is not in front."""
        self.read_map(fresh=True)
        screen = self.main_window()
        if screen is None or not screen.get("title", "").startswith("Setup Screen") or \
                self.modal_window() is not None:
            return None
        tab = next((p for p in screen.get("parts", []) if p.get("kind") == "tab" and
                    p.get("text") == page and p.get("w", 0) > 0), None)
        if tab is None:
            return None
        if not tab.get("current"):
            self.touch(screen, tab)
            self.settle()
        return self.main_window()

    # --- the E-stop -----------------------------------------------------------------------

    def step_estop(self):
        """The machine's E-stop pressed at any moment (plcsim's estop), most often while a cycle
        runs; the box it brings waited for and the cycle's end, then the E-stop released and the
        machine brought back as the boxes ask (machine_back)."""
        running = self.cycle_under_way()
        logs = LogsSince(self.folder)
        plcsim_control.send(self.control_port, '<Fault kind="estop" on="1"/>')
        eventually(lambda: self.read_map(fresh=True) and self.modal_window() is not None,
                   BOX_S, 0.2)
        first = self.modal_window()
        # The cycle the E-stop aborted ends; what it says meanwhile is seen.
        eventually(lambda: self.read_map(fresh=True) and not self.cycle_running(), HOMING_S, 0.5)
        time.sleep(self.random.choice((0.5, 2)))
        self.read_map(fresh=True)
        plcsim_control.send(self.control_port, '<Fault kind="estop" on="0"/>')
        back = self.machine_back(logs)
        said = first.get("title") if first is not None else None
        return (f"E-stop{' during a cycle' if running else ''}: box {said!r}, released; {back}")

    def cycle_under_way(self):
        """Whether a cycle runs; most times when none does and the job screen shows a job, Start
        is touched first and the cycle let run a while (into one of its phases)."""
        if self.cycle_running() or self.random.random() < 0.25:
            return self.cycle_running()
        main, start = self.job_screen_control("StartStopPanel")
        job = (self.widget(main, "JobNumberEdit") or {}).get("text", "").strip()
        if start is None or not job or not start.get("text", "").startswith("Start"):
            return False
        logs = LogsSince(self.folder)
        self.cycle_starts(main)
        self.touch(main, start)
        if not eventually(lambda: self.read_map(fresh=True) and (
                self.cycle_running() or self.modal_window() is not None), 20, 0.2):
            return False
        self.cycles[-1].seen_running = self.cycle_running()
        # The setup snapshot is taken again once the cycle's booking has settled (rule 2).
        self.was_running = self.was_running or self.cycle_running()
        # Into one of its phases, as the cycle's log names them, and a moment in.
        phase = self.random.choice((1, 1, 2, 3, 4, 5))
        eventually(lambda: logs.count(PHASE_RUNS) >= phase or (
            self.read_map(fresh=True) and not self.cycle_running()), HOMING_S, 0.1)
        time.sleep(self.random.choice((0, 0.3, 1)))
        self.read_map(fresh=True)
        return self.cycle_running()

    def machine_back(self, logs):
        """The machine brought back as an operator does after a stop from outside: each box left
        by its way out (the probe's question whether the probe is new answered No, and the lens
        the tips hold taken out, as it says), the Start panel's Reset touched when it asks for
        one, until the machine is ready and nothing is asked; a line saying how it ended."""
        end = time.monotonic() + HOMING_S
        resets = 0
        quiet_since = None
        while time.monotonic() < end and self.tarvo.poll() is None:
            self.read_map(fresh=True)
            box = self.modal_window()
            if box is not None and not self.is_busy(box):
                quiet_since = None
                if self.answer_probe_question(box):
                    continue
                self.step_leave()
                continue
            if box is None and self.reset_asked():
                quiet_since = None
                main, panel = self.job_screen_control("StartStopPanel")
                if panel is not None:
                    resets += 1
                    ready = logs.count("Machine READY to operate")
                    self.touch(main, panel)
                    eventually(lambda: self.read_map(fresh=True) and (
                        self.modal_window() is not None or
                        logs.count("Machine READY to operate") > ready), HOMING_S, 0.5)
                    continue
            if box is None and not self.reset_asked():
                quiet_since = quiet_since or time.monotonic()
                if time.monotonic() - quiet_since > 5:
                    return f"{resets} Reset(s), nothing asked"
            time.sleep(0.3)
        return f"{resets} Reset(s), still asked after {HOMING_S} s"

    def answer_probe_question(self, box):
        """The probe's question after a start that could not raise it (a lens between its tips):
        No, and the lens taken out of the machine; False for any other box."""
        texts = " ".join(w.get("text") or "" for w in box.get("widgets", []))
        no = next((w for w in box.get("widgets", []) if w.get("class") == "QPushButton" and
                   (w.get("text") or "").replace("&", "") == "No"), None)
        if "new probe" not in texts or no is None:
            return False
        self.touch(box, no)
        self.settle()
        plcsim_control.send(self.control_port, '<Workpiece kind="none"/>')
        return True

    # --- the PLC's link lost --------------------------------------------------------------

    def step_plc_link(self):
        """The link to the PLC lost at any moment, most often under a running cycle: plcsim ends
        (its exit fault, or killed as a switched-off PLC); what the program says waited for and
        the cycle's end; then plcsim started again by hand on the ports Tarvo.ini names, and the
        machine brought back as the boxes ask (machine_back)."""
        running = self.cycle_under_way()
        logs = LogsSince(self.folder)
        how = self.random.choice(("exit", "killed"))
        if how == "exit":
            plcsim_control.send(self.control_port, '<Fault kind="exit"/>')
        else:
            self.plcsim.kill()
        try:
            self.plcsim.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.plcsim.kill()
            self.plcsim.wait()
        eventually(lambda: self.read_map(fresh=True) and self.modal_window() is not None,
                   BOX_S, 0.2)
        first = self.modal_window()
        eventually(lambda: self.read_map(fresh=True) and not self.cycle_running(), HOMING_S, 0.5)
        self.read_map(fresh=True)
        if not self.plcsim_again():
            return f"plcsim {how}: not started again"
        back = self.machine_back(logs)
        said = first.get("title") if first is not None else None
        return (f"the PLC's link lost{' during a cycle' if running else ''} (plcsim {how}): box "
                f"{said!r}; plcsim started again, {back}")

    def plcsim_again(self):
        """plcsim started by hand on the ports of Tarvo.ini (the ones the day's plcsim had), its
        NC folder and configuration, on the rig's time page as it stands; whether it came up."""
        with open(os.path.join(self.folder, "plcsim-ready.txt")) as ready:
            found = re.search(r"PLCSIM READY pvi=(\d+) control=(\d+)", ready.read())
        if not found:
            return False
        pvi, control = found.group(1), found.group(2)
        rig = ["--nc-time-factor", str(rig_nc_time_factor())] if self.args.simtime_page else []
        ready = open(os.path.join(self.folder, "plcsim-ready.txt"), "w+")
        self.plcsim = subprocess.Popen(
            [os.path.join(self.args.bin, "plcsim"), "--foreground", "--ready-line",
             "--test-control", f"-p{control}", "--pvi-port", pvi,
             "--nc-dir", os.path.join(self.folder, "mnt"),
             "--config", os.path.join(self.folder, "setup", "plcsim.conf")] + rig,
            stdout=ready, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

        def ready_line():
            ready.seek(0)
            return "PLCSIM READY" in ready.read()
        return bool(eventually(ready_line, 60))

    # --- the NC folder's disk full --------------------------------------------------------

    def step_nc_full(self):
        """The NC folder's disk full as the machine is homed: each program file the program
        writes there (the homing's Reset.cnc, a cycle's G000000.cnc and on) made a link to
        /dev/full, which takes no byte, the files standing there kept aside in the run folder;
        then the setup screen's Reset; what the program says waited for; then the space given
        back (the links removed, the files put back), the machine brought back as the boxes ask,
        and the Reset touched again when the homing did not end ready. Rule 6 reads whether a
        program was written meanwhile, which the operator must be told of."""
        screen = self.setup_screen()
        control = self.widget(screen, "ResetHome") if screen is not None else None
        if control is None or not control.get("enabled") or self.cycle_running():
            return self.step_touch()
        logs = LogsSince(self.folder)
        kept = self.nc_folder_full()
        try:
            self.reset_on_setup_screen(screen, control)
            # A box, or the homing's busy window gone.
            eventually(lambda: self.read_map(fresh=True) and (
                (self.modal_window() is not None and not self.is_busy(self.modal_window())) or
                (self.modal_window() is None and logs.count(NC_OPENED) > 0)), BOX_S, 0.3)
            box = self.modal_window()
            self.nc_written_while_full = [line for line in self.read_new_log_lines()
                                          if NC_OPENED in line and "/mnt/" in line]
        finally:
            self.nc_folder_back(kept)
        said = box.get("title") if box is not None else None
        if box is not None and self.is_busy(box):
            # A busy window that stays with no word: the operator's way out is its Abort.
            way = next((w for w in box.get("widgets", []) if w.get("class") == "QPushButton"
                        and w.get("enabled") and w.get("text") in ("Abort", "Cancel")), None)
            if way is not None:
                self.touch(box, way)
                self.settle()
        ready = logs.count("Machine READY to operate")
        back = self.machine_back(logs)
        if logs.count("Machine READY to operate") == ready:
            # The homing the full folder ended is asked for again, with the space back.
            screen = self.setup_screen()
            control = self.widget(screen, "ResetHome") if screen is not None else None
            if control is not None and control.get("enabled"):
                self.reset_on_setup_screen(screen, control)
                back += "; Reset again: " + self.machine_back(logs)
        return f"the NC folder full at a Reset: box {said!r}; the space back, {back}"

    def reset_on_setup_screen(self, screen, control):
        """The setup screen's Reset touched and its question (Home Carriages) answered OK."""
        self.touch(screen, control)
        if eventually(lambda: self.read_map(fresh=True) and
                      self.window_titled("Home Carriages", lambda w: True), 10, 0.2):
            self.session.answer("Home Carriages", "Return")

    def nc_folder_full(self):
        """The NC program files the program writes made links to /dev/full; the files standing
        there moved aside into the run folder first. Returns where they went."""
        nc = os.path.join(self.folder, "mnt")
        kept = os.path.join(self.folder, ".labday-nc-kept")
        os.makedirs(kept, exist_ok=True)
        for name in NC_PROGRAMS:
            path = os.path.join(nc, name)
            if os.path.lexists(path):
                os.replace(path, os.path.join(kept, name))
            os.symlink("/dev/full", path)
        return kept

    def nc_folder_back(self, kept):
        """The links removed and the NC files put back as they were."""
        nc = os.path.join(self.folder, "mnt")
        for name in NC_PROGRAMS:
            path = os.path.join(nc, name)
            if os.path.islink(path) and os.readlink(path) == "/dev/full":
                os.remove(path)
            if os.path.lexists(os.path.join(kept, name)) and not os.path.lexists(path):
                os.replace(os.path.join(kept, name), path)
        os.rmdir(kept)


# The NC programs the program writes into its NC folder: the homing's and a cycle's, by number.
NC_PROGRAMS = ("Reset.cnc",) + tuple(f"G{number:06d}.cnc" for number in range(1000))
# The program's log line as it opens an NC program file.
NC_OPENED = "GCode generator: File "

# The shipped machine's access code (labday.py's).
ACCESS_CODE = "640158"


def same_number(a, b):
    try:
        return abs(float(a) - float(b)) < 1e-6
    except ValueError:
        return False
