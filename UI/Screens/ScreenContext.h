#pragma once
// What the start-up (the composition root) hands every main screen and dialog: the services a
// screen uses, passed in and never reached through a global. The settings are always there; each
// of the others may be null where the program or a test has none (no language, no machine link,
// no host link, no hardware monitor), and a screen checks before it uses one. The context and
// everything it points to outlive the screens.
//
// The machine comes as the narrow interfaces the screens need: the machine as a cycle drives it
// (its parts, the motion board, the readiness test) and the motion board on its own. What one
// screen alone needs of the machine object is that screen's own interface in its folder
// (`TDiagnosticsMachine`, `TSetupMachine`, `TToolMachine`, `TCalibrationMachine`,
// `TMaintenanceMachine`), made over the machine object in UI/App/ScreenMachines.cpp and handed
// to the screen by its factory. No file under UI/ outside UI/App includes the machine object's
// folder (src/machine/model/): scripts/check_layers.py checks it.

#include <functional>
#include <string>

#include "UI/Settings/UpdateServer.h"

class CLanguage;
class DcsContext;
class NCycle;
class NCycleMachine;
class NCycleMotion;
class NMessageService;
class NSetup;
class QObject;
class TCalibrationJobs;
struct TRunSettings;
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
    // The job screen's side of the tool-size calibration (null: no job screen runs jobs).
    TCalibrationJobs* calibrationJobs = nullptr;
    // The job screen's probe repeatability run: it enters the built-in test job and presses
    // Start itself once the job is in (empty: no job screen runs jobs).
    std::function<void()> probeTestJob;
    // Shows the main screens.
    TNavigator* navigator = nullptr;
    // The operation mode and its companions, chosen on the diagnostics screen.
    TRunSettings* runSettings = nullptr;
    // Closes the host link and starts it again from the current settings (empty: no host
    // link). Runs on a worker thread while the screen waits.
    std::function<void()> restartHostLink;
    // Files a frame file from outside (a USB drive) in the frame library, asking before it
    // replaces a different frame of the same name (empty: no frame library).
    std::function<void(const std::string& path)> importFrameFile;
    // This computer's own address outside the machine-control network (empty: none known).
    std::function<std::string()> ownAddress;
    // The remote-support program (absolute path; empty: none) and the program name whose
    // process shows that it is up (empty: the started program's own name).
    std::string remoteSupport;
    std::string remoteSupportProcess;
    // The internet update's server and accounts (Tarvo.ini).
    TUpdateServer updateServer;
    // The frame editor's version as the screens show it ("= V2.05", or "<not installed>").
    std::string frameEditorVersion = "<not installed>";

    CLanguage* Language() const { return language ? language() : nullptr; }
};
