#pragma once
// The machine's safety and supply signals: cover or door open, the hand controller's E-stop, low
// air pressure, an overheated chiller and the water level. The part commands nothing; it refuses
// to start while the E-stop is pressed, the air pressure is low or the chiller is overheated, and
// it owns the listener that collects the run-time errors the server reports, which the error
// handler reads and empties.

#include <atomic>
#include <memory>

#include "src/machine/BnrEventListener.h"
#include "src/machine/parts/NLinkedPart.h"

class NMachineHealth : public NLinkedPart {
public:
    static constexpr int32_t kEStopPressed = 11105;
    static constexpr int32_t kAirPressureLow = 11107;
    static constexpr int32_t kChillerOverheated = 11108;

    explicit NMachineHealth(BnrInterface* link);
    ~NMachineHealth() override;

    bool IsCoverOrDoorOpen() const { return mCoverOpen.load(); }
    bool IsHandEStopPressed() const { return mEStop.load(); }
    bool IsAirPressureLow() const { return mAirLow.load(); }
    bool IsChillerOverheated() const { return mChillerHot.load(); }
    bool IsWaterLevelOK() const { return mWaterOk.load(); }
    BnrEventListener* GetEventListener() { return mListener.get(); }

    void PowerOn() override { ChangePowered(true, false); }
    void PowerOff() override { ChangePowered(false, false); }
    void Enable() override { ChangeEnabled(true, false); }
    void Disable() override { ChangeEnabled(false, false); }
    void Start() override;
    void Stop() override;
    // The hint passed on is the index of the state that changed.
    void Update(NObservable* source, NHint hint) override;

private:
    // Re-reads one watched state; false for a state the part does not watch.
    bool ReadOne(int32_t state);

    // Cached PLC states, written by the polling thread and by Start.
    std::atomic<bool> mCoverOpen{false};
    std::atomic<bool> mEStop{false};
    std::atomic<bool> mAirLow{false};
    std::atomic<bool> mChillerHot{false};
    std::atomic<bool> mWaterOk{false};
    std::unique_ptr<BnrEventListener> mListener;
};
