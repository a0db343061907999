#pragma once
// Two small parts that switch PLC outputs without waiting for any state: the ionizer with its
// air blow, and the mister with its water and air. Neither watches a state; the mister remembers
// what it last commanded (not what the PLC did). Both switch everything off whenever their power
// or enable flag changes, at Start and at Stop.

#include <atomic>

#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NIonizer : public NLinkedPart {
public:
    explicit NIonizer(BnrInterface* link);
    ~NIonizer() override { Unwatch(); }

    // Calls the action of the code (its index in the server link's action table); the ionizer's
    // four codes log their echo and notify.
    void Command(int32_t code);

    void PowerOn() override { SwitchFlag(true, true); }
    void PowerOff() override { SwitchFlag(true, false); }
    void Enable() override { SwitchFlag(false, true); }
    void Disable() override { SwitchFlag(false, false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void SwitchFlag(bool power, bool value);
};

class NMister : public NLinkedPart, public NMisterPart {
public:
    static constexpr int32_t kMisterTimeMs = 500;
    // "The mister is already turned on.": the refusal of a mister whose water already runs.
    static constexpr int32_t kAlreadyOn = 10600;
    // How long the air alone runs after the water stops.
    static constexpr uint32_t kAirPurgeMs = 2000;

    explicit NMister(BnrInterface* link);
    ~NMister() override { Unwatch(); }

    void Command(int32_t code);
    bool TurnOnMister(bool force) override;
    bool TurnOffMister(bool force) override;
    bool TurnOnAir(bool force) override;
    bool TurnOffAir(bool force) override;
    bool CanTurnOnMister() const { return CanOperate(false) && !IsWaterOn(); }
    bool CanTurnOffMister() const { return CanOperate(false) && IsWaterOn(); }
    bool CanTurnOnAir() const { return CanOperate(false) && !IsAirOn(); }
    bool CanTurnOffAir() const { return CanOperate(false) && IsAirOn(); }
    bool IsMisterOn() const override { return IsWaterOn() && IsAirOn(); }
    bool IsWaterOn() const { return mWaterOn.load(); }
    bool IsAirOn() const override { return mAirOn.load(); }

    void PowerOn() override { SwitchFlag(true, true); }
    void PowerOff() override { SwitchFlag(true, false); }
    void Enable() override { SwitchFlag(false, true); }
    void Disable() override { SwitchFlag(false, false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void SwitchFlag(bool power, bool value);

    // What was last commanded; callers on several threads read them.
    std::atomic<bool> mWaterOn{false};
    std::atomic<bool> mAirOn{false};
};
