#pragma once
// The loader arm of the automation loader: it pivots between the conveyor (outside) and the
// machine (inside), moves up and down, carries a slide that extends it inside the machine, and
// holds lenses with two suction cups on a rotating head (cup 1 the raw lens, cup 2 the finished
// lens; turning cup 1 face up is turning cup 2 face down), each with vacuum and blow-off air.
//
// A guarded move that is not forced refuses (NAutomationException, nothing sent) whenever one of
// its conditions does not hold, warns and waits for nothing more when the arm is already there,
// and throws its time-out number when the PLC does not confirm it in time. A forced move sends
// the action only. The door-open interlock is kept by the automation system from the automation
// door's updates: the arm pivots only while the door is open.
//
// Threads: operations run on the caller's thread and block while they wait (100 ms polls); the
// update runs on the server link's polling thread. The flags are atomics.

#include <atomic>
#include <cstdint>

#include "src/machine/BnrInterface.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NLoaderParts.h"
#include "src/machine/parts/NStateWatches.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NAutomationArm : public NObserver, public NObservable, public NLoaderArmPart {
public:
    static constexpr int kRecordCount = 16;

    NAutomationArm(BnrInterface* link, int32_t loaderType);
    ~NAutomationArm() override;

    // ---- the PLC's states, read now (false without a link)
    bool IsArmIn() const override { return Read(BnrState::IsArmIn); }
    bool IsArmOut() const override { return Read(BnrState::IsArmOut); }
    bool IsArmUp() const { return Read(BnrState::IsArmUp); }
    bool IsArmDown() const override { return Read(BnrState::IsArmDown); }
    // A loader without a slide reports it both out and in.
    bool IsSlideOut() const override { return mLoaderType == 1 || Read(BnrState::IsSlideOut); }
    bool IsSlideIn() const override { return mLoaderType == 1 || Read(BnrState::IsSlideIn); }
    bool IsCup1FaceDown() const override { return Read(BnrState::IsCup1FaceDown); }
    bool IsCup1FaceUp() const { return !IsCup1FaceDown(); }
    bool IsCup2FaceDown() const { return Read(BnrState::IsCup2FaceDown); }
    bool IsVacuum1Sensed() const override { return Read(BnrState::IsVacuum1Sensed); }
    bool IsVacuum2Sensed() const override { return Read(BnrState::IsVacuum2Sensed); }

    bool IsRawLensHeld() const { return mRawLensHeld.load(); }
    bool IsFinishedLensHeld() const { return mFinishedLensHeld.load(); }
    bool IsAir1On() const { return mAir1On.load(); }
    bool IsAir2On() const { return mAir2On.load(); }
    // The last IsArmOut the update read.
    bool IsOutside() const { return mOutside.load(); }
    int32_t GetLoaderType() const { return mLoaderType; }

    // ---- readiness of the moves (the diagnostics screen enables its buttons by them)
    bool CanPivotInside() const;
    bool CanPivotOutside() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool CanSlideOut() const;
    bool CanSlideIn() const;
    bool CanTurnCup1Down() const;
    bool CanTurnCup1Up() const;
    bool CanTurnCup2Down() const;

    // Written by the automation system from the door's updates.
    void SetDoorOpenInterlock(bool open) { mDoorOpenInterlock.store(open); }
    bool GetDoorOpenInterlock() const { return mDoorOpenInterlock.load(); }

    // ---- guarded moves
    void RotateArmInsideMachine(bool force) override;
    void RotateArmOutsideMachine(bool force) override;
    void MoveAutomationArmUp(bool force) override;
    void MoveAutomationArmDown(bool force) override;
    void MoveSlideOut(bool force) override;
    void MoveSlideIn(bool force) override;
    void Cup1FaceDown(bool force) override;
    void Cup1FaceUp(bool force) override;
    void Cup2FaceDown(bool force);

    // ---- lens holding
    void HoldRawLens() override;
    void ReleaseRawLens() override;
    void HoldFinishLens() override;
    void ReleaseFinishLens() override;

    // ---- direct outputs (the action only; without a link only the flag changes)
    void Vacuum1(bool on) override;
    void Vacuum2(bool on);
    void Air1(bool on) override;
    void Air2(bool on) override;
    // A short up and down of the arm, settling a lens in its cup.
    void Tap() override;

    // The timing test of a motion: the action with a 20 s wait and the elapsed time in a copy of
    // its record; no interlock is checked. Without a link an empty record.
    NTimeOutData Measure(NArmMotion motion) override;
    NObservable& GetNotices() override { return *this; }
    // Record 1 to 16 (empty without a link).
    NTimeOutData GetRecord(int index) const;

    void Update(NObservable* source, NHint hint) override;
    // Removes the polling thread's registrations; returns once no update of the arm runs.
    void StopWatching() { mWatches.Clear(); }

private:
    // What the checks of a move decided.
    struct Check {
        enum Kind { kGo, kAlready, kAlreadyReturn, kRefuse } kind = kGo;
        int32_t number = 0;
        const char* text = "";
    };
    static Check Go() { return {}; }
    static Check Already(const char* text) { return {Check::kAlready, 0, text}; }
    static Check AlreadyReturn(const char* text) { return {Check::kAlreadyReturn, 0, text}; }
    static Check Refuse(int32_t number, const char* text) { return {Check::kRefuse, number, text}; }
    // The checks of the three cup turns after their own "already" test.
    Check CupCheck(bool already, const char* alreadyText) const;

    struct MotionTraits {
        int32_t action;
        int32_t state;
        NArmMotion record;
        const char* name;
        int32_t timeOutNumber;
    };
    static const MotionTraits& Traits(NArmMotion motion);
    // Forced: the action only. Otherwise the check decides; then the action and its wait, whose
    // time-out throws the motion's number. Answers whether it acted and the wait confirmed it.
    bool Guarded(bool force, NArmMotion motion, const Check& check);
    bool Read(int32_t state) const { return mLink != nullptr && mLink->ReadState(state); }
    void Act(int32_t action) const {
        if (mLink != nullptr) {
            mLink->CallAction(action);
        }
    }
    void Hold(int32_t action, int32_t state, const char* name, const char* already,
              int32_t timeOutNumber, std::atomic<bool>& held);
    void Release(int32_t action, int32_t state, const char* name, const char* already,
                 std::atomic<bool>& held);

    BnrInterface* const mLink;
    NLogSource mLog{"NAutomationArm"};
    int32_t mLoaderType;
    std::atomic<bool> mDoorOpenInterlock{false};
    std::atomic<bool> mOutside{false};
    std::atomic<bool> mRawLensHeld{false};
    std::atomic<bool> mFinishedLensHeld{false};
    std::atomic<bool> mAir1On{false};
    std::atomic<bool> mAir2On{false};
    // Written by the constructor only.
    NTimeOutData mRecords[kRecordCount + 1];
    // Declared last: cleared first, before anything the update touches goes.
    NStateWatches mWatches;
};
