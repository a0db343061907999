"""The lab day's steps at the screens the access lock guards: someone without the code trying a
guarded screen's controls, a technician's Upd SW with no drive plugged in, and a calibration run
started with the code. LabDay (labday.py) takes them in as a part of its own; each returns the
line steps.txt logs. They have no weight in the walk's own draw: --weight reaches them."""
import sys
import time

from tarvo_session import eventually

# The main screens the access lock guards (each by its protect setting), by their navigation
# buttons.
GUARDED_SCREENS = ("SetupButton", "ToolButton", "MaterialButton", "FrameButton",
                   "CalibrationButton", "MaintenanceButton")
# The keypad's own keys, which ask the lock as keys always have; the step tries the screen's
# other controls.
KEYPAD = "Key"
# The setup screen's Upd SW, one of the buttons that hand the data folder to another program:
# with no drive plugged in, it saves what the screen shows and finds nothing to install.
UPDATE_SOFTWARE = "UpdateSoftware"
# The calibration screen's run buttons, and the share of the runs that install a new probe.
CALIBRATION_START = "StartButton"
INSTALL_NEW_PROBE = "InstallNewProbeButton"
INSTALL_SHARE = 0.5
# The shipped machine's access code (labday.py's).
ACCESS_CODE = "640158"


def screen_title(button):
    """The title the screen a navigation button shows begins with."""
    return {"MaintenanceButton": "Maintenance", "DiagnosticsButton": "Diagnostics"}.get(
        button, button[:-len("Button")]) + " Screen"


class GuardSteps:
    """Steps of LabDay; they use its hands (touch, enter_digits), its map and its seed."""

    GUARD_STEPS = (("guarded_touches", 0), ("update_software", 0), ("calibration", 0))

    # --- getting there --------------------------------------------------------------------

    def go_to_screen(self, button, locked):
        """The main screen of that navigation button, with the lock closed first when asked (the
        job screen's Setup button closes it, as the program does); the screen, or None when a
        box came over the way or a cycle runs."""
        self.read_map(fresh=True)
        if self.modal_window() is not None or self.cycle_running():
            return None
        if locked and self.unlocked:
            if not self.main_window_title().startswith("Job Screen") and \
                    not self.navigate("JobButton"):
                return None
            if not self.navigate("SetupButton"):
                return None
        if self.main_window_title().startswith(screen_title(button)):
            return self.main_window()
        # The job screen's column has only Setup and Frame: the others from the setup screen.
        if self.widget(self.main_window(), button) is None and \
                self.main_window_title().startswith("Job Screen") and \
                not self.navigate("SetupButton"):
            return None
        if not self.navigate(button):
            return None
        return self.main_window()

    def navigate(self, button):
        """The main screen's navigation button touched and the screen it shows waited for;
        False when the button is not there or a box came over the screen."""
        main = self.main_window()
        control = self.widget(main, button)
        if control is None or not control.get("enabled") or self.modal_window() is not None:
            return False
        if main.get("title", "").startswith("Job Screen") and button == "SetupButton":
            self.lock_closes()
        self.touch(main, control)
        eventually(lambda: self.read_map(fresh=True) and (
            self.modal_window() is not None or
            self.main_window_title().startswith(screen_title(button))), 30, 0.2)
        self.settle()
        return self.modal_window() is None and \
            self.main_window_title().startswith(screen_title(button))

    def answer_the_lock(self, right):
        """When the lock asks (its dialog in front): the code and Enter, or its Exit; whether it
        asked."""
        self.read_map(fresh=True)
        lock = self.modal_window()
        if lock is None or "Password" not in lock.get("title", ""):
            return False
        if right:
            self.enter_digits(lock, ACCESS_CODE, False)
            self.unlocked = True
        else:
            way_out = next((w for w in lock.get("widgets", []) if w.get("enabled") and
                            (w.get("name") == "KeyExit" or w.get("text") in ("Exit", "Cancel"))),
                           None)
            if way_out is not None:
                self.touch(lock, way_out)
            else:
                self.key("Escape", lock)
        self.settle()
        return True

    # --- the steps ------------------------------------------------------------------------

    def step_guarded_touches(self):
        """Someone without the code at a guarded screen: the lock closed, the screen shown by the
        navigation column, and a few of its controls that act (boxes, choosers, buttons; not
        the keypad, the navigation or what LEFT_ALONE keeps) touched one after another; each
        time the lock asks, its Exit. A box of another kind ends the step (the walk goes on
        from it)."""
        labday = sys.modules[type(self).__module__]
        target = self.random.choice(GUARDED_SCREENS)
        screen = self.go_to_screen(target, True)
        if screen is None:
            return self.step_touch()
        touched = []
        for _ in range(self.random.choice((2, 3, 4, 6))):
            self.read_map(fresh=True)
            screen = self.main_window()
            if self.modal_window() is not None or screen is None:
                break
            acting = [w for w in screen.get("widgets", []) if w.get("enabled") and
                      w["class"] in labday.TOUCHABLE and w["class"] not in ("QLabel", "QLineEdit")
                      and w["w"] > 4 and w["h"] > 4 and
                      not (w.get("name") or "").startswith(KEYPAD) and
                      w.get("name") not in labday.NAVIGATION and
                      " ".join((w.get("text") or "").split()) not in labday.LEFT_ALONE]
            if not acting:
                break
            control = self.random.choice(acting)
            self.touch(screen, control)
            self.settle()
            asked = self.answer_the_lock(False)
            touched.append(f"{control.get('name') or control.get('text')}"
                           f"{' (lock: Exit)' if asked else ''}")
        return f"guarded touches in {screen_title(target)!r}, locked: " + ", ".join(touched)

    def step_update_software(self):
        """Upd SW on the setup screen, reached afresh (the lock closed on the way), with the code
        when the lock asks; with no drive plugged in it saves what the screen shows and installs
        nothing; whatever window it opens is then left by its way out."""
        screen = self.go_to_screen("SetupButton", True)
        if screen is None:
            return self.step_touch()
        button = self.widget(screen, UPDATE_SOFTWARE)
        if button is None or not button.get("enabled") or button["w"] <= 4:
            return "update software: no Upd SW shown"
        self.touch(screen, button)
        self.settle()
        asked = self.answer_the_lock(True)
        self.read_map(fresh=True)
        opened = self.modal_window()
        if opened is not None:
            self.step_leave()
        return (f"update software{' with the code' if asked else ''}"
                f"{': ' + opened.get('title', '') + ' left' if opened is not None else ''}")

    def step_calibration(self):
        """A calibration run with the code: the calibration screen shown, and Install New Probe,
        or one step's box ticked and Start; the walk answers its prompts and busy boxes as they
        come. The setup snapshot as it stood before the run is kept for rule 2: a run stopped
        before anything of it was confirmed writes nothing."""
        screen = self.go_to_screen("CalibrationButton", False)
        if screen is None:
            return self.step_touch()
        # What stands on disk once the way here has settled, before the run is asked for.
        before = self.settled_setup()
        install = self.random.random() < INSTALL_SHARE
        if install:
            controls = [self.widget(screen, INSTALL_NEW_PROBE)]
        else:
            boxes = [w for w in screen.get("widgets", []) if w["class"] == "QCheckBox" and
                     w.get("enabled") and w["w"] > 4]
            ticked = [w for w in boxes if w.get("checked")]
            if ticked and len(ticked) != 1:
                return self.step_touch()
            box = ticked[0] if ticked else (self.random.choice(boxes) if boxes else None)
            controls = ([] if ticked else [box]) + [self.widget(screen, CALIBRATION_START)]
        if any(c is None for c in controls):
            return self.step_touch()
        names = []
        for control in controls:
            self.read_map(fresh=True)
            current = self.main_window()
            control = self.widget(current, control.get("name")) or control
            if self.modal_window() is not None or not control.get("enabled"):
                break
            self.touch(current, control)
            names.append(control.get("name"))
            self.settle()
            self.answer_the_lock(True)
        self.calibration_run = {"step": self.step_index, "before": before}
        time.sleep(0.5)
        return "calibration: " + ", ".join(names)
