#pragma once
// The chuck vacuum that holds the lens on the chuck. It turns the vacuum on and off and watches
// the PLC's vacuum-OK signal; on a machine with a central vacuum supply its on and off operations
// do nothing. A vacuum that does not follow within 10 s puts the part in its error state.

#include <atomic>

#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NVacuum : public NLinkedPart, public NVacuumPart {
public:
    static constexpr int32_t kOnTimedOut = 10201;
    static constexpr int32_t kOffTimedOut = 10203;
    static constexpr int32_t kVacuumOkTimeoutMs = 1500;

    explicit NVacuum(BnrInterface* link);
    ~NVacuum() override { Unwatch(); }

    void TurnOn(bool wait, bool force) override;
    void TurnOff(bool wait, bool force) override;
    // IsVacuumOK read now; false without a link.
    bool IsOn() const override { return Read(BnrState::IsVacuumOK); }
    bool IsOff() const { return mLink != nullptr && !Read(BnrState::IsVacuumOK); }
    bool CanTurnOn() const override { return !IsCentralVacuum() && CanOperate(false) && !IsOn(); }
    bool CanTurnOff() const override { return CanOperate(false) && !IsOff(); }
    void SetCentralVacuum(bool central) { mCentral.store(central); }
    bool IsCentralVacuum() const { return mCentral.load(); }
    NTimeOutData MeasureTurnOn() override;
    NTimeOutData MeasureTurnOff() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override;
    void Enable() override { ChangeEnabled(true); }
    void Disable() override;
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void Motion(int32_t action);
    bool WaitForOn(uint32_t timeoutMs) const;
    bool WaitForOff(uint32_t timeoutMs) const;

    // The last commanded state (written by every motion, read by nobody).
    std::atomic<bool> mCommandedOn{false};
    NTimeOutData mOnTime{0, 300, 10000};
    NTimeOutData mOffTime{0, 300, 10000};
    std::atomic<bool> mCentral{false};
};
