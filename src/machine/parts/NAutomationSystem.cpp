/*
 * Builds the loader's arm, door and conveyor, links the arm and the door through their interlocks,
 * and runs the sequence that brings them to rest. Notifications from either part arrive in Update,
 * which rereads the PLC state and writes it into the other part. Start clears the arm first on
 * loaders other than the cell type, then switches the outputs off, closes the door and flushes the
 * conveyor; Stop and Reset both end in Start.
 */
#include "src/machine/parts/NAutomationSystem.h"

#include "src/machine/parts/NAutomationException.h"
#include "src/utils/core/NClock.h"

NAutomationSystem::NAutomationSystem(BnrInterface* link, int32_t loaderType,
                                     std::string barcodeDevice)
    : NLinkedPart(link, "AutomationSystem"), mLoaderType(loaderType) {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        NLog::Write(mLog, NLogCategory::Sys, 1, "RECEIVED NAUTOMATIONEXCEPTION");
        mConstructionError = NAutomationError::kNoServerLink;
    } else {
        mLink->SetIntValue(BnrInt::LoaderType, mLoaderType);
    }
    // Built also without a link (inert), so that no user ever meets a missing member.
    mArm = std::make_unique<NAutomationArm>(mLink, mLoaderType);
    mDoor = std::make_unique<NAutomationDoor>(mLink);
    // Attached only once both parts exist, because Update reads one and writes the other and may
    // be called from the polling thread straight away.
    mArm->Attach(this);
    mDoor->Attach(this);
    mConveyor = std::make_unique<NConveyor>(mLink, std::move(barcodeDevice));
    // The interlocks start from the PLC's states; the updates keep them from now on.
    mDoor->SetArmOutsideInterlock(mArm->IsArmOut());
    if (mLoaderType != kCellLoader) {
        mArm->SetDoorOpenInterlock(mDoor->IsOpen());
    }
    if (mLoaderType == kCellLoader) {
        mConveyor->GetBarCodeReader().SetSerialSource(false);
    } else if (mLink != nullptr && mLink->IsLoaded()) {
        // The stopper threads are started nowhere else in this class, so a link not loaded at this
        // point leaves them off.
        mConveyor->StartStopperThreads();
    }
    if (mConstructionError != 0) {
        SetState(PART_ERROR, mConstructionError);
    }
}

NAutomationSystem::~NAutomationSystem() {
    Unwatch();
    // No update of the arm or the door may reach this object once it starts going.
    mArm->StopWatching();
    mDoor->StopWatching();
    mArm->Detach(this);
    mDoor->Detach(this);
    mConveyor.reset();
    mDoor.reset();
    mArm.reset();
}

void NAutomationSystem::Update(NObservable* source, NHint /*hint*/) {
    if (source == mArm.get()) {
        mDoor->SetArmOutsideInterlock(mArm->IsArmOut());
    } else if (source == mDoor.get() && mLoaderType != kCellLoader) {
        mArm->SetDoorOpenInterlock(mDoor->IsOpen());
    }
}

// Start calls this only after its construction check, so the link is not null here. The order
// follows the arm's interlocks: up first, slide in before pivoting out, and only then the cup
// turns. A refusal or time-out in an unforced move leaves the remaining steps undone.
void NAutomationSystem::StartFull() {
    NAutomationArm& arm = *mArm;
    arm.MoveAutomationArmUp(true);
    // The forced move does not wait; the next steps test the arm's position, so give it the
    // time of its motion first.
    mLink->WaitForState(BnrState::IsArmUp, static_cast<uint32_t>(arm.GetRecord(3).GetTimeOut()));
    // The type test matters because a type 1 loader reports its slide as out all the time and
    // would otherwise be sent a slide move on every Start.
    if (mLoaderType == 0 && arm.IsSlideOut()) {
        arm.MoveSlideIn(false);
        NUtils::NClock::Sleep(2000);
    }
    if (arm.IsArmIn()) {
        arm.RotateArmOutsideMachine(false);
        NUtils::NClock::Sleep(1000);
    }
    if (arm.IsCup1FaceUp()) {
        arm.Cup1FaceDown(false);
    }
    if (mConveyor->GetTrayLocker().IsLocked()) {
        mConveyor->GetTrayLocker().Release(false);
    }
    if (arm.IsVacuum1Sensed()) {
        arm.ReleaseRawLens();
    }
    // Turning cup 1 face up turns cup 2 face down, so the finished lens is let go downwards;
    // afterwards cup 1 is turned face down again as the rest position.
    if (arm.IsVacuum2Sensed()) {
        NLog::Write(mLog, NLogCategory::Automation, 6, "Drop Finished Lens");
        arm.Cup1FaceUp(false);
        NUtils::NClock::Sleep(1000);
        arm.ReleaseFinishLens();
        arm.Cup1FaceDown(false);
    }
}

void NAutomationSystem::Start() {
    NLog::Write(mLog, NLogCategory::Automation, 6, "Start()");
    if (mConstructionError != 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't start automation system: NOT BUILT");
        throw NAutomationException(mConstructionError);
    }
    SetState(PART_STARTING);
    if (mLoaderType != kCellLoader) {
        StartFull();
    }
    mArm->Vacuum1(false);
    mArm->Vacuum2(false);
    mArm->Air1(false);
    mArm->Air2(false);
    // The door needs the arm outside, hence its place after StartFull. A cell loader's arm is not
    // moved here, so an open door with the arm elsewhere ends Start with 20001.
    if (mDoor->IsOpen()) {
        mDoor->Close(false);
    }
    mConveyor->FlushAllTrays(0);
    for (int i = 0; i < 4; ++i) {
        mConveyor->GetStopper(i).SetMaxTrays(0);
    }
    for (int i = 0; i < 4; ++i) {
        mConveyor->GetStopper(i).SetKeepLowered(false);
    }
    mConveyor->GetBarCodeReader().SetLastBarcode(std::string());
}

void NAutomationSystem::Stop() {
    NLog::Write(mLog, NLogCategory::Automation, 6, "Stop()");
    // Start does not restart these threads.
    mConveyor->StopStopperThreads();
    Start();
}

void NAutomationSystem::Reset() {
    // The construction error is kept separately and survives this, so a system built without a
    // link still throws 20025 from Start.
    SetErrorNumber(0);
    Start();
}
