#pragma once
// "Shut Down" asked for while a cycle runs: the machine is made safe first. The running cycle is
// stopped as the Stop button stops it (the spindle and the motion stopped by the cycle's own
// stop), and the shutdown (whose machine stop opens the front door) runs only once the cycle has
// ended, or once it has not ended within its limit (the machine's stop then stops the motion and
// the spindle before it opens the door). Without a running cycle the shutdown runs at once.
// The program's cycles are the job screen's and every other machine action (a calibration, a
// maintenance or tool cycle, a warm-up), each stopped as its own screen stops it.
// Everything runs on the GUI thread: the wait is a timer, so the screen sees the cycle's end as
// it always does.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "src/utils/core/NLog.h"

class NHardwareMonitor;
class TJobForm;

class TShutdownAfterCycle : public QObject {
public:
    struct TSteps {
        // Whether a cycle still runs (its thread has not ended).
        std::function<bool()> cycleRuns;
        // Stops the running cycle as the Stop button does.
        std::function<void()> stopCycle;
        // The shutdown itself ("Shut Down", then the program's end).
        std::function<void()> shutDown;
    };
    // How long the shutdown waits for a stopped cycle's end, program ms, and how often it looks.
    static constexpr uint32_t kCycleEndLimitMs = 120000;
    static constexpr int kLookMs = 50;

    explicit TShutdownAfterCycle(TSteps steps, QObject* parent = nullptr);

    // The program's steps: the job screen's cycle (`form`, may be null) stopped as its Stop
    // button stops it; otherwise the machine action the hardware monitor watches (`monitor`,
    // may be null) stopped as its screen's Cancel stops it. Both must outlive the steps.
    static TSteps ProgramSteps(TJobForm* form, NHardwareMonitor* monitor,
                               std::function<void()> shutDown);

    // Acted on once; later requests are ignored.
    void Request();
    bool IsRequested() const { return mRequested; }
    bool IsDone() const { return mDone; }

private:
    void Look();
    void Finish();

    TSteps mSteps;
    QTimer mTimer;
    uint32_t mStoppedAt = 0;
    bool mRequested = false;
    bool mDone = false;
    NLogSource mLog{"Shutdown"};
};
