/*
 * Mirrors a handful of PLC safety states in atomic flags that can be read without asking the link.
 * The flags are filled at construction, refreshed by Start and then updated one at a time as the
 * polling thread reports changes. Start turns a bad state into a part error, while later changes
 * are only logged and passed on to observers.
 */
#include "src/machine/parts/NMachineHealth.h"

namespace {
struct Watched {
    int32_t state;
    const char* sentence;
};
// Each sentence is a format string with one %d for the state. A new row also needs a case in
// ReadOne, or its events are logged as unknown.
constexpr Watched kWatched[] = {
    {BnrState::IsTopCoverOpen, "Event: cover or door open = %d"},
    {BnrState::IsHandEstopPressed, "Event: hand controller E-Stop pressed = %d"},
    {BnrState::IsAirPressureLow, "Event: air pressure low = %d"},
    {BnrState::IsChillerOverheated, "Event: chiller over heated = %d"},
    {BnrState::IsWaterLevelOK, "Event: water level OK = %d"},
};
}  // namespace

NMachineHealth::NMachineHealth(BnrInterface* link) : NLinkedPart(link, "NMachineHealth") {
    RequireLink<NPartException>("Unable to obtain BnR interface.");
    for (const Watched& w : kWatched) {
        Watch(w.state);
        ReadOne(w.state);
    }
    mListener = std::make_unique<BnrEventListener>(0);
    mLink->AddEventListener(mListener.get());
}

NMachineHealth::~NMachineHealth() {
    Unwatch();
    // The link holds a plain pointer to the listener, so it is removed before the unique_ptr frees
    // it.
    if (mLink != nullptr && mListener != nullptr) {
        mLink->RemoveEventListener(mListener.get());
    }
}

// Returns false for a state that has no flag, leaving everything unchanged.
bool NMachineHealth::ReadOne(int32_t state) {
    std::atomic<bool>* flag = nullptr;
    switch (state) {
        case BnrState::IsTopCoverOpen:
            flag = &mCoverOpen;
            break;
        case BnrState::IsHandEstopPressed:
            flag = &mEStop;
            break;
        case BnrState::IsAirPressureLow:
            flag = &mAirLow;
            break;
        case BnrState::IsChillerOverheated:
            flag = &mChillerHot;
            break;
        case BnrState::IsWaterLevelOK:
            flag = &mWaterOk;
            break;
        default:
            return false;
    }
    flag->store(Read(state));
    return true;
}

void NMachineHealth::Start() {
    SetState(PART_STARTING);
    for (const Watched& w : kWatched) {
        ReadOne(w.state);
    }
    // Only the first problem is reported: with the E-Stop pressed and the air low, the caller gets
    // the E-Stop error. Cover and water level do not stop the start.
    if (IsHandEStopPressed()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Start: EStop pressed");
        SetStateAndThrow(PART_ERROR, NException(kEStopPressed, std::string()));
    } else if (IsAirPressureLow()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Start: Air pressure low");
        SetStateAndThrow(PART_ERROR, NException(kAirPressureLow, std::string()));
    } else if (IsChillerOverheated()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Start: Chiller over heated");
        SetStateAndThrow(PART_ERROR, NException(kChillerOverheated, std::string()));
    } else {
        mListener->GetErrors()->ClearPlcErrors();
        SetState(PART_READY);
    }
}

void NMachineHealth::Stop() {
    SetState(PART_STOPPING);
    SetState(PART_STOPPED);
}

// The hint carries the number of the changed state. Its flag is refreshed before observers are
// notified, and unknown states are passed on too.
void NMachineHealth::Update(NObservable* /*source*/, NHint hint) {
    const int32_t state = static_cast<int32_t>(hint);
    const char* sentence = nullptr;
    for (const Watched& w : kWatched) {
        if (w.state == state) {
            sentence = w.sentence;
        }
    }
    if (sentence != nullptr && ReadOne(state)) {
        NLog::Write(mLog, NLogCategory::Sys, 4, sentence, Read(state) ? 1 : 0);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Event: unknown (%d)", state);
    }
    NotifyChange(hint);
}
