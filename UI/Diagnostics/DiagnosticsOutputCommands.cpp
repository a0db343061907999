/*
 * Turns a click on an output row into one call on a machine part, with the prompts, collision
 * test, forcing and error handling around it. ClickOutput settles what must happen before the
 * call, Operate works out the force and wait flags and runs the row's function, and the
 * acknowledgement of a forced click comes after. A front door close that was sent starts a
 * one-shot watchdog, which DoorCloseTimeout answers and a click on the door's opening row stops.
 * The two position toggles go through TogglePosition instead, since their rows carry no function
 * to run.
 */
#include "UI/Diagnostics/DiagnosticsOutputCommands.h"

#include <QString>
#include <exception>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Diagnostics/DiagnosticsRefresh.h"
#include "UI/Diagnostics/DiagnosticsReport.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NSpindle.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

// The one answer to the spindle chuck question that lets the click go on; any other result ends
// it.
constexpr int kOutputOk = 1;
// OK and Cancel with the warning icon.
constexpr uint32_t kOutputOkCancelWarning = 49;

}  // namespace

// The timeout handler captures this while the connection is tied to the form, so this object must
// last as long as the form can still deliver a timeout.
TOutputCommands::TOutputCommands(TDiagnosticsForm& form, TDiagnosticsMachine* machine)
    : mForm(form), mMachine(machine) {
    mDoorWatchdog = new NShell::TFormTimer(&form, TDiagnosticsForm::kDoorWatchdogMs);
    mDoorWatchdog->setSingleShot(true);
    QObject::connect(mDoorWatchdog, &QTimer::timeout, &form, [this] { DoorCloseTimeout(); });
}

// Both pointers stay null until this has run, so it has to come before the first click on a
// spindle clamp or probe row.
void TOutputCommands::CreateMessages() {
    TDiagnosticsControls& controls = mForm.Controls();
    mProbeCollide = controls.Add<CMsgBox>("MSG_PROBE_COLLIDE");
    mProbeCollide->SetTexts("Error", "Probe collision would occur.");
    mSpindleChuck = controls.Add<CMsgBox>("MSG_SPINDLE_CHUCK");
    mSpindleChuck->SetTexts("Warning", "Hold tool in place, and\npress OK to open spindle chuck.");
}

void TOutputCommands::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

void TOutputCommands::AcknowledgeForced(const char* control) {
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3,
                "Bypass Logic Mode: %s forced, the PLC's errors acknowledged", control);
    try {
        mMachine->AcknowledgeErrors();
    } catch (const NException& e) {
        NDiagnostics::ReportError(e.GetNumber());
    }
}

// The C axis (0) or the spindle's X axis (1), collision-checked as the home move is; the toggle
// flips only after a move that was made.
void TOutputCommands::TogglePosition(const TDiagnosticsOutput& output) {
    const bool cAxis = output.index == 0;
    const bool toggle = cAxis ? mCAxisToggle : mSpindleToggle;
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    bool moved = false;
    NDiagnostics::Guarded(output.control, [&] {
        // The target starts as the present position and one coordinate is changed, with the mask
        // naming that same axis. As the C toggle begins as true, the first click aims at the
        // loading position and, once that move was made, the second aims at the C of preset 0.
        NCS_AxisPosition target = coordinates->GetAxisPosition();
        const NCS_AxisPosition home = coordinates->GetPresetAxisPosition(0);
        if (cAxis) {
            target.mC = toggle ? coordinates->GetAutomationCLoadingPosition() : home.mC;
        } else {
            target.mX = toggle ? 300.0 : home.mX;
        }
        moved = coordinates->MoveTo(target, cAxis ? 20.0 : 100.0, mMachine->GetCollisionConfig(),
                                    cAxis ? NCoordinateSystem::kMaskC : NCoordinateSystem::kMaskX);
    });
    // Still false when the guarded body threw or MoveTo returned false, so the next click aims at
    // the same target again.
    if (moved) {
        (cAxis ? mCAxisToggle : mSpindleToggle) = !toggle;
    }
}

void TOutputCommands::ClickOutput(const TDiagnosticsOutput& output) {
    using D = TOutputDeviation;
    if (mMachine == nullptr) {
        FocusStatusBar();
        return;
    }
    // Read once for the whole click, so that the call and the acknowledgement after it agree even
    // if the mode changes in between.
    const bool bypass = mForm.IsBypassed();
    // These rows have a null operate, so they must leave before Operate would call it. The bypass
    // mode has no effect on them.
    if (output.deviation == D::PositionToggle) {
        TogglePosition(output);
        FocusStatusBar();
        return;
    }
    // Asked only while the clamp is not open yet; bypass does not skip the question.
    if (output.deviation == D::SpindleClamp && !mMachine->GetSpindle()->IsClampOpen() &&
        mSpindleChuck->Show(kOutputOkCancelWarning) != kOutputOk) {
        FocusStatusBar();
        return;
    }
    if (output.deviation == D::ProbeMove) {
        CDS::NCollisionConfig config = mMachine->GetCollisionConfig();
        // The present position is tested with the probe as it will be after the move: index 1
        // tests it lowered, index 0 not lowered. The test runs under bypass too, and a refusal
        // ends the click before anything is sent.
        config.mProbeLowered = output.index == 1;
        try {
            NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
            coordinates->CheckPosition(coordinates->GetAxisPosition(), config);
        } catch (const NException&) {
            mProbeCollide->Show(0);
            return;
        }
    }
    // A timeout left from an earlier close would otherwise report a door that was since opened by
    // hand as one that failed to close.
    if (output.deviation == D::OpenDoor) {
        mDoorWatchdog->stop();
    }
    const bool loader = mMachine->GetAutomationSystem() != nullptr;
    // Bypass does not lift these two conditions: with loader type 1, for example, neither slide
    // row reaches Operate.
    const bool skip = (output.loader && !loader) ||
                      (output.deviation == D::Slide && mMachine->GetLoaderType() != 0);
    if (!skip) {
        Operate(output, bypass);
    }
    if (bypass && output.deviation != D::NoAcknowledge) {
        AcknowledgeForced(output.control);
    }
    if (output.deviation == D::GripperRefresh) {
        mForm.Refresh().LoaderArm();
    }
    FocusStatusBar();
}

void TOutputCommands::Operate(const TDiagnosticsOutput& output, bool bypass) {
    using D = TOutputDeviation;
    // Two force modes narrow the bypass. With bypass on and the front door open, BypassDoorClosed
    // gives force false, so the row's check decides as in a normal click.
    bool force = bypass;
    if (output.force == TOutputForce::BypassDoorClosed) {
        force = bypass && mMachine->GetFrontDoor()->IsClosed();
    } else if (output.force == TOutputForce::BypassTechnician) {
        force = bypass && mMachine->GetTechnicianType() > 0;
    }
    TOutputCall call;
    call.force = force;
    // Follows bypass, not the narrowed force. With bypass on, Yes still waits and UnlessBypassed
    // does not; No and None give false in both modes.
    call.wait =
        output.wait == TOutputWait::Yes || (output.wait == TOutputWait::UnlessBypassed && !bypass);
    call.chuckForce = mForm.Service().GetChuckForce();
    call.index = output.index;
    bool sent = false;
    try {
        // Force skips the check altogether, and a null check means that the row has no condition
        // to meet.
        if (force || output.check == nullptr || output.check(*mMachine)) {
            if (force) {
                NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3,
                            "Bypass Logic Mode: %s forced", output.control);
            }
            output.operate(*mMachine, call);
            sent = true;
        }
        // The watchdog watches a close that was sent; a click that sent nothing leaves it.
        if (output.deviation == D::CloseDoor && sent) {
            mDoorWatchdog->SetClockInterval(TDiagnosticsForm::kDoorWatchdogMs);
            mDoorWatchdog->Start();
        }
    } catch (const NException& e) {
        // A failed close is answered by a forced opening that does not wait. Errors are
        // acknowledged before it and once more after it, and only then is the failure of the close
        // itself reported.
        if (output.deviation == D::CloseDoor) {
            mMachine->AcknowledgeErrors();
            NDiagnostics::Guarded("Reopening the front door",
                                  [this] { mMachine->GetFrontDoor()->Open(false, true); });
            mMachine->AcknowledgeErrors();
        }
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 2, "%s failed: %d", output.control,
                    e.GetNumber());
        NDiagnostics::ReportError(e.GetNumber());
    } catch (const std::exception& e) {
        // Any other failure of the part's move is told, not thrown past the screen.
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 1, "%s failed: %s", output.control,
                    e.what());
        CMsgBox failed("MSG_OUTPUT_FAILED");
        // Captions may hold line breaks for their buttons, which simplified() turns into single
        // spaces: "Close Probe\nTips" is shown as "Close Probe Tips".
        failed.SetTexts("Error", QStringLiteral("%1 failed:\n%2")
                                     .arg(QString::fromUtf8(output.caption).simplified(),
                                          QString::fromUtf8(e.what())));
        failed.Show(0);
    }
}

void TOutputCommands::CloseClamp() {
    if (mMachine != nullptr) {
        // No condition is asked here, unlike in the table's rows: the bypass state is handed to
        // the clamp's Close along with the chuck force.
        const bool bypass = mForm.IsBypassed();
        const int32_t force = mForm.Service().GetChuckForce();
        NDiagnostics::Guarded("Close Clamp", [this, bypass, force] {
            mMachine->GetLensClamp()->Close(force, bypass);
        });
        if (bypass) {
            AcknowledgeForced("CloseClampButton");
        }
    }
    FocusStatusBar();
}

void TOutputCommands::OpenClamp() {
    if (mMachine != nullptr) {
        const bool bypass = mForm.IsBypassed();
        NDiagnostics::Guarded("Open Clamp",
                              [this, bypass] { mMachine->GetLensClamp()->Open(bypass); });
        if (bypass) {
            AcknowledgeForced("OpenClampButton");
        }
    }
    FocusStatusBar();
}

// A failure is reported by its number.
void TOutputCommands::ChuckVacuumOrAir(int32_t which) {
    if (mMachine != nullptr) {
        NDiagnostics::Guarded("Chuck vacuum or air", [this, which] {
            NLensClamp* clamp = mMachine->GetLensClamp();
            // Any value outside 0 to 2 ends in the default and turns the air off.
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
                default:
                    clamp->TurnChuckAirOff();
                    break;
            }
        });
    }
    FocusStatusBar();
}

void TOutputCommands::DoorCloseTimeout() {
    mDoorWatchdog->stop();
    if (mMachine == nullptr) {
        return;
    }
    // Acknowledged before the door is looked at, so this happens for a closed door as well; that
    // case then ends without a report.
    mMachine->AcknowledgeErrors();
    if (mMachine->GetFrontDoor()->IsClosed()) {
        return;
    }
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 2,
                "The front door did not close in time: it is opened again");
    NDiagnostics::Guarded("Reopening the front door",
                          [this] { mMachine->GetFrontDoor()->Open(false, true); });
    mMachine->AcknowledgeErrors();
    NDiagnostics::ReportError(TDiagnosticsForm::kDoorCloseTimedOut);
}
