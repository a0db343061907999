#pragma once
// The hand controller: the pendant that jogs the axes while the PLC is in remote mode. The part
// switches remote mode on and off, keeps the PLC's remote state and feed-rate override, and
// refuses to leave remote mode while the front door is closed (the operator still holds the
// pendant's safety button). A remote switch that does not happen within 1.5 s puts the part in
// its error state until a reset.

#include <atomic>

#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NHandController : public NLinkedPart, public NRemotePart {
public:
    static constexpr int32_t kRemoteTimedOut = 10902;
    static constexpr int32_t kDoorClosed = 10903;
    static constexpr uint32_t kRemoteTimeOutMs = 1500;

    explicit NHandController(BnrInterface* link);
    ~NHandController() override;

    void EnableRemote(bool wait) override;
    void DisableRemote(bool wait) override;
    bool IsRemoteEnabled() const override { return mRemoteEnabled.load(); }
    bool IsRemoteOff() const { return !IsRemoteEnabled(); }
    bool CanEnableRemote() const { return CanOperate(false) && IsRemoteOff(); }
    bool CanDisableRemote() const;
    int32_t GetFeedRate() const { return mFeedRate.load(); }

    void PowerOn() override;
    void PowerOff() override;
    void Enable() override { ChangeEnabled(true, false); }
    void Disable() override { ChangeEnabled(false, false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void DisableBeforePower();
    bool WaitForRemote(bool enabled) const;
    [[noreturn]] void FailRemote();

    // Cached PLC values, written by the polling thread.
    std::atomic<bool> mRemoteEnabled{false};
    std::atomic<int32_t> mFeedRate{0};
};
