// The edging cycle's kinds for the service engineer over scripted plans: on the plcsim machine the
// probe loop repeatability test over plcsim's lens (its loops, statistics and per-loop files) and
// the tool-pickup repeatability test's run through the PLC's tool changes; on the in-process fake
// the loop tests' logic over probe files the test writes (the endless test stopped by the
// operator, a fall-off kept apart or made an error, short probing phases run once), the
// tool-pickup test's refusal of an empty holder and its unattended start, the lens simulation's
// own preparation; and the job screen's choice of kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "cycles/EdgingRig.h"
#include "cycles/FakeEdgingRig.h"
#include "cycles/StockedToolStore.h"
#include "cycles/TempFiles.h"
#include "src/cycles/edging/NEdgingCycleKinds.h"
#include "src/cycles/edging/NLensSimulationCycle.h"
#include "src/cycles/edging/NProbeLoopTest.h"
#include "src/cycles/edging/NToolPickupRepeatabilityTest.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NProbe.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/geometry/NAngle.h"

TARVO_SUITES_WITHOUT_SIMULATOR(LensSimulation, ProbeLoopLogic, ToolPickupLogic);

namespace {

using testsupport::EdgingObserver;
using testsupport::FileLines;
using testsupport::ScriptedPhase;
using testsupport::TempFile;

// plcsim's lens, as the edging cycle's probing tests have it; the small one lies inside the
// probing contour, so the tips meet all round (the probe fell off).
constexpr const char* kKindsLens =
    "<Workpiece kind=\"lens\" front-radius=\"132.5\" back-radius=\"176.67\" ct=\"4.0\" "
    "diameter=\"70\"/>";
constexpr double kKindsProbeRadius = 20.0;
// Bounds of whole runs in real time, far beyond what they need.
constexpr uint32_t kKindsCycleEndMs = 3000000;

// A contour probing phase (type 8) round the lens at kKindsProbeRadius: every point flagged, so
// that plcsim records one row per point (a plain probing program records at flagged points only).
std::shared_ptr<NPhaseToolPath> ContourPhase(int32_t index, int pointCount) {
    std::vector<NToolPathPoint> points;
    for (int i = 0; i < pointCount; ++i) {
        // The flag is set through the probe point and kept by the tool-path point.
        NProbePathPoint p;
        p.SetX(kKindsProbeRadius);
        p.SetC(i * 360.0 / (pointCount - 1) * kPi / 180.0);
        p.SetProbeFlag();
        p.ComputeSegment(points.empty() ? nullptr : &points.back(), 20.0, true);
        points.push_back(p);
    }
    return std::make_shared<NPhaseToolPath>(points, 0, 0.0, false, false, true, false, "Probing",
                                            NEdgingCycle::kProbingPhase, 0.0, 1, index);
}

// The probe file of a contour probing program on the fake: one row per point round the lens at
// kKindsProbeRadius (X, C, Z, the lower and the upper probe's reading). On a lens the tips stand
// the lens's thickness apart; a probe that fell off leaves them closed on each other.
std::string ProbeRows(testsupport::FakeCycleMachine& machine, int pointCount, bool fellOff) {
    const double lower = machine.probes.GetLowerProbe().MmToAnalog(fellOff ? 0.0 : -2.0);
    const double upper = machine.probes.GetUpperProbe().MmToAnalog(fellOff ? 0.0 : 2.0);
    std::string rows;
    for (int i = 0; i < pointCount; ++i) {
        rows += NUtils::FormatC("%0.3f %0.3f 0.000 %d %d\n", kKindsProbeRadius,
                                i * 360.0 / (pointCount - 1), static_cast<int>(lower),
                                static_cast<int>(upper));
    }
    return rows;
}

bool TempFileExists(const char* format, int loop) {
    return std::filesystem::exists(TempFile(NUtils::FormatC(format, loop)));
}

size_t FieldCount(const std::string& line) {
    return line.empty() ? 0 : static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

// Notes, at every loop-done event, the loops done and the loops in the statistics.
class LoopObserver : public EdgingObserver {
public:
    explicit LoopObserver(NEdgingCycle& cycle) : EdgingObserver(cycle, true), mCycle(cycle) {}
    void Update(NObservable* source, NHint hint) override {
        if (hint == NEdgingCycle::kLoopDoneEvent) {
            const std::lock_guard<std::mutex> guard(mLock);
            mLoops.push_back({mCycle.mLoopsDone.load(), mCycle.mStatisticsCount.load()});
        }
        EdgingObserver::Update(source, hint);
    }
    std::vector<std::pair<int32_t, int32_t>> Loops() const {
        const std::lock_guard<std::mutex> guard(mLock);
        return mLoops;
    }

private:
    NEdgingCycle& mCycle;
    // guards mLoops
    mutable std::mutex mLock;
    std::vector<std::pair<int32_t, int32_t>> mLoops;
};

class ProbeLoops : public testsupport::EdgingRig {
protected:
    // Station probing: a row per point, however long the program takes.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }

    void SetUp() override {
        EdgingRig::SetUp();
        ASSERT_EQ(Control(kKindsLens).find("Error"), std::string::npos);
    }

    bool LoggedLoop(int loop) const {
        return CycleLogged(NUtils::FormatC("Loop #%d\n", loop)) ||
               CycleLogged(NUtils::FormatC("Loop #%d\r", loop));
    }

    // Runs the cycle to its end with the observer attached.
    static void RunToEnd(NEdgingCycle& cycle, NObserver& observer) {
        cycle.Attach(&observer);
        cycle.Start();
        ASSERT_TRUE(cycle.WaitForEnd(kKindsCycleEndMs));
        cycle.Detach(&observer);
    }
};

TEST_F(ProbeLoops, RepeatabilityTestRunsItsLoopsAndKeepsStatisticsAfterTheWarmUp) {
    constexpr int kPoints = 25;
    std::unique_ptr<NProbeLoopRepeatabilityTest> cycle =
        MakeCycleOf<NProbeLoopRepeatabilityTest>({ContourPhase(0, kPoints)});
    cycle->mLoopCount.store(3);
    LoopObserver observer(*cycle);
    ASSERT_NO_FATAL_FAILURE(RunToEnd(*cycle, observer));
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    EXPECT_EQ(cycle->GetState(), NCycle::kFinished);

    // 3 + 5 warm-up loops, each reported; the statistics take the loops from the sixth on.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0}, {2, 0}, {3, 0}, {4, 0},
                                                               {5, 0}, {6, 1}, {7, 2}, {8, 3}};
    EXPECT_EQ(observer.Loops(), expected);
    EXPECT_EQ(observer.Hints(),
              (std::vector<NHint>{2, 3, 2004, 2004, 2004, 2004, 2004, 2004, 2004, 2004, 5, 6}));
    EXPECT_EQ(cycle->mLoopsDone.load(), 8);
    EXPECT_EQ(cycle->mStatisticsCount.load(), 3);
    EXPECT_EQ(mPlanner->probeData.load(), 8);
    // The test stops itself after the last loop: the ending takes the stopped way.
    EXPECT_TRUE(CycleLogged("Stopping cycle"));
    EXPECT_TRUE(CycleLogged("Moving back home"));

    // plcsim's lens is the same every loop: the points repeat.
    const NProbeStatistics::NSnapshot statistics = cycle->GetStatistics().GetSnapshot();
    EXPECT_EQ(statistics.count, 3);
    EXPECT_LT(statistics.front.largestRange, 0.01);
    EXPECT_LT(statistics.back.largestRange, 0.01);
    EXPECT_NEAR(statistics.back.mean[0], statistics.back.reference, 0.01);

    // Numbered files for every loop but the last, the raw readings and the closed positions for
    // every loop.
    for (int loop = 0; loop < 8; ++loop) {
        SCOPED_TRACE(loop);
        EXPECT_EQ(TempFileExists("ProbeFrontData%06d.csv", loop), loop < 7);
        EXPECT_EQ(TempFileExists("ProbeBackData%06d.csv", loop), loop < 7);
        EXPECT_FALSE(TempFileExists("FELL-ProbeFrontData%06d.csv", loop));
        EXPECT_TRUE(LoggedLoop(loop));
    }
    EXPECT_EQ(FileLines(TempFile("ProbeFrontData000003.csv")).size(), static_cast<size_t>(kPoints));
    for (const char* name : {NProbeLoopTest::kRawFrontFile, NProbeLoopTest::kRawBackFile}) {
        const std::vector<std::string> raw = FileLines(TempFile(name));
        ASSERT_EQ(raw.size(), 8U) << name;
        for (const std::string& line : raw) {
            EXPECT_EQ(FieldCount(line), static_cast<size_t>(kPoints)) << name;
        }
    }
    const std::vector<std::string> closed =
        FileLines(TempFile(NProbeLoopTest::kClosedPositionFile));
    ASSERT_EQ(closed.size(), 8U);
    EXPECT_EQ(FieldCount(closed[0]), 2U);
    EXPECT_TRUE(CycleLogged("Probe closed position ("));
    EXPECT_TRUE(std::filesystem::exists(TempFile("frontData.csv")));
}

// The loop tests' logic on the fake: the probe files come from the test, one per program run.
class ProbeLoopLogic : public testsupport::FakeEdgingRig {
protected:
    // The loop files of an earlier test in this program are gone.
    void SetUp() override {
        FakeEdgingRig::SetUp();
        std::error_code ec;
        std::filesystem::remove_all(NMachineFolders::GetTempFolder(), ec);
    }

    bool LoggedLoop(int loop) const {
        return CycleLogged(NUtils::FormatC("Loop #%d\n", loop)) ||
               CycleLogged(NUtils::FormatC("Loop #%d\r", loop));
    }

    // Every program run leaves the probe file of a lens of pointCount points, but for the runs
    // `fellOff` answers true for (from 1), whose probe fell off.
    void ProbeALens(int pointCount, std::function<bool(int32_t)> fellOff = nullptr) {
        testsupport::FakeCycleMachine& machine = *mMachine;
        mMachine->probeFile = [&machine, pointCount, fellOff](int32_t run) {
            return ProbeRows(machine, pointCount, fellOff != nullptr && fellOff(run));
        };
    }

    // Runs the cycle to its end with the observer attached.
    static void RunToEnd(NEdgingCycle& cycle, NObserver& observer) {
        cycle.Attach(&observer);
        cycle.Start();
        ASSERT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&observer);
    }
};

TEST_F(ProbeLoopLogic, ProbeLoopTestRunsUntilStoppedAndKeepsAFallOffApart) {
    // The probe falls off in the second loop's program only.
    ProbeALens(13, [](int32_t run) { return run == 2; });
    std::unique_ptr<NProbeLoopTest> cycle = MakeCycleOf<NProbeLoopTest>({ContourPhase(0, 13)});
    // An endless test keeps every loop's files, whatever the loop count says.
    cycle->mLoopCount.store(1);
    cycle->mWarmUpLoops.store(0);
    cycle->mStopOnProbeFall.store(false);
    EdgingObserver observer(*cycle, true);
    cycle->Attach(&observer);
    cycle->Start();
    ASSERT_TRUE(
        Eventually([&] { return LoggedLoop(3) || cycle->GetState() == NCycle::kFinished; }));
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    cycle->Detach(&observer);
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_TRUE(CycleLogged("Probe Fell Off!"));
    for (int loop = 0; loop <= 3; ++loop) {
        SCOPED_TRACE(loop);
        const bool fell = loop == 1;
        EXPECT_EQ(TempFileExists("FELL-ProbeFrontData%06d.csv", loop), fell);
        EXPECT_EQ(TempFileExists("FELL-ProbeBackData%06d.csv", loop), fell);
        EXPECT_EQ(TempFileExists("ProbeFrontData%06d.csv", loop), !fell);
        EXPECT_EQ(TempFileExists("ProbeBackData%06d.csv", loop), !fell);
    }
    // Loops are not reported to the screen by this test.
    EXPECT_EQ(cycle->mLoopsDone.load(), 0);
    EXPECT_GE(FileLines(TempFile(NProbeLoopTest::kRawFrontFile)).size(), 4U);
}

TEST_F(ProbeLoopLogic, AFallOffWithStopOnProbeFallEndsTheLoopsInAnUnrecoverableError) {
    ProbeALens(13, [](int32_t) { return true; });
    std::unique_ptr<NProbeLoopRepeatabilityTest> cycle =
        MakeCycleOf<NProbeLoopRepeatabilityTest>({ContourPhase(0, 13)});
    cycle->mLoopCount.store(3);
    LoopObserver observer(*cycle);
    ASSERT_NO_FATAL_FAILURE(RunToEnd(*cycle, observer));
    EXPECT_EQ(cycle->GetMachineErrorCode(), NProbeLoopTest::kProbeFell);
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 3, 1000, 2004, 6}));
    EXPECT_EQ(cycle->mLoopsDone.load(), 1);
    EXPECT_TRUE(TempFileExists("FELL-ProbeFrontData%06d.csv", 0));
    EXPECT_FALSE(TempFileExists("ProbeFrontData%06d.csv", 0));
    EXPECT_FALSE(LoggedLoop(1));
    // The test's own stop at the end of the phase finds the cycle in error.
    EXPECT_TRUE(CycleLogged("Stopping a cycle in error is not allowed."));
    RestoreMachine();
}

TEST_F(ProbeLoopLogic, AShortProbingPhaseRunsOnceAndOnlyProbingPausingAndToolChangesMove) {
    ProbeALens(9);
    // A pause, a probing phase of 9 points, and a roughing phase without points (an error of the
    // plain edging cycle, which would cut it).
    const auto plan = [] {
        return std::vector<std::shared_ptr<NPhaseToolPath>>{
            ScriptedPhase(0, NEdgingCycle::kPausingPhase, true), ContourPhase(1, 9),
            ScriptedPhase(2, NEdgingCycle::kRoughingPhase, true)};
    };
    const struct {
        const char* name;
        bool repeatability;
        std::vector<NHint> hints;
    } cases[] = {
        {"probe loop test", false, {2, 3, 2002, 5, 6}},
        {"repeatability test", true, {2, 3, 2002, 2004, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = CycleLog().size();
        std::unique_ptr<NEdgingCycle> cycle;
        if (c.repeatability) {
            cycle = MakeCycleOf<NProbeLoopRepeatabilityTest>(plan());
        } else {
            cycle = MakeCycleOf<NProbeLoopTest>(plan());
        }
        EdgingObserver observer(*cycle, true);
        ASSERT_NO_FATAL_FAILURE(RunToEnd(*cycle, observer));
        EXPECT_FALSE(cycle->IsInError())
            << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
        EXPECT_EQ(observer.Hints(), c.hints);
        EXPECT_EQ(mPlanner->probeData.load(), 1);
        // The planning is not told to go on after the pause.
        EXPECT_EQ(mPlanner->continued.load(), 0);
        const std::string log = CycleLog().substr(from);
        EXPECT_NE(log.find("Loop #0"), std::string::npos);
        EXPECT_EQ(log.find("Loop #1"), std::string::npos);
        EXPECT_NE(log.find("Executing phase 2"), std::string::npos);
        // Not stopped: the ending runs its program home.
        EXPECT_EQ(log.find("Stopping cycle"), std::string::npos);
        EXPECT_EQ(cycle->mLoopsDone.load(), c.repeatability ? 1 : 0);
        EXPECT_EQ(cycle->mStatisticsCount.load(), 0);
        cycle.reset();
        EXPECT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

// ---------------------------------------------------------------------------- lens simulation

class LensSimulation : public testsupport::FakeEdgingRig {};

TEST_F(LensSimulation, PreparesWithoutTheWaterCheckWhenUnattendedAndAsTheEdgingCycleOtherwise) {
    const struct {
        const char* name;
        int32_t mode;
        const char* logged;
        const char* absent;
    } cases[] = {
        {"from the screen", NEdgingCycle::kFromScreen, "Getting cycle ready to start",
         "Getting probe repeatability test ready to start"},
        // The water is low: the edging cycle would refuse.
        {"unattended", NEdgingCycle::kByAutomation,
         "Getting probe repeatability test ready to start", "Getting cycle ready to start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = CycleLog().size();
        std::unique_ptr<NLensSimulationCycle> cycle =
            MakeCycleOf<NLensSimulationCycle>({ScriptedPhase(0, 4, false)}, 0, c.mode);
        EdgingObserver observer(*cycle, true);
        cycle->Attach(&observer);
        if (c.mode == NEdgingCycle::kByAutomation) {
            mMachine->waterLevelOk = false;
            mMachine->GetFrontDoor()->Close(true, false);
            cycle->StartWithoutMachine();
            ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
            cycle->Resume();
        } else {
            cycle->Start();
        }
        ASSERT_TRUE(WaitForEnd(*cycle));
        cycle->Detach(&observer);
        EXPECT_FALSE(cycle->IsInError())
            << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
        EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 3, 5, 6}));
        EXPECT_NE(CycleLog().find(c.logged, from), std::string::npos);
        EXPECT_EQ(CycleLog().find(c.absent, from), std::string::npos);
        EXPECT_NE(CycleLog().find("Executing Phases", from), std::string::npos);
        cycle.reset();
        mMachine->waterLevelOk = true;
        RestoreMachine();
        ASSERT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

// ---------------------------------------------------------------------------- tool pickup

class ToolPickup : public testsupport::EdgingRig {
protected:
    // The holders plcsim was asked to take tools from (request 55), in order, since the rig
    // started the machine.
    std::vector<int> ToolChanges() {
        const std::string log = Control("<Log since=\"0\"/>");
        std::vector<int> holders;
        for (size_t at = log.find("<Req "); at != std::string::npos;
             at = log.find("<Req ", at + 1)) {
            const std::string entry = log.substr(at, log.find("/>", at) - at);
            if (entry.find(" code=\"55\"") == std::string::npos) {
                continue;
            }
            const size_t p1 = entry.find(" p1=\"");
            if (p1 != std::string::npos) {
                holders.push_back(std::stoi(entry.substr(p1 + 5)));
            }
        }
        return holders;
    }
};

TEST_F(ToolPickup, TakesTheToolsOfTheUsedHoldersInTurnUntilStopped) {
    // Tools at holders 1 (in the spindle), 2 and 5 only.
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    tools->GetTool(9)->mPosition.SetValue(2);
    tools->GetTool(19)->mPosition.SetValue(5);
    std::unique_ptr<NToolPickupRepeatabilityTest> cycle =
        MakeCycleOf<NToolPickupRepeatabilityTest>({ScriptedPhase(0, 4, false)});
    testsupport::HintRecorder observer;
    cycle->Attach(&observer);
    cycle->Start();
    ASSERT_TRUE(Eventually(
        [&] { return ToolChanges().size() >= 4 || cycle->GetState() == NCycle::kFinished; },
        kKindsCycleEndMs));
    // It never leaves the preparation.
    EXPECT_EQ(cycle->GetState(), NCycle::kPreparing);
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    cycle->Detach(&observer);
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 5, 6}));
    const std::vector<int> changes = ToolChanges();
    ASSERT_GE(changes.size(), 4U);
    EXPECT_EQ(std::vector<int>(changes.begin(), changes.begin() + 4),
              (std::vector<int>{2, 5, 1, 2}));
    EXPECT_FALSE(CycleLogged("Executing Phases"));
    EXPECT_TRUE(CycleLogged("Moving back home"));
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    EXPECT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
}

// The tool-pickup test's logic on the fake: the exchanges it asks of the machine, in order.
class ToolPickupLogic : public testsupport::FakeEdgingRig {
protected:
    // Lets held exchanges go when the test leaves, also early: the cycle must not wait for them
    // while it is destroyed.
    struct ReleasedAtEnd {
        testsupport::FakeCycleMachine& machine;
        ~ReleasedAtEnd() { machine.ReleaseToolChanges(); }
    };
};

TEST_F(ToolPickupLogic, AToolThatCannotBeTakenIsAnUnrecoverableError) {
    testsupport::StockToolStore(*mMachine);
    // The tool list says holder 2 holds the mill; the PLC's holder is empty.
    mMachine->emptyHolders[2] = true;
    std::unique_ptr<NToolPickupRepeatabilityTest> cycle =
        MakeCycleOf<NToolPickupRepeatabilityTest>({ScriptedPhase(0, 4, false)});
    testsupport::HintRecorder observer;
    cycle->Attach(&observer);
    cycle->Start();
    ASSERT_TRUE(WaitForEnd(*cycle));
    cycle->Detach(&observer);
    EXPECT_EQ(cycle->GetMachineErrorCode(), NEdgingCycle::kNoToolTaken);
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 1000, 6}));
    EXPECT_EQ(mMachine->ToolChanges(), (std::vector<int32_t>{2}));
    EXPECT_FALSE(mMachine->IsLocked());
}

TEST_F(ToolPickupLogic, UnattendedItTakesTheFirstToolWhileTheLoaderLoads) {
    testsupport::StockToolStore(*mMachine);
    std::unique_ptr<NToolPickupRepeatabilityTest> cycle = MakeCycleOf<NToolPickupRepeatabilityTest>(
        {ScriptedPhase(0, 4, false)}, 0, NEdgingCycle::kByAutomation, 3);
    // The PLC is still changing the first tool when the loader is done.
    mMachine->HoldToolChanges();
    const ReleasedAtEnd release{*mMachine};
    mMachine->GetFrontDoor()->Close(true, false);
    cycle->StartWithoutMachine();
    // Waiting for the loader already while the first tool is taken: the loader's resume is
    // never lost.
    ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 1) << "the change is under way";
    cycle->Resume();
    mMachine->ReleaseToolChanges();
    ASSERT_TRUE(Eventually([&] {
        return mMachine->ToolChanges().size() >= 3 || cycle->GetState() == NCycle::kFinished;
    }));
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    const std::vector<int32_t> changes = mMachine->ToolChanges();
    ASSERT_GE(changes.size(), 3U);
    // The first tool, then the holders from 1 on.
    EXPECT_EQ(std::vector<int32_t>(changes.begin(), changes.begin() + 3),
              (std::vector<int32_t>{3, 1, 2}));
    EXPECT_TRUE(CycleLogged("Getting tool pickup repeatability test ready to start"));
    EXPECT_TRUE(CycleLogged("Closing lens clamp"));
    EXPECT_FALSE(CycleLogged("Turning on vacuum"));
    EXPECT_TRUE(CycleLogged("Moving to automation home"));
    EXPECT_NE(mLog.Read(NLogCategory::Automation).find("AutomationCycle Done Resuming"),
              std::string::npos);
}

TEST_F(ToolPickupLogic, AnUnattendedEdgingCycleHearsTheLoaderAlsoWhileItChangesTheFirstTool) {
    testsupport::StockToolStore(*mMachine);
    mMachine->DeclareTool(mMachine->ToolAt(5));
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, 4, false)}, 0, NEdgingCycle::kByAutomation, 6);
    mMachine->HoldToolChanges();
    const ReleasedAtEnd release{*mMachine};
    mMachine->GetFrontDoor()->Close(true, false);
    cycle->StartWithoutMachine();
    // The loader is done before the exchange of 5 for 6 is: its resume must not be lost.
    ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 5) << "the change is under way";
    cycle->Resume();
    mMachine->ReleaseToolChanges();
    ASSERT_TRUE(WaitForEnd(*cycle));
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    EXPECT_EQ(cycle->GetState(), NCycle::kFinished);
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 6);
    EXPECT_TRUE(CycleLogged("Closing lens clamp"));
}

// ---------------------------------------------------------------------------- the screen's kinds

class EdgingCycleKinds : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        BuildOffline();
    }
};

TEST_F(EdgingCycleKinds, TheJobScreensTestKindChoosesTheCycle) {
    // The kind, the cycle made, and what the job screen does for it: known as it is (else it
    // starts as 0), the parameters marked as a lens simulation, the probe test's results shown.
    const struct {
        int32_t kind;
        const std::type_info& type;
        bool known;
        bool lensSimulation;
        bool probeResults;
    } cases[] = {
        {0, typeid(NEdgingCycle), true, false, false},
        {1, typeid(NEdgingCycle), true, false, false},
        {100, typeid(NEdgingCycle), true, false, false},
        {2, typeid(NProbeLoopTest), true, false, true},
        {3, typeid(NProbeLoopRepeatabilityTest), true, false, true},
        {4, typeid(NLensSimulationCycle), true, true, false},
        {5, typeid(NToolPickupRepeatabilityTest), true, true, false},
        {6, typeid(NEdgingCycle), false, false, false},
        {-1, typeid(NEdgingCycle), false, false, false},
    };
    std::unique_ptr<NEye> eye = testsupport::MakeEye(4.0);
    NCycleParams params;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<NEdgingCycle> cycle =
            NEdgingCycleKinds::Make(c.kind, 7, mMachine.get(), eye.get(), &params);
        ASSERT_NE(cycle, nullptr);
        const NEdgingCycle& made = *cycle;
        EXPECT_EQ(typeid(made), c.type);
        EXPECT_EQ(cycle->GetStartMode(), NEdgingCycle::kFromScreen);
        EXPECT_EQ(cycle->mTestKind.load(), c.kind);
        EXPECT_EQ(cycle->mLoopCount.load(), 7);
        EXPECT_EQ(NEdgingCycleKinds::IsKnown(c.kind), c.known);
        EXPECT_EQ(NEdgingCycleKinds::IsLensSimulation(c.kind), c.lensSimulation);
        EXPECT_EQ(NEdgingCycleKinds::ShowsProbeTestResults(c.kind), c.probeResults);
    }
    EXPECT_EQ(NEdgingCycleKinds::Make(0, 0, mMachine.get(), eye.get(), nullptr), nullptr);
}

}  // namespace
