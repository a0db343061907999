#pragma once
// The calibration screen: one of the main screens of the navigation column. The technician
// ticks the calibration steps and runs them as one calibration cycle; the screen follows the
// cycle, unticks each step as its wizard is left, and answers every wizard step that waits for
// hand work: a prompt (OK lets the wizard go on, Cancel stops the cycle) or the error box of the
// hand controller's safety button. It also shows and edits the machine's origins, the probe's
// origin and speed and the tool store's origin.
//
// The cycle's thread shows nothing: a waiting step notifies, the screen puts the prompt up on
// the GUI thread and then lets the wizard go on (Continue) or stops the cycle. Boxes go through
// the program's message service.
//
// Made by the screen registry from the screen context and the calibration machine (none: the
// screen runs nothing, as in the translation walk).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NObserver.h"

class CCheckEditItem;
class CFloatEditItem;
class CValueItem;
class NDoubleParam;
class CMsgBox;
class CStringItem;
class NCalibrationCycle;
class QGroupBox;
class QLabel;
class QPushButton;
class TBusyBoxScreen;
struct TScreenContext;

class TCalibrationForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Calibration Screen";
    // The hand controller's safety button is still pressed.
    static constexpr int32_t kReleaseSafetyButton = 10903;
    static constexpr int32_t kNoMill = 6408;
    static constexpr int32_t kNoDrill = 6409;
    static constexpr int32_t kInstallProbeFailed = 6410;

    // The step rows, in the order of the steps group.
    enum TStep {
        kSpindleToChuck,
        kProbeToChuck,
        kProbeToCalibrationPad,
        kToolStorage,
        kToolSensor,
        kBAxisAndRunout,
        kProbeRange,
        kBAxis,
        kCAxis,
        kProbeXY,
        kSpindleZ,
        kToolLengths,
        kSpindleToChuckXY,
        kBAxisRadius,
        kStepCount
    };

    TCalibrationForm(TScreenContext& context, std::unique_ptr<TCalibrationMachine> machine,
                     QWidget* owner = nullptr);
    ~TCalibrationForm() override;

    void RegisterTexts();
    // The keypad key to the current item; the focus goes back to the status bar.
    void HandleKey(uint16_t code) override;
    // The machine's state and the cycle's steps, on the thread that notifies.
    void Update(NObservable* source, NHint hint) override;

    // Start: runs the ticked steps as one cycle (nothing when a check refuses).
    void StartCalibration();
    // The kinds the ticked rows that are shown add to a cycle, in the cycle's order.
    std::vector<int32_t> SelectedKinds() const;
    // The minutes the estimate shows for a cycle of `seconds` (0: no estimate).
    static int EstimatedMinutes(int32_t seconds);
    // Install New Probe: the probe's settings go back to their defaults, the machine starts, and
    // the probe's calibrations run (a failure is reported as the install's).
    void InstallNewProbe();
    // Leaves the screen: stores the items' values, the origins and the settings; the cycle goes.
    bool LeaveScreen();
    // The hardware monitor has reset the settings of a new probe (any thread): the screen's next
    // showing runs the probe's calibrations (Probe Range, Probe X & Y, Spindle Z).
    void SetProbeCalibrationFlag();
    bool IsProbeCalibrationRequested() const { return mProbeCalibrationRequested.load(); }
    // After a run with B Axis Radius ticked: the installed cutter's (else the Corvan tool's)
    // size, then the B axis's radius, each in the tool-size dialog; the automation is off
    // meanwhile.
    void CalibrateBAxisRadius();

    TItemList& GetItems() { return mItems; }
    CTextItem* FindItem(const std::string& key) const;
    QWidget* GetStepBox(TStep step) const;
    QLabel* GetStepLabel(TStep step) const;
    QPushButton* GetStartButton() const { return mStartButton; }
    QLabel* GetEstimatedTimeLabel() const { return mEstimatedTime; }
    QGroupBox* GetStepsGroup() const { return mStepsGroup; }
    NCalibrationCycle* GetCycle() const { return mCycle.get(); }
    // The box the screen shows while the machine starts for a run (none before the first).
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox; }
    // A run is under way (from its start until its end has been handled).
    bool IsRunning() const { return mRunning; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The shutdown question; an answer other than Cancel leaves the screen before the program ends.
    void closeEvent(QCloseEvent* event) override;
    CTextItem* HighlightedItem() const override { return mCurrentItem; }

private:
    struct TSnapshot {
        int32_t wizardId = 0;
        int32_t step = -1;
        bool waiting = false;
        NHint hint = 0;
    };

    template <typename T, typename... Args>
    T* Add(Args&&... args);
    void CreateItems();
    void CreateStepRows();
    void CreateEditRows();
    void ArrangeRows();
    void OnStepChanged(uint16_t code);
    void RebuildCycle();
    void UpdateStartAndEstimate();
    void EnableStepBoxes(bool enabled);
    void ClearStepFlags();
    bool ForEachOffset(const std::function<void(NDoubleParam*, double&)>& visit);
    void LoadValues();
    void StoreValues();
    bool StepShown(TStep step) const;
    bool CheckTools();
    bool MachineReady();
    void ShowBusy();
    void StartProbeCalibrations();
    void StartRequestedProbeCalibration();
    void CloseBusy();
    // The GUI thread's side of a notification of the cycle.
    void CycleNotified(const TSnapshot& snapshot);
    void RunEnded();
    // The hardware monitor's message: a cycle error ends the run's waiting on the screen, and a
    // wizard left waiting goes on to meet the error.
    void HardwareError(int32_t machineError, int32_t cycleError);
    // The hardware monitor stops watching the screen's cycle (before the cycle goes).
    void ReleaseMonitor();
    void AnswerWaitingStep(int32_t wizardId, int32_t step);
    void ReportError(int32_t code, uint32_t buttons);
    void ShowPositions();
    void Activate();
    // The settings hold a cutter or a Corvan tool at one of the positions.
    bool HasCutter() const;
    // Warns that no cutter is installed and gives way to the tool screen.
    void ShowToolScreen();

    TScreenContext& mContext;
    std::unique_ptr<TCalibrationMachine> mMachine;
    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;

    std::unique_ptr<NCalibrationCycle> mCycle;
    int32_t mLastWizardId = 0;
    // The step flags: the rows B Axis and B Axis and Runout share one.
    std::array<int32_t, kStepCount> mFlags{};
    std::array<CCheckEditItem*, kStepCount> mStepItems{};
    std::array<QLabel*, kStepCount> mStepLabels{};
    std::array<QWidget*, kStepCount> mStepBoxes{};
    // The origins, probe and tool store values, in the order of the edit rows (the probe speed
    // edits the settings directly).
    // The origins as the edits show them, in the offsets' own precision; the edits reach each
    // through its pointer.
    std::array<double, 14> mValues{};
    std::array<double*, 14> mValuePointers{};
    std::vector<CValueItem*> mEditItems;
    std::map<std::pair<int32_t, int32_t>, CMsgBox*> mPrompts;
    std::array<CStringItem*, 7> mFormats{};
    CMsgBox* mProbeTimeout = nullptr;
    CMsgBox* mVerifyTools = nullptr;

    QGroupBox* mStepsGroup = nullptr;
    std::vector<QWidget*> mMovedUp;
    QLabel* mDiskLabel = nullptr;
    QPushButton* mStartButton = nullptr;
    QPushButton* mInstallNewProbeButton = nullptr;
    QLabel* mEstimatedTime = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;
    bool mRunning = false;
    // The hardware monitor watches mCycle.
    bool mMonitorWatches = false;
    // A start waits for the machine's READY before it tests again.
    bool mStartWhenReady = false;
    // An Install New Probe run: waiting for the machine's start, then under way.
    bool mInstallWhenReady = false;
    bool mInstallNewProbe = false;
    std::atomic<bool> mProbeCalibrationRequested{false};
    bool mBAxisRadiusFollows = false;
    bool mShowing = false;
    // The missing cutter was warned of in this showing (the box's own end activates the screen
    // again, and the screen stays where there is no tool screen).
    bool mToolsWarned = false;
    bool mAttachedToMachine = false;
};
