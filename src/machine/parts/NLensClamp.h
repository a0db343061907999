#pragma once
// The clamp that holds the lens on the chuck. The plain kind is a clamp on a pivot arm that swings
// over the chuck or out of the way; its clamping motion (raising and lowering the lens) is driven
// by air whose pressure the part sets from a requested force, through a force table kept in the
// setup. The industrial kind (machines with a B axis) has no pivot: it only raises and lowers the
// lens and adds the chuck's vacuum and air.
//
// The PLC reports no state for the lens itself: a settle time stands in for a wait, and the part
// remembers what it last commanded. The pivot states are read live through the server link.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "src/machine/NSetupRegistrations.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"
#include "src/utils/setup/NParam.h"

class NLensClamp : public NLinkedPart, public NLensClampPart {
public:
    static constexpr int32_t kOverChuckTimedOut = 10704;
    static constexpr int32_t kOutsideChuckTimedOut = 10706;
    // The refusal of raising the lens while the front door is open.
    static constexpr int32_t kFrontDoorOpen = 10100;
    static constexpr int32_t kForceSettings = 11;
    static constexpr double kNewtonsPerPound = 4.44822162;

    NLensClamp(BnrInterface* link, int32_t valveType, int32_t settleMs, NSetupSystem& setup)
        : NLensClamp(link, valveType, settleMs, true, setup) {}
    ~NLensClamp() override { Unwatch(); }

    bool IsOpen() const override;
    bool CanOpen() const { return CanOperate(false) && !IsOpen(); }
    bool Open(bool force) override;
    bool IsClosed() const override { return IsLensRaised() && IsOverChuck(); }
    bool CanClose() const { return CanOperate(false) && !IsClosed(); }
    bool Close(int32_t pounds, bool force) override;
    bool CanTurnOverChuck() const { return CanOperate(false) && !IsOverChuck() && IsLensLowered(); }
    void TurnOverChuck(bool wait, bool force) override;
    bool IsOutsideChuck() const override { return Read(BnrState::IsPivotLensClampOpen); }
    bool CanTurnOutsideChuck() const {
        return CanOperate(false) && IsLensLowered() && !IsOutsideChuck() && !KeepClampOverChuck();
    }
    void TurnOutsideChuck(bool wait, bool force) override;
    bool TurnChuckVacuumOn() override { return false; }
    bool TurnChuckVacuumOff() override { return false; }
    virtual bool TurnChuckAirOn() { return false; }
    virtual bool TurnChuckAirOff() { return false; }
    bool GetLensAtChuck() override { return false; }

    // Lowering always sets the chuck pressure first, also when the lowering is refused.
    void LowerLens(int32_t pounds, bool wait, bool force) override;
    // Clamps in two stages: gently at the initial pressure, then at the requested one.
    void RaiseLens(int32_t pounds, bool wait, bool force) override;
    bool CanLowerLens() const { return CanOperate(false) && IsLensRaised(); }
    bool CanRaiseLens() const {
        return CanOperate(false) && IsLensLowered() && Read(BnrState::IsFrontDoorClosed);
    }
    bool IsLensLowered() const override { return mLensLowered.load(); }
    bool IsLensRaised() const { return !IsLensLowered(); }
    bool IsOverChuck() const override { return Read(BnrState::IsPivotLensClampOverChuck); }

    // Converts the force to a pressure through the force table and sends the chuck air
    // regulator's percentage (1 bar is 0 %, 6 bar is 100 %, held within them).
    void SetChuckPressure(double pounds) override;
    double GetChuckForceNewtons() const;
    // The pressure in bar that a force gets from the force table.
    double PressureForForce(double pounds) const;
    int32_t GetInitialPressure() const override {
        return static_cast<int32_t>(mInitialPressure.GetValue());
    }
    bool KeepClampOverChuck() const { return mKeepOverChuck.GetValue(); }
    void SetKeepClampOverChuck(bool keep);

    NTimeOutData MeasureOpen() override;
    NTimeOutData MeasureClose() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

protected:
    // A kind of clamp registers itself with the polling thread only once it is complete (the
    // thread calls its update), so it passes watch false and calls WatchStates last.
    NLensClamp(BnrInterface* link, int32_t valveType, int32_t settleMs, bool watch,
               NSetupSystem& setup);
    void WatchStates();
    // Sleeps the settle time when waiting, else one second, in 100 ms steps.
    void Settle(bool wait) const;
    void ChangeLensLowered(bool lowered);
    // The lens lowered at Start and Stop: release and settle.
    void ReleaseAtRest();

    const int32_t mSettleMs;

private:
    NDoubleParam mInitialPressure;
    NDoubleParam mForces[kForceSettings];
    NBoolParam mKeepOverChuck;
    NSetupRegistrations mSettings;
    std::atomic<bool> mLensLowered{true};
    NTimeOutData mOverChuckTime{200, 500, 5000};
    NTimeOutData mOutsideChuckTime{200, 500, 5000};
    // Built once at construction and only read afterwards.
    std::map<double, double> mForceTable;
    // guards mNewtons (set by whoever sets the pressure, read by the screens)
    mutable std::mutex mNewtonsLock;
    double mNewtons = 0.0;
};

// The clamp of machines with a B axis: no pivot; open means the lens is lowered.
class NIndustrialLensClamp : public NLensClamp {
public:
    static constexpr int32_t kChuckVacuumRequest = 129;
    static constexpr int32_t kChuckAirRequest = 130;

    NIndustrialLensClamp(BnrInterface* link, int32_t valveType, int32_t settleMs,
                         NSetupSystem& setup);
    ~NIndustrialLensClamp() override { Unwatch(); }

    bool IsOpen() const override { return IsOverChuck(); }
    bool Open(bool force) override;
    bool IsClosed() const override { return !IsOpen(); }
    bool Close(int32_t pounds, bool force) override;
    void TurnOverChuck(bool, bool) override {}
    bool IsOutsideChuck() const override { return IsOpen(); }
    void TurnOutsideChuck(bool, bool) override {}
    bool TurnChuckVacuumOn() override;
    bool TurnChuckVacuumOff() override;
    bool TurnChuckAirOn() override;
    bool TurnChuckAirOff() override;
    bool GetLensAtChuck() override;

    void Start() override;
    void Stop() override;

private:
    bool Request(const char* what, int32_t request, int32_t value);

    NLogSource mIndustrialLog{"IndustrialLensClamp"};
};
