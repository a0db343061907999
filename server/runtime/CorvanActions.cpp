#include "server/runtime/CorvanActions.h"

#include <unistd.h>

#include <cmath>

#include "server/base/CommonData.h"
#include "server/base/VdlFormat.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

namespace {

using TKind = TCorvanRequestAction::TKind;
using TDef = TCorvanRequestAction::TDef;

// A complete action: request `code` with P1 and P2, done when [code] reads S and R.
TDef Switch(int32_t code, int32_t p1, int32_t doneStatus, int32_t doneResult, double p2 = 0.0) {
    TDef d;
    d.request = code;
    d.p1 = p1;
    d.p2 = p2;
    d.done = [=] { return StatusIs(code, doneStatus, doneResult); };
    return d;
}

TDef StartOnly(int32_t code, int32_t p1) {
    TDef d;
    d.kind = TKind::StartOnly;
    d.request = code;
    d.p1 = p1;
    return d;
}

TDef EndOnly(std::function<bool()> done) {
    TDef d;
    d.kind = TKind::EndOnly;
    d.done = std::move(done);
    return d;
}

TDef EndSwitch(int32_t code, int32_t status, int32_t result) {
    return EndOnly([=] { return StatusIs(code, status, result); });
}

// A loader command: request `code` (P1 1), done when its Status is 0.
TDef Loader(int32_t code) {
    TDef d;
    d.request = code;
    d.p1 = 1;
    d.done = [=] { return RequestStatus(code).Status == 0; };
    return d;
}

// Neither Status nor Result of `code` is 1: already in the "0" state.
std::function<bool()> NeitherIsOne(int32_t code) {
    return [=] {
        const tBRRequestStatus s = RequestStatus(code);
        return s.Status != 1 && s.Result != 1;
    };
}

bool EOB() {
    return ServerConfiguration().Get().FEOB;
}

}  // namespace

// ---------------------------------------------------------------- request action

TCorvanRequestAction::TCorvanRequestAction(std::string name, uint32_t maxTime, TDef def)
    : TCorvanAction(std::move(name), maxTime), fDef(std::move(def)) {}

void TCorvanRequestAction::Execute() {
    TCorvanAction::Execute();
    if (FStatus == hasUnknown) {
        if (fDef.hold && fDef.hold())
            return;
        FStatus = hasRunning;
        BeforeStart();
        if (FStatus != hasRunning)
            return;
        if (fDef.alreadyDone && fDef.alreadyDone()) {
            FStatus = hasCompleted;
            OnCompleted();
            return;
        }
        switch (fDef.kind) {
            case TKind::StartOnly:
                if (fDef.request >= 0) {
                    if (TBRStrg* plc = Plc())
                        plc->SendPLCCommand(fDef.request, fDef.p1, fDef.p2, "", fDef.p4, fDef.p5);
                }
                StartClock();
                FStatus = hasCompleted;
                OnCompleted();
                return;
            case TKind::EndOnly:
                StartClock();
                if (!fDef.testDoneAtStart)
                    return;
                break;
            case TKind::Complete:
                if (fDef.request >= 0) {
                    if (SendRequest(fDef.request, fDef.p1, fDef.p2, "", fDef.p4, fDef.p5) != 0)
                        return;
                    AfterSend();
                } else {
                    StartClock();
                }
                break;
        }
    }
    if (FStatus != hasRunning)
        return;
    CheckResult(!fDef.done || fDef.done(), fDef.abort && fDef.abort());
    if (FStatus == hasCompleted)
        OnCompleted();
}

// ---------------------------------------------------------------- doors, clamp, pivot

TCorvanActionOpenDoor::TCorvanActionOpenDoor()
    : TCorvanRequestAction("Open door", 5000, Switch(52, 0, 0, 0)) {}
TCorvanActionCloseDoor::TCorvanActionCloseDoor()
    : TCorvanRequestAction("Close door", 10000, Switch(52, 1, 1, 1)) {}
TCorvanActionStartCloseDoor::TCorvanActionStartCloseDoor()
    : TCorvanRequestAction("Start close door", kNoTimeOut, StartOnly(52, 1)) {}
TCorvanActionEndCloseDoor::TCorvanActionEndCloseDoor()
    : TCorvanRequestAction("End close door", 10000, EndSwitch(52, 1, 1)) {}
TCorvanActionStartOpenLensClamp::TCorvanActionStartOpenLensClamp()
    : TCorvanRequestAction("Start open lens clamp", kNoTimeOut, StartOnly(56, 1)) {}
TCorvanActionOpenLensClamp::TCorvanActionOpenLensClamp()
    : TCorvanRequestAction("Open lens clamp", 4000, Switch(56, 1, 1, 1)) {}
TCorvanActionEndOpenLensClamp::TCorvanActionEndOpenLensClamp()
    : TCorvanRequestAction("End open lens clamp", 10000, EndSwitch(56, 1, 1)) {}
TCorvanActionStartCloseLensClamp::TCorvanActionStartCloseLensClamp()
    : TCorvanRequestAction("Start close lens clamp", kNoTimeOut, StartOnly(56, 0)) {}
TCorvanActionCloseLensClamp::TCorvanActionCloseLensClamp()
    : TCorvanRequestAction("Close lens clamp", 4000, Switch(56, 0, 0, 0)) {}
TCorvanActionEndCloseLensClamp::TCorvanActionEndCloseLensClamp()
    : TCorvanRequestAction("End close lens clamp", 10000, EndSwitch(56, 0, 0)) {}

TCorvanActionStartSetChuckPressure::TCorvanActionStartSetChuckPressure(int32_t pressure)
    : TCorvanRequestAction("Start set chuck pressure", kNoTimeOut, StartOnly(66, pressure)) {}

TCorvanActionEndSetChuckPressure::TCorvanActionEndSetChuckPressure(int32_t pressure)
    : TCorvanRequestAction("End set chuck pressure", 12000,
                           EndOnly([=] { return RequestStatus(66).Result == pressure; })) {}

namespace {
TDef PivotOverLensStart() {
    TDef d = StartOnly(61, 1);
    d.alreadyDone = EOB;  // with an EOB clamp there is no pivot to move
    return d;
}
TDef PivotOverLensEnd() {
    TDef d = EndSwitch(61, 1, 1);
    d.alreadyDone = EOB;
    return d;
}
}  // namespace

TCorvanActionStartPivotLensClampOverLens::TCorvanActionStartPivotLensClampOverLens()
    : TCorvanRequestAction("Start pivot lens clamp over lens", kNoTimeOut, PivotOverLensStart()) {}
TCorvanActionEndPivotLensClampOverLens::TCorvanActionEndPivotLensClampOverLens()
    : TCorvanRequestAction("End pivot lens clamp over lens", 10000, PivotOverLensEnd()) {}
TCorvanActionStartPivotLensClampBack::TCorvanActionStartPivotLensClampBack()
    : TCorvanRequestAction("Start pivot lens clamp back", kNoTimeOut, StartOnly(61, 0)) {}
TCorvanActionPivotLensClampBack::TCorvanActionPivotLensClampBack()
    : TCorvanRequestAction("Pivot lens clamp back", 3000, Switch(61, 0, 0, 0)) {}
TCorvanActionEndPivotLensClampBack::TCorvanActionEndPivotLensClampBack()
    : TCorvanRequestAction("End pivot lens clamp back", 10000, EndSwitch(61, 0, 0)) {}

// ---------------------------------------------------------------- spindle, probes, vacuum

namespace {
TDef SpindleOn(int32_t rpm) {
    TDef d = Switch(30, 1, 1, 1, rpm);
    d.alreadyDone = [] { return RequestStatus(30).Status == 1; };
    return d;
}
TDef SpindleOff() {
    TDef d = Switch(30, 0, 0, 0);
    d.alreadyDone = [] { return RequestStatus(30).Status == 0; };
    return d;
}
TDef CalibrateProbes() {
    TDef d;
    d.request = 68;
    d.p1 = 1;
    d.p2 = ProbeConfiguration().Get().FCalibrationSpeed;
    d.done = [] { return RequestStatus(68).Status == 0; };
    return d;
}
}  // namespace

TCorvanActionTurnOnToolSpindle::TCorvanActionTurnOnToolSpindle(int32_t rpm)
    : TCorvanRequestAction(FormatText("Turn on spindle (%d rpm)", {int64_t{rpm}}), 5000,
                           SpindleOn(rpm)) {}
TCorvanActionTurnOffToolSpindle::TCorvanActionTurnOffToolSpindle()
    : TCorvanRequestAction("Turn off spindle", 10000, SpindleOff()) {}
TCorvanActionRaiseProbes::TCorvanActionRaiseProbes()
    : TCorvanRequestAction("Raise probes", 5000, Switch(65, 0, 0, 0)) {}
TCorvanActionOpenProbes::TCorvanActionOpenProbes()
    : TCorvanRequestAction("Open probes", 3000, Switch(63, 1, 1, 1)) {}
TCorvanActionCloseProbes::TCorvanActionCloseProbes()
    : TCorvanRequestAction("Close probes", 3000, Switch(63, 0, 0, 0)) {}

TCorvanActionCalibrateProbes::TCorvanActionCalibrateProbes()
    : TCorvanRequestAction("Calibrate probes", kNoTimeOut, CalibrateProbes()) {}

void TCorvanActionCalibrateProbes::BeforeStart() {
    ::unlink(ProbeDataFilePath().c_str());
}

void TCorvanActionCalibrateProbes::OnCompleted() {
    std::string error;
    const int32_t result = CalibrateProbesFromProbeData(error);
    if (result != 0)
        Fail(result, error);
}

TCorvanActionStartTurnOnVacuum::TCorvanActionStartTurnOnVacuum()
    : TCorvanRequestAction("Start turn on vacuum", kNoTimeOut, StartOnly(64, 1)) {}
TCorvanActionTurnOnVacuum::TCorvanActionTurnOnVacuum()
    : TCorvanRequestAction("Turn on vacuum", 3000, Switch(64, 1, 1, 1)) {}
TCorvanActionEndTurnOnVacuum::TCorvanActionEndTurnOnVacuum()
    : TCorvanRequestAction("End turn on vacuum", 10000, EndSwitch(64, 1, 1)) {}
TCorvanActionStartTurnOffVacuum::TCorvanActionStartTurnOffVacuum()
    : TCorvanRequestAction("Start turn off vacuum", kNoTimeOut, StartOnly(64, 0)) {}
TCorvanActionTurnOffVacuum::TCorvanActionTurnOffVacuum()
    : TCorvanRequestAction("Turn off vacuum", 3000, Switch(64, 0, 0, 0)) {}
TCorvanActionEndTurnOffVacuum::TCorvanActionEndTurnOffVacuum()
    : TCorvanRequestAction("End turn off vacuum", 3000, EndSwitch(64, 0, 0)) {}
TCorvanActionTurnOnMister::TCorvanActionTurnOnMister()
    : TCorvanRequestAction("Turn on mister", 3000, Switch(60, 1, 1, 1)) {}
TCorvanActionStartTurnOffMister::TCorvanActionStartTurnOffMister()
    : TCorvanRequestAction("Start Turn off mister", kNoTimeOut, StartOnly(60, 0)) {}
TCorvanActionTurnOffMister::TCorvanActionTurnOffMister()
    : TCorvanRequestAction("Turn off mister", 3000, Switch(60, 0, 0, 0)) {}
TCorvanActionEndTurnOffMister::TCorvanActionEndTurnOffMister()
    : TCorvanRequestAction("End Turn off mister", 3000, EndSwitch(60, 0, 0)) {}

// ---------------------------------------------------------------- tool store and tools

namespace {
TDef CloseToolStorage() {
    TDef d = Switch(54, 0, 0, 0);
    d.hold = [] { return RequestStatus(55).Status != 0; };  // not during a tool change
    d.alreadyDone = NeitherIsOne(54);
    return d;
}
TDef PullInToolStorage() {
    TDef d = Switch(62, 0, 0, 0);
    d.alreadyDone = NeitherIsOne(62);
    return d;
}
TDef CloseToolClamp() {
    TDef d = Switch(57, 0, 0, 0);
    d.alreadyDone = NeitherIsOne(57);
    return d;
}
TDef SetCurrentTool(int32_t tool) {
    TDef d;
    d.request = 51;
    d.p1 = tool;
    d.done = [=] { return RequestStatus(51).Status == 0 && Info(51) == tool; };
    return d;
}
TDef ChangeTool(int32_t tool) {
    TDef d;
    d.request = 55;
    d.p1 = tool;
    d.alreadyDone = [=] { return Info(51) == tool; };
    d.done = [=] { return RequestStatus(55).Status == 0 && Info(51) == tool; };
    d.abort = [=] { return RequestStatus(55).Status == 0 && FreshInfo(51) != tool; };
    return d;
}
TDef PresetTool(int32_t tool, bool closeToolStorage) {
    TDef d;
    d.request = 50;
    d.p1 = tool;
    d.p2 = closeToolStorage ? 1.0 : 0.0;
    d.done = [=] { return RequestStatus(50).Status == 0 && (Info(51) == tool || Info(51) == 1); };
    d.abort = [=] {
        if (RequestStatus(50).Status != 0)
            return false;
        const int32_t installed = FreshInfo(51);
        return installed != tool && installed != 1;
    };
    return d;
}
}  // namespace

TCorvanActionOpenToolStorage::TCorvanActionOpenToolStorage()
    : TCorvanRequestAction("Open tool storage", 3000, Switch(54, 1, 1, 1)) {}
TCorvanActionCloseToolStorage::TCorvanActionCloseToolStorage()
    : TCorvanRequestAction("Close tool storage", 3000, CloseToolStorage()) {}
TCorvanActionExtendToolStorage::TCorvanActionExtendToolStorage()
    : TCorvanRequestAction("Extend tool storage", 3000, Switch(62, 1, 1, 1)) {}
TCorvanActionPullInToolStorage::TCorvanActionPullInToolStorage()
    : TCorvanRequestAction("Pull in tool storage", 3000, PullInToolStorage()) {}
TCorvanActionWaitForToolChangeEnd::TCorvanActionWaitForToolChangeEnd()
    : TCorvanRequestAction("Wait for tool change end", kNoTimeOut,
                           EndOnly([] { return RequestStatus(55).Status == 0; })) {}
TCorvanActionOpenToolClamp::TCorvanActionOpenToolClamp()
    : TCorvanRequestAction("Open tool clamp", 3000, Switch(57, 1, 1, 1)) {}
TCorvanActionCloseToolClamp::TCorvanActionCloseToolClamp()
    : TCorvanRequestAction("Close tool clamp", 3000, CloseToolClamp()) {}
TCorvanActionSetCurrentTool::TCorvanActionSetCurrentTool(int32_t tool)
    : TCorvanRequestAction("Set current tool", 3000, SetCurrentTool(tool)) {}
TCorvanActionChangeTool::TCorvanActionChangeTool(int32_t tool)
    : TCorvanRequestAction("Change tool", kNoTimeOut, ChangeTool(tool)) {}

TCorvanActionPresetTool::TCorvanActionPresetTool(int32_t tool, bool closeToolStorage)
    : TCorvanRequestAction("Preset tool", kNoTimeOut, PresetTool(tool, closeToolStorage)),
      FTool(tool) {}

void TCorvanActionPresetTool::OnCompleted() {
    if (Info(51) != FTool)
        return;
    // The trigger position comes in its own variable, which may reach us after the request's
    // end: read it now, so the length is never taken from the previous measurement.
    if (TBRStrg* plc = Plc())
        plc->ReadAxesInfo();
    const double length = AxisInfo(laZ).TriggerPos + ToolConfiguration().Get().FSensorZPosition;
    ToolConfiguration().SetToolLength(FTool, length);
    ToolConfiguration().WriteToolLengthToOptoParams(FTool);
}

// ---------------------------------------------------------------- axes, NC, drives

namespace {
TDef TurnOnDrives() {
    TDef d;
    d.request = 22;
    d.p1 = 1;
    d.alreadyDone = [] { return Info(1) != 0; };
    d.done = [] { return Info(1) != 0; };
    return d;
}
TDef DownloadReferencePoint(int axis) {
    const double reference = ServerConfiguration().Get().FAxesReferencePoints[axis];
    TDef d;
    d.request = 41;
    d.p1 = axis;
    d.p2 = reference;
    d.done = [=] {
        const tBRAchsInfo info = AxisInfo(axis);
        return RequestStatus(41).Status == 0 && !info.Referenziert &&
               std::fabs(info.RefPkt - reference) <= 0.001;
    };
    return d;
}
TDef StatusOff(int32_t code) {
    TDef d;
    d.request = code;
    d.p1 = 0;
    d.alreadyDone = [=] { return RequestStatus(code).Status != 1; };
    d.done = [=] { return RequestStatus(code).Status == 0; };
    return d;
}
TDef MoveAxis(int axis, double position) {
    if (axis == laC)
        position = ReduceToOneTurn(position);
    TDef d;
    d.request = 45;
    d.p1 = axis;
    d.p2 = position;
    d.p4 = 2;
    d.p5 = TCorvanActionMoveAxis::MoveFeed(axis);
    d.done = [=] {
        return RequestStatus(45).Status == 0 && std::fabs(AxisInfo(axis).IstPos - position) <= 0.01;
    };
    return d;
}
TDef HomeAllAxes() {
    TDef d;
    d.request = 40;
    d.p1 = 1;
    d.p2 = 20.0;
    d.done = [] { return RequestStatus(40).Status == 0 && (Info(2) & 0xFF) != 0; };
    return d;
}
TDef StopNCProgram() {
    TDef d;
    d.request = 5;
    d.p1 = 1;
    d.done = [] {
        const int32_t state = Info(11);
        return RequestStatus(5).Status == 0 && (state == 0 || state == 3 || state == 5);
    };
    return d;
}
TDef StartTestHomeSwitch(int axis) {
    TDef d;
    d.request = 124;
    d.p1 = axis;
    d.done = [] { return RequestStatus(124).Status == 1; };
    return d;
}
TDef WaitForTestHomeSwitchEnd() {
    TDef d = EndOnly([] { return RequestStatus(124).Status == 0; });
    d.testDoneAtStart = false;
    return d;
}
}  // namespace

double TCorvanActionMoveAxis::MoveFeed(int axis) {
    static constexpr double kFeeds[kAxisCount] = {175.0, 175.0, 175.0, 72.0, 360.0};
    return axis >= 0 && axis < kAxisCount ? kFeeds[axis] : 175.0;
}

TCorvanActionTurnOnDrives::TCorvanActionTurnOnDrives()
    : TCorvanRequestAction("Turn on drives", 3000, TurnOnDrives()) {}
TCorvanActionDownloadReferencePoint::TCorvanActionDownloadReferencePoint(int axis)
    : TCorvanRequestAction("Download ref. pos. " + AxisLetter(axis), kNoTimeOut,
                           DownloadReferencePoint(axis)) {}
TCorvanActionDisableRemote::TCorvanActionDisableRemote()
    : TCorvanRequestAction("Disable remote panel", 3000, StatusOff(46)) {}
TCorvanActionDisableVelocityMove::TCorvanActionDisableVelocityMove()
    : TCorvanRequestAction("Disable velocity move", 3000, StatusOff(42)) {}
TCorvanActionMoveAxis::TCorvanActionMoveAxis(int axis, double position)
    : TCorvanRequestAction(FormatText("Move %s axis to %.3f", {AxisLetter(axis), position}),
                           kNoTimeOut, MoveAxis(axis, position)) {}
TCorvanActionHomeAllAxes::TCorvanActionHomeAllAxes()
    : TCorvanRequestAction("Home all axes", kNoTimeOut, HomeAllAxes()) {}
TCorvanActionStopNCProgram::TCorvanActionStopNCProgram()
    : TCorvanRequestAction("Stop NC program / current sequence", 2000, StopNCProgram()) {}
TCorvanActionWaitForSpindleStop::TCorvanActionWaitForSpindleStop()
    : TCorvanRequestAction("Wait for Spindle stop", kNoTimeOut, EndOnly([] { return Input(2); })) {}
TCorvanActionStartTestHomeSwitch::TCorvanActionStartTestHomeSwitch(int axis)
    : TCorvanRequestAction("Start test home switch", kNoTimeOut, StartTestHomeSwitch(axis)) {}
TCorvanActionWaitForTestHomeSwitchEnd::TCorvanActionWaitForTestHomeSwitchEnd()
    : TCorvanRequestAction("Wait for test home switch end", kNoTimeOut,
                           WaitForTestHomeSwitchEnd()) {}

// ---------------------------------------------------------------- loader

TCorvanActionAutomationCommandReset::TCorvanActionAutomationCommandReset()
    : TCorvanRequestAction("Automation: RESET", kNoTimeOut, Loader(110)) {}
void TCorvanActionAutomationCommandReset::BeforeStart() {
    RuntimeFlags().AutomationOn = false;
}
TCorvanActionAutomationCommandStart::TCorvanActionAutomationCommandStart()
    : TCorvanRequestAction("Automation: START", kNoTimeOut, Loader(111)) {}
void TCorvanActionAutomationCommandStart::AfterSend() {
    RuntimeFlags().AutomationOn = true;
    RuntimeFlags().AutomationStarted = true;
}
TCorvanActionAutomationCommandStop::TCorvanActionAutomationCommandStop()
    : TCorvanRequestAction("Automation: STOP", kNoTimeOut, Loader(112)) {}
void TCorvanActionAutomationCommandStop::AfterSend() {
    RuntimeFlags().AutomationOn = false;
}
TCorvanActionAutomationCommandAbort::TCorvanActionAutomationCommandAbort()
    : TCorvanRequestAction("Automation: ABORT", kNoTimeOut, Loader(113)) {}
TCorvanActionAutomationCommandFlush::TCorvanActionAutomationCommandFlush()
    : TCorvanRequestAction("Automation: FLUSH", kNoTimeOut, Loader(114)) {}
TCorvanActionAutomationCommandRetrigger::TCorvanActionAutomationCommandRetrigger()
    : TCorvanRequestAction("Automation: RETRIGGER", kNoTimeOut, Loader(115)) {}
TCorvanActionAutomationCommandFlushAll::TCorvanActionAutomationCommandFlushAll()
    : TCorvanRequestAction("Automation: FLUSH ALL", kNoTimeOut, Loader(116)) {}
TCorvanActionAutomationCommandReadNext::TCorvanActionAutomationCommandReadNext()
    : TCorvanRequestAction("Automation: READ NEXT", kNoTimeOut, Loader(117)) {}
TCorvanActionAutomationCommandInvalidTray::TCorvanActionAutomationCommandInvalidTray()
    : TCorvanRequestAction("Automation: INVALID TRAY", kNoTimeOut, Loader(120)) {}

namespace {
TDef LoadUnload(const TCorvanAutomationLoadUnloadParameters& p) {
    TDef d;
    d.request = 119;
    d.p1 = p.LensToLoad;
    d.p2 = p.LensToUnload;
    d.p4 = p.FlushTray;
    d.p5 = p.Tool;
    d.done = [] { return RequestStatus(119).Status == 0; };
    return d;
}
bool LoadUnloadRunning() {
    return StatusIs(119, 1, 0);
}
TDef WaitForUnloadLoadEnd(bool complete) {
    if (complete)
        return EndOnly([] { return RequestStatus(119).Status != 1; });
    return EndOnly([] {
        if (Info(62) == 3 || Info(63) == 3)
            return RequestStatus(119).Status != 1;
        return !LoadUnloadRunning();
    });
}
TDef UnloadLens() {
    TDef d;
    d.request = 119;
    return d;
}
}  // namespace

TCorvanActionAutomationLoadUnload::TCorvanActionAutomationLoadUnload(
    const TCorvanAutomationLoadUnloadParameters& p)
    : TCorvanRequestAction("Automation: LOAD/UNLOAD", kNoTimeOut, LoadUnload(p)) {}
TCorvanActionWaitForUnloadLoadEnd::TCorvanActionWaitForUnloadLoadEnd(bool complete)
    : TCorvanRequestAction("Wait for LOAD/UNLOAD", kNoTimeOut, WaitForUnloadLoadEnd(complete)) {}
TCorvanActionWaitForUnloadLoadToolChangeEnd::TCorvanActionWaitForUnloadLoadToolChangeEnd()
    : TCorvanRequestAction("Wait for LOAD/UNLOAD tool change", kNoTimeOut, EndOnly([] {
                               return !(LoadUnloadRunning() && RequestStatus(55).Status == 1);
                           })) {}

TCorvanActionUnloadLoadedLens::TCorvanActionUnloadLoadedLens()
    : TCorvanRequestAction("Unload loaded lens", kNoTimeOut, UnloadLens()) {}
void TCorvanActionUnloadLoadedLens::BeforeStart() {
    const int32_t loaded = Info(63);
    fDef.alreadyDone = [=] { return loaded < 1; };
    fDef.p1 = 0;
    fDef.p2 = loaded;
    fDef.done = [] { return !LoadUnloadRunning(); };
}

TCorvanActionUnloadPreloadedLens::TCorvanActionUnloadPreloadedLens()
    : TCorvanRequestAction("Unload preloaded lens", kNoTimeOut, UnloadLens()) {}
void TCorvanActionUnloadPreloadedLens::BeforeStart() {
    const int32_t preloaded = Info(62);
    fDef.alreadyDone = [=] { return preloaded <= 0; };
    fDef.p1 = preloaded;
    fDef.p2 = preloaded;
    fDef.done = [] { return RequestStatus(119).Status == 0; };
}

// ---------------------------------------------------------------- operator messages

TCorvanActionContinueMessage::TCorvanActionContinueMessage(std::string message)
    : TCorvanAction("Continue message", kNoTimeOut),
      FMessage(std::move(message)),
      fAnswer(std::make_shared<std::atomic<int32_t>>(-1)) {}

void TCorvanActionContinueMessage::Execute() {
    TCorvanAction::Execute();
    if (FStatus == hasUnknown) {
        FStatus = hasRunning;
        if (HostMessageBoxCallBack() == nullptr || !RuntimeFlags().ServerActive.load()) {
            Fail(555, FormatErrorText(555, {FName}));
            return;
        }
        std::shared_ptr<std::atomic<int32_t>> answer = fAnswer;
        ViewUserMessageBox(0, FMessage, 1, [answer](int32_t result) { answer->store(result); });
        return;
    }
    if (FStatus != hasRunning)
        return;
    const int32_t answer = fAnswer->load();
    if (answer == 1)
        FStatus = hasCompleted;
    else if (answer != -1)
        Fail(555, FormatErrorText(555, {FName}));
}

TCorvanActionShowError::TCorvanActionShowError(int32_t errorCode, std::string errorString)
    : TCorvanAction("", kNoTimeOut),
      FShownErrorCode(errorCode),
      FShownErrorString(std::move(errorString)) {}

void TCorvanActionShowError::Execute() {
    TCorvanAction::Execute();
    if (FStatus != hasUnknown)
        return;
    FStatus = hasCompleted;
    ViewUserMessageBox(FShownErrorCode, FShownErrorString, 16);
    Fail(FShownErrorCode, FShownErrorString);
}

// ---------------------------------------------------------------- condition checks

TSpindleToolSensors ReadSpindleToolSensors() {
    TSpindleToolSensors s;
    const bool i24 = Input(24), i25 = Input(25), i26 = Input(26), i27 = Input(27);
    if (ServerConfiguration().Get().FSpindleType != 0) {
        s.tool = i24 && !i25 && i26 && i27;
        s.noTool = i24 && !i25 && i26 && !i27;
        s.open = !i24 && i25 && !i26 && i27;
    } else {
        s.open = i24;
        s.tool = i25;
        s.noTool = i26;
    }
    return s;
}

TCorvanActionCheckConditionToolStorageExtended::TCorvanActionCheckConditionToolStorageExtended(
    TCorvanActionExecutionPath truePath, TCorvanActionExecutionPath falsePath)
    : TCorvanActionCheckCondition("Check tool storage extended", truePath, falsePath) {}

void TCorvanActionCheckConditionToolStorageExtended::Execute() {
    if (!Finished() && !SkippedByBranch()) {
        if (TBRStrg* plc = Plc())
            plc->ReadRequestStatus();
        FCondition = RequestStatus(62).Result != 0;
        if (FCondition)
            LogServerMessage(16, 0, "Tool storage extended");
    }
    TCorvanActionCheckCondition::Execute();
}

TCorvanActionCheckConditionSpindleDroppedDown::TCorvanActionCheckConditionSpindleDroppedDown(
    TCorvanActionExecutionPath truePath, TCorvanActionExecutionPath falsePath)
    : TCorvanActionCheckCondition("Check spindle dropped down", truePath, falsePath) {}

void TCorvanActionCheckConditionSpindleDroppedDown::Execute() {
    if (!Finished() && !SkippedByBranch()) {
        if (TBRStrg* plc = Plc())
            plc->ReadAxesInfo();
        const TLogAxisValues reset = ServerConfiguration().Get().FResetPositions;
        const auto within = [&](int axis, double tolerance) {
            return std::fabs(AxisInfo(axis).IstPos - reset[axis]) <= tolerance;
        };
        FCondition = within(laX, 0.5) && within(laY, 0.5) && !within(laZ, 2.0);
        if (FCondition)
            LogServerMessage(16, 0, "Spindle dropped down");
    }
    TCorvanActionCheckCondition::Execute();
}

TCorvanActionCheckConditionToolOnSpindle::TCorvanActionCheckConditionToolOnSpindle(
    TCorvanActionExecutionPath truePath, TCorvanActionExecutionPath falsePath)
    : TCorvanActionCheckCondition("Check tool on spindle", truePath, falsePath) {}

void TCorvanActionCheckConditionToolOnSpindle::Execute() {
    if (Finished() || SkippedByBranch()) {
        TCorvanActionCheckCondition::Execute();
        return;
    }
    if (TBRStrg* plc = Plc())
        plc->ReadInputs();
    const TSpindleToolSensors sensors = ReadSpindleToolSensors();
    if (!sensors.Valid()) {
        FStatus = hasCompleted;
        ViewUserMessageBox(113, GetErrorText(113), 16);
        Fail(113, GetErrorText(113));
        return;
    }
    if (sensors.open) {
        FStatus = hasRunning;  // waits for the clamp
        return;
    }
    FCondition = sensors.tool;
    LogServerMessage(16, 0, sensors.tool ? "Tool on spindle" : "No tool on spindle");
    if (FStatus == hasUnknown)
        FStatus = hasRunning;
    TCorvanActionCheckCondition::Execute();
}

}  // namespace Corvan
