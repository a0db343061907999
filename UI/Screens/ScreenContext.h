#pragma once
// What the start-up (the composition root) hands every main screen and dialog: the services
// every screen shares, passed in and never reached through a global. What one screen alone needs
// (the setup screen's host-link restart, own address, remote support and update server; the
// diagnostics screen's run settings and probe test job) is not here: that screen's factory
// captures it (TScreenParts, UI/App/MainScreens.h). The settings are always there; each of the
// others may be null where the program or a test has none (no language, no machine link, no host
// link, no access lock, no hardware monitor), and a screen checks before it uses one. The context
// and everything it points to outlive the screens.
//
// The machine comes as the narrow interfaces the screens need: the machine as a cycle drives it
// (its parts, the motion board, the readiness test) and the motion board on its own. What one
// screen alone needs of the machine object is that screen's own interface in its folder
// (`TDiagnosticsMachine`, `TSetupMachine`, `TToolMachine`, `TCalibrationMachine`,
// `TMaintenanceMachine`), made over the machine object in UI/App/ScreenMachines.cpp and handed
// to the screen by its factory. No file under UI/ outside UI/App includes the machine object's
// folder (src/machine/model/): scripts/check_layers.py checks it.

#include <functional>

class CLanguage;
class DcsContext;
class NCycle;
class NCycleMachine;
class NCycleMotion;
class NMessageService;
class NSetup;
class QObject;
class TCalibrationJobs;
class TJobSession;
class TNavigator;
class TPasswordForm;
class TStatusForm;

struct TScreenContext {
    // The current job, the queue and the hand-over rule.
    TJobSession* session = nullptr;
    // The program's settings ("setup/optoparams.ini" and the setup files); never null for a
    // screen.
    NSetup* settings = nullptr;
    // The language the screens translate into (it changes when the operator picks another).
    std::function<CLanguage*()> language;
    // The machine as a cycle needs it (parts, motion board, readiness, tool store).
    NCycleMachine* machine = nullptr;
    // The motion board.
    NCycleMotion* motion = nullptr;
    // The message-box service (blocks the calling thread until the operator answers).
    NMessageService* messages = nullptr;
    // The host link's session state.
    DcsContext* hostLink = nullptr;
    // The access lock: what a screen asks before it lets a protected change through, and what
    // guards the keys of each registered screen whose entry names a protect setting (null: no
    // lock, everything passes).
    TPasswordForm* accessLock = nullptr;
    // The wait form a screen shows over a long task (null: none).
    TStatusForm* waitForm = nullptr;
    // Hands the hardware monitor's notification to the screen on display (receiver: the
    // object its events are posted to; null: none) and answers the receiver it had before, so
    // that a dialog can hand it back when it closes.
    std::function<QObject*(QObject* receiver)> monitorNotify;
    // Hands a cycle a dialog runs to the hardware monitor, which reports its errors (null: the
    // monitor stops watching; empty: no monitor).
    std::function<void(NCycle* cycle)> watchCycle;
    // The job screen's side of the tool-size calibration, which the tool screen's and the
    // calibration screen's tool-size dialogs run (null: no job screen runs jobs).
    TCalibrationJobs* calibrationJobs = nullptr;
    // Shows the main screens.
    TNavigator* navigator = nullptr;

    CLanguage* Language() const { return language ? language() : nullptr; }
};
