/*
 * Builds the machine's larger operations as lists of single actions: reset, stop, lens process
 * start, tool, probe and loader work. Each constructor reads the machine state and the runtime
 * flags while it builds, so the choice of actions reflects the moment of creation, and the base
 * class carries the list out later. Two sequences override Execute to finish at once when a test
 * at their first execution finds nothing to do. The reset is the common part that many others
 * embed, and building one can already change the automation flags and write its NC file. Mode 2
 * leaves out most of these embedded resets.
 */
#include "server/runtime/CorvanSequences.h"

#include <cmath>

#include "server/base/CommonData.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/runtime/CorvanActions.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanNCProgram.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanSourceHelpers.h"

namespace Corvan {

namespace {

// Creating a reset has effects before it runs: the constructor clears the automation flags when
// resetLoader is set and writes the "Reset" NC file when prepareFile is set. The order in which a
// caller creates its resets therefore matters.
std::unique_ptr<TCorvanAction> Reset(bool openDoor, bool lensClamped, bool vacuumOn,
                                     bool acknowledge, bool resetLoader, bool prepareFile) {
    return std::make_unique<TCorvanActionSequenceReset>(openDoor, lensClamped, vacuumOn,
                                                        acknowledge, resetLoader, prepareFile);
}

// False without a PLC object too, as ConnectionMode() then answers 0.
bool Mode2() {
    return ConnectionMode() >= 2;
}

}  // namespace

// ---------------------------------------------------------------- reset

TCorvanActionSequenceReset::TCorvanActionSequenceReset(bool openDoor, bool lensClamped,
                                                       bool vacuumOn, bool acknowledgeStrategy,
                                                       bool resetLoader, bool prepareNCProgramFile)
    : TCorvanActionSequence("Reset"),
      FResetLoader(resetLoader),
      FOpenDoor(openDoor),
      FLensClamped(lensClamped),
      FVacuumOn(false) {
    TCorvanRuntimeFlags& flags = RuntimeFlags();
    bool homingNeeded = !AxesHomed();
    if (resetLoader) {
        // Cleared before they are read below: a set AutomationOn would force the vacuum on, and a
        // set AutomationStarted would choose the automation reset program. This happens while the
        // sequence is built, even if it never runs.
        flags.AutomationOn = false;
        flags.AutomationStarted = false;
    }
    FVacuumOn = vacuumOn || flags.AutomationOn.load();

    FResetProgram = std::make_unique<TCorvanNCProgram>();
    std::string programError;
    const TCorvanResetStrategy strategy = FResetProgram->CreateResetProgram(
        flags.AutomationStarted.load() ? hrtAutomationReset : hrtManualReset,
        NCProgramFilePath("Reset"), programError, prepareNCProgramFile);
    // Without a program there is nothing to drive the axes with, so the sequence is aborted before
    // any action is added.
    if (strategy == hrsUnknown) {
        AbortAtCreation(406, programError);
        return;
    }

    const bool probesRaised = ProbesRaised();
    const bool atResetPosition = AxesAtResetPosition();
    std::string strategyText;
    // The text names only what has to be done. With lowered probes and axes away from the reset
    // position it reads "Reset probes -> " and the strategy; with neither it stays empty and no
    // acknowledgement is asked for.
    if (!probesRaised)
        strategyText = "Reset probes";
    if (!atResetPosition) {
        const std::string text = ResetStrategyText(strategy);
        strategyText += (strategyText.empty() ? "" : " -> ") + text;
    }
    if (acknowledgeStrategy && !strategyText.empty())
        AddAction(Make<TCorvanActionContinueMessage>("Reset strategy: " + strategyText));

    if (FrontDoorOpen())
        AddAction(Make<TCorvanActionCloseDoor>());
    if (RequestStatus(46).Status == 1)
        AddAction(Make<TCorvanActionDisableRemote>());
    if (RequestStatus(42).Status == 1)
        AddAction(Make<TCorvanActionDisableVelocityMove>());
    AddAction(Make<TCorvanActionTurnOffToolSpindle>());
    // Vacuum, mister and lens clamp are split into a Start action here and an End action further
    // down, with the other steps between them. Both halves test the same member or argument, so
    // each Start gets its matching End.
    if (FVacuumOn)
        AddAction(Make<TCorvanActionStartTurnOnVacuum>());
    else
        AddAction(Make<TCorvanActionStartTurnOffVacuum>());
    AddAction(Make<TCorvanActionStartTurnOffMister>());
    AddAction(Make<TCorvanActionTurnOnDrives>());

    const TCorvanServerValues server = ServerConfiguration().Get();
    for (int a = 0; a < kAxisCount; ++a) {
        // Simulated motors are left out of the comparison and cannot cause homing.
        if (server.FSimulateMotors[a])
            continue;
        const double current = AxisInfo(a).RefPkt;
        const double configured = server.FAxesReferencePoints[a];
        // A changed reference point makes homing necessary even when the axes count as homed, so
        // it is downloaded before the homing queued below. The log rounds to two decimals: 12.000
        // against 12.002 differs by more than 0.001 and is downloaded, yet prints as 12.00 ->
        // 12.00.
        if (std::fabs(current - configured) > 0.001) {
            LogServerMessage(1, 0,
                             FormatText("Will download reference point %s axis (%.2f -> %.2f)",
                                        {AxisLetter(a), current, configured}));
            homingNeeded = true;
            AddAction(Make<TCorvanActionDownloadReferencePoint>(a));
        }
    }
    AddAction(Make<TCorvanActionWaitForToolChangeEnd>());
    if (resetLoader)
        AddAction(Make<TCorvanActionAutomationCommandReset>());

    // From here to the pull-in the actions carry branch labels. An extended store selects
    // hapCondition1, where the clamp is closed and the second check runs. A tool on the spindle
    // then switches to hapCondition2: message and pull-in. Without a tool hapCondition1 goes on:
    // message, Z move, pull-in. The Z move must stay ahead of the pull-in in that branch.
    AddAction(Make<TCorvanActionCheckConditionToolStorageExtended>(hapCondition1, hapDefault));
    AddAction(Make<TCorvanActionCloseToolClamp>(), hapCondition1);
    AddAction(Make<TCorvanActionCheckConditionToolOnSpindle>(hapCondition2, hapCondition1),
              hapCondition1);
    AddAction(Make<TCorvanActionContinueMessage>(
                  "Tool on spindle -> pull in tool store -> continue reset"),
              hapCondition2);
    AddAction(Make<TCorvanActionContinueMessage>(
                  "No tool on spindle -> Move Z up -> pull in tool store -> continue reset"),
              hapCondition1);
    AddAction(Make<TCorvanActionMoveAxis>(laZ, 1.0), hapCondition1);
    AddAction(Make<TCorvanActionPullInToolStorage>(), hapCondition1);
    AddAction(Make<TCorvanActionPullInToolStorage>(), hapCondition2);

    if (!probesRaised)
        AddAction(Make<TCorvanActionSequenceResetProbes>());
    if (ProbeConfiguration().Get().FProbeType == 1 && ProbesClosed())
        AddAction(Make<TCorvanActionOpenProbes>());
    if (!lensClamped)
        AddAction(Make<TCorvanActionStartOpenLensClamp>());

    if (homingNeeded) {
        // The store is tested now, while building, so the pull-in queued above does not count:
        // with the store open the reset is refused with 554 and has to be created again.
        if (ToolStoreOpen()) {
            ViewUserMessageBox(554, GetErrorText(554), 0);
            AbortAtCreation(554, GetErrorText(554));
            return;
        }
        AddAction(Make<TCorvanActionHomeAllAxes>());
        // Start deselects the previous program by default; after homing that step is left out. It
        // has to be set here, because the program is moved into its action below.
        FResetProgram->SetDeselectPreviousProgram(false);
    }
    // Either way FResetProgram is null afterwards: the program is freed unused when the axes
    // already stand at the reset position, otherwise the action owns it.
    if (atResetPosition) {
        FResetProgram.reset();
    } else {
        AddAction(Make<TCorvanActionRunNCProgram>(std::move(FResetProgram), hcmNormal));
    }
    if (!lensClamped) {
        AddAction(Make<TCorvanActionEndOpenLensClamp>());
        AddAction(Make<TCorvanActionStartPivotLensClampBack>());
    }
    AddAction(Make<TCorvanActionCloseToolStorage>());
    AddAction(Make<TCorvanActionEndTurnOffMister>());
    if (openDoor)
        AddAction(Make<TCorvanActionOpenDoor>());
    if (!lensClamped)
        AddAction(Make<TCorvanActionEndPivotLensClampBack>());
    if (FVacuumOn)
        AddAction(Make<TCorvanActionEndTurnOnVacuum>());
    else
        AddAction(Make<TCorvanActionEndTurnOffVacuum>());
}

TCorvanActionSequenceReset::~TCorvanActionSequenceReset() = default;

// Compares the machine as it is now with the targets given at construction. The tests run in order
// and only the first that fails is logged; the loader counts only when this reset was asked to
// reset it.
bool TCorvanActionSequenceReset::ResetNeeded() const {
    const char* reason = nullptr;
    if (!AxesHomed())
        reason = "Reset needed - axes not homed";
    else if (FResetLoader && !LoaderIsReset())
        reason = "Reset needed - loader not reseted";
    else if (!ProbesRaised())
        reason = "Reset needed - probes not raised";
    else if (!ProbesClosed())
        reason = "Reset needed - probes not closed";
    else if (!AxesAtResetPosition())
        reason = "Reset needed - axes not in reset position";
    else if (LensClamped() != FLensClamped)
        reason = "Reset needed - lens clamp";
    else if (FrontDoorOpen() != FOpenDoor)
        reason = "Reset needed - door";
    else if (VacuumRunning() != FVacuumOn)
        reason = "Reset needed - vacuum";
    else if (ToolStoreOpen())
        reason = "Reset needed - tool storage open";
    if (reason == nullptr)
        return false;
    LogServerMessage(16, 0, reason);
    return true;
}

void TCorvanActionSequenceReset::Execute() {
    // Only a sequence that has not begun is tested. If nothing is needed it completes without
    // carrying out one action; once begun, it is left to the base class.
    if (FStatus == hasUnknown && !SkippedByBranch() && !ResetNeeded()) {
        FStatus = hasCompleted;
    } else {
        TCorvanActionSequence::Execute();
    }
    // Applies to the shortcut above as well, so the job lists get the current tool after a reset
    // that had nothing to do.
    if (FStatus == hasCompleted) {
        RuntimeFlags().RememberedTool = Info(51);
        RuntimeFlags().LastItemType = 0;
    }
}

// ---------------------------------------------------------------- stop

TCorvanActionSequenceStop::TCorvanActionSequenceStop() : TCorvanActionSequence("Stop") {
    AddAction(Make<TCorvanActionWaitForUnloadLoadToolChangeEnd>());
    AddAction(Make<TCorvanActionStopNCProgram>());
    AddAction(Make<TCorvanActionWaitForSpindleStop>());
    // Read before the second reset below is created, since that one clears the flag. The reset in
    // this block passes resetLoader false, so it still sees the flag and builds the automation
    // reset program.
    if (RuntimeFlags().AutomationStarted.load()) {
        AddAction(Reset(false, false, false, false, false, true));
        AddAction(Make<TCorvanActionWaitForUnloadLoadEnd>(false));
        AddAction(Make<TCorvanActionUnloadPreloadedLens>());
        AddAction(Make<TCorvanActionUnloadLoadedLens>());
    }
    // prepareFile is false because both resets use the same "Reset" file: writing it now would
    // replace the automation reset's program before that has run. This program is written when it
    // is started.
    if (!Mode2())
        AddAction(Reset(true, false, false, false, true, false));
}

// ---------------------------------------------------------------- lens process

bool ParseChuckPressure(const std::string& msg, int32_t& pressure) {
    // Accepts "CHUCK=" followed by a number with optional blanks, so "CHUCK= 250" gives 250.
    // "CHUCK=" alone and values outside 32 bits, such as 3000000000, answer false, and `pressure`
    // is then left untouched.
    const std::string prefix = "CHUCK=";
    if (msg.size() <= prefix.size() || !SameText(msg.substr(0, prefix.size()), prefix))
        return false;
    int64_t value = 0;
    if (!TryStrToInt(Trim(msg.substr(prefix.size())), value) || value < INT32_MIN ||
        value > INT32_MAX)
        return false;
    pressure = static_cast<int32_t>(value);
    return true;
}

TCorvanActionSequenceStartLensProcess::TCorvanActionSequenceStartLensProcess(bool vacuumOn,
                                                                             const std::string& msg)
    : TCorvanActionSequence("Start lens process") {
    int32_t pressure = 0;
    // A message without a valid pressure is no error; the two chuck pressure actions are just left
    // out.
    const bool withPressure = ParseChuckPressure(msg, pressure);
    if (RequestStatus(56).Result == 0 && RequestStatus(61).Result == 0)
        AddAction(Make<TCorvanActionOpenLensClamp>());
    // Read once, so that the Start and End actions of the door are either both queued or both left
    // out.
    const bool doorOpen = FrontDoorOpen();
    if (doorOpen)
        AddAction(Make<TCorvanActionStartCloseDoor>());
    AddAction(Make<TCorvanActionStartPivotLensClampOverLens>());
    if (withPressure)
        AddAction(Make<TCorvanActionStartSetChuckPressure>(pressure));
    if (vacuumOn)
        AddAction(Make<TCorvanActionStartTurnOnVacuum>());
    else
        AddAction(Make<TCorvanActionStartTurnOffVacuum>());
    if (doorOpen)
        AddAction(Make<TCorvanActionEndCloseDoor>());
    AddAction(Make<TCorvanActionEndPivotLensClampOverLens>());
    // The clamp may close only after the pivot over the lens has ended, hence its place behind
    // that End action.
    AddAction(Make<TCorvanActionStartCloseLensClamp>());
    if (withPressure)
        AddAction(Make<TCorvanActionEndSetChuckPressure>(pressure));
    if (vacuumOn)
        AddAction(Make<TCorvanActionEndTurnOnVacuum>());
    else
        AddAction(Make<TCorvanActionEndTurnOffVacuum>());
    AddAction(Make<TCorvanActionEndCloseLensClamp>());
    if (RequestStatus(46).Status == 1)
        AddAction(Make<TCorvanActionDisableRemote>());
    if (RequestStatus(42).Status == 1)
        AddAction(Make<TCorvanActionDisableVelocityMove>());
    // hapCondition2 has no actions of its own here, so that outcome just skips the Z move.
    AddAction(Make<TCorvanActionCheckConditionSpindleDroppedDown>(hapCondition1, hapCondition2));
    AddAction(Make<TCorvanActionMoveAxis>(laZ, ServerConfiguration().Get().FResetPositions[laZ]),
              hapCondition1);
}

void TCorvanActionSequenceStartLensProcess::Execute() {
    // AutomationOn is read when the sequence runs, not when it was built. With it set and Info(63)
    // at 0, the sequence completes without carrying out any action.
    if (FStatus == hasUnknown && !SkippedByBranch() && RuntimeFlags().AutomationOn.load() &&
        Info(63) == 0) {
        FStatus = hasCompleted;
        return;
    }
    TCorvanActionSequence::Execute();
}

// ---------------------------------------------------------------- tools

TCorvanActionSequenceChangeTool::TCorvanActionSequenceChangeTool(int32_t tool)
    : TCorvanActionSequence("Change tool") {
    // This reset also clears the automation flags; the one after the change leaves the loader
    // alone.
    if (!Mode2())
        AddAction(Reset(false, false, false, false, true, true));
    if (RequestStatus(42).Status == 1)
        AddAction(Make<TCorvanActionDisableVelocityMove>());
    AddAction(Make<TCorvanActionChangeTool>(tool));
    if (!Mode2())
        AddAction(Reset(false, false, false, false, false, true));
}

namespace {

void AddPresets(TCorvanActionSequence& sequence, const std::vector<int32_t>& tools) {
    if (!Mode2()) {
        sequence.AddAction(Make<TCorvanActionCloseDoor>());
        sequence.AddAction(Make<TCorvanActionPullInToolStorage>());
    }
    // Only the last preset gets true: for tools 2 and 5 the flags are false, then true.
    for (size_t i = 0; i < tools.size(); ++i)
        sequence.AddAction(Make<TCorvanActionPresetTool>(tools[i], i + 1 == tools.size()));
    if (!Mode2())
        sequence.AddAction(Make<TCorvanActionOpenDoor>());
}

}  // namespace

TCorvanActionSequencePresetAllTools::TCorvanActionSequencePresetAllTools(int32_t toolsMask)
    : TCorvanActionSequence("Preset all tools") {
    // A mask of 0 means all seven tools.
    if (toolsMask == 0)
        toolsMask = 127;
    std::vector<int32_t> tools;
    for (int32_t t = 1; t <= 7; ++t) {
        // The bits run opposite to the tool numbers: bit 6 is tool 1 and bit 0 is tool 7. A mask
        // of 65 (64 + 1) gives tools 1 and 7.
        if (toolsMask & (1 << (7 - t)))
            tools.push_back(t);
    }
    AddPresets(*this, tools);
}

TCorvanActionSequencePresetSingleTool::TCorvanActionSequencePresetSingleTool(int32_t tool)
    : TCorvanActionSequence("Preset single tool") {
    AddPresets(*this, {tool});
}

// ---------------------------------------------------------------- probes

TCorvanActionSequenceCalibrateProbes::TCorvanActionSequenceCalibrateProbes()
    : TCorvanActionSequence("Calibrate probes") {
    if (!Mode2()) {
        // lensClamped is true, so this reset contains no steps that open the clamp or pivot it
        // back.
        AddAction(Reset(false, true, false, false, true, true));
        AddAction(Make<TCorvanActionCloseDoor>());
    }
    AddAction(Make<TCorvanActionCalibrateProbes>());
}

TCorvanActionSequenceResetProbes::TCorvanActionSequenceResetProbes()
    : TCorvanActionSequence("Reset probes") {
    if ((Info(2) & 0xFF) == 1) {
        const double offsetX = CoordinateSystemConfiguration().GetOffset(laX);
        const double probeX = SharedProbeConfiguration().Get().fProbeSpindleOffset.x;
        // The probe's X without the coordinate offset must be at least 85 before the probes are
        // closed and raised. With offset 10, probe offset 20 and the axis at 60 it is 70, so the
        // axis moves to 10 + 85 - 20 = 75, which gives exactly 85. The probes are opened before
        // this move.
        if (AxisInfo(laX).IstPos - offsetX + probeX <= 85.0) {
            AddAction(Make<TCorvanActionOpenProbes>());
            AddAction(Make<TCorvanActionMoveAxis>(laX, offsetX + 85.0 - probeX));
        }
        AddAction(Make<TCorvanActionCloseProbes>());
        AddAction(Make<TCorvanActionRaiseProbes>());
    } else {
        // In this case the probes are closed but not raised, and error 553 is shown.
        AddAction(Make<TCorvanActionCloseProbes>());
        AddAction(Make<TCorvanActionShowError>(553, GetErrorText(553)));
    }
}

// ---------------------------------------------------------------- positions and loader

TCorvanActionSequenceMoveToCleanPosition::TCorvanActionSequenceMoveToCleanPosition()
    : TCorvanActionSequence("Move to clean position") {
    // Keeps the lens clamped and the vacuum on, but resets the loader, which clears the automation
    // flags at creation.
    AddAction(Reset(false, true, true, false, true, true));
    for (int a = 0; a < kAxisCount; ++a)
        AddAction(Make<TCorvanActionMoveAxis>(a, kCleanPosition[a]));
    AddAction(Make<TCorvanActionOpenDoor>());
}

TCorvanActionSequenceAutomationLoadUnload::TCorvanActionSequenceAutomationLoadUnload(
    const TCorvanAutomationLoadUnloadParameters& parameters)
    : TCorvanActionSequence("Automation load/unload") {
    // Decided at creation: a wait is queued only if an unload or load is active at that moment.
    if (UnloadLoadActive(true))
        AddAction(Make<TCorvanActionWaitForUnloadLoadEnd>(true));
    AddAction(Make<TCorvanActionAutomationLoadUnload>(parameters));
}

TCorvanActionSequenceAutomationLoadPosition::TCorvanActionSequenceAutomationLoadPosition()
    : TCorvanActionSequence("Automation load position") {
    // The clamp is opened and pivoted away before C turns. The target is the offset plus the reset
    // position: 2 and 90 give 92.
    AddAction(Make<TCorvanActionSequenceUnclampLens>());
    AddAction(
        Make<TCorvanActionMoveAxis>(laC, CoordinateSystemConfiguration().GetOffset(laC) +
                                             ServerConfiguration().Get().FResetPositions[laC]));
}

TCorvanActionSequenceAutomationCommandStart::TCorvanActionSequenceAutomationCommandStart()
    : TCorvanActionSequence("Automation start") {
    if (FrontDoorOpen())
        AddAction(Make<TCorvanActionCloseDoor>());
    // Both flags must be set before the reset is created. Its constructor reads them, turning the
    // vacuum on despite the false argument and choosing the automation reset program; resetLoader
    // has to be false, or it would clear them again.
    RuntimeFlags().AutomationOn = true;
    RuntimeFlags().AutomationStarted = true;
    AddAction(Reset(false, false, false, false, false, true));
    AddAction(Make<TCorvanActionAutomationCommandStart>());
}

TCorvanActionSequenceUnclampLens::TCorvanActionSequenceUnclampLens()
    : TCorvanActionSequence("Unclamp lens") {
    // The clamp has to be open before it pivots away from the lens.
    AddAction(Make<TCorvanActionOpenLensClamp>());
    AddAction(Make<TCorvanActionPivotLensClampBack>());
}

TCorvanActionOpenToolStorageSequence::TCorvanActionOpenToolStorageSequence()
    : TCorvanActionSequence("Open tool storage") {
    AddAction(Make<TCorvanActionOpenToolStorage>());
    AddAction(Make<TCorvanActionExtendToolStorage>());
}

TCorvanActionCloseToolStorageSequence::TCorvanActionCloseToolStorageSequence()
    : TCorvanActionSequence("Close tool storage") {
    // The reverse of opening: the storage is pulled in before it is closed.
    AddAction(Make<TCorvanActionPullInToolStorage>());
    AddAction(Make<TCorvanActionCloseToolStorage>());
}

TCorvanActionSequenceTestHomeSwitch::TCorvanActionSequenceTestHomeSwitch(int axis)
    : TCorvanActionSequence("Test home switch") {
    AddAction(Make<TCorvanActionStartTestHomeSwitch>(axis));
    AddAction(Make<TCorvanActionWaitForTestHomeSwitchEnd>());
}

}  // namespace Corvan
