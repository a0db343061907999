#pragma once
// The diagnostics screen's Cycle page and its test cycles: the operation mode the job screen's
// start obeys (with stop-on-error and the chuck loop's Start, Stop and Count), the chuck loop
// test, the lens drift and run-out measurements, the way to the collision display, Restore All,
// and the probe repeatability test that the Probe page's button starts on the job screen. Each
// test runs on its own thread; its end notification is handed to the GUI thread with the test's
// generation, so a late notification of a test already replaced changes nothing.

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UI/Items/ListEntries.h"
#include "UI/Screens/RunSettings.h"
#include "src/utils/core/NObserver.h"

class CComboBoxItem;
class CMsgBox;
class NChuckTest;
class NCycle;
class QComboBox;
class QWidget;
class TDiagnosticsDisplays;
class TDiagnosticsForm;
class TDiagnosticsMachine;
struct TDiagnosticsLinks;
struct TScreenContext;

class TDiagnosticsCycles {
public:
    // The run settings are the links' (the screen's own without them). `materialRowsReload`:
    // how the material screen shows its rows anew after Restore All (empty: nothing to do).
    // `links`: what the screen alone is handed, kept (null: none).
    TDiagnosticsCycles(TDiagnosticsForm& form, TScreenContext& context,
                       TDiagnosticsMachine* machine, std::function<void()> materialRowsReload,
                       const TDiagnosticsLinks* links);
    ~TDiagnosticsCycles();
    TDiagnosticsCycles(const TDiagnosticsCycles&) = delete;
    TDiagnosticsCycles& operator=(const TDiagnosticsCycles&) = delete;

    void CreateCyclePage(QWidget* page);
    // The probe test's and Restore All's questions and the warnings no control shows (they are
    // translated and exported with the screen's texts; the screen disables the buttons instead).
    void CreateTextsWithoutControls();
    // At each show: the combo box shows the mode in force without applying it; Start, Stop and
    // Count come back when Chuck Loop Mode is chosen again.
    void PrepareShow();
    void ShowStopOnError();
    // Stops and joins every test the page still holds.
    void EndAll();
    // A test cycle of the page notified; any thread, also while the screen is hidden. False: the
    // source is none of them.
    bool Notified(NObservable* source, NHint hint);

    // The operator picked the entry at `index` of the operation modes.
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
    static void ClearTempFolder();

    TRunSettings& GetRunSettings() const { return *mRunSettings; }
    NChuckTest* GetChuckTest() const { return mChuckTest.get(); }
    NCycle* GetMeasurement() const { return mMeasurement.get(); }
    QComboBox* GetOperationModeBox() const { return mOperationModeBox; }
    TDiagnosticsDisplays& Displays() const { return *mDisplays; }

private:
    void ApplyMode(int32_t mode);
    void ShowChuckLoopControls(bool shown);
    void ChuckTestEnded(uint64_t generation);
    // Stops the chuck test, waits for its thread and deletes it.
    void EndChuckTest();
    // `file`: the name of the file in the temp folder the measurement writes its readings to.
    void StartMeasurement(std::unique_ptr<NCycle> measurement, const char* what, const char* file);
    void MeasurementEnded(uint64_t generation);
    void EndMeasurement();
    void WatchCycle(NCycle* cycle);
    void FocusStatusBar();

    TDiagnosticsForm& mForm;
    TScreenContext& mContext;
    TDiagnosticsMachine* mMachine;
    std::function<void()> mMaterialRowsReload;
    const TDiagnosticsLinks* mLinks;
    TRunSettings mOwnRunSettings;
    TRunSettings* mRunSettings = nullptr;
    // The operation-mode entries and the value their combo item is bound to.
    CListGroup mModeGroup;
    int32_t mModeValue = 0;
    CComboBoxItem* mModeItem = nullptr;
    QComboBox* mOperationModeBox = nullptr;
    bool mModeChosen = false;
    CMsgBox* mInstallCones = nullptr;
    CMsgBox* mProbeTest = nullptr;
    CMsgBox* mRestoreAll = nullptr;
    // Each generation tells a late end notification of an earlier test from the running one's.
    std::unique_ptr<NChuckTest> mChuckTest;
    std::atomic<NObservable*> mChuckSubject{nullptr};
    std::atomic<uint64_t> mChuckGeneration{0};
    std::unique_ptr<NCycle> mMeasurement;
    std::atomic<NObservable*> mMeasurementSubject{nullptr};
    std::atomic<uint64_t> mMeasurementGeneration{0};
    std::string mMeasurementName;
    std::string mMeasurementFile;
    std::unique_ptr<TDiagnosticsDisplays> mDisplays;
};
