// The diagnostics screen's handlers: the output table's click, the lens clamp's sequences, the
// front door's close watchdog, homing, the spindle, the remote, the restart and the chuck force.

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <exception>

#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& DiagnosticsLog() {
    static const NLogSource source("DiagnosticsScreen");
    return source;
}

// What Show returns for OK; the handlers take any other answer as a refusal.
constexpr int kOk = 1;
// OK and Cancel with the warning icon.
constexpr uint32_t kOkCancelWarning = 49;

}  // namespace

// Runs the action and turns an NException into a log entry and a report by its number, so the
// caller goes on with its next step as if the action had returned. Exceptions of other types pass
// through. An action that has to tell success from failure sets a captured flag, as the toggle
// move in ClickOutput does.
void TDiagnosticsForm::Guarded(const char* what, const std::function<void()>& action) {
    try {
        action();
    } catch (const NException& e) {
        NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 2, "%s failed: %d", what, e.GetNumber());
        ReportError(e.GetNumber());
    }
}

// Needs a machine; the callers have checked for one. A failure to acknowledge is reported here, so
// the caller still gets to its last steps.
void TDiagnosticsForm::AcknowledgeForced(const char* control) {
    NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 3,
                "Bypass Logic Mode: %s forced, the PLC's errors acknowledged", control);
    try {
        mMachine->AcknowledgeErrors();
    } catch (const NException& e) {
        ReportError(e.GetNumber());
    }
}

// Runs one row of the output table. The position toggle is handled whole at the top and leaves.
// The clamp, probe and door rows only put a question, a collision check or a stopped watchdog
// before the common path, which works out force and wait, asks the row's check and calls its
// operate. In bypass mode the PLC's errors are acknowledged afterwards.
void TDiagnosticsForm::ClickOutput(const TDiagnosticsOutput& output) {
    using D = TOutputDeviation;
    if (mMachine == nullptr) {
        GetStatusBar()->setFocus();
        return;
    }
    // Read once, so that force, wait and the acknowledgement at the end agree even if the mode
    // changes while a message box is up.
    const bool bypass = IsBypassed();
    if (output.deviation == D::PositionToggle) {
        // The C axis (0) or the spindle's X axis (1), collision-checked as the home move is; the
        // toggle flips only after a move that was made.
        const bool cAxis = output.index == 0;
        const bool toggle = cAxis ? mCAxisToggle : mSpindleToggle;
        NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
        // Stays false when anything in the action throws, since Guarded swallows the NException
        // before the assignment is made.
        bool moved = false;
        Guarded(output.control, [&] {
            // The target is the present position with one axis replaced, and the mask below names
            // that same axis. Index 0 goes to the C loading position when its toggle is set and to
            // C home when it is not; any other index goes to X 300 or to X home.
            NCS_AxisPosition target = coordinates->GetAxisPosition();
            const NCS_AxisPosition home = coordinates->GetPresetAxisPosition(0);
            if (cAxis) {
                target.mC = toggle ? coordinates->GetAutomationCLoadingPosition() : home.mC;
            } else {
                target.mX = toggle ? 300.0 : home.mX;
            }
            moved =
                coordinates->MoveTo(target, cAxis ? 20.0 : 100.0, mMachine->GetCollisionConfig(),
                                    cAxis ? NCoordinateSystem::kMaskC : NCoordinateSystem::kMaskX);
        });
        if (moved) {
            (cAxis ? mCAxisToggle : mSpindleToggle) = !toggle;
        }
        GetStatusBar()->setFocus();
        return;
    }
    // The operands run left to right, so the question comes up only for the clamp row and only
    // while the clamp is not open. Any answer but OK leaves with nothing sent.
    if (output.deviation == D::SpindleClamp && !mMachine->GetSpindle()->IsClampOpen() &&
        mSpindleChuck->Show(kOkCancelWarning) != kOk) {
        GetStatusBar()->setFocus();
        return;
    }
    if (output.deviation == D::ProbeMove) {
        // Tests the present axis position against the probe state the click would bring, index 1
        // being lowered, before anything is sent. The configuration is a local copy, so the
        // machine's own is not changed by the trial.
        CDS::NCollisionConfig config = mMachine->GetCollisionConfig();
        config.mProbeLowered = output.index == 1;
        try {
            NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
            coordinates->CheckPosition(coordinates->GetAxisPosition(), config);
        } catch (const NException&) {
            mProbeCollide->Show(0);
            return;
        }
    }
    if (output.deviation == D::OpenDoor) {
        // A watchdog still running from an earlier close would find the door open and report a
        // close that timed out.
        mDoorWatchdog->stop();
    }
    const bool loader = mMachine->GetAutomationSystem() != nullptr;
    // A loader row needs an automation system, and the slide row runs only with loader type 0. A
    // skipped row still reaches the steps after this block.
    const bool skip = (output.loader && !loader) ||
                      (output.deviation == D::Slide && mMachine->GetLoaderType() != 0);
    if (!skip) {
        // Bypass forces a row unless the row narrows it: BypassDoorClosed also wants the front
        // door closed, BypassTechnician a technician type above 0. Bypass with the door open
        // therefore gives force false for the first kind, and the row's own check counts again.
        bool force = bypass;
        if (output.force == TOutputForce::BypassDoorClosed) {
            force = bypass && mMachine->GetFrontDoor()->IsClosed();
        } else if (output.force == TOutputForce::BypassTechnician) {
            force = bypass && mMachine->GetTechnicianType() > 0;
        }
        TOutputCall call;
        call.force = force;
        // UnlessBypassed goes by the bypass mode and not by force. A row that was denied force
        // because the door is open still does not wait while bypass is on.
        call.wait = output.wait == TOutputWait::Yes ||
                    (output.wait == TOutputWait::UnlessBypassed && !bypass);
        call.chuckForce = mChuckForce;
        call.index = output.index;
        bool sent = false;
        try {
            // Force skips the check, and a row without a check goes through as well. A check that
            // refuses leaves sent false and raises no message.
            if (force || output.check == nullptr || output.check(*mMachine)) {
                if (force) {
                    NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 3,
                                "Bypass Logic Mode: %s forced", output.control);
                }
                output.operate(*mMachine, call);
                sent = true;
            }
            // The watchdog watches a close that was sent; a click that sent nothing leaves it.
            if (output.deviation == D::CloseDoor && sent) {
                mDoorWatchdog->SetClockInterval(kDoorWatchdogMs);
                mDoorWatchdog->Start();
            }
        } catch (const NException& e) {
            if (output.deviation == D::CloseDoor) {
                mMachine->AcknowledgeErrors();
                // Guarded reports a failed reopening by itself, so the report of the failed close
                // further down still follows.
                Guarded("Reopening the front door",
                        [this] { mMachine->GetFrontDoor()->Open(false, true); });
                mMachine->AcknowledgeErrors();
            }
            NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 2, "%s failed: %d", output.control,
                        e.GetNumber());
            ReportError(e.GetNumber());
        } catch (const std::exception& e) {
            // Any other failure of the part's move is told, not thrown past the screen.
            NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 1, "%s failed: %s", output.control,
                        e.what());
            CMsgBox failed("MSG_OUTPUT_FAILED");
            failed.SetTexts("Error", QStringLiteral("%1 failed:\n%2")
                                         .arg(QString::fromUtf8(output.caption).simplified(),
                                              QString::fromUtf8(e.what())));
            failed.Show(0);
        }
    }
    if (bypass && output.deviation != D::NoAcknowledge) {
        AcknowledgeForced(output.control);
    }
    if (output.deviation == D::GripperRefresh) {
        mRefresh->LoaderArm();
    }
    GetStatusBar()->setFocus();
}

// Closes with the chuck force last taken by ApplyChuckForce. Guarded has already dealt with a
// failure, so in bypass mode the PLC's errors are acknowledged after a failed close too.
void TDiagnosticsForm::CloseClamp() {
    if (mMachine != nullptr) {
        const bool bypass = IsBypassed();
        Guarded("Close Clamp",
                [this, bypass] { mMachine->GetLensClamp()->Close(mChuckForce, bypass); });
        if (bypass) {
            AcknowledgeForced("CloseClampButton");
        }
    }
    GetStatusBar()->setFocus();
}

// Works as CloseClamp does, with no chuck force to hand on.
void TDiagnosticsForm::OpenClamp() {
    if (mMachine != nullptr) {
        const bool bypass = IsBypassed();
        Guarded("Open Clamp", [this, bypass] { mMachine->GetLensClamp()->Open(bypass); });
        if (bypass) {
            AcknowledgeForced("OpenClampButton");
        }
    }
    GetStatusBar()->setFocus();
}

// 0 vacuum on, 1 vacuum off, 2 air on, 3 air off; a failure is reported by its number.
void TDiagnosticsForm::ChuckVacuumOrAir(int32_t which) {
    if (mMachine != nullptr) {
        Guarded("Chuck vacuum or air", [this, which] {
            NLensClamp* clamp = mMachine->GetLensClamp();
            switch (which) {
                case 0:
                    clamp->TurnChuckVacuumOn();
                    break;
                case 1:
                    clamp->TurnChuckVacuumOff();
                    break;
                case 2:
                    clamp->TurnChuckAirOn();
                    break;
                // Takes 3 and any value outside 0 to 2, so an unexpected number turns the air off.
                default:
                    clamp->TurnChuckAirOff();
                    break;
            }
        });
    }
    GetStatusBar()->setFocus();
}

// The watchdog's tick after a close was sent. The timer is stopped first, so one close gives one
// verdict. A door that is closed by now only has the PLC's errors acknowledged; any other door is
// opened again and the time-out is reported.
void TDiagnosticsForm::DoorCloseTimeout() {
    mDoorWatchdog->stop();
    if (mMachine == nullptr) {
        return;
    }
    mMachine->AcknowledgeErrors();
    if (mMachine->GetFrontDoor()->IsClosed()) {
        return;
    }
    NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 2,
                "The front door did not close in time: it is opened again");
    Guarded("Reopening the front door", [this] { mMachine->GetFrontDoor()->Open(false, true); });
    mMachine->AcknowledgeErrors();
    ReportError(kDoorCloseTimedOut);
}

// Homes one axis with the standard PID set; the edging set comes back and the busy box closes
// whatever happens, and a home that did not end on the home flag is reported.
void TDiagnosticsForm::HomeAxis(char letter) {
    if (mMachine == nullptr) {
        GetStatusBar()->setFocus();
        return;
    }
    // Made at first use and kept; ResetClick uses the same box.
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    mBusyBox->HideAbort();
    mBusyBox->ShowWithoutLoop();
    // Draws the box at once instead of leaving it to the event loop, to which this method returns
    // only after the homing is over.
    mBusyBox->repaint();
    NHandController* remote = mMachine->GetHandController();
    // A remote that cannot be left is reported, but the homing goes on.
    if (remote->CanDisableRemote()) {
        Guarded("Remote off", [remote] { remote->DisableRemote(false); });
    }
    BnrMotionSystem* board = mMachine->GetMotionBoard();
    NAxis* axis = mMachine->GetAxis(letter);
    bool homed = false;
    try {
        // The PID set has to change before the move starts. A failure here jumps to the catch, so
        // the axis does not home with the wrong set.
        board->UseStandardPid();
        axis->Home();
        const int32_t result = axis->WaitForMoveDone(10000);
        NUtils::NClock::Sleep(1000);
        // A home ends stopped (8) or reached (1) on its home flag; a time-out (2) or no flag is
        // a failed home.
        homed = result != 2 && axis->IsHomed();
        // Result 8 with the flag set counts as homed. Result 2 does not, even with the flag set,
        // and neither does result 1 without it.
        NLog::Write(DiagnosticsLog(), NLogCategory::Ui, homed ? 5 : 1,
                    "Homing the %c axis: wait %d, home flag %d", letter, result,
                    axis->IsHomed() ? 1 : 0);
    } catch (const NException& e) {
        ReportError(e.GetNumber());
        homed = true;  // reported by its own number
    }
    // In a try of its own, so the set is switched back after a homing that threw, and a failure of
    // the switch still lets the busy box close.
    try {
        board->UseEdgingOrProbingPid();
        NLog::Write(DiagnosticsLog(), NLogCategory::Ui, 5, "The edging PID set is back");
    } catch (const NException& e) {
        ReportError(e.GetNumber());
    }
    mBusyBox->done(0);
    // A homing that threw has set homed to true, so it does not get a second report here.
    if (!homed) {
        ReportError(TDiagnosticsMachine::kHomingFailed);
    }
    GetStatusBar()->setFocus();
}

// The ten move buttons move nothing: they only take the hand controller out of remote.
void TDiagnosticsForm::MoveAxisButton() {
    if (mMachine != nullptr && mMachine->GetHandController()->CanDisableRemote()) {
        Guarded("Remote off", [this] { mMachine->GetHandController()->DisableRemote(false); });
    }
    GetStatusBar()->setFocus();
}

// Off and on are asked separately, so a spindle that reports neither is left alone by the click.
void TDiagnosticsForm::SpindleClick() {
    if (mMachine != nullptr) {
        Guarded("Spindle", [this] {
            NSpindle* spindle = mMachine->GetSpindle();
            if (spindle->IsOff()) {
                spindle->TurnOn(mRpm, false);
            } else if (spindle->IsOn()) {
                spindle->TurnOff();
            }
        });
    }
    GetStatusBar()->setFocus();
}

// Keeps mRpm within 0 to 30: a step of 5 from 28 gives 30. A spindle that is on gets the new speed
// at once; otherwise the value waits for the next SpindleClick.
void TDiagnosticsForm::ChangeRpm(int32_t step) {
    mRpm = std::clamp(mRpm + step, 0, 30);
    if (mMachine != nullptr && mMachine->GetSpindle()->IsOn()) {
        Guarded("Spindle speed", [this] { mMachine->GetSpindle()->TurnOn(mRpm, false); });
    }
    mRefresh->Axes();
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::ResetClick() {
    // Without a machine the question is not even asked. Only OK requests the start and brings up
    // the busy box.
    if (mMachine != nullptr && mHomeCarriages->Show(kOkCancelWarning) == kOk) {
        mMachine->RequestStart();
        if (mBusyBox == nullptr) {
            mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
        }
        mBusyBox->HideAbort();
        // The machine's READY closes it (the observer).
        mBusyBox->open();
    }
    GetStatusBar()->setFocus();
}

// The hand controller's own answers choose the direction. If it can neither enter nor leave
// remote, the click changes nothing.
void TDiagnosticsForm::EnableRemoteClick() {
    if (mMachine != nullptr) {
        Guarded("Remote", [this] {
            NHandController* remote = mMachine->GetHandController();
            if (remote->CanEnableRemote()) {
                remote->EnableRemote(false);
            } else if (remote->CanDisableRemote()) {
                remote->DisableRemote(false);
            }
        });
    }
    GetStatusBar()->setFocus();
}

// Takes the bar's value as the chuck force. An unchanged value returns early unless always is set,
// which sends it to the clamp again. The value is stored even without a machine.
void TDiagnosticsForm::ApplyChuckForce(bool always) {
    const int32_t pounds = mChuckForceBar->value();
    if (pounds == mChuckForce && !always) {
        return;
    }
    mChuckForce = pounds;
    Edit("ChuckPressureEdit")->setText(QString::number(pounds));
    if (mMachine != nullptr) {
        Guarded("Chuck force", [this, pounds] {
            NLensClamp* clamp = mMachine->GetLensClamp();
            // The order matters: the newtons are asked of the clamp after it has the new pounds.
            // If setting them throws, the newton field keeps its old text.
            clamp->SetChuckPressure(pounds);
            Edit("PressureNEdit")->setText(QString::number(clamp->GetChuckForceNewtons(), 'f', 3));
        });
    }
    GetStatusBar()->setFocus();
}
