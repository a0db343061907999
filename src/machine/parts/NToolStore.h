#pragma once
// The tool store: a door (open, closed) and a carriage that extends and retracts, with the
// tool-length sensor. The carriage may only extend through an open door and the door may only
// close over a retracted carriage. The part also owns the machine's tool catalogue, made for 7
// holder positions.

#include <atomic>
#include <memory>

#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NListOfTools;
class NSetupSystem;

class NToolStore : public NLinkedPart, public NToolStorePart {
public:
    static constexpr int32_t kAlreadyExtended = 10300;
    static constexpr int32_t kDoorClosedForExtend = 10301;
    static constexpr int32_t kExtendTimedOut = 10302;
    static constexpr int32_t kRetractTimedOut = 10304;
    static constexpr int32_t kOpenTimedOut = 10306;
    static constexpr int32_t kCloseTimedOut = 10308;
    static constexpr uint32_t kPositionCount = 7;

    // The catalogue reads its files from the setup system given.
    NToolStore(BnrInterface* link, NSetupSystem& setup);
    ~NToolStore() override;

    void Open(bool wait, bool force);
    void Close(bool wait, bool force);
    void Extend(bool wait, bool force) override;
    void Retract(bool wait, bool force) override;
    // Open, then extend; on failure the store is brought back and false answered.
    bool OpenAndExtend() override;
    // Retract, then close; on failure the store is brought back and false answered.
    bool RetractAndClose() override;

    bool IsOpen() const override { return Read(BnrState::IsToolStoreOpen); }
    bool IsClosed() const override { return Read(BnrState::IsToolStoreClosed); }
    bool IsExtended() const { return Read(BnrState::IsToolStoreExtended); }
    bool IsRetracted() const { return Read(BnrState::IsToolStoreRetracted); }
    bool IsExtendedAndOpen() const override { return IsExtended() && IsOpen(); }
    bool IsRetractedAndClosed() const override { return IsRetracted() && IsClosed(); }
    bool CanOpen() const { return CanOperate(false) && !IsOpen(); }
    bool CanClose() const override { return CanOperate(false) && !IsClosed() && !IsExtended(); }
    bool CanExtend() const override { return CanOperate(false) && !IsExtended() && !IsClosed(); }
    bool CanRetract() const override { return CanOperate(false) && !IsRetracted(); }
    bool WaitForOpen() const override;
    bool WaitForClosed() const override;
    bool WaitForExtended() const override;
    bool WaitForRetracted() const;
    bool IsToolLengthSensorPressed() const override { return mSensorPressed.load(); }
    NListOfTools* GetTools() const override { return mTools.get(); }

    NTimeOutData MeasureOpen() override;
    NTimeOutData MeasureClose() override;
    NTimeOutData MeasureExtend() override;
    NTimeOutData MeasureRetract() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    enum class Kind { kOpen, kClose, kExtend, kRetract };
    // The values of one motion: its action and state, the opposite motion that prepares its
    // measurement, its timing record, test and sentences.
    struct Motion {
        int32_t action;
        int32_t state;
        int32_t backAction;
        int32_t backState;
        const NTimeOutData* record;
        const NTimeOutData* backRecord;
        bool (NToolStore::*can)() const;
        const char* already;
        const char* step;
        const char* timedOut;
        int32_t number;
        // The reason of an operable store that the other axis blocks (0: none).
        int32_t blockedNumber;
        const char* blockedText;
        const char* name;
    };
    Motion Of(Kind kind) const;
    void Move(Kind kind, bool wait, bool force);
    void Step(int32_t action);
    bool WaitForState(int32_t state, uint32_t timeoutMs) const;
    NTimeOutData Measure(Kind kind);

    std::atomic<bool> mCommandedOpen{false};
    std::atomic<bool> mCommandedRetracted{false};
    // The cached PLC state IsToolLengthSensorPressed, written by the polling thread.
    std::atomic<bool> mSensorPressed{false};
    NTimeOutData mOpenTime{700, 1150, 5000};
    NTimeOutData mCloseTime{300, 800, 5000};
    NTimeOutData mRetractTime{600, 800, 5000};
    NTimeOutData mExtendTime{400, 700, 5000};
    std::unique_ptr<NListOfTools> mTools;
};
