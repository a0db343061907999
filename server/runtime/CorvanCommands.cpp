/*
 * Carries out the machine's queued commands one after another: each command turns its type,
 * parameter and message into an action, starts it, steps it and reports its end. A background
 * thread reads the PLC's info items and then runs one pass over the queue, again and again. The
 * pass works on the head and, in a few fixed combinations, also starts, prepares or drops the
 * command behind it. A semaphore guards the queue, while readers use a separately locked copy that
 * is published after changes. An error in one command aborts the whole queue, and removed commands
 * are destroyed after the semaphore has been released.
 */
#include "server/runtime/CorvanCommands.h"

#include <pthread.h>

#include <sstream>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanActions.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanJobList.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCProgram.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanSequences.h"
#include "server/runtime/CorvanSourceHelpers.h"

namespace Corvan {

namespace {

// Shared by the reset/home command, loader code 0 and vacuum parameter 3, which all pass true
// twice. The end of a lens cycle builds the same action itself, with the loader reset off.
std::unique_ptr<TCorvanAction> ResetSequence(bool openDoor, bool resetLoader) {
    return std::make_unique<TCorvanActionSequenceReset>(openDoor, false, false, false, resetLoader,
                                                        true);
}

// Uses the same codes as AutomationAction; a code added to one needs its counterpart in the other.
// An unknown code gives an empty text here and no action there.
std::string LoaderCommandText(int code) {
    switch (code) {
        case 0:
            return "Reset loader";
        case 1:
            return "Start loader";
        case 2:
            return "Stop loader";
        case 3:
            return "Abort loader";
        case 4:
            return "Flush current tray";
        case 5:
            return "Scan";
        case 6:
            return "Flush all trays on conveyor";
        case 50:
            return "Read barcode of next tray";
        case 51:
            return "Invalid tray";
        default:
            return "";
    }
}

// Holds only while the command has an action, so a list that is not yet prepared, or whose action
// has been retired, does not count as rough edging.
bool IsRoughEdgingList(const TCorvanCommand& command) {
    return command.FType == hcExecList && command.ListTaskType() == httRoughEdging;
}

bool IsProbeList(const TCorvanCommand& command) {
    if (command.FType != hcExecList)
        return false;
    // Compares the bare file name. With no slash in the message, find_last_of returns npos, and
    // npos + 1 wraps to 0, so the whole message is taken.
    const std::string name = command.FMsg.substr(command.FMsg.find_last_of('/') + 1);
    return SameText(name, "ProbeList.txt");
}

}  // namespace

// The table is indexed by the numeric command type, so its order must follow the type values: 0
// gives "ResetHome", 27 gives "RunNCProgram". The upper bound has to grow with the table.
std::string CommandTypeLogName(int type) {
    static const char* const kNames[] = {"ResetHome",
                                         "ExecList",
                                         "Show",
                                         "Hide",
                                         "STOP",
                                         "ToolStorage",
                                         "ToolSet",
                                         "ToolChange",
                                         "ToolClamp",
                                         "ToolPreset",
                                         "ToolPresetAll",
                                         "Spindle",
                                         "Mist",
                                         "Vacuum",
                                         "LensClamp",
                                         "LensCycle",
                                         "Debug",
                                         "Door",
                                         "ProbeCal",
                                         "AutomCommand",
                                         "AutomCommandFast",
                                         "AutomLoadPos",
                                         "AutomLoadUnload",
                                         "AutomLoadUnloadFast",
                                         "AutomLoadComplete",
                                         "ReadSettings",
                                         "StoreZRef",
                                         "RunNCProgram"};
    return type >= 0 && type <= 27 ? kNames[type] : "????";
}

// Reads a text such as "LOAD=1;UNLOAD=2;FLUSH=0;TOOL=3". The four keys may come in any order but
// must all be present; a repeated key takes its last value. The result is written only after
// everything has been accepted, so on failure the caller's structure is unchanged.
bool ParseLoadUnloadText(const std::string& text, TCorvanAutomationLoadUnloadParameters& out) {
    int64_t load = 0, unload = 0, flush = 0, tool = 0;
    bool haveLoad = false, haveUnload = false, haveFlush = false, haveTool = false;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        // Pieces without an equals sign, such as an empty one between two semicolons, are skipped
        // and are no error.
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(item.substr(0, equals));
        int64_t value = 0;
        // The value is checked before the key is looked at, so even an unknown key with a value
        // that is no 32-bit integer fails the whole text. An unknown key with a valid number is
        // ignored.
        if (!TryStrToInt(Trim(item.substr(equals + 1)), value) || value < INT32_MIN ||
            value > INT32_MAX)
            return false;
        if (SameText(key, "LOAD")) {
            load = value;
            haveLoad = true;
        } else if (SameText(key, "UNLOAD")) {
            unload = value;
            haveUnload = true;
        } else if (SameText(key, "FLUSH")) {
            flush = value;
            haveFlush = true;
        } else if (SameText(key, "TOOL")) {
            tool = value;
            haveTool = true;
        }
    }
    if (!haveLoad || !haveUnload || !haveFlush || !haveTool)
        return false;
    // Only the low byte of a lens value counts: LOAD=257 gives the same lens as LOAD=1. Flush and
    // tool keep their full value, which the range check above has already limited to 32 bits.
    out.LensToLoad = static_cast<TCorvanAutomationLens>(load & 0xFF);
    out.LensToUnload = static_cast<TCorvanAutomationLens>(unload & 0xFF);
    out.FlushTray = static_cast<int32_t>(flush);
    out.Tool = static_cast<int32_t>(tool);
    return true;
}

// ---------------------------------------------------------------- command

TCorvanCommand::TCorvanCommand(uint8_t type, int32_t parameter, std::string msg)
    : FType(type), FParameter(parameter), FMsg(std::move(msg)) {
    // The program exists from construction on, but is owned here only until Prepare moves it into
    // the action.
    if (FType == hcRunNCProgram)
        FNCProgram = std::make_unique<TCorvanNCProgram>();
}

TCorvanCommand::~TCorvanCommand() = default;

// This text goes into logs, host reports and the published queue information. It depends on type
// and parameter alone, so it can be asked for before preparation and after the action is gone.
std::string TCorvanCommand::Description() const {
    const bool on = FParameter != 0;
    switch (FType) {
        case hcResetHome:
            return "Reset/home";
        case hcExecList:
            return "Execute list";
        case hcShow:
            return "Show";
        case hcHide:
            return "Hide";
        case hcStop:
            return "Stop";
        case hcToolStorage:
            return F("%s tool storage", {on ? "Open" : "Close"});
        case hcToolSet:
            return F("Tool number (%d)", {int64_t{FParameter}});
        case hcToolChange:
            return F("Change tool (%d)", {int64_t{FParameter}});
        case hcToolClamp:
            return F("%s tool clamp", {on ? "Open" : "Close"});
        case hcToolPreset:
            return F("Calibrate tool (%d)", {int64_t{FParameter}});
        case hcToolPresetAll:
            return "Calibrate all tools";
        case hcSpindle:
            return F("Spindle %s", {on ? "on" : "off"});
        case hcMist:
            return F("Mist %s", {on ? "on" : "off"});
        case hcVacuum:
            return F("Vacuum %s", {on ? "on" : "off"});
        case hcLensClamp:
            return F("%s lens clamp", {on ? "Open" : "Close"});
        case hcLensCycle:
            return F("%s lens cycle", {on ? "Start" : "End"});
        case hcDebug:
            return "Debug";
        case hcDoor:
            // Here a non-zero parameter means close, the reverse of storage and clamps. It agrees
            // with Prepare, which opens the door for parameter 0.
            return F("%s door", {on ? "Close" : "Open"});
        case hcProbeCal:
            return "Probe calibration";
        case hcAutomCommand:
            return "Autom. command";
        case hcAutomCommandFast:
            return "Autom. command fast";
        case hcAutomLoadPos:
            return "Autom. load pos.";
        case hcAutomLoadUnload:
            return "Autom. (un)load";
        case hcAutomLoadUnloadFast:
            return "Autom. (un)load fast";
        case hcAutomLoadComplete:
            return "Autom. load complete";
        case hcReadSettings:
            return "Read settings";
        case hcStoreZRef:
            return "StoreZRef";
        case hcRunNCProgram:
            return "RunNCProgram";
        default:
            return "";
    }
}

// Called by Publish for commands in any state, so it has to cope with a command that is not yet
// prepared or whose action has been retired.
std::string TCorvanCommand::AdditionalInfo() const {
    switch (FType) {
        case hcExecList: {
            if (!FPrepared || !FAction)
                return "";
            // The cast relies on Prepare, which gives an ExecList command no other kind of action.
            auto& list = static_cast<TCorvanActionExecuteList&>(*FAction).List();
            TCorvanJobExecutionItem* item = list.ActiveItem();
            return F("ID: %d Item: %s",
                     {int64_t{FParameter}, item != nullptr ? item->Name() : std::string("-")});
        }
        case hcToolChange:
        case hcToolPreset:
        case hcToolPresetAll:
            return F("Current: %d", {int64_t{Info(51)}});
        case hcLensCycle:
            return FParameter != 0 ? "Start lens cycle" : "End lens cycle";
        case hcAutomCommand:
        case hcAutomCommandFast:
            return LoaderCommandText(FParameter & 0xFF);
        case hcAutomLoadUnload:
        case hcAutomLoadUnloadFast: {
            TCorvanAutomationLoadUnloadParameters p;
            // The result is not checked, because the text may be shown before Prepare has judged
            // it. If parsing fails, p stays as it was constructed.
            ParseLoadUnloadText(FMsg, p);
            std::string text;
            if (p.LensToLoad != halNone)
                text = F("L=%d", {int64_t{p.LensToLoad}});
            // Each part adds a leading space only if something stands before it. With neither lens
            // equal to halNone, "LOAD=1;UNLOAD=2;FLUSH=1;TOOL=3" becomes "L=1 U=2 Flush Tool 3".
            if (p.LensToUnload != halNone)
                text = F(text.empty() ? "%sU=%d" : "%s U=%d", {text, int64_t{p.LensToUnload}});
            if (p.FlushTray == 1 || p.FlushTray == 2) {
                const char* flush = p.FlushTray == 1 ? "Flush" : "Flush and stop";
                text = text.empty() ? std::string(flush) : text + " " + flush;
            }
            if (p.Tool >= 1)
                text = F(text.empty() ? "%sTool %d" : "%s Tool %d", {text, int64_t{p.Tool}});
            return text;
        }
        case hcRunNCProgram:
            return F("%s Mode=%d", {FMsg, int64_t{FParameter}});
        case hcTestHomeSwitch:
            return F("Axis=%s", {AxisLetter(FParameter & 0xFF)});
        default:
            return "";
    }
}

// The task type comes from the list held by the action, so it is httUnknown until Prepare has
// created that action, and again once the action has been retired.
TCorvanJobListTaskType TCorvanCommand::ListTaskType() const {
    if (FType != hcExecList || !FAction)
        return httUnknown;
    return static_cast<TCorvanActionExecuteList&>(*FAction).List().TaskType();
}

// The action of a loader command (the parameter's low byte); none for an unknown code.
std::unique_ptr<TCorvanAction> TCorvanCommand::AutomationAction() const {
    // Higher bytes of the parameter are ignored, just as in AdditionalInfo: 256 selects code 0. A
    // null result makes Prepare refuse the command with error 115.
    switch (FParameter & 0xFF) {
        case 0:
            return ResetSequence(true, true);
        case 1:
            return Make<TCorvanActionSequenceAutomationCommandStart>();
        case 2:
            return Make<TCorvanActionAutomationCommandStop>();
        case 3:
            return Make<TCorvanActionAutomationCommandAbort>();
        case 4:
            return Make<TCorvanActionAutomationCommandFlush>();
        case 5:
            return Make<TCorvanActionAutomationCommandRetrigger>();
        case 6:
            return Make<TCorvanActionAutomationCommandFlushAll>();
        case 50:
            return Make<TCorvanActionAutomationCommandReadNext>();
        case 51:
            return Make<TCorvanActionAutomationCommandInvalidTray>();
        default:
            return nullptr;
    }
}

// The action of a command that works one part of the machine; none for other types.
std::unique_ptr<TCorvanAction> TCorvanCommand::PartAction() const {
    const bool on = FParameter != 0;
    switch (FType) {
        case hcToolStorage:
            if (on)
                return Make<TCorvanActionOpenToolStorageSequence>();
            return Make<TCorvanActionCloseToolStorageSequence>();
        case hcToolSet:
            return Make<TCorvanActionSetCurrentTool>(FParameter);
        case hcToolChange:
            return Make<TCorvanActionSequenceChangeTool>(FParameter);
        case hcToolClamp:
            if (on)
                return Make<TCorvanActionOpenToolClamp>();
            return Make<TCorvanActionCloseToolClamp>();
        case hcToolPreset:
            return Make<TCorvanActionSequencePresetSingleTool>(FParameter);
        case hcToolPresetAll:
            return Make<TCorvanActionSequencePresetAllTools>(FParameter);
        case hcSpindle:
            if (on)
                return Make<TCorvanActionTurnOnToolSpindle>(1000);
            return Make<TCorvanActionTurnOffToolSpindle>();
        case hcMist:
            if (on)
                return Make<TCorvanActionTurnOnMister>();
            return Make<TCorvanActionTurnOffMister>();
        case hcVacuum:
            // The vacuum type uses its parameter as a selector and not as a switch: 2 moves to the
            // clean position and 3 runs the full reset. Other values yield no action and are
            // refused by Prepare.
            if (FParameter == 0)
                return Make<TCorvanActionTurnOffVacuum>();
            if (FParameter == 1)
                return Make<TCorvanActionTurnOnVacuum>();
            if (FParameter == 2)
                return Make<TCorvanActionSequenceMoveToCleanPosition>();
            if (FParameter == 3)
                return ResetSequence(true, true);
            return nullptr;
        case hcLensClamp:
            if (on)
                return Make<TCorvanActionOpenLensClamp>();
            return Make<TCorvanActionCloseLensClamp>();
        default:
            return nullptr;
    }
}

// Builds the action without executing it, which lets the queue prepare a command ahead of its
// turn. A second call after success does nothing and returns 0. On failure the error number is
// returned, the text is filled in and FPrepared stays false.
int32_t TCorvanCommand::Prepare(std::string& errorString) {
    errorString.clear();
    if (FPrepared)
        return 0;
    TCorvanRuntimeFlags& flags = RuntimeFlags();
    const bool on = FParameter != 0;
    switch (FType) {
        case hcResetHome:
            // The flag keeps the configuration from being loaded and downloaded again by later
            // resets. Reading the settings sets it too when the read succeeds outside connection
            // modes 2 and up.
            if (!flags.ConfigurationDownloaded.load()) {
                if (TBRStrg* plc = Plc()) {
                    plc->LoadBRConfigFromFile();
                    plc->DownloadBRConfig();
                }
                flags.ConfigurationDownloaded = true;
            }
            FAction = ResetSequence(true, true);
            break;
        case hcExecList: {
            // The list is parsed while still held by its concrete type, and only then handed to
            // FAction, which knows just the base class.
            auto action = std::make_unique<TCorvanActionExecuteList>(FParameter, FMsg);
            action->ParseList();
            FAction = std::move(action);
            break;
        }
        case hcStop:
            FAction = Make<TCorvanActionSequenceStop>();
            break;
        case hcLensCycle:
            if (on) {
                FAction = Make<TCorvanActionSequenceStartLensProcess>(true, FMsg);
            } else {
                // At the end of a lens cycle the door opens only if automation is neither on nor
                // started; either flag alone keeps it from being opened by this sequence.
                const bool openDoor = !flags.AutomationOn.load() && !flags.AutomationStarted.load();
                FAction = std::make_unique<TCorvanActionSequenceReset>(openDoor, false, false,
                                                                       false, false, true);
            }
            break;
        case hcDoor:
            if (on)
                FAction = Make<TCorvanActionSequenceStartLensProcess>(false, "");
            else
                FAction = Make<TCorvanActionOpenDoor>();
            break;
        case hcProbeCal:
            FAction = Make<TCorvanActionSequenceCalibrateProbes>();
            break;
        case hcAutomCommand:
        case hcAutomCommandFast:
            FAction = AutomationAction();
            break;
        case hcAutomLoadPos:
            FAction = Make<TCorvanActionSequenceAutomationLoadPosition>();
            break;
        case hcAutomLoadUnload:
        case hcAutomLoadUnloadFast: {
            TCorvanAutomationLoadUnloadParameters p;
            // Malformed text is refused here with error 118, so Start can parse the same message
            // again without checking the result.
            if (!ParseLoadUnloadText(FMsg, p)) {
                errorString = FormatErrorText(118, {FMsg});
                return 118;
            }
            FAction = Make<TCorvanActionSequenceAutomationLoadUnload>(p);
            break;
        }
        case hcReadSettings:
        case hcStoreZRef:
            break;
        case hcRunNCProgram: {
            // The message is the program name without its extension: "part1" becomes "part1.cnc".
            // Moving the program into the action empties FNCProgram, so this branch can run just
            // once per command; FPrepared, and the removal of a failed command from the queue, see
            // to that.
            FNCProgram->SetFileName(FMsg + ".cnc");
            FNCProgram->SetProgramFileSaved(true);
            FAction = Make<TCorvanActionRunNCProgram>(
                std::move(FNCProgram), static_cast<TCorvanCNCStartMode>(FParameter & 0xFF));
            break;
        }
        case hcTestHomeSwitch:
            FAction = Make<TCorvanActionSequenceTestHomeSwitch>(FParameter & 0xFF);
            break;
        // Also reached by types with no action at all, such as Show, Hide or Debug; PartAction
        // returns null for them and they end in error 115.
        default:
            FAction = PartAction();
            break;
    }
    // A command that has no action for its parameter could never end: it is refused.
    if (!FAction && FType != hcReadSettings && FType != hcStoreZRef) {
        errorString = FormatErrorText(115, {Description(), int64_t{FParameter}});
        return 115;
    }
    // An action can carry an error before its first step. It is turned into a preparation error
    // here, so the command is not started.
    if (FAction && FAction->ErrorCode() >= 1) {
        errorString = FAction->ErrorString();
        return FAction->ErrorCode();
    }
    // Must be set before the log line, because AdditionalInfo gives an ExecList's ID and item only
    // for a prepared command.
    FPrepared = true;
    FPreparedTime = TServerClock::GetTickCount();
    LogServerMessage(2, 0, F("Command %s (%s) prepared", {Description(), AdditionalInfo()}));
    return 0;
}

// Prepares the command first if that has not been done ahead of time, then takes the first step.
// FStarted is set only on success; a non-zero result makes the queue fail this command and abort
// the others.
int32_t TCorvanCommand::Start(std::string& errorString) {
    errorString.clear();
    if (!FPrepared) {
        const int32_t prepared = Prepare(errorString);
        if (prepared != 0)
            return prepared;
    }
    LogServerMessage(2, 0, F("Command %s (%s) started", {Description(), AdditionalInfo()}));
    int32_t result = 0;
    switch (FType) {
        case hcAutomLoadUnload:
        case hcAutomLoadUnloadFast: {
            TCorvanAutomationLoadUnloadParameters p;
            ParseLoadUnloadText(FMsg, p);
            // The lens is kept for the queue, which compares it with the loaded lens to decide
            // whether the next lens cycle may start early. If the text names no lens, the low byte
            // of info item 62 stands in.
            FLensToLoad = p.LensToLoad != halNone
                              ? p.LensToLoad
                              : static_cast<TCorvanAutomationLens>(Info(62) & 0xFF);
            FAction->Execute();
            break;
        }
        case hcReadSettings: {
            TBRStrg* plc = Plc();
            // In these connection modes only the PLC configuration and the timers are downloaded;
            // none of the settings below are read again.
            if (ConnectionMode() >= 2) {
                if (plc != nullptr)
                    plc->DownloadBRConfig();
                CorvanTimer().DownloadTimer();
                break;
            }
            std::string readError;
            const int32_t read = SharedProbeConfiguration().Read(readError);
            if (read == 0) {
                // The order matters: the probe values just read go into the opto parameters first,
                // because the probe and tool configurations are then filled from there. The
                // download comes last, after all of them have been updated.
                SharedProbeConfiguration().WriteToOptoParams();
                CoordinateSystemConfiguration().ReadIni();
                ProbeConfiguration().ReadFromOptoParams();
                ToolConfiguration().ReadTool1PositionFromOptoParams();
                if (plc != nullptr)
                    plc->DownloadBRConfig();
                RuntimeFlags().ConfigurationDownloaded = true;
            } else {
                // The error is kept and returned at the end, but the timer and server settings
                // below are still read and the reference points checked.
                result = read;
                errorString = readError;
            }
            CorvanTimer().ReadIni();
            CorvanTimer().DownloadTimer();
            ServerConfiguration().ReadIni();
            ServerConfiguration().CheckReferencePoints(false);
            break;
        }
        case hcStoreZRef: {
            LogServerMessage(2, 0, "OK pressed");
            const int32_t tool = Info(51);
            LogServerMessage(2, 0, F("Tool%d", {int64_t{tool}}));
            // The current tool, info item 51, must be 1 to 7, since its stored length enters the
            // calculation. Otherwise the command fails with 600 and the sensor position stays as
            // it was.
            if (tool < 1 || tool > 7) {
                result = 600;
                errorString = GetErrorText(600);
            } else {
                TCorvanToolConfiguration& tools = ToolConfiguration();
                const double old = tools.Get().FSensorZPosition;
                const double z = AxisInfo(laZ).IstPos;
                const double length = tools.StoredToolLength(tool);
                // The sensor position shifts by the difference between the Z position and the
                // stored length. With old 10.0, length 80.0 and Z at 82.5 the result is 82.5 -
                // (80.0 - 10.0) = 12.5; with Z at 80.0 it would stay 10.0.
                const double sensor = z - (length - old);
                LogServerMessage(2, 0, F("Old SensorZPosition = %.3f", {old}));
                tools.Change([&](TCorvanToolValues& v) { v.FSensorZPosition = sensor; });
                LogServerMessage(2, 0,
                                 F("New SensorZPosition = %.3f (Z axis pos.=%.3f - "
                                   "(Toollength=%.3f - Old SensorZPosition)",
                                   {sensor, z, length}));
            }
            // The tool-change sequence has nothing to be told: no signal is given to a queued
            // tool change.
            RuntimeFlags().LastItemType = 0;
            break;
        }
        default:
            if (FAction)
                FAction->Execute();
            break;
    }
    // Execute returns nothing used here, so a failure in the first step is picked up from the
    // action's error code. An error already set by one of the cases above takes precedence.
    if (result == 0 && FAction && FAction->ErrorCode() > 0) {
        result = FAction->ErrorCode();
        errorString = FAction->ErrorString();
    }
    if (result != 0)
        return result;
    FStarted = true;
    FStartTime = TServerClock::GetTickCount();
    return 0;
}

// The action is set aside and not destroyed, so it lives on until the command itself goes. FAction
// is null afterwards, so another Update would report error 104. A second call changes nothing.
void TCorvanCommand::RetireAction() {
    if (FAction)
        FRetiredAction = std::move(FAction);
}

// Reports nothing itself; the caller must have told the host before, while the action was still in
// FAction.
TCorvanCommandStatus TCorvanCommand::Finish(bool ok) {
    RetireAction();
    return ok ? hcsFinished : hcsError;
}

// Takes one step of a started command and says whether it goes on, has finished or has failed.
// Whatever the outcome, the host is told here, so the queue just removes the command on anything
// but hcsContinue.
TCorvanCommandStatus TCorvanCommand::Update() {
    const std::string description = Description();
    // These two types have no action: their work is done completely in Start, so the first Update
    // after it reports success.
    if (FType == hcReadSettings || FType == hcStoreZRef) {
        if (!FStarted)
            return hcsContinue;
        ExecFunction(CORVAN_EXEC_CMD_OK, FType, description);
        return hcsFinished;
    }
    if (!FAction) {
        ReportCommandEvent(CORVAN_EXEC_CMD_ERROR, FType, FormatErrorText(104, {description}));
        return hcsError;
    }
    // Status, code and text are taken before anything is retired, since FAction is null after
    // Finish or Abort.
    const TCorvanActionStatus status = FAction->Status();
    const int32_t code = FAction->ErrorCode();
    const std::string text = FAction->ErrorString();
    // These types report their end differently: a list is identified to the host by its ID in
    // FParameter and signals its own end, while the others report their type. An abort also shows
    // the user a message box.
    if (FType == hcResetHome || FType == hcRunNCProgram || FType == hcExecList) {
        const bool list = FType == hcExecList;
        switch (status) {
            case hasUnknown:
                if (list)
                    ReportCommandEvent(CORVAN_EXEC_EXE_ERROR, FParameter,
                                       FormatErrorText(106, {description}));
                else
                    ReportCommandEvent(CORVAN_EXEC_CMD_ERROR, FType,
                                       FormatErrorText(104, {description}));
                return Finish(false);
            case hasRunning:
                FAction->Execute();
                return hcsContinue;
            case hasCompleted:
                if (list)
                    static_cast<TCorvanActionExecuteList&>(*FAction).List().SignalEndToVelicam();
                else
                    ExecFunction(CORVAN_EXEC_CMD_OK, FType, description);
                return Finish(true);
            case hasAborted:
                ViewUserMessageBox(code, text, 16);
                if (list)
                    ReportCommandEvent(CORVAN_EXEC_EXE_ERROR, FParameter,
                                       FormatErrorText(105, {text}));
                else
                    ReportCommandEvent(CORVAN_EXEC_CMD_ERROR, FType,
                                       FormatErrorText(103, {description}));
                return Finish(false);
        }
    }
    switch (status) {
        case hasUnknown:
            // An action that never started: the host still learns that the command failed.
            ReportCommandEvent(CORVAN_EXEC_CMD_ERROR, FType, FormatErrorText(104, {description}));
            return Finish(false);
        case hasRunning:
            FAction->Execute();
            return hcsContinue;
        case hasCompleted:
            ExecFunction(CORVAN_EXEC_CMD_OK, FType, description);
            return Finish(true);
        case hasAborted:
            // In connection mode 2, error 552 of a tool command is reported as a command error
            // alone, without the runtime error that other aborts send first.
            if (ConnectionMode() == 2 &&
                (FType == hcToolChange || FType == hcToolPreset || FType == hcToolPresetAll) &&
                code == 552) {
                Abort(552, text, true);
                return hcsError;
            }
            // The error goes to the host as a runtime error, and the command ends with its own
            // error report as every command does.
            ReportCommandEvent(CORVAN_EXEC_RUNTIME_ERROR, code, text);
            Abort(code, text, true);
            return hcsError;
    }
    // Reached only for a status value outside the four handled above; it counts as an error and
    // nothing is reported.
    return hcsError;
}

// Used for running and waiting commands alike, as it needs no action to exist. The number is not
// sent: the host gets only the text, tied to the list ID for a job list and to the command type
// otherwise.
void TCorvanCommand::Abort(int32_t errorNumber, const std::string& errorMessage, bool reportError) {
    (void)errorNumber;
    if (reportError) {
        if (FType == hcExecList)
            ReportCommandEvent(CORVAN_EXEC_EXE_ERROR, FParameter, errorMessage);
        else
            ReportCommandEvent(CORVAN_EXEC_CMD_ERROR, FType, errorMessage);
    }
    RetireAction();
}

// ---------------------------------------------------------------- list

TCorvanCommandList::TCorvanCommandList() = default;

// Takes no semaphore, so no other thread may still be using the list. The command thread shares
// ownership of it and joins before letting go.
TCorvanCommandList::~TCorvanCommandList() {
    // Commands still queued were never carried out; their hosts still wait for a report.
    for (auto& command : fCommands)
        command->Abort(117, FormatErrorText(117, {command->Description()}), true);
    fCommands.clear();
}

// Waits in slices of one second until the semaphore is obtained and does not give up. Update
// differs: it drops its pass after 4 seconds.
void TCorvanCommandList::Enter() {
    while (fSyncRWSemaphore.Enter(1000) != kWaitObject0) {
    }
}

// Destroys removed commands only after the semaphore is free, so that a slow destructor, for
// instance one that joins a thread, does not hold up others waiting for the queue.
void TCorvanCommandList::Leave() {
    std::vector<std::unique_ptr<TCorvanCommand>> retired;
    // A program's status thread that aborts the queue may be retiring its own program: the
    // retired commands then wait for the next pass, whose thread can join it.
    if (!TCorvanNCProgStatusListenerThread::OnStatusThread())
        retired.swap(fRetired);
    fSyncRWSemaphore.Leave();
    // `retired` ends here, outside the semaphore.
}

// True only during a pass and only for the thread running it. Between passes fPassThread holds a
// default id, which equals no running thread's id.
bool TCorvanCommandList::OnPassThread() const {
    return fPassThread.load() == std::this_thread::get_id();
}

// Must be called with the semaphore held, as it walks fCommands. The copy is built before
// fInfoLock is taken, so readers wait only for the final move and not for a whole pass.
void TCorvanCommandList::Publish() {
    std::vector<TCorvanCommandInfo> info;
    info.reserve(fCommands.size());
    for (const auto& c : fCommands) {
        info.push_back(
            {c->FType, c->FParameter, c->FMsg, c->FStarted, c->Description(), c->AdditionalInfo()});
    }
    std::lock_guard<std::mutex> guard(fInfoLock);
    fInfo = std::move(info);
}

void TCorvanCommandList::AddCommand(uint8_t type, int32_t parameter, const std::string& msg) {
    Enter();
    fCommands.push_back(std::make_unique<TCorvanCommand>(type, parameter, msg));
    Publish();
    Leave();
}

// The new command becomes the head and is the first one the next pass works on. A command that was
// already running moves back to index 1.
void TCorvanCommandList::InsertCommand(uint8_t type, int32_t parameter, const std::string& msg) {
    Enter();
    fCommands.insert(fCommands.begin(), std::make_unique<TCorvanCommand>(type, parameter, msg));
    Publish();
    Leave();
}

// Aborts every queued command, including the running one. Other threads wait for the pass to end
// and find the queue empty on return; on the pass thread the call just records the request, so the
// commands are still queued when it returns.
void TCorvanCommandList::AbortAll(int32_t errorNumber, const std::string& errorString,
                                  bool reportError) {
    if (OnPassThread()) {
        // The pass holds the semaphore and an action is in the middle of its step: the abort
        // waits for the end of the pass.
        std::lock_guard<std::mutex> guard(fPendingLock);
        fPendingAborts.push_back({errorNumber, errorString, reportError});
        return;
    }
    Enter();
    AbortRemaining(errorNumber, errorString, reportError);
    Publish();
    Leave();
}

// Aborts the head alone, with error 116; the commands behind it stay and move up. On an empty
// queue nothing is reported.
void TCorvanCommandList::DeleteCurrent() {
    Enter();
    if (!fCommands.empty()) {
        TCorvanCommand& head = *fCommands.front();
        head.Abort(116, FormatErrorText(116, {head.Description()}), true);
        Remove(0);
    }
    Publish();
    Leave();
}

void TCorvanCommandList::Remove(size_t index) {
    if (index < fCommands.size()) {
        // Moving the command to fRetired keeps it alive until Leave, so a reference taken earlier
        // in the same pass stays valid. The erase then drops just the empty pointer.
        fRetired.push_back(std::move(fCommands[index]));
        fCommands.erase(fCommands.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// Empties the whole queue from the front, whatever was started. The caller must hold the
// semaphore.
void TCorvanCommandList::AbortRemaining(int32_t number, const std::string& text, bool report) {
    while (!fCommands.empty()) {
        fCommands.front()->Abort(number, text, report);
        Remove(0);
    }
}

// The failing command is reported with its own error and removed first, so that the rest alone
// gets 109. That rest includes commands ahead of it: if index 1 fails to start, the running head
// is aborted too.
void TCorvanCommandList::FailCommand(size_t index, int32_t number, const std::string& text) {
    ViewUserMessageBox(number, text, 0);
    fCommands[index]->Abort(number, text, true);
    Remove(index);
    AbortRemaining(109, GetErrorText(109), true);
}

// False means that the queue has been emptied by FailCommand, so the caller must not go on with
// any index.
bool TCorvanCommandList::StartCommand(size_t index) {
    TCorvanCommand& command = *fCommands[index];
    LogServerMessage(32, 0, FormatText("Start Command %s", {command.Description()}));
    std::string error;
    const int32_t result = command.Start(error);
    if (result == 0)
        return true;
    FailCommand(index, result, error);
    return false;
}

bool TCorvanCommandList::PrepareCommand(size_t index) {
    std::string error;
    const int32_t result = fCommands[index]->Prepare(error);
    if (result == 0)
        return true;
    FailCommand(index, result, error);
    return false;
}

// True means that the pass may continue, not that the command is still there: a finished one has
// been removed and its index now belongs to the next. False means that an error has emptied the
// queue.
bool TCorvanCommandList::UpdateCommand(size_t index) {
    const TCorvanCommandStatus status = fCommands[index]->Update();
    if (status == hcsContinue)
        return true;
    Remove(index);
    if (status == hcsError) {
        AbortRemaining(109, GetErrorText(109), true);
        return false;
    }
    return true;
}

// The requests are swapped out first, so fPendingLock is free while commands are aborted and a
// further AbortAll can record itself. The first request empties the queue; later ones in the same
// batch find nothing left.
void TCorvanCommandList::ApplyPendingAborts() {
    std::vector<TPendingAbort> pending;
    {
        std::lock_guard<std::mutex> guard(fPendingLock);
        pending.swap(fPendingAborts);
    }
    for (const TPendingAbort& abort : pending)
        AbortRemaining(abort.number, abort.text, abort.report);
}

// One pass over the queue. The head is started and stepped, then the numbered steps look at the
// commands behind it. Once `ok` is false the queue has been emptied and the remaining steps are
// skipped.
void TCorvanCommandList::Update() {
    if (fSyncRWSemaphore.Enter(4000) != kWaitObject0)
        return;
    // From here on an AbortAll from this thread is deferred, since it would otherwise empty the
    // queue under the running step.
    fPassThread = std::this_thread::get_id();
    try {
        bool ok = true;
        // 1. The head.
        if (!fCommands.empty()) {
            // A command is started and stepped in the same pass, so a quick one can already be
            // finished and removed here.
            if (!fCommands[0]->FStarted)
                ok = StartCommand(0);
            if (ok && !fCommands.empty())
                ok = UpdateCommand(0);
        }
        // Looks the command up anew at each use, because every step can remove entries. Null means
        // beyond the end; if at(1) exists, at(0) does too.
        const auto at = [this](size_t i) -> TCorvanCommand* {
            return i < fCommands.size() ? fCommands[i].get() : nullptr;
        };
        // 2. An unload/load overlapping the end of a lens cycle.
        if (ok && at(1) && at(0)->FType == hcLensCycle && at(0)->FParameter == 0 &&
            (at(1)->FType == hcAutomLoadUnload || at(1)->FType == hcAutomLoadUnloadFast)) {
            // The axes are checked for the start alone. Once started, the (un)load is stepped in
            // each pass beside the head, and if it finishes first it is removed while the lens
            // cycle's end stays at index 0.
            if (!at(1)->FStarted && AxesAtAutomationResetPosition())
                ok = StartCommand(1);
            if (ok && at(1) && at(1)->FStarted)
                ok = UpdateCommand(1);
        }
        // 3. The next lens cycle started early.
        if (ok && at(1) &&
            (at(0)->FType == hcAutomLoadUnload || at(0)->FType == hcAutomLoadUnloadFast) &&
            at(1)->FType == hcLensCycle && at(1)->FParameter == 1) {
            const int32_t loaded = Info(63) & 0xFF;
            const int32_t loaderType = ServerConfiguration().Get().FLoaderType;
            // The cycle may start early only when the wanted lens is the loaded one and the loader
            // gives its go-ahead, which is request 81 at 0 for loader type 0 or request 83 at 1
            // for type 1. With FLensToLoad 2, info item 63 at 2, type 0 and request 81 at 0, it
            // starts now.
            if (!at(1)->FStarted && at(0)->FLensToLoad != halNone && at(0)->FLensToLoad == loaded &&
                ((RequestStatus(81).Result == 0 && loaderType == 0) ||
                 (RequestStatus(83).Result == 1 && loaderType == 1))) {
                LogServerMessage(2, 0,
                                 FormatText("Starting command %s earlier. LensToLoad = %d, "
                                            "Loaded lens = %d",
                                            {at(1)->Description(), int64_t{at(0)->FLensToLoad},
                                             int64_t{Info(63)}}));
                ok = StartCommand(1);
            }
            if (ok && at(1) && at(1)->FStarted)
                ok = UpdateCommand(1);
        }
        // 4. A job list started early.
        if (ok && at(1) &&
            (at(0)->FType == hcAutomLoadUnload || at(0)->FType == hcAutomLoadUnloadFast) &&
            at(1)->FType == hcExecList) {
            // All three conditions must hold for the early start, but the FEOB setting can take
            // the place of request 61.
            if (!at(1)->FStarted && RequestStatus(56).Result == 0 &&
                (RequestStatus(61).Result == 1 || ServerConfiguration().Get().FEOB) &&
                RequestStatus(98).Result == 1)
                ok = StartCommand(1);
            if (ok && at(1) && at(1)->FStarted)
                ok = UpdateCommand(1);
        }
        // 5. No lens cycle between roughing and the probing list that follows it: the lens
        // stays clamped. The dropped command is reported done.
        if (ok && at(2) && IsRoughEdgingList(*at(0)) && at(1)->FType == hcLensCycle &&
            at(1)->FParameter == 1 && IsProbeList(*at(2))) {
            LogServerMessage(32, 0, FormatText("Delete Command %s", {at(1)->Description()}));
            ExecFunction(CORVAN_EXEC_CMD_OK, hcLensCycle, at(1)->Description());
            // The probing list moves up to index 1, so the next step can prepare it in this same
            // pass.
            Remove(1);
        }
        // 6. The probing list is parsed while the roughing runs.
        if (ok && at(1) && IsRoughEdgingList(*at(0)) && IsProbeList(*at(1)) && !at(1)->FPrepared)
            ok = PrepareCommand(1);
        // 7. A lens cycle's end after STOP has nothing left to do.
        if (ok && at(1) && at(0)->FType == hcStop && at(1)->FType == hcLensCycle &&
            at(1)->FParameter == 0) {
            ExecFunction(CORVAN_EXEC_CMD_OK, hcLensCycle, at(1)->Description());
            at(1)->RetireAction();
            Remove(1);
        }
    } catch (const std::exception& e) {
        // The exception ends here so that the steps below still run; otherwise the semaphore would
        // stay taken and block every later user of the queue.
        LogServerMessage(0, 0, std::string("Command list: ") + e.what());
    }
    // Runs while this is still the pass thread, so an AbortAll raised by these aborts is recorded
    // for the end of the next pass. Publishing afterwards shows readers the queue as it is left.
    ApplyPendingAborts();
    Publish();
    // Cleared before the semaphore is released, so that it cannot overwrite the id set by a
    // following pass.
    fPassThread = std::thread::id();
    Leave();
}

// Gives the count as of the last Publish; changes made during a running pass show up only at its
// end.
int TCorvanCommandList::Count() const {
    std::lock_guard<std::mutex> guard(fInfoLock);
    return static_cast<int>(fInfo.size());
}

std::string TCorvanCommandList::ListAsString() const {
    std::string text;
    // Works on a copy, so the lock is not held while the text is put together. Two commands give,
    // for example, "Reset/home;Execute list"; an empty queue gives an empty text.
    for (const TCorvanCommandInfo& info : Snapshot())
        text += (text.empty() ? "" : ";") + info.description;
    return text;
}

std::vector<TCorvanCommandInfo> TCorvanCommandList::Snapshot() const {
    std::lock_guard<std::mutex> guard(fInfoLock);
    return fInfo;
}

// ---------------------------------------------------------------- thread

void UpdateAverage(std::atomic<double>& average, double sample, uint32_t n) {
    // A count of 0 or 1 starts the mean afresh, which covers both a reset counter and one that has
    // wrapped round to 0.
    if (n < 2) {
        average = sample;
        return;
    }
    average = ((n - 1) * average.load() + sample) / n;
}

// Goes from 4294967294 back to 0 and so does not reach the largest 32-bit value. The averages
// start again at that point.
uint32_t NextCounter(uint32_t counter) {
    return counter >= 4294967294u ? 0 : counter + 1;
}

TCorvanCommandThread::TCorvanCommandThread(std::shared_ptr<TCorvanCommandList> list)
    : fList(std::move(list)) {
    // Started in the constructor's body, when all members exist, because Run uses them at once.
    fThread = std::thread([this] { Run(); });
}

// The event ends the wait between passes early, but a pass under way is completed first. Joining
// here keeps the list and the counters alive until the thread has ended.
TCorvanCommandThread::~TCorvanCommandThread() {
    fStop.SetEvent();
    if (fThread.joinable())
        fThread.join();
}

// With the counter at 0 the next round counts as number 1, so its times replace the averages and
// are not blended with older ones.
void TCorvanCommandThread::ResetCounter() {
    fCounter = 0;
    FPviReadTime = 0.0;
    FThreadTime = 0.0;
    FSleepTime = 0.0;
}

void TCorvanCommandThread::Run() {
    pthread_setname_np(pthread_self(), "CorvanCommand");
    for (;;) {
        const int64_t t0 = TServerClock::GetMicroseconds();
        // The info items are read ahead of the pass, whose start conditions depend on such values.
        // Without a PLC or in emulation the read is skipped.
        if (TBRStrg* plc = Plc(); plc != nullptr && !CD().Emulation())
            plc->ReadAllInfoItems();
        const int64_t t1 = TServerClock::GetMicroseconds();
        try {
            // An exception leaving the thread function would end the whole process, so it is
            // logged and the loop goes on with the next round.
            fList->Update();
        } catch (const std::exception& e) {
            LogServerMessage(0, 0, std::string("Exception: TCorvanCommandThread: ") + e.what());
        }
        const int64_t t2 = TServerClock::GetMicroseconds();
        // Read anew in every round, so a changed setting applies from the next wait on. A negative
        // value counts as 0, which just checks the stop event and goes on.
        const int sleep = std::max(0, ServerConfiguration().Get().FCommandThreadSleep);
        // The pause is also the stop check, and the only way out of the loop. The averages leave
        // out the round in which the stop arrives.
        if (fStop.WaitForEvent(sleep) == kWaitObject0)
            return;
        const int64_t t3 = TServerClock::GetMicroseconds();
        const uint32_t n = NextCounter(fCounter.load());
        fCounter = n;
        UpdateAverage(FPviReadTime, (t1 - t0) / 1000.0, n);
        // Times are microseconds turned into milliseconds, and the thread time includes the PLC
        // read. For t0 = 0, t1 = 2000, t2 = 5000 and t3 = 15000 the samples are 2, 5 and 10 ms.
        UpdateAverage(FThreadTime, (t2 - t0) / 1000.0, n);
        UpdateAverage(FSleepTime, (t3 - t2) / 1000.0, n);
    }
}

}  // namespace Corvan
