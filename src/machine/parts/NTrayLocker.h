#pragma once
// The clamp of the tray in front of the loader arm. Lock and release warn when the tray is
// already in that state; their forced forms send the action only.

#include <atomic>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NLoaderParts.h"
#include "src/machine/parts/NStateWatches.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NTrayLocker : public NObserver, public NObservable, public NTrayLockerPart {
public:
    explicit NTrayLocker(BnrInterface* link);
    ~NTrayLocker() override;

    // The PLC's IsTrayLocked, read now (false without a link).
    bool IsLocked() const override {
        return mLink != nullptr && mLink->ReadState(BnrState::IsTrayLocked);
    }
    bool IsReleased() const override { return !IsLocked(); }
    // The state the last unforced lock or release left.
    bool IsMarkedLocked() const { return mLocked.load(); }
    void Lock(bool force) override;
    void Release(bool force) override;

    void Update(NObservable* source, NHint hint) override;

private:
    // Locked as far as the locker knows: by its own last step or by the PLC's report (a forced
    // step or the controller may have locked it behind the locker's back).
    bool Locked() const { return mLocked.load() || IsLocked(); }
    void Act(int32_t action) const {
        if (mLink != nullptr) {
            mLink->CallAction(action);
        }
    }

    BnrInterface* const mLink;
    std::atomic<bool> mLocked{false};
    NLogSource mLog{"Traylocker"};
    // Declared last: cleared first.
    NStateWatches mWatches;
};
