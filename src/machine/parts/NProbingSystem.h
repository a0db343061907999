#pragma once
// The probing system: the unit that lowers two probe tips onto the lens and closes them on its
// two faces to measure its surfaces. The part opens, closes, lowers and raises the unit, checks
// at start that the tips' readings are stable, converts the tips' readings into millimetres
// through its two probes, keeps the tips' calibration and sends the probe settings to the PLC.
//
// Threads: the motions run on the caller's thread and block it while they wait; the PLC states
// are read live (nothing is cached). A thread of its own ("Probe event system") tells the
// observers every 500 ms when the tips' closed state or either tip's position has changed, so
// observers hear from that thread as well as from the server link's polling thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "src/machine/NProbe.h"
#include "src/machine/NSetupRegistrations.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"
#include "src/utils/setup/NParam.h"

class NProbingSystem final : public NLinkedPart, public NProbesPart, private NThread {
public:
    static constexpr int32_t kOpenTimedOut = 10501;
    static constexpr int32_t kCloseTimedOut = 10503;
    static constexpr int32_t kRaiseTimedOut = 10505;
    static constexpr int32_t kLowerTimedOut = 10507;
    static constexpr int32_t kSomethingBetweenTips = 10508;
    static constexpr int32_t kNotStable = 10509;
    // The largest spread of twenty readings of a tip at rest that counts as stable.
    static constexpr int32_t kStableSpread = 6;
    static constexpr int32_t kStabilitySamples = 20;
    static constexpr uint32_t kEventPeriodMs = 500;

    NProbingSystem(BnrInterface* link, NSetupSystem& setup);
    ~NProbingSystem() override;

    void OpenProbe(bool wait, bool force) override;
    void CloseProbe(bool wait, bool force) override;
    // Closes the tips first (unless forced) so that they cannot catch on the lens.
    void RaiseProbe(bool wait, bool force) override;
    void LowerProbe(bool wait, bool force) override;
    bool IsProbeOpen() const;
    // Both tips report closed and they have had the close time to settle since the command.
    bool IsProbeClosed() const;
    bool IsProbeRaised() const override { return Read(BnrState::IsProbeRaised); }
    bool IsProbeLowered() const override { return Read(BnrState::IsProbeLowered); }
    bool CanOpenProbe() const { return CanOperate(false) && !IsProbeOpen(); }
    bool CanCloseProbe() const { return CanOperate(false) && !IsProbeClosed(); }
    bool CanRaiseProbe() const { return CanOperate(false) && !IsProbeRaised(); }
    bool CanLowerProbe() const { return CanOperate(false) && !IsProbeLowered(); }
    // The tips are no farther apart than their calibrated closed difference plus 0.2 mm.
    bool IsReallyClosed();
    double GetThickness() override;
    double GetClosedDifference() override;
    double GetTipGradientThreshold();
    void SetProbeSettings(int32_t kind, double value) override;
    void SetProbeSettingsEx(int32_t kind, double value, bool flag) override;

    // Writes both tips' calibration from two positions of the closed tips: upper maximum and
    // lower minimum (raw counts), the gap between the tips (mm), the raw readings at the first
    // position, the travel (mm) and the raw readings at the second position. Answers false and
    // changes nothing when the travel or either tip's change of reading is zero.
    bool CalibrateProbes(int32_t upperMax, int32_t lowerMin, double gap, int32_t upper1,
                         int32_t lower1, double travel, int32_t upper2, int32_t lower2) override;
    // Resets the tips' zero and neutral settings, for a newly fitted probe.
    void ResetProbeSettings();
    // Every calibration value of one tip, as the install of a new probe found it.
    struct NTipSettings {
        double xOffset = 0.0;
        double yOffset = 0.0;
        double mmToAnalog = 0.0;
        double analogZero = 0.0;
        int32_t minValue = 0;
        int32_t neutralValue = 0;
        int32_t maxValue = 0;
    };
    // The upper tip's, then the lower's.
    std::array<NTipSettings, 2> GetTipSettings();
    // Writes back what GetTipSettings answered (only the values that differ) and saves the
    // settings' files.
    void RestoreTipSettings(const std::array<NTipSettings, 2>& settings);
    bool IsProbeTipsType1() const override { return mTipsType.GetValue() == 1; }
    double GetTipOffset() const override { return IsProbeTipsType1() ? 0.5 : 0.0; }
    int32_t GetProbeReadDelay() const override { return mReadDelay.GetValue(); }
    int32_t GetProbePoints() const { return mProbePoints.GetValue(); }
    NProbe& GetUpperProbe() override { return *mUpper; }
    NProbe& GetLowerProbe() override { return *mLower; }

    NTimeOutData MeasureOpenProbe() override;
    NTimeOutData MeasureCloseProbe() override;
    NTimeOutData MeasureRaiseProbe() override;
    NTimeOutData MeasureLowerProbe() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void Run() override;
    // One motion of the unit or the tips: its action, its test of done, its wait and its texts.
    struct Motion {
        int32_t action;
        std::function<bool()> done;
        uint32_t timeoutMs;
        const char* acting;
        const char* alreadyDone;
        const char* timedOut;
        int32_t timeOutNumber;
    };
    // The part's pattern: act when forced or operable and not yet done, log a motion already
    // done, refuse otherwise; a wait that times out puts the part in error.
    void Move(const Motion& motion, bool wait, bool force);
    // Calls the action; closing also takes the close time.
    void Command(int32_t action);
    bool WaitForOpen(uint32_t timeoutMs) const;
    bool WaitForClosed(uint32_t timeoutMs) const;
    bool WaitForRaised(uint32_t timeoutMs) const;
    bool WaitForLowered(uint32_t timeoutMs) const;
    // The raise of a ready part: the tips closed first unless forced, then the unit raised.
    void Raise(bool wait, bool force);
    bool CheckStability();
    [[noreturn]] void FailPart(int32_t number);

    std::unique_ptr<NProbe> mUpper;
    std::unique_ptr<NProbe> mLower;
    NIntParam mTipsType;
    NIntParam mReadDelay;
    NIntParam mProbePoints;
    NSetupRegistrations mSettings;
    // The millisecond clock when the tips were last told to close.
    std::atomic<uint32_t> mCloseTime{0};
    NSemaphore mExit{"Exit Probing System", 0, 1};
    NSemaphore mDone{"Probing System Done", 0, 1};
    bool mThreadStarted = false;
    NTimeOutData mOpenTime{800, 1200, 5000};
    NTimeOutData mCloseTimeOut{500, 800, 1500};
    NTimeOutData mRaiseTime{1000, 1500, 5000};
    NTimeOutData mLowerTime{600, 1000, 5000};
};
