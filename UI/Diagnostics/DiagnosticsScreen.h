#pragma once
// The diagnostics screen: the service technician's screen, one of the main screens of the
// navigation column. It shows the live state of the machine's inputs and parts, drives single
// outputs by hand (the output table of DiagnosticsOutputs.h), homes the axes one by one, runs the
// spindle, switches the hand controller's remote mode, restarts the machine and sets the chuck
// force. Its Cycle page chooses the operation mode the job screen's start obeys and runs the
// chuck loop test and the lens drift and run-out measurements; its Error Log page lists the PLC's
// errors from the system log. It moves no axis by hand.
//
// The parts notify on their own threads; the screen's observer touches no control: it queues the
// refresh of the part that notified (the stopper's index travels with the call) to the GUI
// thread (NHandBack::PostToObjectThread, a hand-over the race checker sees) and returns at once,
// so a part that waits on the GUI thread for its poller never waits for the screen.
//
// Made by the screen registry from the screen context; without a machine object it shows its
// pages and drives nothing.

#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Diagnostics/DiagnosticsDisplays.h"
#include "UI/Diagnostics/DiagnosticsErrorLog.h"
#include "UI/Diagnostics/DiagnosticsLinks.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsRefresh.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NObserver.h"

class CComboBoxItem;
class CMsgBox;
class NAutomationTest;
class NChuckTest;
class NCycle;
class NCylinderTest;
class NTimeOutData;
class QComboBox;
class QListWidget;
class CStringItem;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class TBusyBoxScreen;
class TTimingFrame;
struct TScreenContext;
struct TDiagnosticsOutput;

namespace NShell {
class TFormTimer;
}

class TDiagnosticsForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Diagnostics Screen";
    // The source the screen's reports name.
    static constexpr const char* kErrorSource = "UI\\DiagnosticsScreen.cpp";
    // The front door did not close within the watchdog's time.
    static constexpr int32_t kDoorCloseTimedOut = 10103;
    static constexpr uint32_t kDoorWatchdogMs = 5000;

    enum TPage {
        kIoPage,
        kProbePage,
        kAutomationPage,
        kBurnInPage,
        kCyclePage,
        kTimingPage,
        kAutomationTimingPage,
        kErrorLogPage,
        kPageCount
    };

    // What a refresh brings up to date: one group a notifying part.
    enum TGroup : int32_t {
        kFrontDoor,
        kLensClamp,
        kToolStore,
        kSpindle,
        kMister,
        kVacuum,
        kStartButton,
        kMachineHealth,
        kProbes,
        kHandController,
        kLoader,
        kConveyor,
        kTrayLock,
        kBarcode,
        kStopper,
        kGroupCount
    };

    // `machine` may be null (no machine object). `materialRowsReload`: how the material screen
    // shows its rows anew after Restore All (made where the screens are put together; empty:
    // nothing to do). `links`: what the screen alone is handed, kept (null: none).
    TDiagnosticsForm(TScreenContext& context, std::unique_ptr<TDiagnosticsMachine> machine,
                     QWidget* owner = nullptr, std::function<void()> materialRowsReload = {},
                     const TDiagnosticsLinks* links = nullptr);
    ~TDiagnosticsForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // A part, the machine or the screen itself (no source) notified; any thread.
    void Update(NObservable* source, NHint hint) override;
    // Leaves the screen: the bypass is cleared and the items store their values.
    bool LeaveScreen();

    // The refreshes of the controls, on the GUI thread.
    TDiagnosticsRefresh& Refresh() { return *mRefresh; }

    // One click of an output button (the table's row); also what each button's click runs.
    void ClickOutput(const TDiagnosticsOutput& output);
    // The handlers that are not a single output.
    void CloseClamp();
    void OpenClamp();
    void ChuckVacuumOrAir(int32_t which);
    void DoorCloseTimeout();
    void HomeAxis(char letter);
    void MoveAxisButton();
    void SpindleClick();
    void ChangeRpm(int32_t step);
    void ResetClick();
    void EnableRemoteClick();
    // Applies the chuck force of the scroll bar (always: also when it is the stored one).
    void ApplyChuckForce(bool always);

    // The Cycle page. The operator picked the entry at `index` of the operation modes.
    void OperationModeChosen(int index);
    // The combo item's change: only the operator's choice (a key, or a pick on the box) applies
    // a mode; a value set by the program (the show loading the items) leaves the mode alone.
    void OnOperationModeChanged(QWidget* control, uint16_t key);
    void StopOnErrorClick();
    // Starts a new chuck test; one still running is stopped and ended first.
    void StartButtonClick();
    void StopButtonClick();
    void LensDriftTestButtonClick();
    void RunOutTestButtonClick();
    // Asks, then restores the factory process values of every tool, material and page of the
    // material settings; answered OK or Cancel, the material screen then shows its rows anew.
    void RestoreAllClick();
    // Asks for the test lens, empties the temp folder, sets Probe Repeatability Mode with 100
    // loops and stop-on-error, and goes to the job screen, whose start runs it.
    void TestProbeButtonClick();
    // Empties the program's temp folder (files only: sub-folders stay).
    void ClearTempFolder();
    // The number of pages of the material settings that Restore All walks.
    static constexpr int32_t kMaterialPages = 10;

    // The Timing pages. Waits (a restart under the busy box) until the machine may run a cycle;
    // false when the operator cancels the report of why it may not.
    bool EnsureMachineReady();
    void StartTimingTestsButtonClick();
    void StartAutomationTimingTestsButtonClick();
    void ShowTiming(TTimingFrame* gauge, const NTimeOutData& record);
    void HideTiming(TTimingFrame* gauge);
    void HideAllTimings();
    void ClearTimingSelection();
    // The ended timing test's results on the gauges of the groups whose "Test" box is checked.
    void WMTimingTestsDone();
    TTimingFrame* Gauge(const char* name) const;
    NCylinderTest* GetTimingTest() const { return mTimingTest.get(); }

    // The loader tests of the Automation page.
    void LoaderEnduranceButtonClick();
    void LoaderStepsButtonClick();
    void NextLoaderStepButtonClick();
    void RefreshLoaderTest();
    NAutomationTest* GetLoaderTest() const { return mLoaderTest.get(); }
    bool IsLoaderTestRunning() const { return mLoaderTestRunning; }
    // The error log's tick: the PLC's errors added to the system log since the last one.
    void UpdateErrorLog();

    TRunSettings& GetRunSettings() const { return *mRunSettings; }
    NChuckTest* GetChuckTest() const { return mChuckTest.get(); }
    NCycle* GetMeasurement() const { return mMeasurement.get(); }
    QComboBox* GetOperationModeBox() const { return mOperationModeBox; }
    QListWidget* GetErrorLog() const { return mErrorLog; }
    NShell::TFormTimer* GetErrorLogTimer() const { return mErrorLogTimer; }
    // Where the error log reads (the program's system log unless a test names another file).
    void SetErrorLogPath(const std::string& path);

    CTextItem* FindItem(const std::string& key) const;
    QTabWidget* GetPages() const { return mPages; }
    QWidget* GetPage(TPage page) const { return mPageWidgets[static_cast<size_t>(page)]; }
    QCheckBox* GetBypass() const { return mBypass; }
    QPushButton* Button(const char* name) const;
    QCheckBox* Check(const char* name) const;
    QLineEdit* Edit(const char* name) const;
    QScrollBar* GetChuckForceBar() const { return mChuckForceBar; }
    NShell::TFormTimer* GetDoorWatchdog() const { return mDoorWatchdog; }
    int32_t GetChuckForce() const { return mChuckForce; }
    bool IsBypassed() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Closing asks the shutdown question; the bypass is cleared whatever the answer.
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    void CreateFrame();
    void CreateIoPage();
    void CreateProbePage();
    void CreateAutomationPage();
    void CreateBurnInPage();
    void CreateTimers();
    void CreateErrorLogPage();
    void CreateCyclePage();
    void CreateTimingPages();
    void CreateLoaderTestControls(QWidget* page, int top);
    void CreateTextsWithoutControls();
    void ApplyTimingLayoutRules();
    void StartTimingTest(bool automation);
    void TimingTestEnded(uint64_t generation);
    // Stops the screen's timing test, waits for its thread and deletes it.
    void EndTimingTest();
    void StartLoaderTest(bool endurance);
    void StopLoaderTest();
    // Stops the screen's loader test, waits for its thread and deletes it.
    void EndLoaderTest();
    void LoaderTestFailed(uint64_t generation);
    void WatchCycle(NCycle* cycle);
    TBusyBoxScreen& BusyBox();
    void ApplyMode(int32_t mode);
    void ShowChuckLoopControls(bool shown);
    // A test cycle of this screen notified; any thread, also while the screen is hidden.
    bool TestCycleUpdate(NObservable* source, NHint hint);
    void ChuckTestEnded(uint64_t generation);
    void EndChuckTest();
    void StartMeasurement(std::unique_ptr<NCycle> measurement, const char* what);
    void MeasurementEnded(uint64_t generation);
    QPushButton* NewButton(QWidget* parent, const char* name, QRect at, const QString& caption);
    QCheckBox* NewCheck(QWidget* parent, const char* name, QRect at, const char* key,
                        const QString& caption);
    QLineEdit* NewEdit(QWidget* parent, const char* name, QRect at);
    void Attach();
    void DetachAll();
    void ApplyLayoutRules();
    void Activate();
    void ReportError(int32_t code);
    void Guarded(const char* what, const std::function<void()>& action);
    // Acknowledges the PLC's errors after a forced click, and logs it.
    void AcknowledgeForced(const char* control);

    TScreenContext& mContext;
    const TDiagnosticsLinks* mLinks;
    std::unique_ptr<TDiagnosticsMachine> mMachine;
    TItemList mItems;
    std::unique_ptr<TDiagnosticsRefresh> mRefresh;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;

    QTabWidget* mPages = nullptr;
    std::array<QWidget*, kPageCount> mPageWidgets{};
    QCheckBox* mBypass = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    QScrollBar* mChuckForceBar = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
    CMsgBox* mProbeCollide = nullptr;
    CMsgBox* mSpindleChuck = nullptr;
    CMsgBox* mHomeCarriages = nullptr;
    NShell::TFormTimer* mDoorWatchdog = nullptr;
    NShell::TFormTimer* mUpdateTimer = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;

    int32_t mRpm = 10;
    int32_t mChuckForce = -1;
    bool mCAxisToggle = true;
    bool mSpindleToggle = true;
    bool mShowing = false;
    // Read by the notifying threads: a hidden screen ignores notifications.
    std::atomic<bool> mShown{false};
    std::vector<NObservable*> mSubjects;
    std::array<NObservable*, 4> mStoppers{};
    bool mBAxisGroupsMoved = false;

    // The Cycle page: the run settings (the program's, or the screen's own without them), the
    // operation-mode entries and the value their combo item is bound to.
    TRunSettings mOwnRunSettings;
    TRunSettings* mRunSettings = nullptr;
    CListGroup mModeGroup;
    int32_t mModeValue = 0;
    CComboBoxItem* mModeItem = nullptr;
    QComboBox* mOperationModeBox = nullptr;
    bool mModeChosen = false;
    CMsgBox* mInstallCones = nullptr;
    // The screen's test cycles; each generation tells a late end notification of an earlier
    // test from the running one's.
    std::unique_ptr<NChuckTest> mChuckTest;
    std::atomic<NObservable*> mChuckSubject{nullptr};
    std::atomic<uint64_t> mChuckGeneration{0};
    std::unique_ptr<NCycle> mMeasurement;
    std::atomic<NObservable*> mMeasurementSubject{nullptr};
    std::atomic<uint64_t> mMeasurementGeneration{0};
    std::string mMeasurementName;
    // The Timing pages' gauges (owned by their group boxes).
    std::vector<TTimingFrame*> mGauges;
    std::unique_ptr<NCylinderTest> mTimingTest;
    std::atomic<NObservable*> mTimingSubject{nullptr};
    std::atomic<uint64_t> mTimingGeneration{0};
    std::unique_ptr<NAutomationTest> mLoaderTest;
    std::atomic<NObservable*> mLoaderSubject{nullptr};
    std::atomic<uint64_t> mLoaderGeneration{0};
    bool mLoaderTestRunning = false;
    CMsgBox* mProbeTest = nullptr;
    CMsgBox* mRestoreAll = nullptr;
    std::function<void()> mMaterialRowsReload;

    // The way to the collision display.
    std::unique_ptr<TDiagnosticsDisplays> mDisplays;

    // The error log.
    QListWidget* mErrorLog = nullptr;
    NShell::TFormTimer* mErrorLogTimer = nullptr;
    std::unique_ptr<TErrorLogReader> mErrorLogReader;

    friend class TDiagnosticsRefresh;
};
