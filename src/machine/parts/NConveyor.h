#pragma once
// The loader's conveyor: the belt that carries lens trays past the inlet stopper and stoppers 1
// to 3, the tray positions A, B and C (the trays held at stoppers 1, 2 and 3), the tray moves
// and flushes that lower and raise the stoppers in the right order, and the count of trays that
// came in at the inlet (at most 2). It owns the four stoppers, the tray locker and the bar-code
// reader; all are built also without a server link (they are inert then), so none is ever
// missing.
//
// A tray move or flush runs on the calling thread. Every wait in it polls every 100 ms and ends
// when abort is set: by WaitForMoveDone on another thread after 10 s, or by the move itself when
// one wait lasts longer than kWaitLimitMs; the move then completes its remaining steps at once.
//
// Threads: moves on a cycle's thread; the stoppers' updates on the polling thread and on their
// own threads. The flags and counts are atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NBarCodeReader.h"
#include "src/machine/parts/NStopper.h"
#include "src/machine/parts/NTrayLocker.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NConveyor : public NObserver, public NObservable, public NConveyorPart {
public:
    static constexpr int kNoPosition = 0;
    static constexpr int kPositionA = 1;
    static constexpr int kPositionB = 2;
    static constexpr int kPositionC = 3;
    static constexpr int kForward = 1;
    static constexpr int kReverse = 2;
    static constexpr int kMaxTrays = 2;
    // The longest a single wait of a move may last before the move aborts itself.
    static constexpr uint32_t kWaitLimitMs = 30000;

    NConveyor(BnrInterface* link, std::string barcodeDevice = NBarCodeReader::kDefaultDevice);
    ~NConveyor() override;

    // direction 1 forward, 2 reverse (others do nothing); raw sends the action only.
    void WriteIOConveyor(int direction, bool raw) override;
    void StopBelt() override;
    void MoveTray(int target) override;
    void FlushOneTray() override;
    void FlushTwoTrays() override;
    // Runs the belt with every stopper open and empties the count. The inlet is closed for the
    // whole flush and is left passing inletTraysAfter trays: a reset that closes every stopper
    // after the flush passes 0, so the inlet never opens on the tray waiting there while the
    // belt stands and that tray is not counted before it has come in.
    void FlushAllTrays(int inletTraysAfter = 2);
    // Polls every 100 ms, for at most 10 s, for the move to be done; on failure sets timed out
    // and abort and answers false.
    bool WaitForMoveDone() override;
    void ClearAbort() override;
    bool IsTimedOut() const { return mTimedOut.load(); }
    bool IsAborted() const override { return mAbort.load(); }
    bool IsMoveDone() const { return mMoveDone.load(); }
    int GetPosition() const override { return mPosition.load(); }
    void SetPosition(int position) override { mPosition.store(position); }
    int GetTrayCount() const override { return mCurrentNumberOfTrays.load(); }
    bool IsBeltRunning() const override { return mBeltRunning.load(); }
    int GetBeltDirection() const { return mBeltDirection.load(); }

    // index 0 to 2: stoppers 1 to 3; 3: the inlet stopper.
    NStopper& GetStopper(int index) override { return *mStoppers.at(static_cast<size_t>(index)); }
    NTrayLocker& GetTrayLocker() override { return *mTrayLocker; }
    NBarCodeReader& GetBarCodeReader() override { return *mBarCodeReader; }
    void StartStopperThreads();
    // Ends and joins the four stopper threads; answers whether all ended in time.
    bool StopStopperThreads();
    NObservable& GetNotices() override { return *this; }

    // A stopper's notification: a tray that came in at the inlet is counted.
    void Update(NObservable* source, NHint hint) override;

private:
    // Stopper n (1 to 3) passes k trays.
    void Passes(int stopper, int trays) { GetStopper(stopper - 1).SetMaxTrays(trays); }
    // The server's tray counter of stopper n (1 to 3).
    int32_t Counter(int stopper);
    // Polls until the condition holds or abort is set; a wait that lasts too long aborts.
    void WaitUntil(const char* what, const std::function<bool()>& done, uint32_t pollMs = 100);
    void WaitSensed(int stopper);
    void WaitCounter(int stopper, int32_t count, uint32_t pollMs = 100);
    // A lowered stopper whose counter is above the limit is told to pass no more trays.
    void CheckStopper(int stopper, int32_t above);
    void ChangeTrayCount(int delta);
    // The start of a flush: the move is under way, the counters reset, the tray released.
    void BeginFlush(const char* line);
    void LogCounters();
    void Release() { mTrayLocker->Release(false); }
    void Lock() { mTrayLocker->Lock(false); }

    BnrInterface* const mLink;
    NLogSource mLog{"NConveyor"};
    std::atomic<bool> mBeltRunning{false};
    std::atomic<int> mCurrentNumberOfTrays{0};
    std::atomic<bool> mAbort{false};
    std::atomic<bool> mMoveDone{true};
    std::atomic<bool> mTimedOut{false};
    std::atomic<int> mBeltDirection{0};
    std::atomic<int> mPosition{kNoPosition};
    std::unique_ptr<NTrayLocker> mTrayLocker;
    std::unique_ptr<NBarCodeReader> mBarCodeReader;
    std::array<std::unique_ptr<NStopper>, 4> mStoppers;
};
