/*
 * Runs the edging machine's side of a robot cell as a chain of states: connect, start the cell,
 * wait in READY, load or unload the chuck, edge the lens and return to READY. A state works in
 * Enter and names its successor in Next, often after taking a command from the cell. The states
 * share one context with the status, the machine, the job, the last command's parameters and the
 * current edging cycle. Failures are recorded as codes in the status, which the states that move
 * the chuck or start edging check first.
 */
#include "src/cycles/loaders/NBlocklessCycle.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "src/cycles/NCycle.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NLoaderConstants.h"
#include "src/job/NJob.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NCellLink.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/terminal/NRegistry.h"

namespace {

constexpr int32_t kIntMax = 2147483647;
constexpr uint32_t kWaitPollMs = 10;
constexpr int32_t kXMask = 1;
constexpr int32_t kYMask = 2;
constexpr int32_t kBCMask = 24;

const char* const kStopRequestedPath = "/cycle/Edger/status/StopRequested";
const char* const kMainCommandIdPath = "/cycle/Main/command/commandId";
const char* const kMainNewCommandPath = "/cycle/Main/command/newCommand";

// Whether the edging cycle's thread is over (a cycle whose start was refused never ran).
bool HasEnded(const NEdgingCycle& cycle) {
    return !cycle.IsRunning();
}

// Waits (program time) until the edging cycle has ended; false when the bound passed first.
bool WaitForEnd(const NEdgingCycle& cycle, uint32_t timeOutMs) {
    // The bound is tested between sleeps, so the wait can overrun it by about one poll. A cycle
    // that has already ended returns true at once, even with a bound of 0.
    const uint32_t start = GetMilliseconds();
    while (!HasEnded(cycle)) {
        if (GetElapsedMilliseconds(start) >= timeOutMs) {
            return false;
        }
        NUtils::NClock::Sleep(kWaitPollMs);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------- status, context

NBlocklessCycleStatus::NBlocklessCycleStatus() {
    mChuckAngle.Init(0.0, -NBlocklessCycle::kMaxChuckAngle, NBlocklessCycle::kMaxChuckAngle,
                     "ChuckAngle");
    mEyeToCut.Init(0, 0, 255, "EyeToCut", true);
    mLoadNextJob.Init(false, "LoadNextJob");
    mCycleOrMachineErrorCode.Init(0, 0, kIntMax, "CycleOrMachineErrorCode", true);
    mQuestionCode.Init(0, 0, kIntMax, "QuestionCode", true);
    // The casts give the braced list a single element type, which the loop over it needs.
    for (NParam* param :
         {static_cast<NParam*>(&mChuckAngle), static_cast<NParam*>(&mEyeToCut),
          static_cast<NParam*>(&mLoadNextJob), static_cast<NParam*>(&mCycleOrMachineErrorCode),
          static_cast<NParam*>(&mQuestionCode)}) {
        mGroup.AddParam(param);
    }
}

// The lock covers only the reading of the pointer. The caller gets no ownership, and the pointer
// is good only until the cycle is taken out or replaced.
NEdgingCycle* NBlocklessContext::GetEdgingCycle() const {
    const std::lock_guard<std::mutex> hold(edgingLock);
    return edging.get();
}

// Replacing a cycle would destroy the old one while the lock is held, and that destructor waits
// for its frame. START_CYCLE therefore empties the slot before it sets a new cycle.
void NBlocklessContext::SetEdgingCycle(std::unique_ptr<NEdgingCycle> cycle) {
    const std::lock_guard<std::mutex> hold(edgingLock);
    edging = std::move(cycle);
}

// Leaves the slot null and hands over ownership, so the caller destroys the cycle after the lock
// is released and GetEdgingCycle is not blocked meanwhile.
std::unique_ptr<NEdgingCycle> NBlocklessContext::TakeEdgingCycle() {
    const std::lock_guard<std::mutex> hold(edgingLock);
    return std::move(edging);
}

// ---------------------------------------------------------------------------- state base

NBlocklessCycleState::NBlocklessCycleState(std::shared_ptr<NBlocklessContext> context,
                                           bool withErrorState)
    : NUtils::NCycleState(nullptr, false), mContext(std::move(context)) {
    if (withErrorState) {
        // The parameter was moved from in the initializer list and is empty by now, so the error
        // state must get mContext.
        SetErrorState(std::make_unique<NBlocklessErrorState>(mContext));
    }
}

std::unique_ptr<NUtils::NCycleState> NBlocklessCycleState::GetNextState(
    NUtils::NCycleCommand& /*command*/) {
    return Next();
}

// The path is joined without a separator, so groupPath must end in a slash: "/cycle/Edger/" gives
// "/cycle/Edger/status/CycleState". Without a cell link nothing is sent.
void NBlocklessCycleState::PublishState(const std::string& groupPath) {
    if (NCellLink* rac = Rac()) {
        rac->SendString((groupPath + "status/CycleState").c_str(), GetTypeName());
    }
}

NCellLink* NBlocklessCycleState::Rac() const {
    return Machine() != nullptr ? Machine()->GetCellLink() : nullptr;
}

// A missing machine counts as offline, so code behind a false result may use Machine() without a
// null check of its own.
bool NBlocklessCycleState::Offline() const {
    return Machine() == nullptr || Machine()->IsOffline();
}

const NLogSource& NBlocklessCycleState::Source() const {
    // The loop hands every state its cycle's source before it runs the state.
    static const NLogSource kBeforeTheLoop("Edger");
    const NLogSource* source = GetLogSource();
    return source != nullptr ? *source : kBeforeTheLoop;
}

void NBlocklessCycleState::Log(const char* format, ...) const {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off. The finished text then goes through "%s", so a
    // percent sign in it is not read as a format again.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    NLog::Write(Source(), NLogCategory::Cycle, 4, "%s", text);
}

// Returns the taken command's number, or 0 when there is none, so 0 cannot serve as an awaited
// command. Without discardOthers an unexpected command stays pending for a later state: a kLoad
// that arrives in MOVE_TO_UNLOAD_POS is left alone there and can be taken in LENS_RELEASED.
int NBlocklessCycleState::Take(std::initializer_list<int> awaited, bool discardOthers) {
    NCellLink* rac = Rac();
    if (rac == nullptr) {
        return 0;
    }
    // The cell writes the parameters and the number before it raises the flag, and writes
    // nothing more until the flag is lowered: the number read here belongs to the pending
    // command, which stays until this thread takes it.
    const int id = rac->GetEdgerCommandId();
    if (!rac->IsEdgerCommand(id)) {
        return 0;
    }
    for (const int command : awaited) {
        if (command == id) {
            // The parameters are copied before the acknowledgement, because the cell may overwrite
            // them as soon as the flag is lowered. They stay in the context until the next awaited
            // command replaces them.
            mContext->takenInt = rac->GetEdgerIntParameterA();
            mContext->takenDouble = rac->GetEdgerDoubleParameterA();
            mContext->takenText = rac->GetEdgerStringParameterA();
            rac->AcknowledgeEdgerCommand();
            return id;
        }
    }
    if (discardOthers) {
        NLog::Write(Source(), NLogCategory::Cycle, 2,
                    "Command %d from the cell is not awaited in %s; discarded.", id,
                    GetTypeName().c_str());
        rac->AcknowledgeEdgerCommand();
    }
    return 0;
}

void NBlocklessCycleState::TakeAngle() {
    const double angle = mContext->takenDouble;
    Status().mChuckAngle.SetValue(angle);
    // The raw value is tested, not the stored parameter, which has limits of its own. The finite
    // test is needed because a NaN compares false with any limit. So -90 passes, while 90.5 and
    // NaN set kValueRefused, and the loading or unloading state that follows then returns before
    // it moves the chuck.
    if (!std::isfinite(angle) || std::fabs(angle) > NBlocklessCycle::kMaxChuckAngle) {
        NLog::Write(Source(), NLogCategory::Cycle, 1,
                    "Chuck angle %0.1f deg from the cell is outside -90 to 90 deg; refused.",
                    angle);
        Status().mErrorCode.SetValue(NBlocklessCycle::kValueRefused);
    }
}

void NBlocklessCycleState::MoveToPreset() {
    if (Offline()) {
        return;
    }
    NCoordinateSystem* cs = Machine()->GetCoordinateSystem();
    // X and Y go to the preset in two separate calls, X first.
    cs->MoveToPresetPosition(kLoadingPreset, NBlocklessCycle::kMoveSpeed,
                             Machine()->GetCollisionConfig(), kXMask);
    cs->MoveToPresetPosition(kLoadingPreset, NBlocklessCycle::kMoveSpeed,
                             Machine()->GetCollisionConfig(), kYMask);
}

// The spindle is brought to the loading preset before the chuck turns. The turn selects only the B
// and C axes by mask: B gets the angle taken from the cell and C the automation loading position.
void NBlocklessCycleState::TurnChuck() {
    MoveToPreset();
    if (Offline()) {
        return;
    }
    NCoordinateSystem* cs = Machine()->GetCoordinateSystem();
    const NCS_SpindlePosition tip(NBlocklessCycle::kChuckTurnX, 0.0, 0.0,
                                  Status().mChuckAngle.GetValue(),
                                  cs->GetAutomationCLoadingPosition());
    cs->MoveSpindleTo(tip, NBlocklessCycle::kChuckTurnToolLength, NBlocklessCycle::kMoveSpeed,
                      Machine()->GetCollisionConfig(), kBCMask);
}

namespace {

// Turns a missing door into an exception, so callers can use the reference without a check.
// Callers test Offline first, since the machine pointer itself is not checked here.
NLoaderDoorPart& DoorOf(NCycleMachine* machine) {
    NLoaderDoorPart* door = machine->GetLoaderDoor();
    if (door == nullptr) {
        throw NAutomationException(NAutomationError::kNoDoor);
    }
    return *door;
}

}  // namespace

void NBlocklessCycleState::OpenAutomationDoorAndWait() {
    Log("Opening automation door.");
    if (!Offline()) {
        NLoaderDoorPart& door = DoorOf(Machine());
        if (!door.IsOpen()) {
            door.Open(false);
        }
    }
}

void NBlocklessCycleState::OpenLensClamp() {
    Log("Opening the lens clamp.");
    if (!Offline()) {
        NLensClampPart* clamp = Machine()->GetLensClamp();
        if (!clamp->IsOpen()) {
            clamp->Open(false);
        }
    }
}

void NBlocklessErrorState::Enter() {
    // Holds the cycle in the error state until a stop is requested; no command from the cell is
    // taken meanwhile.
    while (!IsStopRequested()) {
        NUtils::NClock::Sleep(kWaitPollMs);
    }
}

// ---------------------------------------------------------------------------- the states

namespace NBlocklessState {

void PREPARE_AUTOMATION::Enter() {
    NCellLink* rac = Rac();
    if (rac == nullptr) {
        // Not a cell: there is no link to wait for.
        throw NAutomationException(NAutomationError::kNoServerLink);
    }
    // A stop also ends this wait, so leaving the state does not prove that the link is connected.
    // What later states can rely on is that a link object exists, since a missing one throws
    // above.
    while (!rac->IsConnected() && !IsStopRequested()) {
        NUtils::NClock::Sleep(kWaitPollMs);
    }
}

std::unique_ptr<NUtils::NCycleState> PREPARE_AUTOMATION::Next() {
    return Make<START_RAC>();
}

void START_RAC::Enter() {
    NCellLink* rac = Rac();
    // The command number is written before the flag that announces it, so the cell does not see
    // the flag with an old number.
    rac->SendInt(kMainCommandIdPath, NBlocklessCycle::kBlocklessStart);
    rac->SendBool(kMainNewCommandPath, true);
    if (Offline()) {
        return;
    }
    // The front door is closed and the spindle is at its preset before the automation door opens.
    Machine()->GetFrontDoor()->Close(true, false);
    MoveToPreset();
    DoorOf(Machine()).Open(true);
}

std::unique_ptr<NUtils::NCycleState> START_RAC::Next() {
    // Anything other than kCellReady is logged and discarded here, so a stale command cannot block
    // the flag while the cell starts up.
    if (Take({NBlocklessCycle::kCellReady}, true) != 0) {
        return Make<READY>();
    }
    return nullptr;
}

void READY::Enter() {}

std::unique_ptr<NUtils::NCycleState> READY::Next() {
    // The angle is read only for load and unload. For kCellError the integer parameter stays in
    // the context, where RAC_ERROR_PROCESSED picks it up as the error code; RAC_ERROR in between
    // takes no command and so leaves it intact.
    switch (Take({NBlocklessCycle::kCellError, NBlocklessCycle::kUnload, NBlocklessCycle::kLoad},
                 true)) {
        case NBlocklessCycle::kCellError:
            return Make<RAC_ERROR>();
        case NBlocklessCycle::kUnload:
            TakeAngle();
            return Make<START_LENS_UNLOADING>();
        case NBlocklessCycle::kLoad:
            TakeAngle();
            return Make<START_LENS_LOADING>();
        default:
            return nullptr;
    }
}

void START_LENS_LOADING::Enter() {
    // A refused angle is caught here, before the chuck turns or the clamp opens.
    if (Status().mErrorCode.GetValue() != 0) {
        return;
    }
    Log("Rotating chuck to load angle (%0.1f deg).", Status().mChuckAngle.GetValue());
    TurnChuck();
    OpenAutomationDoorAndWait();
    OpenLensClamp();
    Log("Turning the chuck vacuum on.");
    if (!Offline()) {
        Machine()->GetLensClamp()->TurnChuckVacuumOn();
    }
}

std::unique_ptr<NUtils::NCycleState> START_LENS_LOADING::Next() {
    return Make<MOVE_TO_LOAD_POS>();
}

void MOVE_TO_LOAD_POS::Enter() {}

std::unique_ptr<NUtils::NCycleState> MOVE_TO_LOAD_POS::Next() {
    // Other commands are not discarded while the robot places the lens; they stay pending for a
    // state that awaits them.
    return Take({NBlocklessCycle::kLensOnChuck}, false) != 0 ? Make<TAKE_LENS>() : nullptr;
}

// Runs only after the cell has reported the lens on the chuck, so the clamp does not close before
// the lens is in place.
void TAKE_LENS::Enter() {
    Log("Closing the lens clamp.");
    if (!Offline()) {
        Machine()->GetLensClamp()->Close(
            static_cast<int32_t>(Machine()->GetIndustrialClampHeight()), false);
    }
}

std::unique_ptr<NUtils::NCycleState> TAKE_LENS::Next() {
    return Make<LENS_TAKEN>();
}

void LENS_TAKEN::Enter() {}

std::unique_ptr<NUtils::NCycleState> LENS_TAKEN::Next() {
    if (Take({NBlocklessCycle::kStartEdging}, false) == 0) {
        return nullptr;
    }
    const NBlocklessContext& context = *GetContext();
    // Only the presence of a text counts here: any non-empty string asks for the next job, and an
    // empty one leaves the flag as it was.
    if (!context.takenText.empty()) {
        Status().mLoadNextJob.SetValue(true);
    }
    Status().mEyeToCut.SetValue(context.takenInt);
    return Make<START_CYCLE>();
}

// Prepares the edging cycle but does not run it. Each early return leaves edgingToStart unset, so
// CYCLE_RUNNING starts nothing new.
void START_CYCLE::Enter() {
    if (Offline() || IsStopRequested() || Status().mErrorCode.GetValue() != 0) {
        return;
    }
    NBlocklessContext& context = *GetContext();
    NJob* job = context.job;
    NEye* eye = job != nullptr ? job->GetActiveEye() : nullptr;
    NCycleParams* params = context.params.load();
    if (eye == nullptr || params == nullptr) {
        // Never an edging cycle without a lens to edge or its parameters.
        Log("No job or no cycle parameters for the lens; no edging cycle is started.");
        Status().mErrorCode.SetValue(NBlocklessCycle::kNoJobData);
        return;
    }
    Log("Closing automation door.");
    NLoaderDoorPart& door = DoorOf(Machine());
    if (!door.IsClosed()) {
        door.Close(false);
    }
    if (NEdgingCycle* previous = context.GetEdgingCycle()) {
        // Only an ended cycle is deleted; one still running is stopped and given its time.
        if (!HasEnded(*previous)) {
            previous->Stop();
            // On a timeout the old cycle stays in the context, still owned, because deleting it
            // would block until its frame ends.
            if (!WaitForEnd(*previous, NBlocklessCycle::kEdgingEndTimeOutMs)) {
                Log("The previous edging cycle has not ended; no new one is started.");
                Status().mErrorCode.SetValue(NBlocklessCycle::kEdgingCycleNotEnded);
                return;
            }
        }
        context.TakeEdgingCycle().reset();
    }
    // A factory in the context takes precedence over the built-in construction. It receives the
    // parameters as a pointer, while the direct path dereferences them, which the null check above
    // allows.
    std::unique_ptr<NEdgingCycle> edging =
        context.makeEdgingCycle
            ? context.makeEdgingCycle(Machine(), eye, params)
            : std::make_unique<NEdgingCycle>(Machine(), eye, *params, NEdgingCycle::kByBlockless);
    context.SetEdgingCycle(std::move(edging));
    Machine()->Lock();
    // Remembers that this code holds the lock, so that CYCLE_RUNNING unlocks once and only after a
    // matching Lock.
    context.machineLocked.store(true);
    // CYCLE_RUNNING starts it once it watches it.
    context.edgingToStart.store(true);
}

std::unique_ptr<NUtils::NCycleState> START_CYCLE::Next() {
    return Make<CYCLE_RUNNING>();
}

void CYCLE_RUNNING::Enter() {
    if (Offline()) {
        NUtils::NClock::Sleep(NBlocklessCycle::kOfflineCycleMs);
        return;
    }
    NEdgingCycle* edging = GetContext()->GetEdgingCycle();
    if (edging == nullptr) {
        return;
    }
    // Attached before the start, so hints sent early in the run already reach Update. The exchange
    // clears the request, so one prepared cycle is started once. The machine was locked in
    // START_CYCLE.
    edging->Attach(this);
    if (GetContext()->edgingToStart.exchange(false)) {
        edging->StartWithoutMachine();
    }
    // Leaves on the first of four events: the thread is over, the cycle reports finished, a stop
    // is requested, or Update has stored an error code. A finished state can come before the
    // thread's end, which is why the end is awaited separately below.
    while (!HasEnded(*edging) && edging->GetState() != NCycle::kFinished && !IsStopRequested() &&
           Status().mCycleOrMachineErrorCode.GetValue() == 0) {
        NUtils::NClock::Sleep(kWaitPollMs);
    }
    const bool stopped = IsStopRequested() || Status().mCycleOrMachineErrorCode.GetValue() != 0;
    if (stopped) {
        edging->Stop();
    }
    edging->Detach(this);
    // The machine is unlocked only once the edging cycle no longer drives it.
    if (WaitForEnd(*edging, NBlocklessCycle::kEdgingEndTimeOutMs)) {
        // A failure before this state watched the cycle was not announced to it.
        if (Status().mCycleOrMachineErrorCode.GetValue() == 0 && edging->IsInError()) {
            // A machine error takes precedence over a cycle error, and a code already stored by
            // Update is kept.
            Status().mCycleOrMachineErrorCode.SetValue(edging->HasMachineError()
                                                           ? edging->GetMachineErrorCode()
                                                           : edging->GetCycleErrorCode());
        }
        // The exchange makes a second unlock impossible. If the wait times out, the mark stays set
        // together with the lock.
        if (GetContext()->machineLocked.exchange(false)) {
            Machine()->Unlock();
        }
    } else {
        Log("The edging cycle did not end in time; the machine stays locked.");
        Status().mErrorCode.SetValue(NBlocklessCycle::kEdgingCycleNotEnded);
    }
}

std::unique_ptr<NUtils::NCycleState> CYCLE_RUNNING::Next() {
    if (Status().mCycleOrMachineErrorCode.GetValue() != 0) {
        return std::make_unique<NBlocklessErrorState>(GetContext());
    }
    return Make<READY>();
}

// Answers the edging cycle's hints while CYCLE_RUNNING waits in Enter. Storing a nonzero error
// code ends that wait, and Enter then stops the cycle. Hints from any other source are ignored.
void CYCLE_RUNNING::Update(NObservable* source, NHint hint) {
    NEdgingCycle* edging = GetContext()->GetEdgingCycle();
    if (edging == nullptr || source != static_cast<NObservable*>(edging)) {
        return;
    }
    switch (hint) {
        case NCycle::kErrorHint:
            // The state decides which code applies: an unrecoverable error stores the machine's
            // code, a recoverable one the cycle's. In any other state the hint changes nothing.
            if (edging->GetState() == NCycle::kUnrecoverableError) {
                Status().mCycleOrMachineErrorCode.SetValue(edging->GetMachineErrorCode());
            } else if (edging->GetState() == NCycle::kRecoverableError) {
                Status().mCycleOrMachineErrorCode.SetValue(edging->GetCycleErrorCode());
            }
            break;
        case NEdgingCycle::kQuestionEvent:
            Status().mQuestionCode.SetValue(edging->GetCurrentPhaseKind());
            break;
        case NEdgingCycle::kPauseEvent:
            // A pause is resumed at once, so it does not hold up the run in the cell.
            edging->Resume();
            break;
        case NEdgingCycle::kToolPathErrorEvent:
            Status().mCycleOrMachineErrorCode.SetValue(edging->GetToolPathErrorCode());
            break;
        default:
            break;
    }
}

void START_LENS_UNLOADING::Enter() {
    if (Status().mErrorCode.GetValue() != 0) {
        return;
    }
    Log("Rotating chuck to unload angle (%0.1f deg).", Status().mChuckAngle.GetValue());
    TurnChuck();
    OpenAutomationDoorAndWait();
    Log("Turning the chuck vacuum on.");
    if (!Offline()) {
        NLensClampPart* clamp = Machine()->GetLensClamp();
        // The vacuum must be on and confirmed before the clamp opens at the end, otherwise nothing
        // would hold the lens. A stop or a timeout returns early and leaves the clamp as it was.
        clamp->TurnChuckVacuumOn();
        // The robot must not take a lens the chuck does not hold: bounded, and a stop ends it.
        const uint32_t start = GetMilliseconds();
        while (!clamp->GetLensAtChuck()) {
            if (IsStopRequested()) {
                Log("Stopped while waiting for the chuck vacuum.");
                return;
            }
            if (GetElapsedMilliseconds(start) >= NBlocklessCycle::kChuckVacuumTimeOutMs) {
                Log("The chuck reports no vacuum; unloading ends in error.");
                Status().mErrorCode.SetValue(NBlocklessCycle::kChuckVacuumTimedOut);
                return;
            }
            NUtils::NClock::Sleep(kWaitPollMs);
        }
    }
    OpenLensClamp();
}

std::unique_ptr<NUtils::NCycleState> START_LENS_UNLOADING::Next() {
    return Make<MOVE_TO_UNLOAD_POS>();
}

void MOVE_TO_UNLOAD_POS::Enter() {}

std::unique_ptr<NUtils::NCycleState> MOVE_TO_UNLOAD_POS::Next() {
    // The vacuum stays on until the cell reports that it holds the finished lens; only then does
    // RELEASE_LENS turn it off.
    return Take({NBlocklessCycle::kFinishedLensHeld}, false) != 0 ? Make<RELEASE_LENS>() : nullptr;
}

void RELEASE_LENS::Enter() {
    Log("Turning the chuck vacuum off.");
    if (!Offline()) {
        Machine()->GetLensClamp()->TurnChuckVacuumOff();
    }
}

std::unique_ptr<NUtils::NCycleState> RELEASE_LENS::Next() {
    return Make<LENS_RELEASED>();
}

void LENS_RELEASED::Enter() {}

std::unique_ptr<NUtils::NCycleState> LENS_RELEASED::Next() {
    // The cell can finish the unloading or go straight on with the next lens. In the second case a
    // new angle is taken and READY is skipped.
    switch (Take({NBlocklessCycle::kUnloadDone, NBlocklessCycle::kLoad}, false)) {
        case NBlocklessCycle::kUnloadDone:
            return Make<READY>();
        case NBlocklessCycle::kLoad:
            TakeAngle();
            return Make<START_LENS_LOADING>();
        default:
            return nullptr;
    }
}

void RAC_ERROR::Enter() {}

std::unique_ptr<NUtils::NCycleState> RAC_ERROR::Next() {
    return Make<RAC_ERROR_PROCESSED>();
}

void RAC_ERROR_PROCESSED::Enter() {
    // Publishes the integer that came with the cell's kCellError command, then stays here until a
    // stop is requested.
    Status().mErrorCode.SetValue(GetContext()->takenInt);
    while (!IsStopRequested()) {
        NUtils::NClock::Sleep(1);
    }
}

std::unique_ptr<NUtils::NCycleState> RAC_ERROR_PROCESSED::Next() {
    return Make<READY>();
}

}  // namespace NBlocklessState

// ---------------------------------------------------------------------------- the cycle

namespace {

// The context and the status the machine is built from; the status may be new.
std::pair<std::shared_ptr<NBlocklessContext>, std::unique_ptr<NBlocklessCycleStatus>> Parts(
    std::unique_ptr<NBlocklessCycleStatus> status, NCycleMachine* machine, NJob* job,
    NBlocklessEdgingFactory makeEdgingCycle) {
    if (!status) {
        status = std::make_unique<NBlocklessCycleStatus>();
    }
    auto context = std::make_shared<NBlocklessContext>();
    // The context keeps a plain pointer while ownership passes to the base class. Moving the
    // unique_ptr does not move the object, so the address stays valid.
    context->status = status.get();
    context->machine = machine;
    context->job = job;
    context->makeEdgingCycle = std::move(makeEdgingCycle);
    return {std::move(context), std::move(status)};
}

}  // namespace

NBlocklessCycle::NBlocklessCycle(std::unique_ptr<NBlocklessCycleStatus> status,
                                 NCycleMachine* machine, NJob* job,
                                 NBlocklessEdgingFactory makeEdgingCycle)
    : NBlocklessCycle(Parts(std::move(status), machine, job, std::move(makeEdgingCycle))) {}

// The base class is initialized before mContext, so the first state gets a copy of the shared
// pointer and only afterwards is the original moved into the member.
NBlocklessCycle::NBlocklessCycle(
    std::pair<std::shared_ptr<NBlocklessContext>, std::unique_ptr<NBlocklessCycleStatus>> parts)
    : NUtils::NCycle(std::make_unique<NBlocklessState::PREPARE_AUTOMATION>(parts.first),
                     std::move(parts.second), "Edger"),
      mContext(std::move(parts.first)) {
    // The parameter group is registered before Resume lets the cycle go on.
    NUtils::NRegistry::RegisterGroup(&GetParamGroup(), -1);
    Resume();
}

NBlocklessCycle::~NBlocklessCycle() {
    // The qualified call bypasses this class's RequestStop, so destruction sends no StopRequested
    // message to the cell. The loop has to end before the group is unregistered and the edging
    // cycle is taken, because the states use both the status and that cycle.
    NUtils::NCycle::RequestStop();
    WaitForEnd();
    NUtils::NRegistry::UnregisterGroup(&GetParamGroup());
    std::unique_ptr<NEdgingCycle> edging = mContext->TakeEdgingCycle();
    if (edging != nullptr && !HasEnded(*edging)) {
        edging->Stop();
    }
    // The edging cycle's destructor waits for its frame.
}

void NBlocklessCycle::RequestStop() {
    // The stop is set locally first and does not depend on the cell; the message goes out only
    // when the machine has a link.
    NUtils::NCycle::RequestStop();
    if (NCellLink* rac =
            mContext->machine != nullptr ? mContext->machine->GetCellLink() : nullptr) {
        rac->SendBool(kStopRequestedPath, true);
    }
}
