#pragma once
// The job screen bound to the program's machine: the machine and its start button as the
// screen's subjects, the machine's start (reset and homing) asked for by the screen's "Home
// Carriages", with the busy box shown modally until the machine is ready, and the start-up's
// splash screen and shutdown ways. Called on the GUI thread before the screen is shown.

#include <functional>

class NMachine;
class TBusyBoxScreen;
class TJobForm;

struct TJobScreenStartupHooks {
    // The splash screen still shows (the first activation at start-up); closing it.
    std::function<bool()> splashVisible;
    std::function<void()> closeSplash;
    // The shutdown dialog's "Shut Down"; ending the program (offline).
    std::function<void()> shutDown;
    std::function<void()> terminate;
};

// `machine` and `busyBox` may be null (then their slots stay empty); both outlive the screen.
void BindJobScreenToMachine(TJobForm& form, NMachine* machine, TBusyBoxScreen* busyBox,
                            TJobScreenStartupHooks hooks);
