#pragma once
// The timing test of the pneumatic movements of the machine and the loader, started from the
// diagnostics screen. For each selected test it runs the movement both ways and keeps the
// measured times beside their expected window: the first result for the first movement, the
// second for the return movement. A test that was not selected keeps zero records.
//
// Threads: the screen selects tests before Start and reads the results after state 6 (or while
// the cycle runs); the cycle's thread writes the results. Selections and results are guarded.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/cycles/NCycle.h"
#include "src/machine/NTimeOutData.h"

class NCylinderTest : public NCycle {
public:
    // The tests in the order they run. The screen's probe box selects kProbe and kProbeTips, its
    // tool-store box kToolStoreCarriage and kToolStoreDoor.
    enum Test : int32_t {
        kFrontDoor = 0,
        kLensClamp = 1,
        kProbe = 2,
        kProbeTips = 3,
        kSpindleClamp = 4,
        kToolStoreCarriage = 5,
        kToolStoreDoor = 6,
        kVacuum = 7,
        kLoaderDoor = 8,
        kArm = 9,
        kArmPivot = 10,
        kSlide = 11,
        kCup = 12,
    };
    static constexpr int32_t kTestCount = 13;

    // The timing tests over what NCycleMachine offers (the parts' and the loader's timing tests).
    explicit NCylinderTest(NCycleMachine* machine);
    ~NCylinderTest() override;

    void SelectTest(int32_t test, bool selected);
    bool IsTestSelected(int32_t test) const;
    // Copies of the records (empty for an index out of range).
    NTimeOutData GetFirstResult(int32_t test) const;
    NTimeOutData GetSecondResult(int32_t test) const;

protected:
    void RunCycle() override;

private:
    void RunTest(int32_t test);
    void SpindleClampTest();
    void ToolStoreTests();
    // The loader's tests; skipped, with a line in the log, on a machine without the loader.
    void LoaderTest(int32_t test);
    void StoreFirst(int32_t test, const NTimeOutData& record);
    // Times the first movement, pauses, times the return movement.
    template <typename First, typename Second>
    void TimeBothWays(int32_t test, First first, uint32_t pauseMs, Second second);
    void StoreSecond(int32_t test, const NTimeOutData& record);
    void CloseFrontDoor();
    void MoveHome();
    // A single-axis move; a stop that ended it ends the body.
    void MoveAxis(char letter, double position, double speed);

    NLogSource mTestLog{"NCylinderTest"};
    std::array<std::atomic<bool>, kTestCount> mTests{};
    // guards mFirstResults and mSecondResults
    mutable std::mutex mResultsLock;
    std::array<NTimeOutData, kTestCount> mFirstResults;
    std::array<NTimeOutData, kTestCount> mSecondResults;
};
