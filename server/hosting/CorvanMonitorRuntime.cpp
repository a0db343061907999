/*
 * Gives the monitor window a single object through which it reaches the server's messages,
 * commands, threads, log options and configurations. Most methods fetch the global object anew,
 * then copy its values into a plain monitor struct or pass a call on; where a list or thread is
 * absent they return an empty result or do nothing. Besides the PLC adapter it keeps two things:
 * the live settings, which are filled from the configuration and written back through a change
 * callback, and the last warm-up program, which has to outlive the call that starts it.
 */
#include "server/hosting/CorvanMonitorRuntime.h"

#include <functional>
#include <thread>

#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanLibrary.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanNCProgram.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanStatusListener.h"

namespace Corvan {

namespace {

// The window's log-option elements; each is also the option number of the server log's filter.
constexpr uint32_t kLogOptionElements[] = {1, 2, 4, 8, 16, 32};

// A hash for telling threads apart, which need not equal the system's thread id; 0 stands for no
// running thread.
uint64_t ThreadNumber(std::thread::id id) {
    return id == std::thread::id() ? 0 : static_cast<uint64_t>(std::hash<std::thread::id>{}(id));
}

// The shared_ptr keeps the thread object alive while its values are read. They are read one after
// another, so they need not belong to the same moment. Without a thread the struct goes back with
// its defaults.
template <typename Thread>
TMonitorThreadInfo InfoOf(const std::shared_ptr<Thread>& thread) {
    TMonitorThreadInfo info;
    if (!thread)
        return info;
    info.Exists = true;
    info.Counter = thread->Counter();
    info.ThreadTime = thread->ThreadTime();
    info.SleepTime = thread->SleepTime();
    info.PviReadTime = thread->PviReadTime();
    info.ThreadId = ThreadNumber(thread->ThreadId());
    return info;
}

}  // namespace

// The qualified name is needed because the member Plc() hides the free function here. The lambda
// lets fPlc ask for the PLC anew instead of holding on to one fetched at construction.
TCorvanMonitorRuntime::TCorvanMonitorRuntime() : fPlc([] { return Corvan::Plc(); }) {
    fLive.SetOnChange([this] {
        // RefreshLiveSettings sets the values one by one; a callback in between would write those
        // not yet loaded back over the configuration.
        if (!fRefreshing.load())
            TakeOverLiveSettings();
    });
}

TCorvanMonitorRuntime::~TCorvanMonitorRuntime() = default;

TMonitorPlc& TCorvanMonitorRuntime::Plc() {
    return fPlc;
}

// GetFirstMessage hands over ownership, so the message is destroyed when this method returns and
// the result has to carry everything the window needs. A missing list and an empty one both give
// nullopt.
std::optional<TMonitorMessage> TCorvanMonitorRuntime::TakeFirstMessage() {
    const std::shared_ptr<TCorvanMessageList> list = MessageList();
    if (!list)
        return std::nullopt;
    std::unique_ptr<TCorvanMessage> message = list->GetFirstMessage();
    if (!message)
        return std::nullopt;
    TMonitorMessage taken;
    taken.LogText = message->FLogText;
    switch (message->FMessageType) {
        case TCorvanMessageType::hmMessage:
            taken.MessageType = TMonitorMessage::TType::Plain;
            break;
        case TCorvanMessageType::hmExecMessage:
            taken.MessageType = TMonitorMessage::TType::Exec;
            break;
        case TCorvanMessageType::hmBoxMessage: {
            // The cast relies on hmBoxMessage being used just for objects of TCorvanBoxMessage.
            auto& box = static_cast<TCorvanBoxMessage&>(*message);
            taken.MessageType = TMonitorMessage::TType::Box;
            taken.MessageBoxCode = box.FMessageBoxCode;
            taken.MessageBoxFlags = box.FMessageBoxFlags;
            taken.MessageBoxText = box.FMessageBoxText;
            if (box.FMessageBoxCallBack) {
                // Adapts the callback to a signature with an extra first pointer, which is
                // ignored. The wrapper owns the moved callback and so still works after the
                // message is gone.
                taken.MessageBoxCallBack = [callBack = std::move(box.FMessageBoxCallBack)](
                                               void*, int32_t answer) { callBack(answer); };
            }
            break;
        }
    }
    return taken;
}

// The pointer is captured by value, so the returned function goes on calling the callback
// registered now, even if another is set later. With none registered the result is empty, which a
// caller can test for.
THostMessageBox TCorvanMonitorRuntime::HostMessageBox() {
    const TCorvanMessageBoxCallBack callBack = HostMessageBoxCallBack();
    if (callBack == nullptr)
        return nullptr;
    return [callBack](int32_t code, const char* text, int32_t flags) {
        return callBack(code, text, flags);
    };
}

std::vector<TMonitorCommand> TCorvanMonitorRuntime::Commands() {
    std::vector<TMonitorCommand> commands;
    const std::shared_ptr<TCorvanCommandList> list = CommandList();
    if (!list)
        return commands;
    for (const TCorvanCommandInfo& info : list->Snapshot()) {
        commands.push_back({info.type, info.parameter, info.msg, info.started, info.description,
                            info.additionalInfo});
    }
    return commands;
}

void TCorvanMonitorRuntime::DeleteCurrentCommand() {
    if (const std::shared_ptr<TCorvanCommandList> list = CommandList())
        list->DeleteCurrent();
}

void TCorvanMonitorRuntime::AbortAllCommands(int32_t errorNumber, const std::string& errorText,
                                             bool reportError) {
    if (const std::shared_ptr<TCorvanCommandList> list = CommandList())
        list->AbortAll(errorNumber, errorText, reportError);
}

TMonitorThreadInfo TCorvanMonitorRuntime::StatusListenerThread() {
    return InfoOf(StatusListener());
}

TMonitorThreadInfo TCorvanMonitorRuntime::CommandThread() {
    return InfoOf(Corvan::CommandThread());
}

void TCorvanMonitorRuntime::ResetThreadCounters() {
    if (const auto listener = StatusListener())
        listener->ResetCounter();
    if (const auto thread = Corvan::CommandThread())
        thread->ResetCounter();
}

// Loads the current values into fLive with fRefreshing set, so that its setters do not set off
// TakeOverLiveSettings. The log options are asked one by one and gathered in a mask: with 1 and 4
// enabled it is 5.
void TCorvanMonitorRuntime::RefreshLiveSettings() {
    fRefreshing = true;
    uint32_t options = 0;
    for (const uint32_t element : kLogOptionElements) {
        if (LogOptionEnabled(static_cast<int>(element)))
            options |= element;
    }
    const TCorvanServerValues server = ServerConfiguration().Get();
    fLive.SetLogOptions(options);
    fLive.SetStatusListenerThreadSleep(server.FStatusListenerThreadSleep);
    fLive.SetCommandThreadSleep(server.FCommandThreadSleep);
    fLive.SetAlwaysShowMonitor(server.FAllwaysShowCorvanServer);
    fRefreshing = false;
}

// Writes changed settings back to the log filter and the server configuration. An element serves
// as a mask in the window's options but as a bit number in the filter: options 5 means elements 1
// and 4, which set bits 1 and 4, together 18. Filter bits outside the listed elements keep their
// value.
void TCorvanMonitorRuntime::TakeOverLiveSettings() {
    uint64_t set = LogOptionSet();
    const uint32_t options = fLive.LogOptions();
    for (const uint32_t element : kLogOptionElements) {
        // Element 32 shifts beyond 32 bits, so the one being shifted has to be 64 bits wide.
        const uint64_t bit = uint64_t{1} << element;
        set = (options & element) != 0 ? set | bit : set & ~bit;
    }
    SetLogOptionSet(set);
    const int32_t statusSleep = fLive.StatusListenerThreadSleep();
    const int32_t commandSleep = fLive.CommandThreadSleep();
    ServerConfiguration().Change([&](TCorvanServerValues& v) {
        v.FStatusListenerThreadSleep = statusSleep;
        v.FCommandThreadSleep = commandSleep;
    });
}

// Refreshes on each call, so the caller starts from the values now in force; changes made through
// the returned reference go back by way of the callback.
TServerLiveSettings& TCorvanMonitorRuntime::LiveSettings() {
    RefreshLiveSettings();
    return fLive;
}

TMonitorToolConfiguration TCorvanMonitorRuntime::ToolConfiguration() {
    const TCorvanToolValues v = Corvan::ToolConfiguration().Get();
    TMonitorToolConfiguration tool;
    tool.Tool1AbsolutePosition = v.FTool1AbsolutePosition;
    tool.ToolLengths = v.FToolLengths;
    tool.SensorZPosition = v.FSensorZPosition;
    tool.DefaultTool = v.FDefaultTool;
    return tool;
}

void TCorvanMonitorRuntime::SetToolConfiguration(const TMonitorToolConfiguration& value) {
    Corvan::ToolConfiguration().Change([&](TCorvanToolValues& v) {
        v.FTool1AbsolutePosition = value.Tool1AbsolutePosition;
        v.FToolLengths = value.ToolLengths;
        v.FSensorZPosition = value.SensorZPosition;
        v.FDefaultTool = value.DefaultTool;
    });
}

TMonitorProbeConfiguration TCorvanMonitorRuntime::ProbeConfiguration() {
    const TCorvanProbeValues v = Corvan::ProbeConfiguration().Get();
    TMonitorProbeConfiguration probe;
    probe.Z0 = v.FZ0;
    probe.Analog0Lower = v.FAnalog0Lower;
    probe.Analog0Upper = v.FAnalog0Upper;
    probe.FactorZAnalogLower = v.FFactorZAnalogLower;
    probe.FactorZAnalogUpper = v.FFactorZAnalogUpper;
    probe.ProbeResolutionLens = v.FProbeResolutionLens;
    probe.ProbeResolutionCalibration = v.FProbeResolutionCalibration;
    probe.ProbeResolutionCurvature = v.FProbeResolutionCurvature;
    return probe;
}

void TCorvanMonitorRuntime::SetProbeConfiguration(const TMonitorProbeConfiguration& value) {
    Corvan::ProbeConfiguration().Change([&](TCorvanProbeValues& v) {
        v.FZ0 = value.Z0;
        v.FAnalog0Lower = value.Analog0Lower;
        v.FAnalog0Upper = value.Analog0Upper;
        v.FFactorZAnalogLower = value.FactorZAnalogLower;
        v.FFactorZAnalogUpper = value.FactorZAnalogUpper;
        v.FProbeResolutionLens = value.ProbeResolutionLens;
        v.FProbeResolutionCalibration = value.ProbeResolutionCalibration;
        v.FProbeResolutionCurvature = value.ProbeResolutionCurvature;
    });
}

void TCorvanMonitorRuntime::WriteProbeConfigurationToHost() {
    Corvan::ProbeConfiguration().WriteToOptoParams();
}

int32_t TCorvanMonitorRuntime::ProbesClosedDifference() {
    return Corvan::ProbeConfiguration().GetProbesClosedDifference();
}

double TCorvanMonitorRuntime::AnalogToMMLower(int32_t analog, double z) {
    return Corvan::ProbeConfiguration().AnalogToMMLower(analog, z);
}

double TCorvanMonitorRuntime::AnalogToMMUpper(int32_t analog, double z) {
    return Corvan::ProbeConfiguration().AnalogToMMUpper(analog, z);
}

TMonitorSharedProbeConfiguration TCorvanMonitorRuntime::SharedProbeConfiguration() {
    const TCorvanSharedProbeValues v = Corvan::SharedProbeConfiguration().Get();
    TMonitorSharedProbeConfiguration shared;
    shared.ProbeSpindleOffset = v.fProbeSpindleOffset;
    shared.ZInitialPosition = v.fZInitialPosition;
    shared.UpperTipStartLevel = v.fUpperTipStartLevel;
    shared.ZMinimumPosition = v.fZMinimumPosition;
    shared.ZMaximumPosition = v.fZMaximumPosition;
    shared.CalibrationPlateThickness = v.fCalibrationPlateThickness;
    shared.MinimumProbeDistanceFromC = v.fMinimumDistProbeTipCAxis;
    shared.ThinLensThreshold = v.fThinLensThreshold;
    shared.TipGradientThreshold = v.fTipGradientThreshold;
    return shared;
}

std::array<double, 5> TCorvanMonitorRuntime::CoordinateOffsets() {
    return CoordinateSystemConfiguration().Get().FAbsoluteToGCodeOffsets;
}

std::array<double, 5> TCorvanMonitorRuntime::ResetPositions() {
    return ServerConfiguration().Get().FResetPositions;
}

std::string TCorvanMonitorRuntime::CommandStateText(int32_t state) {
    // Without the namespace in front, the name would find this member and call itself without end.
    return Corvan::CommandStateText(state);
}

int32_t TCorvanMonitorRuntime::StartAxesWarmup(std::string& errorText) {
    // The program object stays until the next warm-up (or the window) goes: its status
    // notifications come while the program runs.
    auto program = std::make_unique<TCorvanNCProgram>();
    int32_t result = program->CreateAxesWarmupProgram(NCProgramFilePath("axeswu.cnc"), errorText);
    // Start is tried just when the program could be created; otherwise the error number of that
    // step is returned.
    if (result == 0)
        result = program->Start(errorText, hcmNormal);
    // The lock covers the exchange alone, so creating and starting the program run without it. The
    // new program replaces the old one even when a step failed.
    std::lock_guard<std::mutex> guard(fWarmupLock);
    fWarmup = std::move(program);
    return result;
}

}  // namespace Corvan
