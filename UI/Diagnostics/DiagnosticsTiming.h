#pragma once
// The diagnostics screen's Timing and Auto Timing pages: a group per actuator with its "Test" box
// and one timing gauge per measured movement, and the timing test that measures the ticked
// groups. The test runs on its own thread under the busy box; its end brings the results to the
// gauges of the ticked groups and clears the boxes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/utils/core/NObserver.h"

class NCylinderTest;
class NTimeOutData;
class QWidget;
class TDiagnosticsForm;
class TDiagnosticsMachine;
class TTimingFrame;
struct TScreenContext;

class TTimingTests {
public:
    TTimingTests(TDiagnosticsForm& form, TScreenContext& context, TDiagnosticsMachine* machine);
    ~TTimingTests();
    TTimingTests(const TTimingTests&) = delete;
    TTimingTests& operator=(const TTimingTests&) = delete;

    void CreateTimingPages(QWidget* timingPage, QWidget* automationPage);
    // The groups that follow the machine's hardware; a B-axis machine's lens clamp group gives
    // its place to the probe's and the spindle clamp's.
    void ApplyLayoutRules();
    // The gauges' captions fitted to the language shown.
    void FitCaptions();
    // A test cycle of the pages notified; any thread. False: the source is not the test.
    bool Notified(NObservable* source, NHint hint);
    // Stops the test, waits for its thread and deletes it.
    void EndTimingTest();

    // Waits (a restart under the busy box) until the machine may run a cycle; false when the
    // operator cancels the report of why it may not.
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

private:
    void StartTimingTest(bool automation);
    void TimingTestEnded(uint64_t generation);
    void WatchCycle(NCylinderTest* test);

    TDiagnosticsForm& mForm;
    TScreenContext& mContext;
    TDiagnosticsMachine* mMachine;
    // The gauges (owned by their group boxes).
    std::vector<TTimingFrame*> mGauges;
    bool mBAxisGroupsMoved = false;
    std::unique_ptr<NCylinderTest> mTimingTest;
    std::atomic<NObservable*> mTimingSubject{nullptr};
    std::atomic<uint64_t> mTimingGeneration{0};
};
