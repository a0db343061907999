"""The lab day's steps that reach beyond the screens: jobs asked of the lab's host by their
number, plcsim's door or cover opened by hand and the machine brought back, and a technician's
backup of the system and restore of a backup (the day's own, or a damaged copy of it) on the
setup screen, after which the restore program starts Tarvo again. LabDay (labday.py) takes them
in as a part of its own; each returns the line steps.txt logs."""
import ctypes
import os
import re
import signal
import subprocess
import time

import labday_host
import labday_rules
import plcsim_control
import x11
from tarvo_session import WAIT_S, LogsSince, TarvoSession, eventually

# The host's session ends with this line (its log, category DCS), answered or not.
SESSION_END = "*** DCS Download Session End ***"
# How long a host job may take to come or be refused: the program's wait and its tries, on a
# loaded machine.
HOST_SESSION_S = 90
# How long the Reset's homing may take on a loaded machine.
RESET_S = 120
# The share of the host's jobs the operator edges as they come, and how long a cycle may take.
EDGE_SHARE = 0.4
CYCLE_S = 300
# A job of the shipped jobs folder, loaded to have a job to start.
DEMO_JOB = "0101"


class LabSteps:
    """Steps of LabDay; they use its hands (touch, key, enter_digits), its map and its seed."""

    LAB_STEPS = (("host_job", 8), ("backup", 1), ("restore", 1), ("odd_host_job", 0),
                 ("start_before_reply", 0), ("chooser", 0), ("rename", 0), ("guarded", 0),
                 ("calibrate", 0), ("stop_in_phase", 0))

    # --- the lab's host -------------------------------------------------------------------

    def step_host_job(self, choose=None):
        """A job the host knows (a real lab's record, a left-eye-only one, one it refuses, a
        demo or built-in job's), one it does not know, or one it answers late, typed into the
        job-number field or keyed in, and Enter; the step waits for the host's session to end
        and what the screen then says. choose: what draws the job (the host's choose)."""
        main, field = self.job_screen_control("JobNumberEdit")
        if field is None:
            return self.step_touch()
        job = (choose or self.host.choose)(self.random)
        by_keypad = self.random.random() < 0.3
        edge = self.random.random() < EDGE_SHARE
        self.touch(main, field)
        clear = self.widget(main, "KeyClear")
        if clear is not None:
            self.touch(main, clear)
        logs = LogsSince(self.folder)
        during = self.cycle_running()
        taken = self.enter_digits(main, job.number, by_keypad)
        during = during or self.cycle_running()
        ended = False
        if taken:
            # The session ends, or a box of it stands (the host's refusal holds the session
            # until the box is left). While a cycle holds the job the field takes no number,
            # and no session may come.
            ended = bool(eventually(lambda: logs.count(SESSION_END) > 0 or (
                self.read_map(fresh=True) and self.modal_window() is not None),
                5 if during else HOST_SESSION_S, 0.2))
            if job.kind not in ("unknown", "late") and not during:
                self.last_typed_job = job.number
            if not during:
                # What the host was asked in this step, for rule 6's look at how it was told.
                self.host_job_asked = (self.step_index, job)
        # Now and then the operator edges the job the host sent, as it came.
        edged = ""
        if taken and not during and edge:
            edged = self.edge_loaded_job(job.number)
        eye = ", left eye only" if job.eye == "L" else ""
        return (f"host job {job.number} ({job.kind}{eye}, answered after {job.delay_ms} ms) by "
                f"{'keypad' if by_keypad else 'keyboard'}{' during a cycle' if during else ''}"
                f"{'' if taken else ' (keypad greyed)'}"
                f"{'' if ended or not taken else ': no session ended, no box'}{edged}")

    def edge_loaded_job(self, number):
        """Start touched on the job screen showing the job, and the cycle waited for to its end
        (or to a box it shows), so that rule 1 compares what it cut with what was asked."""
        self.read_map(fresh=True)
        main, start = self.job_screen_control("StartStopPanel")
        shown = (self.widget_text("Job Screen", "JobNumberEdit") or "").strip()
        if start is None or shown != number or not start.get("text", "").startswith("Start"):
            return ""
        said = self.start_and_see_it_run(main, start)
        if said:
            return f"; Start: {said}"
        # The setup snapshot is taken again once the cycle's booking has settled (rule 2).
        eventually(lambda: self.read_map(fresh=True) and (
            not self.cycle_running() or self.modal_window() is not None), CYCLE_S, 0.5)
        box = self.modal_window()
        return f"; edged{': ' + box.get('title', '') if box is not None else ''}"

    # --- the machine's door and cover -----------------------------------------------------

    def opened_by_hand(self):
        """plcsim's door or cover opened by hand, at any moment; the operator then shuts it (the
        cover; the door is closed by the program's own request) and brings the machine back as
        the box asks: its way out, then the Start panel's Reset, which homes the machine."""
        part = self.random.choice(("door", "cover"))
        running = self.cycle_running()
        reply = plcsim_control.send(self.control_port,
                                    f'<Fault kind="opened-by-hand" part="{part}"/>')
        self.settle()
        time.sleep(self.random.choice((0.5, 2)))
        if part == "cover":
            plcsim_control.send(self.control_port,
                                '<Fault kind="opened-by-hand" part="cover" open="0"/>')
        recovery = self.reset_as_asked(10 if running else 1)
        return (f"plcsim: the {part} opened by hand{' during a cycle' if running else ''} -> "
                f"{reply.strip()[:20]}; {recovery}")

    def reset_asked(self):
        return (self.widget_text("Job Screen", "StartStopPanel") or "").startswith("Reset")

    def reset_as_asked(self, seconds):
        """The machine's error box (it comes with the machine's next motion: waited for so many
        seconds) left by its button, then the Start panel's Reset, when it asks for one, touched
        and the homing it starts waited for."""
        eventually(lambda: self.read_map(fresh=True) and (
            self.modal_window() is not None or self.reset_asked()), seconds, 0.2)
        box = self.modal_window()
        said = box.get("title") if box is not None else None
        self.step_leave()
        if not self.reset_asked():
            return f"box {said!r}, no Reset asked"
        main, panel = self.job_screen_control("StartStopPanel")
        if panel is None:
            return f"box {said!r}, Reset asked and not reachable"
        self.touch(main, panel)
        homed = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is None
                           and not self.reset_asked(), RESET_S, 0.5)
        return f"box {said!r}, Reset{'' if homed else ' did not end'}"

    # --- backup and restore ---------------------------------------------------------------

    def setup_screen(self):
        """The setup screen, reached from the job screen's Setup button with no dialog over
        it; None when the day stands elsewhere or a cycle runs."""
        self.read_map(fresh=True)
        main = self.main_window()
        if main is not None and main.get("title", "").startswith("Setup Screen") and \
                self.modal_window() is None:
            return main
        main, button = self.job_screen_control("SetupButton")
        if button is None or self.cycle_running():
            return None
        self.lock_closes()
        self.touch(main, button)
        found = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is None and
                           (self.main_window() or {}).get("title", "").startswith("Setup Screen")
                           and self.main_window(), 30, 0.2)
        return found or None

    def answer_boxes_until(self, done, seconds):
        """Waits until done() holds, leaving by its way out each box that comes meanwhile (a
        busy box is waited for)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if done():
                return True
            self.read_map(fresh=True)
            box = self.modal_window()
            if box is not None and not any(b in box.get("title", "") for b in ("Busy", "Wait")):
                self.step_leave()
            time.sleep(0.2)
        return bool(done())

    def step_backup(self):
        """Backup System on the setup screen: the notice that no drive is there, the wait form,
        and the archive in backups/."""
        screen = self.setup_screen()
        if screen is None:
            return self.step_touch()
        made = self.make_backup(screen)
        return f"backup: {made or 'no archive written'}"

    def make_backup(self, screen):
        button = self.widget(screen, "BackupSystem")
        if button is None or not button.get("enabled"):
            return None
        logs = LogsSince(self.folder)
        self.touch(screen, button)
        line = []

        def written():
            for log in ("ui.log", "sys.log"):
                path = os.path.join(self.folder, "logs", log)
                text = ""
                try:
                    with open(path, errors="replace") as file:
                        text = file.read()
                except OSError:
                    pass
                found = re.findall(r"The system was backed up to (\S+?)(?: and the drive)?\.\s*$",
                                   text, re.MULTILINE)
                if found and logs.count("The system was backed up to"):
                    line[:] = [found[-1]]
                    return True
            return logs.count("The backup failed") > 0
        self.answer_boxes_until(written, WAIT_S)
        self.step_leave()
        if line:
            self.day_backups().append(line[0])
            return line[0]
        return None

    def day_backups(self):
        """The archives the day's backups wrote, oldest first."""
        if not hasattr(self, "backups"):
            self.backups = []
        return self.backups

    def step_restore(self):
        """Restore System on the setup screen behind the access code: the day's newest backup
        (made first when the day has none), or a copy of it damaged (cut short, or one byte
        flipped). Tarvo ends, the restore program restores and starts it again, and the started
        Tarvo says what the restore did; the day goes on with it, homed. A damaged backup must
        leave setup/ as it was."""
        screen = self.setup_screen()
        if screen is None:
            return self.step_touch()
        adopt_orphans()
        if not self.day_backups() and not self.make_backup(screen):
            return "restore: no backup to restore"
        damage = self.random.choice((None, None, "cut short", "a byte flipped"))
        archive = self.day_backups()[-1]
        if damage is not None:
            archive = self.damaged_copy(archive, damage)
        row = restore_row(archive)
        screen = self.setup_screen()
        button = self.widget(screen, "Revertix") if screen is not None else None
        if button is None or not button.get("enabled"):
            return "restore: Restore System not reachable"
        self.touch(screen, button)
        lock = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is not None
                          and self.modal_window(), 30, 0.2)
        if lock and "Password" in lock.get("title", ""):
            self.unlocked = True
            self.enter_digits(lock, ACCESS_CODE, False)
        chooser = eventually(lambda: self.read_map(fresh=True) and self.window_titled(
            "Restore Backup", lambda w: self.widget(w, "RestoreButton") is not None), 30, 0.2)
        if not chooser:
            self.step_leave()
            return f"restore: no chooser ({lock.get('title') if lock else 'no lock'})"
        rows = [p for p in chooser.get("parts", []) if p.get("text", "").strip() == row]
        if not rows:
            self.step_leave()
            return f"restore: the backup {row!r} is not listed"
        self.touch_exactly(chooser, rows[0])
        before = labday_rules.setup_snapshot(self.folder)
        self.touch_exactly(chooser, self.widget(chooser, "RestoreButton"))
        question = eventually(lambda: self.read_map(fresh=True) and self.window_titled(
            "Restore Backup", lambda w: self.widget(w, "RestoreButton") is None), 30, 0.2)
        if not question:
            self.step_leave()
            return "restore: no question before the restore"
        yes = next((w for w in question["widgets"] if w.get("text", "").replace("&", "") == "Yes"),
                   None)
        if yes is None or not self.touch_exactly(question, yes):
            self.step_leave()
            return "restore: the question has no Yes"
        self.shutting_down = True
        try:
            self.tarvo.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            fail_run("Tarvo did not end for the restore")
        told, restored = self.restarted_by_restore()
        if not restored:
            # The restore program started Tarvo without "/restored": it refused the backup,
            # which the operator must be told (rule 6).
            self.restore_refused = os.path.basename(archive)
        if damage is not None:
            os.remove(os.path.join(self.folder, archive))
        if damage is not None and not restored:
            now = labday_rules.setup_snapshot(self.folder)
            changed = sorted(n for n in set(now) | set(before) if now.get(n) != before.get(n))
            if changed:
                self.damaged_restore_changed = ", ".join(changed) + "\n" + "\n".join(
                    labday_rules.setup_changes(before, now, n) for n in changed)
            # What the technician's open lock wrote before the restore stands.
            self.setup = before
        else:
            # Restored (a damaged copy too, when what its damage hit held no file's bytes): the
            # backup's files are the setup now.
            self.setup = self.settled_setup()
        return f"restore of {archive}{' (' + damage + ')' if damage else ''}: {told}"

    def touch_exactly(self, window, entry):
        """A touch on the entry of that very window, where two windows share its title (the
        restore chooser and its question): the X window is the one at the map's place."""
        inner = window["inner"]
        target = next((w for w in x11.find_all(self.display, window.get("title", ""))
                       if tuple(x11.origin(self.display, w)) == (inner["x"], inner["y"])), None)
        if target is None:
            return False
        self.gap()
        x11.click(self.display, target, entry["x"] - inner["x"] + entry["w"] // 2,
                  entry["y"] - inner["y"] + entry["h"] // 2)
        self.last_key = time.monotonic()
        return True

    def window_titled(self, title, where):
        for window in self.windows():
            if window.get("title") == title and where(window):
                return window
        return None

    def damaged_copy(self, archive, damage):
        """A copy of the archive in backups/ under a name of its own (dated long ago), cut to
        half its length or with one byte inside it flipped."""
        name = "backups/TarvoBackup_2001-01-01_0000_SN0000.zip"
        with open(os.path.join(self.folder, archive), "rb") as source:
            data = bytearray(source.read())
        if damage == "cut short":
            data = data[:len(data) // 2]
        else:
            at = self.random.randrange(len(data) // 4, 3 * len(data) // 4)
            data[at] ^= 0x5A
        with open(os.path.join(self.folder, name), "wb") as copy:
            copy.write(data)
        return name

    def restarted_by_restore(self):
        """The Tarvo the restore program starts (the restore program's own process, which this
        day adopts once the ended Tarvo has left it), the restore's account it shows first
        answered, its main screen, and the machine homed: after a restore the spindle's tool is
        not known, and the tool screen's Set Active of the tool in the spindle is touched, then
        the setup screen's Reset homes the machine again. Returns the account and whether the
        backup was restored (the restore program's start of Tarvo says so, whatever was told)."""
        logs = LogsSince(self.folder)
        started = eventually(lambda: adopted_child(), 60, 0.1)
        if not started:
            fail_run("the restore program did not start Tarvo again")
        self.tarvo = started
        self.after_restart()
        self.session = TarvoSession(self.display, self.tarvo, fail_run)
        account = []

        def box_or_screen():
            self.read_map(fresh=True)
            box = self.window_titled("Restore System", lambda w: True)
            if box is not None:
                account[:] = [" ".join(w.get("text", "").split()) for w in box["widgets"]
                              if "restored" in w.get("text", "")]
                return box
            return x11.find(self.display, "Job Screen")
        self.session.until(box_or_screen, "the restore's account or the main screen")
        if account:
            self.session.answer("Restore System", "Return")
        self.session.until(lambda: x11.find(self.display, "Job Screen"), "the main screen")
        # The restore program starts Tarvo with "/restored" only when it restored the backup.
        restored = self.tarvo.restored
        if restored:
            self.home_with_unknown_tool(logs)
        else:
            self.home(logs)
        self.mark_logs()
        return (account[0][:160] if account else "no account shown"), restored

    def home_with_unknown_tool(self, logs):
        session = self.session
        tool = self.tool_the_machine_holds() or 1
        if not self.answer_homing():
            return
        self.refused_start_box = self.box_said("Spindle.", "the restore")
        session.answer("Spindle.", "Return")
        session.until(self.tool_screen_after_the_boxes, "the tool screen")
        self.settle()
        tools = self.main_window()
        active = self.widget(tools, f"Tool{tool}SetActive")
        if active is None:
            return  # no tool set up at that holder: the machine stays unhomed (labday.py's)
        self.touch(tools, active)
        lock = session.until(lambda: self.read_map(fresh=True) and self.modal_window(),
                             "the access lock")
        if "Password" in lock.get("title", ""):
            self.enter_digits(lock, ACCESS_CODE, False)
            self.unlocked = True
        if not logs.logged(f"Set tool installed = {tool}", seconds=60):
            fail_run(f"the tool {tool} was not set active")
        self.settle()
        self.touch(self.main_window(), self.widget(self.main_window(), "JobButton"))
        session.until(lambda: self.read_map(fresh=True) and
                      self.main_window_title().startswith("Job Screen"), "the job screen")
        screen = self.setup_screen()
        reset = next((w for w in (screen or {}).get("widgets", [])
                      if w.get("text") == "Reset" and w.get("enabled")), None)
        if reset is None:
            fail_run("the setup screen's Reset is not reachable")
        self.touch(screen, reset)
        self.home()

    def main_window_title(self):
        return (self.main_window() or {}).get("title", "")

    # --- looking through a screen ---------------------------------------------------------

    def step_chooser(self):
        """A touch on one of the main screen's controls that only choose what it shows: a page,
        a list row, a holder position, a tool column, a frame row, a maintenance counter (a
        random touch finds them seldom among a screen's many fields). Nothing is written."""
        main = self.main_window()
        if self.modal_window() is not None or main is None:
            return self.step_touch()
        choosers = [w for w in main.get("widgets", []) if w.get("enabled") and
                    w["w"] > 4 and w["h"] > 4 and CHOOSERS.fullmatch(w.get("name", ""))]
        choosers += [p for p in main.get("parts", []) if p.get("enabled")]
        if not choosers:
            return self.step_screen()
        entry = self.random.choice(choosers)
        self.touch(main, entry)
        label = entry.get("name") or f"{entry.get('kind')} {entry.get('text', '')!r}"
        return f"chooser {label} in {main.get('title')!r}"

    # --- a material renamed ---------------------------------------------------------------

    def step_rename(self):
        """A material renamed on the material screen, as an operator does: its row touched, the
        keypad's Clear (the code, by keyboard or keypad, when the lock asks for it), the new name
        touched on the screen's keyboard and its Enter; now and then first a name another
        material has, whose box is left before the new name is typed. Then the setup screen,
        whose showing stores the catalogue. Rule 4 looks for the name in the row and the file."""
        screen = self.material_screen()
        if screen is None:
            return self.step_touch()
        rows = [w for w in screen.get("widgets", []) if w.get("enabled") and
                re.fullmatch(r"Material[0-9]+Name", w.get("name", "")) and
                w.get("text", "").strip()]
        if not rows:
            return "rename: no material row"
        row = self.random.choice(rows)
        names = [w["text"].strip() for w in rows]
        others = [name for name in names if name != row["text"].strip()]
        self.touch(screen, row)
        self.settle()
        screen = self.main_window()
        clear = self.widget(screen, "KeyClear")
        if clear is None or not clear.get("enabled"):
            return f"rename {row['text'].strip()!r}: no Clear"
        self.touch(screen, clear)
        self.settle()
        lock = self.modal_window()
        if lock is not None and "Password" in lock.get("title", ""):
            by_keypad = self.random.random() < 0.4 and self.widget(lock, "Key0") is not None
            self.enter_digits(lock, ACCESS_CODE, by_keypad)
            self.unlocked = True
            self.settle()
        told = None
        if others and self.random.random() < 0.3:
            # A name another material has: its box is left, and the keyboard asks again.
            self.type_on_keyboard(self.random.choice(others))
            self.settle()
            box = self.modal_window()
            told = box.get("title") if box is not None else None
            self.step_leave()
        letters = "ABCDEFGHJKLMNPRSTUVWXYZ"
        typed = ""
        while not typed or typed in names:
            first = self.random.choice(letters)
            length = self.random.randrange(2, 6)
            typed = first + "".join(self.random.choice(letters + "0123456789")
                                    for _ in range(length))
        if not self.type_on_keyboard(typed):
            return f"rename {row['text'].strip()!r}: no keyboard ({told or 'no box'})"
        self.settle()
        box = self.modal_window()
        shown = (self.widget(self.main_window(), row["name"]) or {}).get("text", "")
        self.renamed = {"typed": typed, "shown": shown.strip(),
                        "box": box.get("title") if box is not None else None}
        self.step_leave()
        main = self.main_window()
        setup = self.widget(main, "SetupButton")
        if setup is not None and setup.get("enabled"):
            self.touch(main, setup)
            self.settle()
        return (f"rename {row['text'].strip()!r} to {typed!r}"
                f"{' after ' + repr(told) if told else ''}: the row shows {shown.strip()!r}")

    def material_screen(self):
        """The material screen with no dialog over it, reached by the navigation column when
        another main screen shows (from the job screen, which has no Material button, by the
        setup screen); None when none can be reached."""
        main = self.main_window()
        if self.modal_window() is not None or main is None:
            return None
        if main.get("title", "").startswith("Material Screen"):
            return main
        if self.widget(main, "MaterialButton") is None:
            main = self.setup_screen()
            if main is None:
                return None
        button = self.widget(main, "MaterialButton")
        if button is None or not button.get("enabled"):
            return None
        if main.get("title") == "Job Screen" and self.cycle_running():
            return None
        self.touch(main, button)
        found = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is None and
                           self.main_window_title().startswith("Material Screen") and
                           self.main_window(), 30, 0.2)
        if found:
            self.settle()
            return self.main_window()
        return None

    def type_on_keyboard(self, text):
        """Each character touched on the screen's keyboard (its Caps touched for a change of
        case; the keyboard starts in upper case), then its Enter; False when it is not shown."""
        self.read_map(fresh=True)
        main = self.main_window()
        enter = self.widget(main, "ButtonEnter")
        if enter is None:
            return False
        upper = True
        for char in text:
            if char.isalpha() and char.isupper() != upper:
                caps = self.widget(main, "ButtonCaps")
                if caps is not None:
                    self.touch(main, caps)
                    upper = not upper
                    time.sleep(DIGIT_GAP_S)
            name = KEYBOARD_NAMES.get(char, char.upper())
            key = self.widget(main, "Button" + name)
            if key is not None:
                self.touch(main, key)
                time.sleep(DIGIT_GAP_S)
        self.touch(main, enter)
        return True

    # --- the code typed as the lock shows ---------------------------------------------------

    def step_guarded(self):
        """Restore System touched on the setup screen, and the access code typed on a keyboard
        the moment the lock shows (as a technician who knows it types), confirmed by a Return
        held as a hand holds it, past the keyboard's repeat delay, into the dialog the code opens
        (the restore chooser); then that dialog looked at and left. Rule 4 looks at what the
        lock took and whether that dialog still stands."""
        screen = self.setup_screen()
        if screen is None:
            return self.step_touch()
        name = "Revertix"
        button = self.widget(screen, name)
        if button is None or not button.get("enabled"):
            return f"guarded {name}: not reachable"
        before = mapped_windows(self.display)
        self.touch(screen, button)
        # The first window the touch opens: the lock, or the chooser when the lock stands open.
        came = eventually(lambda: mapped_windows(self.display) - before, 10, 0.002) or set()
        if not any(x11.title(self.display, window) == LOCK_TITLE for window in came):
            self.settle()
            self.step_leave()
            return f"guarded {name}: no lock (it stands open)"
        for digit in ACCESS_CODE:
            hand_key(self.display, digit, True)
            hand_key(self.display, digit, False)
            time.sleep(TYPIST_GAP_S)
        hand_key(self.display, "Return", True)
        self.unlocked = True

        def next_dialog():
            self.read_map(fresh=True)
            front = self.modal_window()
            if front is None or self.is_busy(front) or any(
                    w.get("title") == LOCK_TITLE for w in self.windows()):
                return None
            return front
        first = eventually(next_dialog, 20, 0.05)
        if first is None:
            hand_key(self.display, "Return", False)
            self.settle()
            lock = next((w for w in self.windows() if w.get("title") == LOCK_TITLE), None)
            taken = [len(w.get("text", "")) for w in (lock or {}).get("widgets", [])
                     if w.get("class") == "QLineEdit"]
            self.code_at_once = {"lock_stayed": lock is not None, "taken": max(taken or [0])}
            self.step_leave()
            return f"guarded {name}: the code typed as the lock showed, no dialog after it"
        # Held past the keyboard's repeat delay, as a slow finger does, while the windows the
        # X server maps are watched: a box the Return opens and closes again is in no map.
        shown = mapped_windows(self.display)
        opened = {window: x11.title(self.display, window) for window in shown - before}
        came = watch_windows(self.display, shown, RETURN_HELD_S)
        hand_key(self.display, "Return", False)
        came += watch_windows(self.display, shown, 0.3)
        # The dialog the code opened stands, and nothing came over it.
        gone = [title for window, title in opened.items()
                if window not in mapped_windows(self.display)]
        self.code_at_once = {"lock_stayed": False, "first": first.get("title"), "came": came,
                             "gone": gone}
        self.step_leave()
        return (f"guarded {name}: the code typed as the lock showed, Return held into "
                f"{first.get('title')!r}{'; shown meanwhile: ' + repr(came) if came else ''}"
                f"{'; closed: ' + repr(gone) if gone else ''}")

    # --- more of the lab's host (weight 0: reached by --weight) ----------------------------

    def step_odd_host_job(self):
        """A job the host answers oddly (labday_host.ODD_JOBS: another job's record, traces of a
        few points, junk, half an answer), asked as the host job step asks."""
        return self.step_host_job(self.host.choose_odd)

    def step_start_before_reply(self):
        """A job number the host answers a while later (within the program's wait) typed and
        Enter, and Start touched at once on the job the screen shows, before the answer lands:
        the answer comes during the cycle. A box that asks first is answered OK (the job shown
        is edged), and the cycle is waited for to its end."""
        job = self.host.jobs.get(labday_host.SLOW_JOB)
        main, field = self.job_screen_control("JobNumberEdit")
        if job is None or field is None:
            return self.step_touch()
        shown = (self.widget_text("Job Screen", "JobNumberEdit") or "").strip()
        if not self.start_offered() or shown == job.number:
            # The operator first loads another job to edge: a demo job of the jobs folder.
            self.enter_job(main, field, DEMO_JOB)
            eventually(lambda: self.read_map(fresh=True) and self.start_offered() and (
                self.widget_text("Job Screen", "JobNumberEdit") or "").strip() == DEMO_JOB, 30, 0.2)
            main, field = self.job_screen_control("JobNumberEdit")
            if field is None or not self.start_offered():
                return f"start before a reply: no job to start ({DEMO_JOB} typed)"
        shown = (self.widget_text("Job Screen", "JobNumberEdit") or "").strip()
        logs = LogsSince(self.folder)
        self.enter_job(main, field, job.number)
        self.read_map(fresh=True)
        main, start = self.job_screen_control("StartStopPanel")
        if start is None or not start.get("text", "").startswith("Start"):
            return f"start before a reply: host job {job.number} typed, Start not offered"
        self.cycle_starts(main)
        cycle = self.cycles[-1]
        self.touch(main, start)
        eventually(lambda: self.read_map(fresh=True) and (
            self.cycle_running() or self.modal_window() is not None), 20, 0.2)
        box = self.modal_window()
        asked = ""
        if box is not None and not self.cycle_running():
            asked = f"; box {box.get('title')!r}"
            ok = next((w for w in box["widgets"] if w.get("class") == "QPushButton" and
                       w.get("text", "").replace("&", "") == "OK"), None)
            if ok is not None:
                self.touch(box, ok)
                asked += " OK"
                # The operator chose to edge the job shown.
                cycle.chosen = shown
                eventually(lambda: self.read_map(fresh=True) and (
                    self.cycle_running() or self.modal_window() is not None), 20, 0.2)
        answered = logs.count(SESSION_END) > 0
        if not self.cycle_running():
            return (f"start before a reply: job {shown} shown, host job {job.number} typed"
                    f"{asked}; no cycle")
        cycle.seen_running = True
        self.was_running = True
        # The job under the cycle stays the one shown until the cycle has ended: its sizes too.
        sizes = self.shown_sizes()

        def ended():
            self.read_map(fresh=True)
            now = self.shown_sizes()
            if self.cycle_running() and now != sizes and not cycle.replaced:
                cycle.replaced = f"{' / '.join(sizes)} -> {' / '.join(now)}"
            return not self.cycle_running() or self.modal_window() is not None
        eventually(ended, CYCLE_S, 0.5)
        box = self.modal_window()
        return (f"start before a reply: job {shown} shown, host job {job.number} (answered "
                f"after {job.delay_ms} ms) typed, Start{asked}; "
                f"{'answered before the cycle ran' if answered else 'the cycle ran'}"
                f"{', ended' if not self.cycle_running() else ''}"
                f"{': ' + box.get('title', '') if box is not None else ''}")

    def shown_sizes(self):
        """The job screen's sizes of the two lens shapes, as they read."""
        return tuple((self.widget_text("Job Screen", name) or "").strip()
                     for name in ("RightSize", "LeftSize"))

    def start_offered(self):
        _, start = self.job_screen_control("StartStopPanel")
        return start is not None and start.get("text", "").startswith("Start")

    def enter_job(self, main, field, number):
        """The number typed into the cleared job-number field, and Enter."""
        self.touch(main, field)
        clear = self.widget(main, "KeyClear")
        if clear is not None:
            self.touch(main, clear)
        self.enter_digits(main, number, False)

    def tool_screen_after_the_boxes(self):
        """Whether the tool screen the unknown tool leads to shows; a restore that ended Tarvo
        while a stopped cycle was still ending is met by the interrupted cycle's box first, which
        the technician leaves (its Cancel)."""
        self.read_map(fresh=True)
        if self.window_titled("Cycle Interrupted", lambda w: True) is not None:
            self.session.answer("Cycle Interrupted", "Escape")
            return False
        return self.main_window_title().startswith("Tool Screen")

    def box_said(self, title, cause):
        """What the box titled so says, read from the map once it shows (for rule 5: a box that
        refuses the machine's start after a step of the day's says why), with the step that
        caused it: {"title", "texts", "cause"}; None when the map never showed it."""
        box = eventually(lambda: self.read_map(fresh=True) and
                         self.window_titled(title, lambda w: True), 30, 0.2)
        if not box:
            return None
        texts = [w.get("text", "") for w in box.get("widgets", [])
                 if w.get("text") and w.get("class") != "QPushButton"]
        return {"title": title, "texts": texts, "cause": cause}

    # --- a calibration started and cancelled ---------------------------------------------

    def step_calibrate(self):
        """A technician's calibration: on the calibration screen a step row's box touched (the
        access code given when the lock asks), Start, and the calibration's first prompt left by
        its Cancel (one that asks nothing runs to its end); the step waits for the calibration's
        end, which the screen logs."""
        screen = self.calibration_screen()
        if screen is None:
            return self.step_touch()
        boxes = [w for w in screen.get("widgets", []) if w.get("name", "").startswith("Chk")
                 and w.get("enabled")]
        if not boxes:
            return "calibrate: no step row to tick"
        box = self.random.choice(boxes)
        start = None
        for _ in range(2):
            self.touch(screen, box)
            self.code_when_asked()
            self.settle()
            screen = self.main_window()
            start = self.widget(screen, "StartButton")
            if start is not None and start.get("enabled"):
                break
        name = box.get("name")[3:]
        if start is None or not start.get("enabled") or self.modal_window() is not None:
            return f"calibrate {name}: Start not reachable"
        logs = LogsSince(self.folder)
        self.touch(screen, start)
        self.code_when_asked()

        def prompt_or_end():
            self.read_map(fresh=True)
            box = self.modal_window()
            if box is not None and not self.is_busy(box):
                return box
            return logs.count(CALIBRATION_END) > 0
        prompt = eventually(prompt_or_end, CYCLE_S, 0.2)
        said = prompt.get("title") if isinstance(prompt, dict) else None
        if said is not None:
            cancel = next((w for w in prompt.get("widgets", []) if w.get("enabled") and
                           w.get("text", "").replace("&", "") == "Cancel"), None)
            if cancel is not None:
                self.touch(prompt, cancel)
            self.answer_boxes_until(lambda: logs.count(CALIBRATION_END) > 0, CYCLE_S)
        ended = re.findall(CALIBRATION_END + r"[^\n]*", logs_text(self.folder, logs))
        asked = f"its first prompt {said!r} cancelled" if said else "no prompt"
        return f"calibrate {name}: {asked}; {ended[-1].strip() if ended else 'no end logged'}"

    def calibration_screen(self):
        """The calibration screen, reached by the navigation column, with no dialog over it;
        None when the day cannot get there (a dialog stands, a cycle runs)."""
        self.read_map(fresh=True)
        main = self.main_window()
        if main is None or self.modal_window() is not None or self.cycle_running():
            return None
        if main.get("title", "").startswith("Calibration Screen"):
            return main
        if main.get("title") == "Job Screen":
            # The job screen reaches the other screens through the setup screen.
            main = self.setup_screen()
        button = self.widget(main, "CalibrationButton")
        if button is None or not button.get("enabled"):
            return None
        self.touch(main, button)
        self.code_when_asked()
        found = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is None and
                           self.main_window_title().startswith("Calibration Screen") and
                           self.main_window(), 30, 0.2)
        return found or None

    def code_when_asked(self):
        """The right access code, when the lock asks for it within a moment."""
        lock = eventually(lambda: self.read_map(fresh=True) and self.modal_window() is not None
                          and "Password" in self.modal_window().get("title", "") and
                          self.modal_window(), 3, 0.2)
        if lock:
            self.unlocked = True
            self.enter_digits(lock, ACCESS_CODE, False)
            self.settle()

    # --- a cycle stopped in a phase, and Start again -------------------------------------

    def step_stop_in_phase(self):
        """The job screen's cycle (started by the step when none runs) stopped by the Start
        panel once its log names a phase drawn at random; once the stopped cycle has ended,
        Start touched again on the job it shows (the lens the stop left: a recut), and that
        cycle waited for to its end or to a box it shows."""
        main, panel = self.job_screen_control("StartStopPanel")
        back = self.widget(main, "JobButton")
        if panel is None and self.modal_window() is None and back is not None and \
                back.get("enabled"):
            # The operator goes back to the job screen first.
            self.touch(main, back)
            eventually(lambda: self.read_map(fresh=True) and
                       self.main_window_title().startswith("Job Screen"), 30, 0.2)
            self.settle()
            main, panel = self.job_screen_control("StartStopPanel")
        if panel is None:
            return self.step_touch()
        wanted = self.random.choice(STOP_PHASES)
        logs = LogsSince(self.folder)
        if panel.get("text", "").startswith("Start"):
            said = self.start_and_see_it_run(main, panel)
            if said:
                return f"stop in {wanted}: Start: {said}"
        elif not self.cycle_running():
            return self.step_touch()
        phase = self.phase_begun(logs, wanted)
        if phase is None:
            return f"stop in {wanted}: the cycle ended before it"
        self.read_map(fresh=True)
        main, panel = self.job_screen_control("StartStopPanel")
        if panel is None or not self.cycle_running():
            return f"stop in {wanted}: the cycle ended in {phase}"
        self.touch(main, panel)
        ended = self.answer_boxes_until(
            lambda: logs.count("Cycle: Ending cycle") + logs.count("Unrecoverable error") > 0 and
            self.read_map(fresh=True) and not self.cycle_running() and
            not self.keypad_greyed(self.main_window() or {}), CYCLE_S)
        if not ended:
            return f"stop in {phase}: the stopped cycle did not end"
        self.settle()
        number = (self.widget_text("Job Screen", "JobNumberEdit") or "").strip()
        restarted = LogsSince(self.folder)
        again = self.edge_loaded_job(number)
        ran = re.findall(r"EdgingCycle: Executing (.+?)\s*$",
                         logs_text(self.folder, restarted, ("cycle.log",)), re.MULTILINE)
        ran = ", ".join(phase for phase in ran if phase != "Phases")
        return (f"stop in {phase}, Start again{again or ': not reachable'}"
                f"{' (ran ' + ran + ')' if ran else ''}")

    def start_and_see_it_run(self, main, panel):
        """Start touched on the job screen; None once its cycle runs, else what stood instead."""
        self.cycle_starts(main)
        cycle = self.cycles[-1]
        self.touch(main, panel)
        eventually(lambda: self.read_map(fresh=True) and (
            self.cycle_running() or self.modal_window() is not None), 20, 0.2)
        if not self.cycle_running():
            box = self.modal_window()
            return box.get("title") if box else "no cycle"
        cycle.seen_running = True
        self.was_running = True
        return None

    def phase_begun(self, logs, wanted):
        """The phase, as the cycle's log names it, once a phase whose name holds wanted has
        begun since logs; None when the cycle ended first. The log is read often: a phase of
        the machine's may last a fraction of a second."""
        end = time.monotonic() + CYCLE_S
        looked = 0.0
        while time.monotonic() < end:
            text = logs_text(self.folder, logs, ("cycle.log",))
            for found in re.finditer(r"EdgingCycle: Executing (.+?)\s*$", text, re.MULTILINE):
                if wanted.lower() in found.group(1).lower():
                    return found.group(1)
            if "Cycle: Ending cycle" in text or "Unrecoverable error" in text:
                return None
            if time.monotonic() - looked > 2:
                looked = time.monotonic()
                self.read_map(fresh=True)
                box = self.modal_window()
                if not self.cycle_running() or (box is not None and not self.is_busy(box)):
                    return None
            time.sleep(0.02)
        return None


def mapped_windows(display):
    """The windows with a title the X server shows now, a few levels below the root."""
    found = set()
    stack = [(x11.X.XDefaultRootWindow(display), 0)]
    while stack:
        window, depth = stack.pop()
        for child in x11.windows(display, window):
            if x11.title(display, child) and x11.mapped(display, child):
                found.add(child)
            if depth < 2:
                stack.append((child, depth + 1))
    return found


def watch_windows(display, shown, seconds):
    """The titles of the windows the X server showed during so many seconds that were not among
    shown (each once)."""
    came = {}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for window in mapped_windows(display) - shown:
            came.setdefault(window, x11.title(display, window))
        time.sleep(0.005)
    return list(came.values())


def hand_key(display, keysym, down):
    """A key pressed or released as a keyboard gives it: to the window that holds the focus
    (XTest, without giving the focus to any window first)."""
    code = x11.X.XKeysymToKeycode(display, x11.X.XStringToKeysym(keysym.encode()))
    x11.XTST.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
    x11.X.XSync(display, 0)


# The access lock's window, and a quick typist's pace (slower than the barcode time).
LOCK_TITLE = "Enter Password"
TYPIST_GAP_S = 0.06
# How long a slow finger holds the Return after the code: past the keyboard's repeat delay.
RETURN_HELD_S = 1.5


# The screen keyboard's keys that are no letter or digit, by the character they type.
KEYBOARD_NAMES = {"-": "Dash", ".": "Period", " ": "Space"}
# A hand between two keys (labday.py's).
DIGIT_GAP_S = 0.15


# The screens' controls that choose what a screen shows, by their names: the material screen's
# holder positions and material rows, the tool screen's position columns, the frame screen's
# rows, the maintenance screen's counters (pages and list rows are the map's parts).
CHOOSERS = re.compile(r"Tool[1-7](Label|Position|Type|Style)|Material[0-9]+Name|"
                      r"Frame[0-9]+SizeAdjEdit|ToolLife[0-9]+|VacuumLife|ProbeTipLife|"
                      r"TotalCycles")

# The phases a stop is aimed at, by a part of their name as the cycle's log names them.
STOP_PHASES = ("Roughing", "Pausing", "Finishing", "polishing")

# The calibration screen logs a calibration's end so, stopped, complete or in its error.
CALIBRATION_END = "EVENT = Calibration cycle"


def logs_text(folder, since, names=None):
    """What the logs of the data folder (those named, or all) gained since the LogsSince
    given."""
    text = ""
    for name in sorted(os.listdir(os.path.join(folder, "logs"))):
        if not name.endswith(".log") or (names is not None and name not in names):
            continue
        path = os.path.join(folder, "logs", name)
        try:
            with open(path, "rb") as log:
                log.seek(since.start.get(os.fstat(log.fileno()).st_ino, 0))
                text += log.read().decode(errors="replace")
        except OSError:
            pass
    return text


# The shipped machine's access code (labday.py's).
ACCESS_CODE = "640158"


def restore_row(archive):
    """The chooser's row of an archive: the date and time of its name."""
    found = re.search(r"_(\d{4}-\d{2}-\d{2})_(\d{2})(\d{2})_", os.path.basename(archive))
    return f"{found.group(1)} {found.group(2)}:{found.group(3)}" if found else archive


def fail_run(message):
    raise RuntimeError(message)


class Adopted:
    """A process of this day's that another started (the restore program's Tarvo), met as a
    subprocess.Popen is: this process adopts the orphans of its children (PR_SET_CHILD_SUBREAPER),
    so it may wait for it."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")
        except OSError:
            arguments = []
        # Started after a restore that put the backup's files back.
        self.restored = b"/restored" in arguments[1:]

    def poll(self):
        if self.returncode is None:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                self.returncode = -1
                return self.returncode
            if pid == self.pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def wait(self, timeout=None):
        end = None if timeout is None else time.monotonic() + timeout
        while self.poll() is None:
            if end is not None and time.monotonic() > end:
                raise subprocess.TimeoutExpired(str(self.pid), timeout)
            time.sleep(0.05)
        return self.returncode

    def kill(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)


def adopt_orphans():
    """This process becomes the parent of its children's orphans (Linux)."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def adopted_child():
    """The restore program's process among this process's children once it runs Tarvo; None
    before."""
    own = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            comm = open(f"/proc/{entry}/comm").read().strip()
        except OSError:
            continue
        if int(fields[1]) == own and comm == "Tarvo":
            return Adopted(int(entry))
    return None
