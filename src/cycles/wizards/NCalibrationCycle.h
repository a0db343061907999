#pragma once
// The machine cycle that runs calibration and maintenance wizards. A screen builds it with a
// calibration id, or with id 0 and then adds one id per selected calibration; each id queues one
// or more wizards, with the preparatory wizards they need in front of the first that needs them
// (a manual tool change that brings tool 1 into the spindle, the insertion of the calibration
// disk), each at most once per cycle. Started like every machine cycle, it runs the wizards one
// after the other: after each step it notifies its observers with the hint 0, and after a step
// that asks for the operator it waits until the screen calls Continue (or Stop).
//
// A stopped wizard is parked on the cycle's thread once its step has returned, then cancelled
// (its saved values written back); so is a failed one, and one whose step threw (except for the
// probe close-difference error 10510, whose calibration stands).
//
// Threads: the queue is built on the screen's thread before Start and fixed afterwards; the
// wizards run on "Cycle"; Continue, Stop, AbruptStop and the getters come from the screens. The
// current wizard and the operator flag are atomics; the wait is the semaphore
// "CalibrationWizardWait" (0 and 1).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/cycles/NCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSemaphore.h"

class NCalibrationCycle : public NCycle {
public:
    // No tool in the spindle's clamp at the preparation.
    static constexpr int32_t kNoToolInSpindle = 6013;
    // The probe close-difference error: a wizard that throws it keeps its calibration.
    static constexpr int32_t kCloseDifferenceTooBig = 10510;
    // The calibration ids that queue the wizards of several others.
    static constexpr int32_t kTipChangeAndRecalibration = 38;
    static constexpr int32_t kBasicCalibrations = 40;

    // id 0 queues nothing; any other id is added at once.
    NCalibrationCycle(NCycleMachine* machine, int32_t id);
    // A cycle that runs the wizards its caller builds and adds (AddWizard) as they are: it
    // queues no tool change or disk insertion in front of them.
    explicit NCalibrationCycle(NCycleMachine* machine);
    ~NCalibrationCycle() override;

    // Queues the wizards of the id; before Start only.
    void AddCalibration(int32_t id);
    // Queues a wizard built by the caller, by the same rules (a tool change or disk insertion in
    // front when it needs them); before Start only.
    void AddWizard(std::unique_ptr<NCalibrationWizard> wizard);
    // Releases the operator wait once, when a wizard is current and its last step asked for it.
    void Continue();
    bool IsWaitingForOperator() const { return mWaitingForOperator.load(); }
    // The current wizard's id, 0 before the first wizard.
    int32_t GetCurrentWizardId() const;
    // The current wizard's step, -1 before the first wizard.
    int32_t GetCurrentWizardStep() const;
    NCalibrationWizard* GetCurrentWizard() const { return mCurrentWizard.load(); }
    // Sum of every queued wizard's duration, seconds.
    int32_t GetDuration() const;
    // The queued wizards' ids, in order.
    std::vector<int32_t> GetQueuedWizardIds() const;

    void Stop() override;
    void AbruptStop() override;

protected:
    void GetCycleReadyToStart() override;
    void EndCycle() override;
    void RunCycle() override;

private:
    void Append(std::unique_ptr<NCalibrationWizard> wizard);
    void RunWizard(NCalibrationWizard& wizard);
    // The cycle or the wizard has been stopped (a stop flags the wizard first).
    bool Stopped(const NCalibrationWizard& wizard) const {
        return IsStopping() || wizard.IsStopped();
    }
    // Releases the operator wait of a stopped cycle.
    void ReleaseWait();

    NLogSource mCalibrationLog{"CalibrationCycle"};
    // Filled before Start, fixed afterwards; owns the wizards.
    std::vector<std::unique_ptr<NCalibrationWizard>> mWizards;
    NSemaphore mWizardWait{"CalibrationWizardWait", 0, 1};
    std::atomic<bool> mWaitingForOperator{false};
    std::atomic<NCalibrationWizard*> mCurrentWizard{nullptr};
    // True while a Stop or AbruptStop runs: the cycle parks a wizard only after it.
    std::atomic<bool> mStopRunning{false};
    bool mToolOneReady = false;
    bool mDiskQueued = false;
    // The tool change and the disk insertion are queued where the wizards need them.
    const bool mQueuesPreparations;
};
