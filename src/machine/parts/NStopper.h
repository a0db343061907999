#pragma once
// One of the four stoppers along the loader's conveyor (index 0 to 2: stoppers 1 to 3, index 3:
// the inlet stopper; the PLC numbers them index + 1). A raised stopper holds the tray in front of
// it. The stopper's own thread "NStopperThread" lowers it for the number of trays it is to pass,
// counts them and raises it again; the inlet stopper tells its observers of each tray that came
// in (hint kTrayCameIn). The two sensor flags follow the PLC through the server link's polling of
// the stoppers.
//
// The thread is created suspended: StartThread runs it, StopThread (also run by the destructor)
// ends it and joins it.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NLoaderParts.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NThread.h"

class NStopper : public NObserver, public NObservable, public NThread, public NStopperPart {
public:
    static constexpr NHint kTrayCameIn = 4;
    static constexpr int kInletIndex = 3;

    NStopper(BnrInterface* link, int index);
    ~NStopper() override;

    void RaiseStopper();
    void LowerStopper();
    bool IsLowered() const { return mIsLowered.load(); }
    bool IsRaised() const { return !IsLowered(); }
    bool IsSensed() const override { return mIsSensed.load(); }
    void SetMaxTrays(int count) override;
    int GetMaxTrays() const;
    void SetKeepLowered(bool keep) override { mKeepLowered.store(keep); }
    bool IsKeptLowered() const { return mKeepLowered.load(); }
    int GetIndex() const { return mIndex; }

    void StartThread() { Resume(); }
    // Answers whether the thread ended in time (true when it never ran).
    bool StopThread();

    // The PLC's values for this stopper changed (on the polling thread).
    void Update(NObservable* source, NHint hint) override;

protected:
    void Run() override;

private:
    void ReadFlags();
    // Repeats the request until the stopper reports the position or a stop is requested; the
    // request goes out again at most every kRepeatMs.
    void Drive(bool lower);

    BnrInterface* const mLink;
    const int mIndex;
    NLogSource mLog{"Stopper"};
    // guards the reading and writing of the two sensor flags together (readers take either
    // flag alone, without it)
    std::mutex mUpdateLock;
    std::atomic<bool> mIsLowered{false};
    std::atomic<bool> mIsSensed{false};
    std::atomic<bool> mKeepLowered{false};
    // guards mTraysToPass
    mutable std::mutex mTraysLock;
    int mTraysToPass = 0;
};
