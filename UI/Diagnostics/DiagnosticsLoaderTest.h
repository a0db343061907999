#pragma once
// The diagnostics screen's loader tests on the Automation page: the loader's whole tray-and-lens
// sequence without edging, run on and on (endurance) or one step at a time (stepwise), with the
// count of completed loader cycles. One test at a time; a new start stops and joins the test the
// page still holds before it makes the next. The test notifies on its own thread; the page's
// refresh runs on the GUI thread with the test's generation.

#include <atomic>
#include <cstdint>
#include <memory>

#include "src/utils/core/NObserver.h"

class NAutomationTest;
class QWidget;
class TDiagnosticsForm;
class TDiagnosticsMachine;

class TLoaderTests {
public:
    TLoaderTests(TDiagnosticsForm& form, TDiagnosticsMachine* machine);
    ~TLoaderTests();
    TLoaderTests(const TLoaderTests&) = delete;
    TLoaderTests& operator=(const TLoaderTests&) = delete;

    // The two start/stop buttons, Next Loader Step and the count, at `top` of the page.
    void CreateControls(QWidget* page, int top);
    // The test notified; any thread. False: the source is not the test.
    bool Notified(NObservable* source, NHint hint);
    // Stops the test, waits for its thread and deletes it.
    void EndLoaderTest();

    void LoaderEnduranceButtonClick();
    void LoaderStepsButtonClick();
    void NextLoaderStepButtonClick();
    void RefreshLoaderTest();
    NAutomationTest* GetLoaderTest() const { return mLoaderTest.get(); }
    bool IsLoaderTestRunning() const { return mLoaderTestRunning; }

private:
    void StartLoaderTest(bool endurance);
    void StopLoaderTest();
    void LoaderTestFailed(uint64_t generation);

    TDiagnosticsForm& mForm;
    TDiagnosticsMachine* mMachine;
    std::unique_ptr<NAutomationTest> mLoaderTest;
    std::atomic<NObservable*> mLoaderSubject{nullptr};
    std::atomic<uint64_t> mLoaderGeneration{0};
    bool mLoaderTestRunning = false;
};
