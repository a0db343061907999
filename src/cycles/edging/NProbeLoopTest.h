#pragma once
// The probing loop tests, kinds of the edging cycle for the service engineer: they run only the
// probing, pausing and tool-change phases of the job's plan (cutting phases do nothing) and
// repeat the probing program of a full probing phase (more than kLoopPoints points) over and
// over, keeping every loop's probe data in files of the temp folder:
//   "frontData.csv", "backData.csv"                  the loop's records, replaced every loop
//   "ProbeFrontData%06d.csv", "ProbeBackData%06d.csv" the same, numbered by the loop (from 0)
//   "FELL-ProbeFrontData%06d.csv", "FELL-..."         loops in which the probe fell off or no
//                                                     lens was found
//   "RawFrontProbeData.csv", "RawBackProbeData.csv"   one line per loop: the lower and the upper
//                                                     probe's raw readings, emptied at loop 0
//   "probeClosedPos.csv"                              one line per loop: both probes' positions
//                                                     after the loop, mm; never emptied
// A fall-off (or no lens) is an unrecoverable error when mStopOnProbeFall is set; otherwise the
// loop goes on. After a full probing phase the test stops itself, so it ends on the stopped path.
//
// NProbeLoopTest runs until the operator stops it. NProbeLoopRepeatabilityTest runs mLoopCount
// (100 when below 1) + mWarmUpLoops loops, takes the loops after the warm-up into the
// repeatability statistics and posts the event 2004 after each loop (mLoopsDone counts them).
//
// Everything runs on the cycle's thread; the screens read mLoopsDone, mStatisticsCount and the
// statistics' snapshot from theirs.

#include <cstdint>
#include <memory>

#include "src/cycles/edging/NEdgingCycle.h"

class NProbeLoopTest : public NEdgingCycle {
public:
    // A probing phase with more points than this is repeated; a shorter one runs once.
    static constexpr uint32_t kLoopPoints = 9;
    // The error of a loop in which the probe fell off or found no lens ("Probe gradient alarm"),
    // with mStopOnProbeFall set.
    static constexpr int32_t kProbeFell = 40240;
    // The pause after each loop before the probes' positions are read, program milliseconds.
    static constexpr uint32_t kSettleMs = 1000;

    static constexpr const char* kRawFrontFile = "RawFrontProbeData.csv";
    static constexpr const char* kRawBackFile = "RawBackProbeData.csv";
    static constexpr const char* kClosedPositionFile = "probeClosedPos.csv";

    using NEdgingCycle::NEdgingCycle;
    ~NProbeLoopTest() override;

    NProbeLoopTest(const NProbeLoopTest&) = delete;
    NProbeLoopTest& operator=(const NProbeLoopTest&) = delete;

protected:
    // Cutting phases do not move the machine in a loop test.
    void ExecuteCuttingPhase(const NPhaseToolPath& phase, int32_t phaseIndex) override;
    void ExecuteProbingPhase(const NPhaseToolPath& phase, int32_t phaseIndex) override;
    // The planning is not told to go on after a question or a pause: it only probes.
    void ContinuePhaseAfterWait() override;

    // The per-loop record of both loop tests: the numbered (or FELL) files, the raw lines and the
    // probes' closed positions (after kSettleMs).
    void RecordProbeLoop(const BnrRawProbeData& raw, const NMachineProbeData& front,
                         const NMachineProbeData& back, bool noLens, bool probeFellOff,
                         int32_t loop);

    // Hooks of the repeatability test. Before the first loop; the number of loops the test runs
    // (0: until it is stopped).
    virtual int32_t BeginLoops() { return 0; }
    // After the loop's record.
    virtual void EndLoop(const BnrRawProbeData&, NMachineProbeData&, NMachineProbeData&, int32_t) {}

private:
    // True for the loop whose numbered files are left out: the last of a bounded run.
    bool IsLastLoop(int32_t loop) const;
    // One run of the phase's program with its record; false when a stop or an error ends the
    // loops.
    bool RunLoop(const NPhaseToolPath& phase, int32_t phaseIndex, int32_t loop);

    // The loops of the run under way (0: unbounded); set and read on the cycle's thread.
    int32_t mTotalLoops = 0;
};

class NProbeLoopRepeatabilityTest : public NProbeLoopTest {
public:
    // The loop count a run takes when mLoopCount is below 1.
    static constexpr int32_t kDefaultLoops = 100;

    using NProbeLoopTest::NProbeLoopTest;
    ~NProbeLoopRepeatabilityTest() override;

    NProbeLoopRepeatabilityTest(const NProbeLoopRepeatabilityTest&) = delete;
    NProbeLoopRepeatabilityTest& operator=(const NProbeLoopRepeatabilityTest&) = delete;

protected:
    int32_t BeginLoops() override;
    void EndLoop(const BnrRawProbeData& raw, NMachineProbeData& front, NMachineProbeData& back,
                 int32_t loop) override;
};
