#pragma once
// The concrete machine actions of the server: one class per PLC operation (doors, lens clamp and
// its pivot, chuck pressure, spindle, probes, vacuum, mister, tool store, tool clamp, tools,
// axes, NC stop, loader commands, waits, condition checks and operator messages).
//
// Most of them share one shape, TCorvanRequestAction: an optional hold before starting, an
// optional test that the machine is already in the target state, one request, and the tests
// of the running action. A complete action sends and waits; a start action (name "Start ...")
// sends, ignores the send result and completes in the same step; an end action ("End ...")
// sends nothing, takes its start time when it starts and waits for the same target with its own
// time-out, so that a sequence can have the PLC work on several requests at once.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

class TCorvanRequestAction : public TCorvanAction {
public:
    enum class TKind { Complete, StartOnly, EndOnly };
    struct TDef {
        TKind kind = TKind::Complete;
        int32_t request = -1;  // -1: nothing is sent
        int32_t p1 = 0;
        double p2 = 0.0;
        int32_t p4 = 0;
        double p5 = 0.0;
        std::function<bool()> hold;         // while true the action does not start
        std::function<bool()> alreadyDone;  // at the start: completes without a request
        std::function<bool()> done;         // null: done at once
        std::function<bool()> abort;        // the PLC finished without reaching the target
        bool testDoneAtStart = true;        // an end action tests in its first step
    };

    TCorvanRequestAction(std::string name, uint32_t maxTime, TDef def);
    void Execute() override;

protected:
    // At the start, before the already-done test (to take values from the PLC).
    virtual void BeforeStart() {}
    // After a request that the PLC took.
    virtual void AfterSend() {}
    virtual void OnCompleted() {}

    TDef fDef;
};

// ---- doors, lens clamp, pivot, chuck pressure
class TCorvanActionOpenDoor : public TCorvanRequestAction {
public:
    TCorvanActionOpenDoor();
};
class TCorvanActionCloseDoor : public TCorvanRequestAction {
public:
    TCorvanActionCloseDoor();
};
class TCorvanActionStartCloseDoor : public TCorvanRequestAction {
public:
    TCorvanActionStartCloseDoor();
};
class TCorvanActionEndCloseDoor : public TCorvanRequestAction {
public:
    TCorvanActionEndCloseDoor();
};
class TCorvanActionStartOpenLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionStartOpenLensClamp();
};
class TCorvanActionOpenLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionOpenLensClamp();
};
class TCorvanActionEndOpenLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionEndOpenLensClamp();
};
class TCorvanActionStartCloseLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionStartCloseLensClamp();
};
class TCorvanActionCloseLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionCloseLensClamp();
};
class TCorvanActionEndCloseLensClamp : public TCorvanRequestAction {
public:
    TCorvanActionEndCloseLensClamp();
};
class TCorvanActionStartSetChuckPressure : public TCorvanRequestAction {
public:
    explicit TCorvanActionStartSetChuckPressure(int32_t pressure);
};
class TCorvanActionEndSetChuckPressure : public TCorvanRequestAction {
public:
    explicit TCorvanActionEndSetChuckPressure(int32_t pressure);
};
class TCorvanActionStartPivotLensClampOverLens : public TCorvanRequestAction {
public:
    TCorvanActionStartPivotLensClampOverLens();
};
class TCorvanActionEndPivotLensClampOverLens : public TCorvanRequestAction {
public:
    TCorvanActionEndPivotLensClampOverLens();
};
class TCorvanActionStartPivotLensClampBack : public TCorvanRequestAction {
public:
    TCorvanActionStartPivotLensClampBack();
};
class TCorvanActionPivotLensClampBack : public TCorvanRequestAction {
public:
    TCorvanActionPivotLensClampBack();
};
class TCorvanActionEndPivotLensClampBack : public TCorvanRequestAction {
public:
    TCorvanActionEndPivotLensClampBack();
};

// ---- spindle, probes, vacuum, mister
class TCorvanActionTurnOnToolSpindle : public TCorvanRequestAction {
public:
    explicit TCorvanActionTurnOnToolSpindle(int32_t rpm);
};
class TCorvanActionTurnOffToolSpindle : public TCorvanRequestAction {
public:
    TCorvanActionTurnOffToolSpindle();
};
class TCorvanActionRaiseProbes : public TCorvanRequestAction {
public:
    TCorvanActionRaiseProbes();
};
class TCorvanActionOpenProbes : public TCorvanRequestAction {
public:
    TCorvanActionOpenProbes();
};
class TCorvanActionCloseProbes : public TCorvanRequestAction {
public:
    TCorvanActionCloseProbes();
};
// Deletes the old probe file, has the PLC record a new one, and fits the calibration to it; a
// calibration that cannot be fitted aborts the action with its error.
class TCorvanActionCalibrateProbes : public TCorvanRequestAction {
public:
    TCorvanActionCalibrateProbes();

protected:
    void BeforeStart() override;
    void OnCompleted() override;
};
class TCorvanActionStartTurnOnVacuum : public TCorvanRequestAction {
public:
    TCorvanActionStartTurnOnVacuum();
};
class TCorvanActionTurnOnVacuum : public TCorvanRequestAction {
public:
    TCorvanActionTurnOnVacuum();
};
class TCorvanActionEndTurnOnVacuum : public TCorvanRequestAction {
public:
    TCorvanActionEndTurnOnVacuum();
};
class TCorvanActionStartTurnOffVacuum : public TCorvanRequestAction {
public:
    TCorvanActionStartTurnOffVacuum();
};
class TCorvanActionTurnOffVacuum : public TCorvanRequestAction {
public:
    TCorvanActionTurnOffVacuum();
};
class TCorvanActionEndTurnOffVacuum : public TCorvanRequestAction {
public:
    TCorvanActionEndTurnOffVacuum();
};
class TCorvanActionTurnOnMister : public TCorvanRequestAction {
public:
    TCorvanActionTurnOnMister();
};
class TCorvanActionStartTurnOffMister : public TCorvanRequestAction {
public:
    TCorvanActionStartTurnOffMister();
};
class TCorvanActionTurnOffMister : public TCorvanRequestAction {
public:
    TCorvanActionTurnOffMister();
};
class TCorvanActionEndTurnOffMister : public TCorvanRequestAction {
public:
    TCorvanActionEndTurnOffMister();
};

// ---- tool store, tool clamp, tools
class TCorvanActionOpenToolStorage : public TCorvanRequestAction {
public:
    TCorvanActionOpenToolStorage();
};
class TCorvanActionCloseToolStorage : public TCorvanRequestAction {
public:
    TCorvanActionCloseToolStorage();
};
class TCorvanActionExtendToolStorage : public TCorvanRequestAction {
public:
    TCorvanActionExtendToolStorage();
};
class TCorvanActionPullInToolStorage : public TCorvanRequestAction {
public:
    TCorvanActionPullInToolStorage();
};
class TCorvanActionWaitForToolChangeEnd : public TCorvanRequestAction {
public:
    TCorvanActionWaitForToolChangeEnd();
};
class TCorvanActionOpenToolClamp : public TCorvanRequestAction {
public:
    TCorvanActionOpenToolClamp();
};
class TCorvanActionCloseToolClamp : public TCorvanRequestAction {
public:
    TCorvanActionCloseToolClamp();
};
class TCorvanActionSetCurrentTool : public TCorvanRequestAction {
public:
    explicit TCorvanActionSetCurrentTool(int32_t tool);
};
class TCorvanActionChangeTool : public TCorvanRequestAction {
public:
    explicit TCorvanActionChangeTool(int32_t tool);
};
// Measures a tool's length; when its own tool ends on the spindle, the length is stored and
// written to the host's settings.
class TCorvanActionPresetTool : public TCorvanRequestAction {
public:
    TCorvanActionPresetTool(int32_t tool, bool closeToolStorage);

protected:
    void OnCompleted() override;

private:
    int32_t FTool;
};

// ---- axes, NC, drives
class TCorvanActionTurnOnDrives : public TCorvanRequestAction {
public:
    TCorvanActionTurnOnDrives();
};
class TCorvanActionDownloadReferencePoint : public TCorvanRequestAction {
public:
    explicit TCorvanActionDownloadReferencePoint(int axis);
};
class TCorvanActionDisableRemote : public TCorvanRequestAction {
public:
    TCorvanActionDisableRemote();
};
class TCorvanActionDisableVelocityMove : public TCorvanRequestAction {
public:
    TCorvanActionDisableVelocityMove();
};
class TCorvanActionMoveAxis : public TCorvanRequestAction {
public:
    // The move feeds of the axes X, Y, Z, A, C (units per second).
    static double MoveFeed(int axis);
    TCorvanActionMoveAxis(int axis, double position);
};
class TCorvanActionHomeAllAxes : public TCorvanRequestAction {
public:
    TCorvanActionHomeAllAxes();
};
class TCorvanActionStopNCProgram : public TCorvanRequestAction {
public:
    TCorvanActionStopNCProgram();
};
class TCorvanActionWaitForSpindleStop : public TCorvanRequestAction {
public:
    TCorvanActionWaitForSpindleStop();
};
class TCorvanActionStartTestHomeSwitch : public TCorvanRequestAction {
public:
    explicit TCorvanActionStartTestHomeSwitch(int axis);
};
class TCorvanActionWaitForTestHomeSwitchEnd : public TCorvanRequestAction {
public:
    TCorvanActionWaitForTestHomeSwitchEnd();
};

// ---- loader
class TCorvanActionAutomationCommandReset : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandReset();

protected:
    void BeforeStart() override;
};
class TCorvanActionAutomationCommandStart : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandStart();

protected:
    void AfterSend() override;
};
class TCorvanActionAutomationCommandStop : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandStop();

protected:
    void AfterSend() override;
};
class TCorvanActionAutomationCommandAbort : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandAbort();
};
class TCorvanActionAutomationCommandFlush : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandFlush();
};
class TCorvanActionAutomationCommandRetrigger : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandRetrigger();
};
class TCorvanActionAutomationCommandFlushAll : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandFlushAll();
};
class TCorvanActionAutomationCommandReadNext : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandReadNext();
};
class TCorvanActionAutomationCommandInvalidTray : public TCorvanRequestAction {
public:
    TCorvanActionAutomationCommandInvalidTray();
};
class TCorvanActionAutomationLoadUnload : public TCorvanRequestAction {
public:
    explicit TCorvanActionAutomationLoadUnload(const TCorvanAutomationLoadUnloadParameters& p);
};
class TCorvanActionWaitForUnloadLoadEnd : public TCorvanRequestAction {
public:
    explicit TCorvanActionWaitForUnloadLoadEnd(bool complete);
};
class TCorvanActionWaitForUnloadLoadToolChangeEnd : public TCorvanRequestAction {
public:
    TCorvanActionWaitForUnloadLoadToolChangeEnd();
};
class TCorvanActionUnloadLoadedLens : public TCorvanRequestAction {
public:
    TCorvanActionUnloadLoadedLens();

protected:
    void BeforeStart() override;
};
class TCorvanActionUnloadPreloadedLens : public TCorvanRequestAction {
public:
    TCorvanActionUnloadPreloadedLens();

protected:
    void BeforeStart() override;
};

// ---- operator messages
// Asks the host to confirm (box flags 1, code 0): answer 1 completes, any other answer aborts
// with 555. Without a host that can answer it aborts at once with 555.
class TCorvanActionContinueMessage : public TCorvanAction {
public:
    explicit TCorvanActionContinueMessage(std::string message);
    void Execute() override;

private:
    std::string FMessage;
    // -1 until the host has answered; written by the monitor's thread through the continuation.
    std::shared_ptr<std::atomic<int32_t>> fAnswer;
};

// Shows an error to the host (flags 16) and aborts with that error, which aborts its sequence.
class TCorvanActionShowError : public TCorvanAction {
public:
    TCorvanActionShowError(int32_t errorCode, std::string errorString);
    void Execute() override;

private:
    int32_t FShownErrorCode;
    std::string FShownErrorString;
};

// ---- condition checks
class TCorvanActionCheckConditionToolStorageExtended : public TCorvanActionCheckCondition {
public:
    TCorvanActionCheckConditionToolStorageExtended(TCorvanActionExecutionPath truePath,
                                                   TCorvanActionExecutionPath falsePath);
    void Execute() override;
};
class TCorvanActionCheckConditionSpindleDroppedDown : public TCorvanActionCheckCondition {
public:
    TCorvanActionCheckConditionSpindleDroppedDown(TCorvanActionExecutionPath truePath,
                                                  TCorvanActionExecutionPath falsePath);
    void Execute() override;
};
// Decodes the tool clamp sensors: tool or no tool selects the branch; an open clamp waits; a
// reading that is none of the three shows message 113 and aborts with it.
class TCorvanActionCheckConditionToolOnSpindle : public TCorvanActionCheckCondition {
public:
    TCorvanActionCheckConditionToolOnSpindle(TCorvanActionExecutionPath truePath,
                                             TCorvanActionExecutionPath falsePath);
    void Execute() override;
};

// The tool clamp sensors as the spindle type reads them.
struct TSpindleToolSensors {
    bool tool = false;
    bool noTool = false;
    bool open = false;
    bool Valid() const { return int(tool) + int(noTool) + int(open) == 1; }
};
TSpindleToolSensors ReadSpindleToolSensors();

}  // namespace Corvan
