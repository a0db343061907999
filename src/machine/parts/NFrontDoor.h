#pragma once
// The machine's front door (the splash guard over the working space). It opens and closes
// through the server's actions and watches the door's closed sensor; for the part, open means
// not closed. Its rest position is open: Start and Stop both open it.

#include <atomic>

#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NFrontDoor : public NLinkedPart, public NFrontDoorPart {
public:
    static constexpr int32_t kOpenTimedOut = 10101;
    static constexpr int32_t kCloseTimedOut = 10103;

    explicit NFrontDoor(BnrInterface* link);
    ~NFrontDoor() override { Unwatch(); }

    void Open(bool wait, bool force) override;
    void Close(bool wait, bool force) override;
    bool IsClosed() const override { return mClosed.load(); }
    bool IsEnabled() const override { return NPart::IsEnabled(); }
    bool CanOpen() const { return CanOperate(false) && IsClosed(); }
    bool CanClose() const { return CanOperate(false) && !IsClosed(); }
    NTimeOutData MeasureOpen() override;
    NTimeOutData MeasureClose() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    bool WaitForOpen(uint32_t timeoutMs) const;
    bool WaitForClosed(uint32_t timeoutMs) const;

    // The cached PLC state IsFrontDoorClosed, written by the polling thread.
    std::atomic<bool> mClosed{false};
    NTimeOutData mCloseTime{1000, 1400, 5000};
    NTimeOutData mOpenTime{1000, 1400, 5000};
};
