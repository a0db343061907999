/*
 * Moves the loader arm, its slide and its suction cups through PLC actions, and waits for the
 * state that proves each guarded move. A move method reads the present states, condenses them into
 * a Check and passes it to Guarded, which refuses, skips or carries out the move with the action,
 * end state, time-out and error number from the Traits table. The hold and release methods do the
 * same for the vacuums and keep a flag for each lens. Update runs after a completed guarded move
 * as well as for the watched states, refreshes mOutside and notifies the observers.
 */
#include "src/machine/parts/NAutomationArm.h"

#include "src/machine/parts/NAutomationException.h"
#include "src/utils/core/NClock.h"

namespace {
// The hold and release waits of the suction cups.
constexpr uint32_t kVacuumTimeOutMs = 2000;
// The arm settles after it reached its upper position, and a cup after its vacuum went off.
constexpr uint32_t kArmUpSettleMs = 500;
constexpr uint32_t kReleaseSettleMs = 500;
constexpr int32_t kVacuumOffBlowMs = 500;

// The states registered with mWatches in the constructor. IsPivotLensClampOpen, which the inward
// pivot also depends on, is not among them and is read when needed.
const int32_t kArmStates[] = {
    BnrState::IsArmIn,         BnrState::IsArmOut,       BnrState::IsArmUp,
    BnrState::IsArmDown,       BnrState::IsSlideOut,     BnrState::IsSlideIn,
    BnrState::IsCup1FaceDown,  BnrState::IsCup2FaceDown, BnrState::IsVacuum1Sensed,
    BnrState::IsVacuum2Sensed, BnrState::IsAir1On,       BnrState::IsAir1Off,
    BnrState::IsAir2On,        BnrState::IsAir2Off};
}  // namespace

NAutomationArm::NAutomationArm(BnrInterface* link, int32_t loaderType)
    : mLink(link), mLoaderType(loaderType), mWatches(link, this) {
    // Without a link the object still exists but does nothing: no state is watched, the records
    // keep their defaults and Guarded returns before any action. The loader type is forced to 0.
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        mLoaderType = 0;
        return;
    }
    for (const int32_t state : kArmStates) {
        mWatches.Watch(state);
    }
    // The index is the number of the motion, as Guarded and Measure cast it, so slot 0 is unused.
    // Slots 1 to 9 belong to the nine rows of the Traits table; the loop below fills the rest with
    // one common value.
    mRecords[1] = {500, 1500, 5000};
    mRecords[2] = {500, 1500, 5000};
    mRecords[3] = {1000, 1300, 2000};
    mRecords[4] = {600, 900, 2000};
    mRecords[5] = {600, 1000, 2000};
    mRecords[6] = {300, 700, 2000};
    mRecords[7] = {650, 950, 2000};
    mRecords[8] = {650, 950, 2000};
    mRecords[9] = {650, 950, 2000};
    for (int i = 10; i <= kRecordCount; ++i) {
        mRecords[i] = {0, 2000, 2000};
    }
    mLink->SetTimer(BnrTimer::VacuumOffBlowTime, kVacuumOffBlowMs);
}

NAutomationArm::~NAutomationArm() {
    // Unhooked first, while the object is still whole, because the watches were given this object.
    mWatches.Clear();
}

NTimeOutData NAutomationArm::GetRecord(int index) const {
    // Index 0 and anything above kRecordCount give a default record instead of a read outside the
    // table.
    return index >= 1 && index <= kRecordCount ? mRecords[index] : NTimeOutData();
}

// ---------------------------------------------------------------- readiness

bool NAutomationArm::CanPivotInside() const {
    // The same four conditions that RotateArmInsideMachine tests one by one to choose its message;
    // a change to one belongs in both. An arm stopped halfway, neither in nor out, may pivot
    // inside, while CanPivotOutside demands that it is fully in.
    return !IsArmIn() && GetDoorOpenInterlock() && Read(BnrState::IsPivotLensClampOpen) &&
           !IsArmDown();
}

bool NAutomationArm::CanPivotOutside() const {
    return IsArmIn() && IsSlideIn() && GetDoorOpenInterlock() && !IsArmDown();
}

bool NAutomationArm::CanMoveUp() const {
    // Inside the machine the arm may travel vertically only with the slide extended; outside, the
    // slide does not matter.
    return IsArmOut() || (IsArmIn() && IsSlideOut());
}

bool NAutomationArm::CanMoveDown() const {
    // Stricter than CanMoveUp: the arm must also stand at its upper position, so one stopped
    // between up and down can only be sent up.
    return IsArmUp() && (IsArmOut() || (IsArmIn() && IsSlideOut()));
}

bool NAutomationArm::CanSlideOut() const {
    // Loader type 1 is not offered the slide. The other types need the arm inside and up, the same
    // two conditions for which MoveSlideOut refuses.
    return mLoaderType != 1 && !IsSlideOut() && IsArmIn() && IsArmUp();
}

bool NAutomationArm::CanSlideIn() const {
    return mLoaderType != 1 && !IsSlideIn() && IsArmIn() && IsArmUp();
}

bool NAutomationArm::CanTurnCup1Down() const {
    // The cups turn only with the slide in and the arm up, the conditions CupCheck enforces for
    // the move itself.
    return IsSlideIn() && IsArmUp() && !IsCup1FaceDown();
}

bool NAutomationArm::CanTurnCup1Up() const {
    return IsSlideIn() && IsArmUp() && IsCup1FaceDown();
}

bool NAutomationArm::CanTurnCup2Down() const {
    return IsSlideIn() && IsArmUp() && !IsCup2FaceDown();
}

// ---------------------------------------------------------------- guarded moves

const NAutomationArm::MotionTraits& NAutomationArm::Traits(NArmMotion motion) {
    using namespace NAutomationError;
    // The rows must stay in the numeric order of NArmMotion, which starts at 1: motion 5 reads
    // kSpecs[4], the MoveSlideOut row. There is no range check, so a new motion needs its row here
    // and its record in the constructor.
    static const MotionTraits kSpecs[] = {
        {BnrAction::PivotArmIn, BnrState::IsArmIn, NArmMotion::PivotInside,
         "RotateArmInsideMachine", kPivotInsideTimedOut},
        {BnrAction::PivotArmOut, BnrState::IsArmOut, NArmMotion::PivotOutside,
         "RotateArmOutsideMachine", kPivotOutsideTimedOut},
        {BnrAction::MoveArmUp, BnrState::IsArmUp, NArmMotion::ArmUp, "MoveAutomationArmUp",
         kArmUpTimedOut},
        {BnrAction::MoveArmDown, BnrState::IsArmDown, NArmMotion::ArmDown, "MoveAutomationArmDown",
         kArmDownTimedOut},
        {BnrAction::MoveSlideOut, BnrState::IsSlideOut, NArmMotion::SlideOut, "MoveSlideOut",
         kSlideOutTimedOut},
        {BnrAction::MoveSlideIn, BnrState::IsSlideIn, NArmMotion::SlideIn, "MoveSlideIn",
         kSlideInTimedOut},
        {BnrAction::Cup1FaceDown, BnrState::IsCup1FaceDown, NArmMotion::Cup1FaceDown,
         "Cup1FaceDown", kCup1DownTimedOut},
        {BnrAction::Cup2FaceDown, BnrState::IsCup2FaceDown, NArmMotion::Cup1FaceUp, "Cup1FaceUp",
         kCup1UpTimedOut},
        {BnrAction::Cup2FaceDown, BnrState::IsCup2FaceDown, NArmMotion::Cup2FaceDown,
         "Cup2FaceDown", kCup2DownTimedOut},
    };
    return kSpecs[static_cast<int>(motion) - 1];
}

// Answers true only when the action was sent and its end state arrived in time; callers use that
// to decide whether the arm has to settle. A refusal and a time-out leave by exception.
bool NAutomationArm::Guarded(bool force, NArmMotion motion, const Check& check) {
    const MotionTraits& traits = Traits(motion);
    // A forced move ignores the check, sends the action and returns without waiting, so neither
    // the time-out nor the Update below applies to it.
    if (force) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "%s (forced)", traits.name);
        Act(traits.action);
        return false;
    }
    switch (check.kind) {
        case Check::kRefuse:
            NLog::Write(mLog, NLogCategory::Sys, 2, "%s", check.text);
            throw NAutomationException(check.number);
        case Check::kAlreadyReturn:
            NLog::Write(mLog, NLogCategory::Sys, 2, "%s", check.text);
            return false;
        case Check::kAlready:
            NLog::Write(mLog, NLogCategory::Sys, 2, "%s", check.text);
            // Unlike kAlreadyReturn, this case only logs: the action is still sent and its state
            // awaited, which renews the command at the PLC.
            break;
        case Check::kGo:
            break;
    }
    if (mLink == nullptr) {
        return false;
    }
    const uint32_t timeOut =
        static_cast<uint32_t>(mRecords[static_cast<int>(traits.record)].GetTimeOut());
    // A true result means that the state did not arrive within the time-out.
    if (mLink->ActionAndWait(traits.action, traits.state, timeOut, traits.name)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s: TIMED OUT", traits.name);
        throw NAutomationException(traits.timeOutNumber);
    }
    // The door's interlock follows at once, not only at the polling thread's next pass: a door
    // move right after the arm's pivot must see the arm where it now is.
    Update(this, 0);
    return true;
}

void NAutomationArm::RotateArmInsideMachine(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        // The first condition that holds decides. An arm already inside is therefore not refused
        // for a closed door, and with the door closed and the arm down the caller gets
        // kDoorNotOpen, not kNotReady.
        if (IsArmIn()) {
            check = Already("Can't rotate arm inside machine: ALREADY IN");
        } else if (!GetDoorOpenInterlock()) {
            check = Refuse(kDoorNotOpen, "Can't rotate arm inside machine: DOOR NOT OPEN");
        } else if (!Read(BnrState::IsPivotLensClampOpen)) {
            // The clamp stands over the chuck, in the arm's way.
            check = Refuse(kClampInTheWay, "Can't rotate arm inside machine: LensClamp Closed");
        } else if (IsArmDown()) {
            check = Refuse(kNotReady, "Can't rotate arm inside machine: ARM DOWN");
        }
    }
    Guarded(force, NArmMotion::PivotInside, check);
}

void NAutomationArm::RotateArmOutsideMachine(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        // An arm halfway through its pivot passes this test and is refused by the IsArmIn test
        // further down, since the slide and height conditions are meant for an arm that is fully
        // in.
        if (IsArmOut()) {
            check = Already("Can't rotate arm outside machine: ALREADY outside");
        } else if (!GetDoorOpenInterlock()) {
            check = Refuse(kDoorNotOpen, "Can't rotate arm outside machine: DOOR NOT OPEN");
        } else if (!IsArmIn()) {
            check = Refuse(kNotReady, "Can't rotate arm outside machine: ARM NOT IN");
        } else if (!IsSlideIn()) {
            check = Refuse(kNotReady, "Can't rotate arm outside machine: ARM EXTENDED");
        } else if (IsArmDown()) {
            check = Refuse(kNotReady, "Can't rotate arm outside machine: ARM DOWN");
        }
    }
    Guarded(force, NArmMotion::PivotOutside, check);
}

void NAutomationArm::MoveAutomationArmUp(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        if (IsArmUp()) {
            // The variant that returns without an action: Release calls this method after each
            // release, and an arm that is already up then costs neither a PLC command nor the
            // settling time.
            check = AlreadyReturn("Can't move arm up: ALREADY UP");
        } else if (IsArmIn() && !IsSlideOut()) {
            check = Refuse(kArmInsideRetracted, "Can't move arm up: INSIDE AND RETRACTED");
        } else if (!CanMoveUp()) {
            // With the retracted case handled above, CanMoveUp can fail only for an arm that is
            // neither in nor out.
            check = Refuse(kNotReady, "Can't move arm up: ARM NEITHER IN NOR OUT");
        }
    }
    // A forced or skipped move gives false and does not sleep.
    if (Guarded(force, NArmMotion::ArmUp, check)) {
        NUtils::NClock::Sleep(kArmUpSettleMs);
    }
}

void NAutomationArm::MoveAutomationArmDown(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        if (IsArmDown()) {
            check = Already("Can't move arm down: ALREADY DOWN");
        } else if (IsArmIn() && !IsSlideOut()) {
            check = Refuse(kArmInsideRetracted, "Can't move arm down: INSIDE AND RETRACTED");
        } else if (!CanMoveDown()) {
            // Two causes share this number: the arm is not at its upper position, or it is neither
            // in nor out.
            check = Refuse(kNotReady, "Can't move arm down: ARM NOT UP OR NEITHER IN NOR OUT");
        }
    }
    Guarded(force, NArmMotion::ArmDown, check);
}

void NAutomationArm::MoveSlideOut(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        if (IsSlideOut()) {
            check = Already("Can't extend arm: ALREADY EXTENDED");
        } else if (!IsArmIn()) {
            // The slide moves have their own numbers for each unmet condition, so the caller can
            // tell an arm outside from one that is not up. The position is tested first: an arm
            // that is outside and down reports kSlideArmNotInside.
            check = Refuse(kSlideArmNotInside, "Can't extend arm: ARM NOT IN MACHINE");
        } else if (!IsArmUp()) {
            check = Refuse(kSlideArmNotUp, "Can't extend arm: ARM NOT UP");
        }
    }
    Guarded(force, NArmMotion::SlideOut, check);
}

void NAutomationArm::MoveSlideIn(bool force) {
    using namespace NAutomationError;
    Check check = Go();
    if (!force) {
        if (IsSlideIn()) {
            check = Already("Can't retract arm: ALREADY RETRACTED");
        } else if (!IsArmIn()) {
            check = Refuse(kSlideArmNotInside, "Can't retract arm: ARM NOT IN MACHINE");
        } else if (!IsArmUp()) {
            check = Refuse(kSlideArmNotUp, "Can't retract arm: ARM NOT UP");
        }
    }
    Guarded(force, NArmMotion::SlideIn, check);
}

NAutomationArm::Check NAutomationArm::CupCheck(bool already, const char* alreadyText) const {
    // Tested first, so a cup that already faces the right way is not refused because the arm is
    // down or extended.
    if (already) {
        return Already(alreadyText);
    }
    if (!IsArmUp()) {
        return Refuse(NAutomationError::kCupArmNotUp, "Can't rotate cup: ARM NOT UP");
    }
    if (!IsSlideIn()) {
        return Refuse(NAutomationError::kCupSlideNotIn, "Can't rotate cup: ARM EXTENDED");
    }
    return Go();
}

void NAutomationArm::Cup1FaceDown(bool force) {
    // With force the states are not even read; Go() merely fills the parameter, which Guarded
    // ignores in that case.
    Guarded(force, NArmMotion::Cup1FaceDown,
            force ? Go() : CupCheck(IsCup1FaceDown(), "Can't rotate cup1 down: ALREADY DOWN"));
}

void NAutomationArm::Cup1FaceUp(bool force) {
    Guarded(force, NArmMotion::Cup1FaceUp,
            force ? Go() : CupCheck(IsCup1FaceUp(), "Can't rotate cup1 up: ALREADY UP"));
}

void NAutomationArm::Cup2FaceDown(bool force) {
    Guarded(force, NArmMotion::Cup2FaceDown,
            force ? Go() : CupCheck(IsCup2FaceDown(), "Can't rotate cup2 down: ALREADY DOWN"));
}

// ---------------------------------------------------------------- lens holding

void NAutomationArm::Hold(int32_t action, int32_t state, const char* name, const char* already,
                          int32_t timeOutNumber, std::atomic<bool>& held) {
    if (Read(state)) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "%s", already);
        return;
    }
    if (mLink == nullptr) {
        return;
    }
    // The vacuum sensor decides, not the output: held is set only once the vacuum is sensed, and a
    // time-out throws before that.
    if (mLink->ActionAndWait(action, state, kVacuumTimeOutMs, name)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s: TIMED OUT", name);
        throw NAutomationException(timeOutNumber);
    }
    held.store(true);
}

void NAutomationArm::Release(int32_t action, int32_t state, const char* name, const char* already,
                             std::atomic<bool>& held) {
    if (Read(state)) {
        // The result is not used, so a vacuum that stays sensed for the full 2000 ms does not stop
        // the release; the flag is cleared and the arm raised all the same.
        mLink->ActionAndWaitCleared(action, state, kVacuumTimeOutMs, name);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "%s", already);
    }
    // Waited even when the vacuum was already off. With the arm up too, a release costs just these
    // 500 ms; with the arm down, the upward move and its own 500 ms follow.
    NUtils::NClock::Sleep(kReleaseSettleMs);
    // The cup let go whatever the arm does next.
    held.store(false);
    // This can throw, for instance for an arm inside with the slide retracted, so the callers of
    // the release methods must expect the arm's errors too.
    MoveAutomationArmUp(false);
}

void NAutomationArm::HoldRawLens() {
    // Cup 1's vacuum carries the raw lens and vacuum 2 the finished one, each with its own flag
    // and error number, so one can be held while the other is released.
    Hold(BnrAction::Vacuum1On, BnrState::IsVacuum1Sensed, "HoldRawLens",
         "Can't turn on vacuum1: ALREADY ON", NAutomationError::kHoldRawTimedOut, mRawLensHeld);
}

void NAutomationArm::ReleaseRawLens() {
    Release(BnrAction::Vacuum1Off, BnrState::IsVacuum1Sensed, "ReleaseRawLens",
            "Can't turn off vacuum1: ALREADY OFF", mRawLensHeld);
}

void NAutomationArm::HoldFinishLens() {
    Hold(BnrAction::Vacuum2On, BnrState::IsVacuum2Sensed, "HoldFinishLens",
         "Can't turn on vacuum2: ALREADY ON", NAutomationError::kHoldFinishedTimedOut,
         mFinishedLensHeld);
}

void NAutomationArm::ReleaseFinishLens() {
    Release(BnrAction::Vacuum2Off, BnrState::IsVacuum2Sensed, "ReleaseFinishLens",
            "Can't turn off vacuum2: ALREADY OFF", mFinishedLensHeld);
}

// ---------------------------------------------------------------- direct outputs

void NAutomationArm::Vacuum1(bool on) {
    // Sends the output without waiting or checking. The flag follows the command here, not the
    // sensor as in HoldRawLens, so it can be set with no lens on the cup.
    Act(on ? BnrAction::Vacuum1On : BnrAction::Vacuum1Off);
    mRawLensHeld.store(on);
}

void NAutomationArm::Vacuum2(bool on) {
    Act(on ? BnrAction::Vacuum2On : BnrAction::Vacuum2Off);
    mFinishedLensHeld.store(on);
}

void NAutomationArm::Air1(bool on) {
    Act(on ? BnrAction::Air1On : BnrAction::Air1Off);
    // Holds what was last commanded; the PLC's own IsAir1On state is not consulted.
    mAir1On.store(on);
}

void NAutomationArm::Air2(bool on) {
    Act(on ? BnrAction::Air2On : BnrAction::Air2Off);
    mAir2On.store(on);
}

void NAutomationArm::Tap() {
    // Bypasses Guarded: no position is checked, no end state awaited and no time-out raised. The
    // fixed sleeps give a short lift of 200 ms and then 500 ms for the way down, so the caller is
    // blocked for at least 700 ms.
    Act(BnrAction::MoveArmUp);
    NUtils::NClock::Sleep(200);
    Act(BnrAction::MoveArmDown);
    NUtils::NClock::Sleep(500);
}

// Runs the motion for timing without the position checks of the move methods, so the arm must
// already stand where the motion is allowed. Without a link a default record comes back.
NTimeOutData NAutomationArm::Measure(NArmMotion motion) {
    if (mLink == nullptr) {
        return NTimeOutData();
    }
    const MotionTraits& traits = Traits(motion);
    return mLink->MeasureAction(mRecords[static_cast<int>(traits.record)], traits.action,
                                traits.state, traits.name);
}

void NAutomationArm::Update(NObservable* /*source*/, NHint /*hint*/) {
    // Stored before Notify, so that an observer asking from its callback gets the new position.
    // Both arguments are ignored, which lets Guarded call this directly with itself as the source.
    mOutside.store(IsArmOut());
    SetChanged(true, 0);
    Notify(0);
}
