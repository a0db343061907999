/*
 * Follows the machine's start button and drives the three tower lights. The button watches one PLC
 * state, stores each change and passes it on to its observers. The lights keep an on flag and a
 * blinking flag each under one lock; a change updates the flags, releases the lock and then sends
 * the state of the three lights to the PLC as a single code.
 */
#include "src/machine/parts/NStartButton.h"

// ---------------------------------------------------------------- start button

NStartButton::NStartButton(BnrInterface* link) : NLinkedPart(link, "StartButton") {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        SetState(PART_ERROR);
        return;
    }
    Watch(BnrState::IsStartPressed);
}

void NStartButton::SetFlagAndNotify(bool power, bool value) {
    if (power) {
        ChangePowered(value, false);
    } else {
        ChangeEnabled(value, false);
    }
    NotifyChange(0);
}

void NStartButton::Start() {
    SetState(PART_STARTING);
    SetState(PART_READY);
}

// A part that is not ready keeps its state, so the PART_ERROR set for a missing link is not
// overwritten here.
void NStartButton::Stop() {
    if (!IsReady()) {
        return;
    }
    SetState(PART_STOPPING);
    SetState(PART_STOPPED);
}

void NStartButton::Update(NObservable* /*source*/, NHint hint) {
    // The press as the polling pass saw it, so that each press and each release is told once.
    const bool pressed = mLink != nullptr && hint == BnrState::IsStartPressed
                             ? mLink->PolledState(BnrState::IsStartPressed)
                             : Read(BnrState::IsStartPressed);
    // Stored before NotifyChange, so an observer that asks on this notice gets the new value.
    mPressed.store(pressed);
    NLog::Write(mLog, NLogCategory::Sys, 6, "START BUTTON STATE CHANGE = %d", pressed ? 1 : 0);
    NotifyChange(0);
}

// ---------------------------------------------------------------- tower lights

namespace {
// Indexed like the flags: 0 red, 1 yellow, 2 green. GetLightCode places its bits in the same
// order.
const char* const kLightNames[3] = {"RED", "YELLOW", "GREEN"};
}  // namespace

NTowerLights::NTowerLights(BnrInterface* link) : mLink(link) {}

bool NTowerLights::IsBlinking(int32_t index) const {
    if (!IsLight(index)) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mLock);
    return mBlinking[index];
}

bool NTowerLights::IsOn(int32_t index) const {
    if (!IsLight(index)) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mLock);
    return mOn[index];
}

// Each light has two bits, worth 1 and 2 for red, 4 and 8 for yellow, 16 and 32 for green; the
// lower means steady, the upper blinking. Red steady with yellow blinking gives 1 + 8 = 9. A light
// that is off adds nothing, even if its blinking flag is set.
int32_t NTowerLights::GetLightCode() const {
    const std::lock_guard<std::mutex> lock(mLock);
    int32_t code = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t on = 1 << (2 * i);
        if (mOn[i]) {
            code += mBlinking[i] ? 2 * on : on;
        }
    }
    return code;
}

void NTowerLights::SetLight(int32_t index, bool on, bool blinking) {
    if (on) {
        LightOn(index, blinking);
    } else {
        LightOff(index);
    }
}

// Ignored without a log entry when the part cannot operate or the index is no light.
void NTowerLights::LightOn(int32_t index, bool blinking) {
    if (!CanOperate(false) || !IsLight(index)) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mOn[index] = true;
        mBlinking[index] = blinking;
    }
    // Must stay outside the locked block: Send takes mLock again through IsOn, IsBlinking and
    // GetLightCode, and a std::mutex locked twice by one thread would hang.
    Send();
}

void NTowerLights::LightOff(int32_t index) {
    if (!CanOperate(false) || !IsLight(index)) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mOn[index] = false;
        mBlinking[index] = false;
    }
    Send();
}

// Unlike LightOn and LightOff, does not ask CanOperate, and changes the three lights with one
// request.
void NTowerLights::SetAll(bool on, bool blinking) {
    {
        const std::lock_guard<std::mutex> lock(mLock);
        for (int32_t i = 0; i < 3; ++i) {
            mOn[i] = on;
            mBlinking[i] = blinking;
        }
    }
    Send();
}

void NTowerLights::Send() {
    for (int32_t i = 0; i < 3; ++i) {
        const char* how = !IsOn(i) ? "OFF" : IsBlinking(i) ? "blinking" : "ON";
        NLog::Write(mLog, NLogCategory::Sys, 4, "%s light is %s", kLightNames[i], how);
    }
    // Read under a single lock, so the code is one consistent picture of the lights. Without a
    // link it is not sent, but observers are still told.
    const int32_t code = GetLightCode();
    if (mLink != nullptr) {
        mLink->SendPLCRequest(kLightsRequest, code, 0.0, nullptr, 0, 0.0);
    }
    NotifyChange(0);
}

void NTowerLights::Start() {
    SetState(PART_STARTING);
    {
        const std::lock_guard<std::mutex> lock(mLock);
        for (int32_t i = 0; i < 3; ++i) {
            mOn[i] = false;
            mBlinking[i] = false;
        }
    }
    Send();
    SetState(PART_READY);
}

// Changes only the part's state; the lights stay as they were until Start turns them off.
void NTowerLights::Stop() {
    SetState(PART_STOPPING);
    SetState(PART_STOPPED);
}

void NTowerLights::Reset() {
    Stop();
    Start();
}
