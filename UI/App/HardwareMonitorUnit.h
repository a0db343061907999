#pragma once
// The hardware monitor: watches the machine, its health part and the cycle a screen runs, and
// turns their error events into error boxes, tower-light signals and a message to the screen on
// display (the machine error number and the cycle error number, one of them 0).
//
// The machine's threads never wait for it: Update (called on the notifying thread: the machine's,
// the server link's polling thread "BnrIo" or the cycle's) only copies what it needs into a queue,
// and the monitor's own thread "Hardware Monitor" shows the boxes, sets the lights and posts. A
// health state that holds (E-stop pressed, air pressure low, chiller overheated) gives one box
// while it holds, not one per update; once it is gone, a new one gives a box again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NThread.h"

class NCycle;
class NErrorHandler;
class NMachine;

class NHardwareMonitor : public NThread, public NObserver {
public:
    static constexpr int32_t kEStopPressed = 11105;
    // The PLC does not answer: told once per outage, in place of the errors it causes.
    static constexpr int32_t kLinkLost = 11111;
    static constexpr int32_t kAirPressureLow = 11107;
    static constexpr int32_t kChillerOverheated = 11108;
    static constexpr int32_t kWaterLevelLow = 11109;
    static constexpr int32_t kHealthEvent = 11110;
    static constexpr int32_t kUnknownCycleError = 6000;
    static constexpr int32_t kProbeCannotRaise = 10508;
    static constexpr int32_t kProbeNewQuestion = 10511;
    static constexpr int32_t kProbeResetQuestion = 10512;
    static constexpr int32_t kProbeWasReset = 10513;
    // Events waiting for the monitor's thread beyond this many are dropped (and logged).
    static constexpr size_t kQueueLimit = 256;

    // Posts the message to the screen on display: machine error number, cycle error number.
    using TPoster = std::function<void(int32_t machineError, int32_t cycleError)>;

    // Watches from its construction on; built suspended, with the events it is told waiting in
    // its queue until Resume starts its thread. Both must outlive the monitor.
    NHardwareMonitor(NMachine& machine, NErrorHandler& errors);
    ~NHardwareMonitor() override;

    // Runs on the notifying thread; queues the event and returns.
    void Update(NObservable* source, NHint hint) override;

    // The screen to notify (empty: none). The poster is called on the monitor's thread.
    void SetNotifyForm(TPoster poster);
    // Watches this cycle (null: none) instead of the previous one, which is let go first.
    void AttachCycle(NCycle* cycle);
    // Lets the watched cycle go; once this returns the monitor reads nothing of it, so the
    // caller may delete it.
    void DetachCycle();
    // Whether the watched cycle's thread still runs: every machine action a screen or dialog
    // runs (the job screen's cycles, a calibration, a maintenance or tool cycle, a warm-up, a
    // machine test) is watched while it runs.
    bool WatchedCycleRuns() const;
    // Stops the watched cycle when it still runs, as its screen's Cancel or Stop stops it; the
    // cycle is not let go meanwhile (a DetachCycle on another thread waits for the stop).
    void StopWatchedCycle();
    // Called when the probe settings were reset and the probe needs its calibration.
    void SetProbeCalibrationDue(std::function<void()> due);
    // The spindle's tool was recorded unknown by a restore: the box of the machine's "unknown
    // tool" error says so, and where the tool is set.
    void NoteToolForgottenByRestore();
    static const char* const kRestoredToolNote;

    // True while no event waits and none is being handled (tests and the benchmark).
    bool IsIdle() const;

protected:
    void Run() override;
    void Wake() override;

private:
    enum class TSource { Machine, Health, Cycle };
    struct TEvent {
        TSource source;
        NHint hint;
        // Copied from the cycle on the notifying thread (cycle events only).
        bool machineError = false;
        bool cycleError = false;
        int32_t machineErrorCode = 0;
        int32_t cycleErrorCode = 0;
    };
    // What the handling of one event reads of the watched cycle, copied under the lock.
    struct TCycleView {
        bool watched = false;
        int32_t state = 0;
        bool inError = false;
    };

    void Handle(const TEvent& event);
    void CheckHealth();
    // One health state's box, once while it holds.
    void HealthBox(bool& shown, int32_t number, bool yellowAfter);
    void MachineEvent(NHint hint);
    void HealthEvent(NHint hint);
    void CycleEvent(const TEvent& event);
    // True when the PLC link is lost: the box of the lost link is shown (once per outage) and
    // the screen told, in place of the error.
    bool TellLinkLost(bool cycleError);
    void ProbeQuestion();
    void Post(int32_t machineError, int32_t cycleError);
    TCycleView ViewCycle() const;
    void DetachCycleWatched();

    NMachine& mMachine;
    NErrorHandler& mErrors;
    NLogSource mLog{"HardwareMonitor"};
    std::atomic<bool> mToolForgottenByRestore{false};

    // held by AttachCycle, DetachCycle and a stop of the watched cycle, over the whole of each,
    // so that a cycle being stopped is not let go (and deleted) under the stop; never taken
    // on a notifying thread
    mutable std::mutex mWatchLock;
    // guards mCycle, mPoster, mProbeDue; held while the monitor reads the watched cycle, so
    // DetachCycle waits for such a read to end
    mutable std::mutex mTargetLock;
    NCycle* mCycle = nullptr;
    TPoster mPoster;
    std::function<void()> mProbeDue;

    // guards mEvents, mBusy
    mutable std::mutex mQueueLock;
    std::condition_variable mQueued;
    std::deque<TEvent> mEvents;
    bool mBusy = false;

    // The E-stop was pressed while the watched cycle ran: the error the cycle then ends in (the
    // aborted program's, which the catalogue does not know) is told by the E-stop's box. Set on
    // the monitor's thread, cleared when another cycle is watched.
    std::atomic<bool> mEStopInCycle{false};

    // Read and written on the monitor's thread only.
    bool mEStopShown = false;
    bool mAirShown = false;
    bool mLinkLostShown = false;
    bool mChillerShown = false;
};
