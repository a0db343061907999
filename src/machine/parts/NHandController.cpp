/*
 * Switches the PLC's remote mode and confirms each switch against mRemoteEnabled, which Update
 * refreshes from the link. EnableRemote and DisableRemote check first and wait only on request,
 * while Start and Stop send the disabling action unchecked and wait for it. A missed wait goes
 * through FailRemote, which leaves the part in PART_ERROR.
 */
#include "src/machine/parts/NHandController.h"

NHandController::NHandController(BnrInterface* link) : NLinkedPart(link, "HandController") {
    RequireLink<NHandControllerExeception>("Unable to obtain BnR interface.");
    Watch(BnrState::IsRemoteEnabled);
    mLink->SetFeedRateObserver(this);
}

NHandController::~NHandController() {
    Unwatch();
    if (mLink != nullptr) {
        // The link was given this object as its observer, so it must let go before the object is
        // gone.
        mLink->ClearFeedRateObserver();
    }
}

bool NHandController::CanDisableRemote() const {
    // The door is read from the link at the moment of asking, while the remote state comes from
    // the cache.
    return CanOperate(false) && IsRemoteEnabled() && !Read(BnrState::IsFrontDoorClosed);
}

bool NHandController::WaitForRemote(bool enabled) const {
    return WaitFor([this, enabled] { return IsRemoteEnabled() == enabled; }, kRemoteTimeOutMs);
}

void NHandController::FailRemote() {
    SetStateAndThrow(PART_ERROR, NException(kRemoteTimedOut, std::string()));
    // SetStateAndThrow throws in PART_ERROR; this line is never reached.
    throw NException(kRemoteTimedOut, std::string());
}

void NHandController::EnableRemote(bool wait) {
    if (CanEnableRemote()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Enabling Remote");
        Act(BnrAction::EnableRemote);
        if (wait && !WaitForRemote(true)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't Enable Remote: TIMED OUT");
            FailRemote();
        }
    } else if (IsRemoteOff()) {
        Refuse<NHandControllerExeception>(mLog, "Hand Controller: %s");
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Enable Remote: ALREADY ON");
    }
}

void NHandController::DisableRemote(bool wait) {
    if (CanDisableRemote()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Disabling Remote");
        Act(BnrAction::DisableRemote);
        if (wait && !WaitForRemote(false)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't Disable Remote: TIMED OUT");
            FailRemote();
        }
    } else if (IsRemoteEnabled()) {
        // The door is tested before the general refusal so that it gets its own code: with remote
        // on and the door closed the caller receives 10903, and with the door open the refusal
        // reports why the part cannot act.
        if (Read(BnrState::IsFrontDoorClosed)) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Disable Remote: Front Door Closed");
            throw NHandControllerExeception(kDoorClosed, std::string());
        }
        Refuse<NHandControllerExeception>(mLog, "Hand controller: %s");
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Disable Remote: ALREADY OFF");
    }
}

void NHandController::Start() {
    SetState(PART_STARTING);
    Act(BnrAction::DisableRemote);
    // Update has perhaps not run yet, and until then the cached feed rate would stay at 0.
    mFeedRate.store(mLink->GetFeedRate());
    if (!WaitForRemote(false)) {
        FailRemote();
    }
    SetState(PART_READY);
}

void NHandController::Stop() {
    SetState(PART_STOPPING);
    Act(BnrAction::DisableRemote);
    if (!WaitForRemote(false)) {
        FailRemote();
    }
    // The hand controller's Stop ends ready.
    SetState(PART_READY);
}

void NHandController::DisableBeforePower() {
    if (!IsRemoteEnabled()) {
        return;
    }
    // A closed door or a time-out must not stop the power change, so the exception ends here.
    // After a time-out the part has still been put in PART_ERROR, and the call may have taken the
    // full 1500 ms.
    try {
        DisableRemote(true);
    } catch (const NException&) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Disable Remote");
    }
}

void NHandController::PowerOn() {
    DisableBeforePower();
    ChangePowered(true, false);
}

void NHandController::PowerOff() {
    DisableBeforePower();
    ChangePowered(false, false);
}

void NHandController::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "NHandController Event received");
    mRemoteEnabled.store(Read(BnrState::IsRemoteEnabled));
    // Both values are read again whatever the event was, and before observers are told.
    mFeedRate.store(mLink->GetFeedRate());
    NotifyChange(0);
}
