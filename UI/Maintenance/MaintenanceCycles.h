#pragma once
// The maintenance screen's cycles: cleaning the interior, cleaning a polishing wheel, changing
// the probe tips and the daily probe calibration. A cycle runs on its own thread behind the busy
// box. The cycle's thread shows nothing: a step that waits for the operator notifies, the screen
// puts up the step's box on the GUI thread and lets the wizard go on (Continue), after a stop
// when the operator cancelled. The end of the cycle closes the busy box; the cycle is released on
// the GUI thread afterwards.
#include <cstdint>
#include <memory>

#include "UI/Maintenance/MaintenanceMachine.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NCalibrationCycle;
class QGroupBox;
class QPushButton;
class QWidget;
class TBusyBoxScreen;
class TMaintenanceCounters;
class TStatusBar;
struct TScreenItems;
struct TScreenContext;

class TMaintenanceCycles : public NObserver {
public:
    // The four kinds of maintenance cycle and their calibration ids (the wheel cleaning's is
    // 28 + the holder position).
    enum class TCycle { CleanMachine, ChangeProbeTips, ProbeZero, CleanWheel };
    static constexpr int32_t kCleanMachineId = 36;
    static constexpr int32_t kChangeProbeTipsId = 38;
    static constexpr int32_t kProbeZeroId = 9;
    static constexpr int32_t kCleanWheelBaseId = 28;
    static int32_t CalibrationId(TCycle kind, int position);
    // The key of the operator's box for a wizard's waiting step (none: the wizard goes on).
    static const char* BoxKeyFor(int32_t wizardId, int32_t step);

    // Over the screen's items (whose boxes the steps show) and counters (shown anew after a
    // cycle), kept, not owned; the busy box stands over `owner`, the key focus is parked on
    // `bar`. `machine` none: no cycle runs.
    TMaintenanceCycles(TScreenContext& context, TScreenItems& items,
                       std::unique_ptr<TMaintenanceMachine> machine, TMaintenanceCounters& counters,
                       QWidget* owner, TStatusBar* bar);
    // The program ends under a running cycle: it stops, and goes once its thread has ended.
    ~TMaintenanceCycles();
    TMaintenanceCycles(const TMaintenanceCycles&) = delete;
    TMaintenanceCycles& operator=(const TMaintenanceCycles&) = delete;

    // The utilities' box and buttons; their items; the steps' boxes.
    void BuildUtilities();
    void BuildBoxItem();
    void BuildButtonItems();
    void BuildBoxes();
    // The utilities' captions in lines that fit them.
    void WrapCaptions();

    // The wheel cleaning asks its box first; every kind but the daily probe calibration asks
    // whether a cycle may start.
    void StartCycle(TCycle kind, int position = 0);
    // Releases the ended cycle (GUI thread).
    void CleanUpCycle();
    // The hardware monitor has reported an error: the busy box goes; a running cycle ends by
    // itself and a wizard left waiting goes on to meet the error.
    void MonitorError();
    // The running cycle's steps and end, on the cycle's thread; the machine's READY while a
    // start waits for it.
    void Update(NObservable* source, NHint hint) override;

    QPushButton* UtilityButton(TCycle kind) const;
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox; }
    NCalibrationCycle* GetCycle() const { return mCycle.get(); }

private:
    struct TSnapshot {
        int32_t wizardId = 0;
        int32_t step = -1;
        bool waiting = false;
        NHint hint = 0;
    };

    bool MayStartCycle(TCycle kind, int position);
    void RunCycle(TCycle kind, int position);
    void ShowBusy(bool abortShown);
    void CloseBusy();
    void CycleNotified(const TSnapshot& snapshot);
    void AnswerWaitingStep(int32_t wizardId, int32_t step);
    void MachineReady();
    void ParkFocus();

    TScreenContext& mContext;
    TScreenItems& mItems;
    std::unique_ptr<TMaintenanceMachine> mMachine;
    TMaintenanceCounters& mCounters;
    QWidget* mOwner;
    TStatusBar* mBar;
    NLogSource mLog{"MaintenanceScreen"};
    QGroupBox* mUtilitiesBox = nullptr;
    QPushButton* mCleanMachine = nullptr;
    QPushButton* mChangeProbeTips = nullptr;
    QPushButton* mProbeZero = nullptr;
    std::unique_ptr<NCalibrationCycle> mCycle;
    TBusyBoxScreen* mBusyBox = nullptr;
    // The busy box covers a running cycle (else the machine's start).
    bool mCycleRunning = false;
    bool mAbortLogged = false;
    TCycle mCycleKind = TCycle::CleanMachine;
    // A start waits for the machine's READY: the kind and position to start then.
    bool mStartWhenReady = false;
    TCycle mPendingKind = TCycle::CleanMachine;
    int mPendingPosition = 0;
    bool mAttachedToMachine = false;
};
