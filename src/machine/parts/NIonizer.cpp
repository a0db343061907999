/*
 * Sends switching commands for the ionizer and the mister, with no wait for the PLC to confirm
 * them. In both classes the switching goes through Command, which calls the action, logs an echo
 * and notifies observers. The mister's Command also records the water and air flags, and its
 * TurnOn and TurnOff methods decide by those flags, so an action sent around Command would leave
 * them out of date.
 */
#include "src/machine/parts/NIonizer.h"

#include "src/utils/core/NClock.h"

// ---------------------------------------------------------------- ionizer

NIonizer::NIonizer(BnrInterface* link) : NLinkedPart(link, "Ionizer") {
    RequireLink<NIonizerExeception>("Ionizer::Ionizer(): Unable to obtain BnR interface.");
}

void NIonizer::Command(int32_t code) {
    Act(code);
    const char* echo = nullptr;
    switch (code) {
        case BnrAction::IonizerOn:
            echo = "Ionizer state change: Ionizer=ON";
            break;
        case BnrAction::IonizerOff:
            echo = "Ionizer state change: Ionizer=OFF";
            break;
        case BnrAction::AirBlowIonizerOn:
            echo = "Ionizer state change: mIonizerAirBlowOn=ON";
            break;
        case BnrAction::AirBlowIonizerOff:
            echo = "Ionizer state change: mIonizerAirBlowOn=OFF";
            break;
        // The action has already been called at this point; a code outside the four just gets no
        // echo and no notification.
        default:
            return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "%s", echo);
    NotifyChange(0);
}

void NIonizer::SwitchFlag(bool power, bool value) {
    // The off commands follow a real change of the flag only, so setting the same value twice
    // sends nothing the second time. They also go out when the flag turns on, which means power or
    // enable never starts the ionizer by itself.
    const bool changed = power ? ChangePowered(value) : ChangeEnabled(value);
    if (changed) {
        Command(BnrAction::IonizerOff);
        Command(BnrAction::AirBlowIonizerOff);
    }
}

void NIonizer::Start() {
    SetState(PART_STARTING);
    Command(BnrAction::AirBlowIonizerOff);
    Command(BnrAction::IonizerOff);
    SetState(PART_READY);
}

void NIonizer::Stop() {
    SetState(PART_STOPPING);
    Command(BnrAction::AirBlowIonizerOff);
    Command(BnrAction::IonizerOff);
    SetState(PART_STOPPED);
}

void NIonizer::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    NotifyChange(0);
}

// ---------------------------------------------------------------- mister

NMister::NMister(BnrInterface* link) : NLinkedPart(link, "Mister") {
    RequireLink<NMisterExeception>("NMister::NMister(): Unable to obtain BnR interface.");
    SetTimer(BnrTimer::MisterTime, kMisterTimeMs);
}

// The flags are stored before NotifyChange, so observers read the new values. The air commands
// leave the water flag alone: after MistOn and then TurnMisterAirOff the water is still on, the
// air is off and IsMisterOn answers false.
void NMister::Command(int32_t code) {
    Act(code);
    const char* echo = nullptr;
    switch (code) {
        case BnrAction::MistOn:
            mWaterOn.store(true);
            mAirOn.store(true);
            echo = "Mister command: Mister AIR + WATER = ON";
            break;
        case BnrAction::MistOff:
            mWaterOn.store(false);
            mAirOn.store(false);
            echo = "Mister command: Mister AIR + WATER = OFF";
            break;
        case BnrAction::TurnMisterAirOn:
            mAirOn.store(true);
            echo = "Mister command: Mister Air = ON";
            break;
        case BnrAction::TurnMisterAirOff:
            mAirOn.store(false);
            echo = "Mister command: Mister AIR = OFF";
            break;
        default:
            return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "%s", echo);
    NotifyChange(0);
}

void NMister::SwitchFlag(bool power, bool value) {
    const bool changed = power ? ChangePowered(value) : ChangeEnabled(value);
    if (changed) {
        // One command is enough here, as MistOff clears both water and air.
        Command(BnrAction::MistOff);
    }
}

bool NMister::TurnOnMister(bool force) {
    if (Acts(force, CanTurnOnMister(), mLog, "Turning ON mister.")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning ON mister.");
        Command(BnrAction::MistOn);
    } else if (IsMisterOn()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn on mister: ALREADY ON");
    } else {
        // An operable mister lands here with its water on and its air off.
        Refuse<NMisterExeception>(mLog, "Mister: %s", kAlreadyOn, "Mister water is ON");
    }
    return true;
}

bool NMister::TurnOnAir(bool force) {
    if (Acts(force, CanTurnOnAir(), mLog, "Turning ON mister air.")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning ON mister.");
        Command(BnrAction::TurnMisterAirOn);
    } else if (IsWaterOn()) {
        // A running mist already includes the air, so this is logged and answered with true, not
        // refused.
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn on mister air: WATER IS ON");
    } else if (!IsAirOn()) {
        Refuse<NMisterExeception>(mLog, "Mister: %s");
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn on mister air: ALREADY ON");
    }
    return true;
}

bool NMister::TurnOffMister(bool force) {
    if (Acts(force, CanTurnOffMister(), mLog, "Turning off mister.")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning off mister.");
        // The air alone runs on for a while after the water stops, to purge the nozzle.
        Command(BnrAction::MistOff);
        // MistOff has just stopped the air too, so it is switched on again by itself. The water
        // and air flags go from off/off to off/on, and after 2000 ms back to off/off. The caller's
        // thread is held for that time, and observers are notified at each of the three commands.
        Command(BnrAction::TurnMisterAirOn);
        NUtils::NClock::Sleep(kAirPurgeMs);
        Command(BnrAction::MistOff);
    } else if (IsMisterOn()) {
        Refuse<NMisterExeception>(mLog, "Mister: %s");
    } else {
        // Air running alone also ends here when force is not set, and it keeps running; TurnOffAir
        // is the call that stops it.
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn off mister: ALREADY OFF");
    }
    return true;
}

bool NMister::TurnOffAir(bool force) {
    if (Acts(force, CanTurnOffAir(), mLog, "Turning mister air off.")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning mister air off.");
        Command(BnrAction::TurnMisterAirOff);
        return true;
    }
    if (IsAirOn()) {
        Refuse<NMisterExeception>(mLog, "Mister: %s");
    }
    // False tells the caller that there was no air to stop. The other three switching methods
    // answer true even when they only log.
    NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn off air: ALREADY OFF");
    return false;
}

void NMister::Start() {
    SetState(PART_STARTING);
    Command(BnrAction::MistOff);
    SetState(PART_READY);
}

void NMister::Stop() {
    // A mister that is not ready is left as it is: no command goes out and its state does not
    // become PART_STOPPED. The ionizer's Stop has no such test.
    if (!IsReady()) {
        return;
    }
    SetState(PART_STOPPING);
    Command(BnrAction::MistOff);
    SetState(PART_STOPPED);
}

void NMister::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    // The water and air flags stay untouched, since they follow the commands and not the PLC.
    NotifyChange(0);
}
