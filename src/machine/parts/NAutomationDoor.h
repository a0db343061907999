#pragma once
// The automation door between the loader and the working space. It may open or close only while
// the loader arm is outside the machine: the automation system keeps the arm-outside interlock
// from the arm's updates. A move that is not forced refuses without the interlock (20001), warns
// when the door is already there, and throws its time-out number when the PLC does not confirm
// it in time; a forced move sends the action only.
//
// Threads: operations on the caller's thread; the update on the server link's polling thread.

#include <atomic>
#include <cstdint>

#include "src/machine/BnrInterface.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NLoaderParts.h"
#include "src/machine/parts/NStateWatches.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NAutomationDoor : public NObserver, public NObservable, public NLoaderDoorPart {
public:
    explicit NAutomationDoor(BnrInterface* link);
    ~NAutomationDoor() override;

    void Open(bool force) override;
    void Close(bool force) override;
    // The PLC's states, read now (false without a link).
    bool IsOpen() const override { return Read(BnrState::IsAutomationDoorOpen); }
    bool IsClosed() const override { return Read(BnrState::IsAutomationDoorClosed); }
    bool CanOpen() const { return !IsOpen() && GetArmOutsideInterlock(); }
    bool CanClose() const { return !IsClosed() && GetArmOutsideInterlock(); }
    // The last IsAutomationDoorOpen the update read.
    bool IsDoorOpen() const { return mOpen.load(); }

    // Written by the automation system from the arm's updates.
    void SetArmOutsideInterlock(bool outside) { mArmOutsideInterlock.store(outside); }
    bool GetArmOutsideInterlock() const { return mArmOutsideInterlock.load(); }

    // Timing tests; an open door is closed first (with its interlock check) and only the opening
    // is measured. Without a link the empty record.
    NTimeOutData MeasureOpen() override;
    NTimeOutData MeasureClose() override;

    void Update(NObservable* source, NHint hint) override;
    // Removes the polling thread's registrations; returns once no update of the door runs.
    void StopWatching() { mWatches.Clear(); }

private:
    bool Read(int32_t state) const { return mLink != nullptr && mLink->ReadState(state); }
    void Move(bool force, int32_t action, int32_t state, const char* name, bool already,
              const char* alreadyText, const char* refusedText, int32_t timeOutNumber,
              const NTimeOutData& record);

    BnrInterface* const mLink;
    NLogSource mLog{"NAutomationDoor"};
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mArmOutsideInterlock{false};
    NTimeOutData mOpenRecord;
    NTimeOutData mCloseRecord;
    // Declared last: cleared first.
    NStateWatches mWatches;
};
