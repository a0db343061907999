/*
 * Joins the machine to an automation controller through a shared library that is loaded at run
 * time. The link's own thread loads the library, subscribes to the controller's parameters,
 * connects, and then publishes sensor states and tray counts until it is told to stop. Values from
 * the controller arrive through static callbacks, which find the one registered link and either
 * drive the conveyor, the arm and the PLC at once or store a cycle command until it is queried and
 * acknowledged. Sends may come from several threads, so one lock guards the library pointer,
 * another the stored texts and a third the registered link.
 */
#include "src/machine/parts/NRacIo.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/utils/core/NClock.h"

namespace {

using BoolCallback = void (*)(unsigned, bool);
using IntCallback = void (*)(unsigned, int);
using DoubleCallback = void (*)(unsigned, double);
using StringCallback = void (*)(unsigned, const char*);

// Selects both the library's watch function and the callback in Watch, so a row with the wrong
// type would deliver its value to the wrong handler, whose switch ignores it.
enum class RacType { kBool, kInt, kDouble, kString };

struct RacWatched {
    const char* path;
    RacType type;
};

// The row number is the identifier given to the library and handed back to the callbacks, so the
// rows must stand in the order of the identifiers in the header. The three stoppers and the inlet
// must also stay adjacent, in both groups, because the handlers subtract the first identifier to
// get a stopper's index.
const RacWatched kRacWatched[NRacIo::kIdCount] = {
    {"/io/Conveyor/ResetTraysSensedCounters", RacType::kBool},
    {"/io/Conveyor/BeltDirection", RacType::kInt},
    {"/io/Conveyor/StopBelt", RacType::kBool},
    {"/io/Stoppers/Stopper1Raised", RacType::kBool},
    {"/io/Stoppers/Stopper2Raised", RacType::kBool},
    {"/io/Stoppers/Stopper3Raised", RacType::kBool},
    {"/io/Stoppers/InletStopperRaised", RacType::kBool},
    {"/io/Stoppers/MaxTraysPassedStopper1", RacType::kInt},
    {"/io/Stoppers/MaxTraysPassedStopper2", RacType::kInt},
    {"/io/Stoppers/MaxTraysPassedStopper3", RacType::kInt},
    {"/io/Stoppers/MaxTraysPassedInletStopper", RacType::kInt},
    {"/io/RobotArm/GripperAir0", RacType::kBool},
    {"/io/RobotArm/GripperVacuum0", RacType::kBool},
    {"/io/RobotArm/GripperAir1", RacType::kBool},
    {"/io/RobotArm/GripperVacuum1", RacType::kBool},
    {"/io/RobotArm/LockThreeCupGripper", RacType::kBool},
    {"/io/LensAxis/LockRotaryGripper", RacType::kBool},
    {"/io/LensAxis/SetLISMotorBrake", RacType::kBool},
    {"/io/Barcode/TriggerBarCodeReader", RacType::kBool},
    {"/cycle/Main/status/CycleState", RacType::kString},
    {"/cycle/Edger/command/commandId", RacType::kInt},
    {"/cycle/Edger/command/newCommand", RacType::kBool},
    {"/cycle/Edger/command/intParameterA", RacType::kInt},
    {"/cycle/Edger/command/doubleParameterA", RacType::kDouble},
    {"/cycle/Edger/command/stringParameterA", RacType::kString},
    {"/cycle/JobData/command/commandId", RacType::kInt},
    {"/cycle/JobData/command/newCommand", RacType::kBool},
    {"/cycle/JobData/command/stringParameterA", RacType::kString},
};

constexpr const char* kMainCommandId = "/cycle/Main/command/commandId";
constexpr const char* kMainNewCommand = "/cycle/Main/command/newCommand";
constexpr const char* kMachine = "/io/Machine";
constexpr const char* kEdgerCycleState = "/cycle/Edger/status/CycleState";
constexpr const char* kEdgerStopRequested = "/cycle/Edger/status/StopRequested";
constexpr const char* kJobDataCycleState = "/cycle/JobData/status/CycleState";
constexpr const char* kJobDataDo = "/cycle/JobData/status/Do";
constexpr const char* kLensTypes[] = {"/cycle/JobData/status/RightLensType",
                                      "/cycle/JobData/status/LeftLensType"};
constexpr const char* kPowers[] = {
    "/cycle/JobData/status/RightSpherePower", "/cycle/JobData/status/LeftSpherePower",
    "/cycle/JobData/status/RightCylinderPower", "/cycle/JobData/status/LeftCylinderPower"};
// Stoppers 1 to 3 and then the inlet, the order in which Publish fills both this table and the
// counters. The link numbers them from 1, so stopper 4, the inlet, is entry 3 here.
constexpr const char* kSensed[] = {"/io/Stoppers/Stopper1Sensed", "/io/Stoppers/Stopper2Sensed",
                                   "/io/Stoppers/Stopper3Sensed",
                                   "/io/Stoppers/InletStopperSensed"};
constexpr const char* kCounters[] = {
    "/io/Stoppers/TraysSensedStopper1", "/io/Stoppers/TraysSensedStopper2",
    "/io/Stoppers/TraysSensedStopper3", "/io/Stoppers/TraysSensedInletStopper"};
constexpr const char* kGripperSensed[] = {"/io/RobotArm/GripperVacuum0Sensed",
                                          "/io/RobotArm/GripperVacuum1Sensed"};
constexpr const char* kChuckVacuum = "/io/Edger/IsChuckVacuumSensed";

// Also the sleep of a thread that has no library and only waits to be stopped.
constexpr uint32_t kConnectPollMs = 50;
constexpr uint32_t kPublishMs = 100;
constexpr uint32_t kJoinTimeOutMs = 10000;
constexpr uint32_t kResetSettleMs = 1000;
constexpr uint32_t kResetPollMs = 10;

// The one link the library's callbacks reach; guarded by gInstanceLock, held while a callback
// runs, so that the link cannot go while one is being served.
std::mutex gInstanceLock;
// Set by the constructor and read by each callback, since the library's callbacks carry an
// identifier but no object pointer.
NRacIo* gInstance = nullptr;

const char* OnOff(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The library's entry points, looked up by name. A name that the library lacks leaves its pointer
// null, so each call tests its pointer first. Destroying this struct does not unload the library;
// Unbind closes the handle itself.
struct NRacIo::Library {
    void* handle = nullptr;
    int (*OpenConnection)(int, const char*, const char*, int) = nullptr;
    int (*CloseConnection)() = nullptr;
    int (*ConnectionStatus)() = nullptr;
    int (*ShutDownDll)() = nullptr;
    int (*StartWatchingBool)(const char*, unsigned, BoolCallback) = nullptr;
    int (*StartWatchingDouble)(const char*, unsigned, DoubleCallback) = nullptr;
    int (*StartWatchingInt)(const char*, unsigned, IntCallback) = nullptr;
    int (*StartWatchingString)(const char*, unsigned, StringCallback) = nullptr;
    int (*StopWatchingParameter)(const char*) = nullptr;
    int (*SendBool)(const char*, bool) = nullptr;
    int (*SendDouble)(const char*, double) = nullptr;
    int (*SendInt)(const char*, int) = nullptr;
    int (*SendString)(const char*, const char*) = nullptr;

    // Takes the function's type from the member it fills. Nothing checks that type against the
    // library, so the declarations above must match the real signatures exactly.
    template <typename F>
    void Resolve(F& function, const char* name) {
        function = reinterpret_cast<F>(::dlsym(handle, name));
    }
};

// Registers the link before resuming the thread, because callbacks can arrive as soon as Subscribe
// runs and would be dropped if no link were registered.
NRacIo::NRacIo(BnrInterface* link, NAutomationSystem* automation, NRacIoSettings settings)
    : NThread(0, "NRacIo"), mLink(link), mAutomation(automation), mSettings(std::move(settings)) {
    {
        const std::lock_guard<std::mutex> lock(gInstanceLock);
        // A link created later takes over the callbacks from an earlier one; there is no list of
        // links.
        gInstance = this;
    }
    Resume();
}

// Ends the thread first and unregisters the link afterwards, so callbacks still find a whole
// object while the library shuts down.
NRacIo::~NRacIo() {
    RequestStop();
    if (!WaitForEnd(kJoinTimeOutMs)) {
        // The thread is closing the library, whose own waits are on real time and so may outlast
        // the program's time-out; the link must not go while its thread still uses it.
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "NRacIo thread did not end in time; waiting for it to end");
        WaitForEnd();
    }
    // Taken only after the thread has ended. Holding it during the wait would block callbacks that
    // the library's shutdown is joining, and the thread could then never finish.
    const std::lock_guard<std::mutex> lock(gInstanceLock);
    // Leaves the registration alone if a later link has already replaced this one.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

// Looks for the library beside the running program, whatever the working directory: a program
// /opt/cell/run gives /opt/cell/ followed by the library's file name. Answers an empty string when
// the link to the program cannot be read, which Bind then refuses as not absolute.
std::string NRacIo::DefaultLibraryPath() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::string();
    }
    return (program.parent_path() / NRacIoSettings::kLibraryFileName).string();
}

// An unknown identifier gives an empty text instead of reading past the table, so the handlers can
// ask for the path before they have checked the identifier.
const char* NRacIo::GetPath(unsigned id) {
    return id < kIdCount ? kRacWatched[id].path : "";
}

// Run looks at the request between its sleeps, so a stop is noticed only after the current sleep
// and any library call under way.
void NRacIo::RequestStop() {
    NThread::RequestStop();
}

// ---------------------------------------------------------------- sends and queries

void NRacIo::SendBool(const char* path, bool value) {
    // Held throughout the call so that Unbind cannot take the library away in the middle of it.
    // Before Bind and after Unbind the value is dropped without a message; the other sends work
    // alike.
    const std::lock_guard<std::mutex> lock(mLibraryLock);
    if (mLibrary && mLibrary->SendBool != nullptr) {
        mLibrary->SendBool(path, value);
    }
}

void NRacIo::SendInt(const char* path, int value) {
    const std::lock_guard<std::mutex> lock(mLibraryLock);
    if (mLibrary && mLibrary->SendInt != nullptr) {
        mLibrary->SendInt(path, value);
    }
}

void NRacIo::SendDouble(const char* path, double value) {
    const std::lock_guard<std::mutex> lock(mLibraryLock);
    if (mLibrary && mLibrary->SendDouble != nullptr) {
        mLibrary->SendDouble(path, value);
    }
}

void NRacIo::SendString(const char* path, std::string value) {
    const std::lock_guard<std::mutex> lock(mLibraryLock);
    if (mLibrary && mLibrary->SendString != nullptr) {
        // The text belongs to this call's own copy, so the pointer is valid only until the send
        // returns.
        mLibrary->SendString(path, value.c_str());
    }
}

// The identifier keeps its value after a command has been served, so the flag decides: with
// identifier 5 stored and the flag cleared, asking for 5 answers false.
bool NRacIo::IsEdgerCommand(int command) const {
    return mEdgerNewCommand.load() && mEdgerCommandId.load() == command;
}

// Clears the local flag before telling the controller. Relying on the controller's answer would
// let the same command be seen twice meanwhile, and clearing locally after the send could wipe out
// a new command that had just arrived.
void NRacIo::AcknowledgeEdgerCommand() {
    mEdgerNewCommand.store(false);
    SendBool(kRacWatched[kEdgerNewCommand].path, false);
}

bool NRacIo::IsJobDataCommand(int command) const {
    return mJobDataNewCommand.load() && mJobDataCommandId.load() == command;
}

void NRacIo::AcknowledgeJobDataCommand() {
    mJobDataNewCommand.store(false);
    SendBool(kRacWatched[kJobDataNewCommand].path, false);
}

std::string NRacIo::GetMainCycleState() const {
    // Callbacks replace these texts on another thread, so the getters answer a copy made under the
    // lock rather than a reference.
    const std::lock_guard<std::mutex> lock(mTextLock);
    return mMainCycleState;
}

std::string NRacIo::GetEdgerStringParameterA() const {
    const std::lock_guard<std::mutex> lock(mTextLock);
    return mEdgerStringParameterA;
}

std::string NRacIo::GetJobDataStringParameterA() const {
    const std::lock_guard<std::mutex> lock(mTextLock);
    return mJobDataStringParameterA;
}

// Asks the controller to reset the cell and blocks until its cycle state shows the end. A cell in
// any other state, including the empty state before the first report, needs nothing and answers
// true. It must not be called from a callback: the state changes only through HandleString, which
// would wait for the lock that the callback holds.
bool NRacIo::ResetAutomationCell(uint32_t timeOutMs) {
    const std::string state = GetMainCycleState();
    if (state != "WAIT_FOR_RESET" && state != "READY") {
        return true;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Resetting the automation cell.");
    SendInt(kMainCommandId, kResetCellCommand);
    SendBool(kMainNewCommand, true);
    // Gives the state time to change after the command. A cell that was READY would otherwise pass
    // both waits at once on its old state and look as if it had been reset.
    NUtils::NClock::Sleep(kResetSettleMs);
    auto waitWhile = [&](const std::function<bool(const std::string&)>& condition) {
        // Started afresh for each wait, so the time-out applies to each of the two. With 5000 ms
        // the method can take about 11 s: 1 s to settle and 5 s for each wait.
        const uint32_t start = GetMilliseconds();
        while (condition(GetMainCycleState())) {
            if (GetElapsedMilliseconds(start) > timeOutMs) {
                return false;
            }
            NUtils::NClock::Sleep(kResetPollMs);
        }
        return true;
    };
    // First the cell must leave WAIT_FOR_RESET, then it must come to rest in READY or
    // WAIT_FOR_RESET. The second wait is skipped when the first one times out.
    const bool answered =
        waitWhile([](const std::string& s) { return s == "WAIT_FOR_RESET"; }) &&
        waitWhile([](const std::string& s) { return s != "READY" && s != "WAIT_FOR_RESET"; });
    if (!answered) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "The automation cell did not finish its reset within %u ms (state %s)",
                    timeOutMs, GetMainCycleState().c_str());
        return false;
    }
    // Reached only after a reset that was answered; a time-out or a reset that was not needed
    // leaves the door as it is.
    if (mAutomation != nullptr && mAutomation->GetDoor().IsOpen()) {
        mAutomation->GetDoor().Close(false);
    }
    return true;
}

// ---------------------------------------------------------------- the controller's values

void NRacIo::OnBool(unsigned id, bool value) {
    // The lock is kept while the handler runs, so callbacks are served one at a time and a slow
    // handler holds up the rest. A handler must not create or destroy a link, since that takes the
    // same lock.
    const std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInstance != nullptr) {
        gInstance->HandleBool(id, value);
    }
}

void NRacIo::OnInt(unsigned id, int value) {
    const std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInstance != nullptr) {
        gInstance->HandleInt(id, value);
    }
}

void NRacIo::OnDouble(unsigned id, double value) {
    const std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInstance != nullptr) {
        gInstance->HandleDouble(id, value);
    }
}

void NRacIo::OnString(unsigned id, const char* value) {
    const std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInstance != nullptr) {
        // The handler assigns the pointer to a std::string, for which null is not allowed, so a
        // null value is stored as an empty text.
        gInstance->HandleString(id, value != nullptr ? value : "");
    }
}

// Answers null when the machine has no automation system and logs the command it ignores, so
// callers only need to test the pointer.
NAutomationSystem* NRacIo::Loader(const char* command) const {
    if (mAutomation == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Ignored (no automation system): %s", command);
    }
    return mAutomation;
}

void NRacIo::HandleBool(unsigned id, bool value) {
    // Two kinds of value arrive here. Requests such as stopping the belt act on true only and are
    // then set back to false, and the false that may come back does nothing. Settings such as a
    // stopper or a vacuum act on both values and are not written back.
    const char* path = GetPath(id);
    switch (id) {
        case kResetTraysSensedCounters:
            if (value) {
                NLog::Write(mLog, NLogCategory::Sys, 4, "Resetting trays sensed counters.");
                if (mLink != nullptr) {
                    mLink->ResetTraysSensedCounters();
                }
                // Runs with gInstanceLock held and takes mLibraryLock inside it, so code that
                // holds mLibraryLock must not wait for gInstanceLock. The request is cleared even
                // when there is no link to carry it out.
                SendBool(path, false);
            }
            break;
        case kStopBelt:
            if (value) {
                NLog::Write(mLog, NLogCategory::Sys, 4, "Stopping Conveyor Belt.");
                if (NAutomationSystem* loader = Loader("StopBelt")) {
                    loader->GetConveyor().StopBelt();
                }
                SendBool(path, false);
            }
            break;
        case kStopper1Raised:
        case kStopper2Raised:
        case kStopper3Raised:
        case kInletStopperRaised: {
            // Counts from 0: stopper 1 gives 0 and the inlet gives 3. The log shows this index,
            // not the number in the controller's path.
            const int index = static_cast<int>(id - kStopper1Raised);
            NLog::Write(mLog, NLogCategory::Sys, 4,
                        value ? "Raising stopper #%d" : "Lowering stopper #%d", index);
            if (NAutomationSystem* loader = Loader(path)) {
                NStopper& stopper = loader->GetConveyor().GetStopper(index);
                value ? stopper.RaiseStopper() : stopper.LowerStopper();
            }
            break;
        }
        case kGripperAir0:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Single Gripper Air (ON = %s).",
                        OnOff(value));
            if (NAutomationSystem* loader = Loader(path)) {
                // The controller counts the grippers from 0 and the arm from 1, so gripper 0 is
                // Air1 and Vacuum1, and gripper 1 is Air2 and Vacuum2.
                loader->GetArm().Air1(value);
            }
            break;
        case kGripperVacuum0:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Single Gripper Vacuum (ON = %s).",
                        OnOff(value));
            if (NAutomationSystem* loader = Loader(path)) {
                loader->GetArm().Vacuum1(value);
            }
            break;
        case kGripperAir1:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Three Gripper Air (ON = %s).",
                        OnOff(value));
            if (NAutomationSystem* loader = Loader(path)) {
                loader->GetArm().Air2(value);
            }
            break;
        case kGripperVacuum1:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Three Gripper Vacuum (ON = %s).",
                        OnOff(value));
            if (NAutomationSystem* loader = Loader(path)) {
                loader->GetArm().Vacuum2(value);
            }
            break;
        case kLockThreeCupGripper:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Three Gripper Lock (ON = %s).",
                        OnOff(value));
            if (mLink != nullptr) {
                // Goes to the PLC link directly, so it works without an automation system; without
                // a link it is only logged.
                mLink->SendPLCRequest(128, value ? 1 : 0, 0.0, "", 0, 0.0);
            }
            break;
        case kLockRotaryGripper:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting Rotary Gripper Lock (ON = %s).",
                        OnOff(value));
            if (NAutomationSystem* loader = Loader(path)) {
                value ? loader->GetConveyor().GetTrayLocker().Lock(true)
                      : loader->GetConveyor().GetTrayLocker().Release(true);
            }
            break;
        case kLisMotorBrake:
            NLog::Write(mLog, NLogCategory::Sys, 4, "Setting LIS Motor Brake (ON = %s).",
                        OnOff(value));
            if (mLink != nullptr) {
                // The brake is on at 0.
                mLink->SendPLCRequest(132, value ? 0 : 1, 0.0, "", 0, 0.0);
            }
            break;
        case kTriggerBarcode:
            if (value) {
                NLog::Write(mLog, NLogCategory::Sys, 4, "Trigger barcode reader.");
                if (NAutomationSystem* loader = Loader(path)) {
                    loader->GetConveyor().GetBarCodeReader().Trigger();
                }
                SendBool(path, false);
            }
            break;
        case kEdgerNewCommand:
            // Only stored here. The command takes effect when IsEdgerCommand is asked, and the
            // flag stays set until it is acknowledged or the controller clears it.
            mEdgerNewCommand.store(value);
            break;
        case kJobDataNewCommand:
            mJobDataNewCommand.store(value);
            break;
        default:
            break;
    }
}

void NRacIo::HandleInt(unsigned id, int value) {
    const char* path = GetPath(id);
    switch (id) {
        case kBeltDirection:
            // Only 1 and -1 move the belt. Zero is passed over without a message because it is the
            // value this case itself writes back; anything else is logged as refused.
            if (value == 1 || value == -1) {
                NLog::Write(mLog, NLogCategory::Sys, 4,
                            value == 1 ? "Moving Conveyor Belt (Forward)."
                                       : "Moving Conveyor Belt (Reverse).");
                if (NAutomationSystem* loader = Loader(path)) {
                    loader->GetConveyor().WriteIOConveyor(
                        value == 1 ? NConveyor::kForward : NConveyor::kReverse, false);
                }
            } else if (value != 0) {
                NLog::Write(mLog, NLogCategory::Sys, 1, "Refused belt direction %d", value);
            }
            // Sent for refused values too, so that no direction is left standing in the
            // controller.
            SendInt(path, 0);
            break;
        case kMaxTraysStopper1:
        case kMaxTraysStopper2:
        case kMaxTraysStopper3:
        case kMaxTraysInlet: {
            const int index = static_cast<int>(id - kMaxTraysStopper1);
            // Both ends of the range are accepted. A refused number leaves the stopper's earlier
            // limit in force and is not corrected in the controller.
            if (value < 0 || value > kMaxTraysToPass) {
                NLog::Write(mLog, NLogCategory::Sys, 1,
                            "Refused max num of trays %d for stopper #%d (0 to %d)", value, index,
                            kMaxTraysToPass);
                break;
            }
            NLog::Write(mLog, NLogCategory::Sys, 4,
                        "Setting max num of trays for stopper #%d to %d", index, value);
            if (NAutomationSystem* loader = Loader(path)) {
                loader->GetConveyor().GetStopper(index).SetMaxTrays(value);
            }
            break;
        }
        case kEdgerCommandId:
            mEdgerCommandId.store(value);
            break;
        case kEdgerIntParameterA:
            mEdgerIntParameterA.store(value);
            break;
        case kJobDataCommandId:
            mJobDataCommandId.store(value);
            break;
        default:
            break;
    }
}

void NRacIo::HandleDouble(unsigned id, double value) {
    if (id != kEdgerDoubleParameterA) {
        return;
    }
    // NaN and both infinities are dropped, and the last finite value stays in place.
    if (!std::isfinite(value)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Refused a double parameter that is not a number");
        return;
    }
    mEdgerDoubleParameterA.store(value);
}

void NRacIo::HandleString(unsigned id, const char* value) {
    // Held for the whole assignment, because the getters copy these strings from other threads.
    const std::lock_guard<std::mutex> lock(mTextLock);
    switch (id) {
        case kMainCycleState:
            mMainCycleState = value;
            break;
        case kEdgerStringParameterA:
            mEdgerStringParameterA = value;
            break;
        case kJobDataStringParameterA:
            mJobDataStringParameterA = value;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- the thread

bool NRacIo::Bind() {
    // Loads the library and looks up its functions; false leaves mLibrary empty, so sends stay
    // without effect. The path set in the settings wins over the one beside the program.
    std::string path = mSettings.libraryPath.empty() ? DefaultLibraryPath() : mSettings.libraryPath;
    // A bare file name would make dlopen search the system's library directories, and a relative
    // path would depend on the working directory. The empty answer of DefaultLibraryPath is
    // refused here as well.
    if (!std::filesystem::path(path).is_absolute()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Refused a library path that is not absolute: %s",
                    path.c_str());
        return false;
    }
    auto library = std::make_unique<Library>();
    // RTLD_NOW makes an unresolved function fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols from being used to resolve those of libraries loaded later.
    library->handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle == nullptr) {
        return false;
    }
    library->Resolve(library->OpenConnection, "OpenConnection");
    library->Resolve(library->CloseConnection, "CloseConnection");
    library->Resolve(library->ConnectionStatus, "ConnectionStatus");
    library->Resolve(library->ShutDownDll, "ShutDownDll");
    library->Resolve(library->StartWatchingBool, "StartWatchingBool");
    library->Resolve(library->StartWatchingDouble, "StartWatchingDouble");
    library->Resolve(library->StartWatchingInt, "StartWatchingInt");
    library->Resolve(library->StartWatchingString, "StartWatchingString");
    library->Resolve(library->StopWatchingParameter, "StopWatchingParameter");
    library->Resolve(library->SendBool, "SendBool");
    library->Resolve(library->SendDouble, "SendDouble");
    library->Resolve(library->SendInt, "SendInt");
    library->Resolve(library->SendString, "SendString");
    // Handed over only once every name has been looked up, so a sender on another thread sees
    // either no library or a complete one.
    const std::lock_guard<std::mutex> lock(mLibraryLock);
    mLibrary = std::move(library);
    return true;
}

void NRacIo::Watch(const char* path, int type, unsigned id, bool withCallback) {
    // Read without the lock because this runs on the link's thread, the only one that sets or
    // clears mLibrary. Holding the lock here would also make a callback that sends wait for the
    // watch call to return.
    const Library& library = *mLibrary;
    switch (static_cast<RacType>(type)) {
        case RacType::kBool:
            if (library.StartWatchingBool != nullptr) {
                library.StartWatchingBool(path, id, withCallback ? &NRacIo::OnBool : nullptr);
            }
            break;
        case RacType::kInt:
            if (library.StartWatchingInt != nullptr) {
                library.StartWatchingInt(path, id, withCallback ? &NRacIo::OnInt : nullptr);
            }
            break;
        case RacType::kDouble:
            if (library.StartWatchingDouble != nullptr) {
                library.StartWatchingDouble(path, id, withCallback ? &NRacIo::OnDouble : nullptr);
            }
            break;
        case RacType::kString:
            if (library.StartWatchingString != nullptr) {
                library.StartWatchingString(path, id, withCallback ? &NRacIo::OnString : nullptr);
            }
            break;
    }
}

void NRacIo::Subscribe() {
    for (unsigned id = 0; id < kIdCount; ++id) {
        Watch(kRacWatched[id].path, static_cast<int>(kRacWatched[id].type), id, true);
    }
    // The published parameters: declared with identifier 0 and no callback.
    auto declare = [this](const char* path, RacType type) {
        // Identifier 0 is also the first row of the watched table, but without a callback no
        // handler ever receives it for these paths.
        Watch(path, static_cast<int>(type), 0, false);
    };
    declare(kMainCommandId, RacType::kInt);
    declare(kMainNewCommand, RacType::kBool);
    declare(kMachine, RacType::kInt);
    declare("/io/Shutdown", RacType::kBool);
    declare("/cycle/JobData/config/LensOrder", RacType::kInt);
    declare(kEdgerCycleState, RacType::kString);
    declare(kEdgerStopRequested, RacType::kBool);
    declare(kJobDataCycleState, RacType::kString);
    declare(kJobDataDo, RacType::kInt);
    for (const char* path : kLensTypes) {
        declare(path, RacType::kString);
    }
    for (const char* path : kPowers) {
        declare(path, RacType::kDouble);
    }
    for (const char* path : kSensed) {
        declare(path, RacType::kBool);
    }
    for (const char* path : kCounters) {
        declare(path, RacType::kInt);
    }
    // Matches Publish, which sends these two values only when there is an automation system.
    if (mAutomation != nullptr) {
        for (const char* path : kGripperSensed) {
            declare(path, RacType::kBool);
        }
    }
    declare(kChuckVacuum, RacType::kBool);
}

void NRacIo::SendInitialValues() {
    // Gives the status parameters a known start so that values from an earlier run do not linger.
    // Run calls this once, before it reports the link as connected, so it cannot overwrite a
    // status sent by code that waits for the connection.
    SendInt(kMachine, 1);
    SendString(kEdgerCycleState, std::string());
    SendBool(kEdgerStopRequested, false);
    SendString(kJobDataCycleState, std::string());
    SendInt(kJobDataDo, 0);
    for (const char* path : kLensTypes) {
        SendString(path, std::string());
    }
    for (const char* path : kPowers) {
        SendDouble(path, 0.0);
    }
}

void NRacIo::Publish() {
    // Sends every value on each pass, changed or not. Without a link the sensors read false and
    // the counters 0, so the controller still gets a defined value.
    for (int stopper = 1; stopper <= 4; ++stopper) {
        SendBool(kSensed[stopper - 1], mLink != nullptr && mLink->IsTraySensed(stopper));
    }
    if (mLink != nullptr) {
        SendInt(kCounters[0], mLink->GetTraysSensedAtStopper1());
        SendInt(kCounters[1], mLink->GetTraysSensedAtStopper2());
        SendInt(kCounters[2], mLink->GetTraysSensedAtStopper3());
        SendInt(kCounters[3], mLink->GetTraysSensedAtInlet());
    } else {
        for (const char* path : kCounters) {
            SendInt(path, 0);
        }
    }
    if (mAutomation != nullptr) {
        SendBool(kGripperSensed[0], mAutomation->GetArm().IsVacuum1Sensed());
        SendBool(kGripperSensed[1], mAutomation->GetArm().IsVacuum2Sensed());
    }
    SendBool(kChuckVacuum, mLink != nullptr && mLink->GetLensAtChuck() != 0);
}

// Shuts the library down in three steps: copy the function under the lock, call it without the
// lock, then take the library out under the lock and close it. Sends keep working until the last
// step, as callbacks may still need them during the shutdown.
void NRacIo::Unbind() {
    int (*shutDown)() = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mLibraryLock);
        if (!mLibrary) {
            return;
        }
        shutDown = mLibrary->ShutDownDll;
    }
    // Without the lock: the library joins its threads, whose callbacks may be sending.
    if (shutDown != nullptr) {
        shutDown();
    }
    std::unique_ptr<Library> library;
    {
        const std::lock_guard<std::mutex> lock(mLibraryLock);
        // Once the lock is held no send is inside the library, and after the move later sends find
        // it gone, so the handle can be closed outside the lock.
        library = std::move(mLibrary);
    }
    ::dlclose(library->handle);
}

// The life of the link's thread: bind, subscribe, connect, publish, unbind. There is one attempt
// to connect; after a failure the library is unloaded and the thread ends.
void NRacIo::Run() {
    if (!Bind()) {
        // No library: the link never connects.
        while (!IsStopRequested()) {
            NUtils::NClock::Sleep(kConnectPollMs);
        }
        return;
    }
    // Subscriptions are made before the connection is opened, so the callbacks are already in
    // place when the first values arrive.
    Subscribe();
    // Offline, the link looks for a controller on this computer and ignores the configured
    // address.
    const std::string host = IsOffline() ? "127.0.0.1" : mSettings.controllerAddress;
    if (mLibrary->OpenConnection != nullptr) {
        mLibrary->OpenConnection(1, host.c_str(), mSettings.port.c_str(), 1);
    }
    const uint32_t start = GetMilliseconds();
    // A library without a status function always reads 0, so the wait below runs into its time-out
    // instead of calling a null pointer.
    auto status = [this] {
        return mLibrary->ConnectionStatus != nullptr ? mLibrary->ConnectionStatus() : 0;
    };
    bool failed = false;
    // Ends in one of three ways: connected at 3, stopped, or timed out. Only the time-out sets the
    // failed flag, so a stop is not reported as a failure.
    while (status() != 3 && !IsStopRequested()) {
        if (GetElapsedMilliseconds(start) > mSettings.connectTimeOutMs) {
            failed = true;
            break;
        }
        NUtils::NClock::Sleep(kConnectPollMs);
    }
    if (failed) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "Unable to connect to the automation controller at %s:%s within %u ms",
                    host.c_str(), mSettings.port.c_str(), mSettings.connectTimeOutMs);
        mConnectionFailed.store(true);
    } else if (!IsStopRequested()) {
        // A link stopped while it connects has nothing to report.
        SendInitialValues();
        // Set after the initial values have gone out, so whoever sees the link connected can send
        // without being overwritten by them.
        mConnected.store(true);
        NLog::Write(mLog, NLogCategory::Sys, 4, "Connected to the automation controller at %s:%s",
                    host.c_str(), mSettings.port.c_str());
        while (!IsStopRequested()) {
            Publish();
            // The pause comes on top of the time the sends take, so the period is somewhat longer
            // than 100 ms.
            NUtils::NClock::Sleep(kPublishMs);
        }
    }
    // Cleared before the library goes, so the link stops counting as connected before its sends
    // lose their effect. The failed and the stopped paths pass here too, which unloads the library
    // in each case.
    mConnected.store(false);
    Unbind();
}
