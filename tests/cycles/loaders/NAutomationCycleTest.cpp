// The tray automation cycle on plcsim's tray loader: a table of tray cases, each with the
// automation states it passes, the hints the job screen hears and where the lenses end; the
// test plays the job screen (answers 3001 and 3002) and the bar-code scanner. On the fake
// machine's parts: a stop racing the end of the bar-code wait, as the job-data wait begins.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cycles/FakeCycleRig.h"
#include "cycles/LoaderRig.h"
#include "src/job/NJob.h"
#include "src/machine/parts/NBarCodeReader.h"

TARVO_SUITES_WITHOUT_SIMULATOR(TrayCycleLogic);

namespace {

// How the job screen answers the host request of a tray.
enum class Answer { kData, kRetryOnce, kNoData, kUnusable };

struct TrayDef {
    int zone;  // 0: through the inlet (counted); 1: put at the first stopper directly
    int a;     // lens numbers in the tray's places (0: none)
    int b;
    std::string barcode;  // empty: nothing is scanned
    char eyes;            // the job's "Do": 'R', 'L', 'B' or 'N' (no eye)
    char firstEye;        // the eye of the tray's first place
    Answer answer;
};

using TrayCycle = testsupport::InstantTrayCycle;

// The job screen: fetches the job of each bar code from its table and answers as told; sets the
// fetched job as the current one while the first lens of a tray is wanted, else as the next.
class JobScreen : public NObserver {
public:
    JobScreen(TrayCycle& cycle, NBarCodeReader& reader, NCycleParams& params)
        : mCycle(cycle), mReader(reader), mParams(params) {}

    void Add(const TrayDef& tray) {
        auto job = std::make_unique<NJob>();
        job->SetEyesToProcess(tray.eyes);
        job->SetActiveEye(tray.eyes == 'L' ? 'L' : 'R');
        job->SetValid(true);
        mTrays[tray.barcode] = {tray, std::move(job), 0};
    }

    void Update(NObservable*, NHint hint) override {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mHints.push_back(hint);
        }
        if (hint == NAutomationCycle::kBarcodeReadHint) {
            Fetched(mReader.GetLastBarcode());
        } else if (hint == NAutomationCycle::kJobDataWantedHint) {
            if (mCycle.GetNextJob() != nullptr) {
                mCycle.SetCurrentJob(mCycle.GetNextJob());
                mCycle.SetNextJob(nullptr);
            }
            mCycle.SetCycleParams(&mParams);
            if (mUnusable.count(mCycle.GetCurrentJob()) != 0) {
                mCycle.SetJobDataError(true);
            }
        }
    }

    std::vector<NHint> Hints() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mHints;
    }
    size_t Count(NHint hint) const {
        const std::vector<NHint> hints = Hints();
        return static_cast<size_t>(std::count(hints.begin(), hints.end(), hint));
    }

private:
    struct Entry {
        TrayDef tray;
        std::unique_ptr<NJob> job;
        int asked;
    };

    void Fetched(const std::string& barcode) {
        const auto found = mTrays.find(barcode);
        if (found == mTrays.end()) {
            mCycle.SetBarcodeRead(false);
            mCycle.ResumeCycle();
            return;
        }
        Entry& e = found->second;
        ++e.asked;
        if (e.tray.answer == Answer::kRetryOnce && e.asked == 1) {
            mCycle.SetRetryJobData(true);
        } else if (e.tray.answer == Answer::kNoData) {
            mCycle.SetNoJobData(true);
        } else {
            if (e.tray.answer == Answer::kUnusable) {
                mUnusable.insert({e.job.get(), true});
            }
            if (mCycle.GetAutomationState() == NAutomationCycle::kProcessMultTray) {
                mCycle.SetNextJob(e.job.get());
            } else {
                mCycle.SetCurrentJob(e.job.get());
            }
            mCycle.SetFirstEye(e.tray.firstEye);
        }
        mCycle.ResumeCycle();
    }

    TrayCycle& mCycle;
    NBarCodeReader& mReader;
    NCycleParams& mParams;
    // Written on the cycle's thread before the run's first hint; read on it afterwards.
    std::map<std::string, Entry> mTrays;
    std::map<NJob*, bool> mUnusable;
    // guards mHints
    mutable std::mutex mLock;
    std::vector<NHint> mHints;
};

// What a case does besides letting the trays run through.
enum class Act { kNone, kStopMidMove, kStopWithLensInMachine };

struct TrayCase {
    std::string name;
    int kind;
    std::vector<TrayDef> trays;
    std::vector<std::string> faults;  // plcsim faults set once the first lens is in the machine
    std::vector<std::string> startFaults;
    Act act;
    int32_t error;     // the cycle's unrecoverable error, 0 for none
    int trayCountOff;  // trays expected to leave the belt before the cycle is stopped
    std::vector<std::string> states;  // the automation states, in order
    std::vector<NHint> hints;         // hints heard (each at least once)
    std::vector<NHint> notHints;      // hints never heard
    std::string lenses;               // expected in plcsim's lens places
    std::string logged;               // expected in the automation log
    std::string notLogged;
};

const std::vector<std::string> kOneTray = {
    "STATE_INITIALIZED",      "STATE_READY",      "STATE_WAITING_FOR_TRAY", "PROCESS_FIRST_LENS",
    "STATE_PROCESS_ONE_TRAY", "STATE_FLUSH_TRAY", "STATE_WAITING_FOR_TRAY"};
const std::vector<std::string> kFlushed = {"STATE_INITIALIZED",      "STATE_READY",
                                           "STATE_WAITING_FOR_TRAY", "PROCESS_FIRST_LENS",
                                           "STATE_FLUSH_TRAY",       "STATE_WAITING_FOR_TRAY"};
const std::vector<std::string> kTwoTrays = {"STATE_INITIALIZED",       "STATE_READY",
                                            "STATE_WAITING_FOR_TRAY",  "PROCESS_FIRST_LENS",
                                            "STATE_PROCESS_MULT_TRAY", "STATE_WAITING_FOR_TRAY"};
// The trays that run through: one or two eyes, one or two trays.
std::vector<TrayCase> RunThroughCases() {
    using A = Answer;
    return {
        {"OneEyeAtA",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kOneTray,
         {3001, 3002, 3008},
         {3003, 3004, 3005, 3009},
         "off=11/0 ",
         "",
         ""},
        {"LeftEyeFromBWhenTheFirstPlaceIsRight",
         0,
         {{0, 0, 12, "J1", 'L', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kOneTray,
         {3001, 3002, 3008},
         {3003},
         "off=0/12 ",
         "mLensInPosB: 1",
         ""},
        {"TwoEyesOneTray",
         1,
         {{0, 11, 12, "J1", 'B', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kOneTray,
         {3001, 3002, 3003, 3008},
         {3004, 3005},
         "off=11/12 ",
         "Starting 2nd",
         ""},
        // Two trays on the belt: the next tray's lens lies in its first place, so the loader
        // holds it while the first tray goes back from C to A (the next tray backs off before
        // it), exchanges the lenses at the chuck and flushes the first tray.
        {"TwoTraysWithALensAtC",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kData}, {0, 21, 0, "J2", 'R', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         2,
         kTwoTrays,
         {3001, 3002, 3008},
         {3003, 3005, 3006},
         "off=11/0,21/0 ",
         "Entering lens at C position case",
         ""},
        // The next tray's lens lies in its second place: the first tray goes back to A, gets
        // its finished lens and leaves; the next tray's lens is loaded from B.
        {"TwoTraysWithoutALensAtC",
         0,
         {{0, 11, 0, "J1", 'R', 'R', A::kData}, {0, 0, 22, "J2", 'L', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         2,
         kTwoTrays,
         {3001, 3002, 3008},
         {3003, 3005, 3006},
         "off=11/0,0/22 ",
         "Entering NO lens at C Position case",
         ""},
    };
}

// The trays flushed without an edging (no barcode, no lens, unusable or no eye data) and a host
// that asks again.
std::vector<TrayCase> FlushAndRetryCases() {
    using A = Answer;
    return {
        {"NoBarcodeFlushesTheTray",
         1,
         {{0, 11, 0, "", 'R', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kFlushed,
         {},
         {3001, 3002},
         "off=11/0 ",
         "FLUSHING TRAY! ***No barcode was read***",
         ""},
        // The barcode was read and the host had no job for it: the log says so, not that no
        // barcode was read.
        {"NoJobForTheBarcodeFlushesTheTray",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kNoData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kFlushed,
         {3001},
         {3002},
         "off=11/0 ",
         "FLUSHING TRAY! ***No job data for the barcode read***",
         "No barcode was read"},
        {"HostTimeOutAsksAgain",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kRetryOnce}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kOneTray,
         {3001, 3009, 3002, 3008},
         {3005},
         "off=11/0 ",
         "",
         ""},
        {"NoLensInTheTray20021",
         1,
         {{0, 0, 0, "J1", 'R', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kFlushed,
         {3001, 3002},
         {3008},
         "off=0/0 ",
         "***No lens in tray***",
         ""},
        {"UnusableJobData20033",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kUnusable}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kFlushed,
         {3001, 3002},
         {3008},
         "off=11/0 ",
         "***Error in Job Data***",
         "Starting 1st EdgingCycle"},
        {"NoEyeToProcess20033",
         1,
         {{0, 11, 0, "J1", 'N', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         0,
         1,
         kFlushed,
         {3001, 3002},
         {3008},
         "off=11/0 ",
         "No Eye Data",
         "Starting 1st EdgingCycle"},
    };
}

// The runs that end in the cycle's error or in a stop.
std::vector<TrayCase> ErrorAndStopCases() {
    using A = Answer;
    return {
        {"LensDroppedOnTheWayIn20030",
         0,
         {{0, 11, 0, "J1", 'R', 'R', A::kData}},
         {},
         {"<Fault kind=\"drop-lens\" cup=\"1\" on=\"82\"/>"},
         Act::kNone,
         NAutomationCycle::kLensLost,
         0,
         {"STATE_INITIALIZED", "STATE_READY", "STATE_WAITING_FOR_TRAY", "PROCESS_FIRST_LENS"},
         {3001, 3002, NCycle::kErrorHint},
         {},
         "dropped=11",
         "***Lens fell off loader or chuck***",
         ""},
        {"UncountedTray20034",
         1,
         {{1, 11, 0, "J1", 'R', 'R', A::kData}},
         {},
         {},
         Act::kNone,
         NAutomationCycle::kTrayNotCounted,
         0,
         {"STATE_INITIALIZED", "STATE_READY", "STATE_WAITING_FOR_TRAY"},
         {NCycle::kErrorHint},
         {3001},
         "chuck=0",
         "***Tray not sensed at inlet***",
         ""},
        {"StopMidMove20036",
         1,
         {{0, 11, 12, "J1", 'B', 'R', A::kData}},
         {"<Fault kind=\"stuck\" part=\"switch-71\"/>"},
         {},
         Act::kStopMidMove,
         NAutomationCycle::kConveyorAborted,
         0,
         {},
         {NCycle::kErrorHint},
         {},
         "",
         "SmoothStop()",
         ""},
        {"TraysLeftAtTheEnd20031",
         1,
         {{0, 11, 0, "J1", 'R', 'R', A::kData}},
         {},
         {},
         Act::kStopWithLensInMachine,
         0,
         0,
         {},
         {3004},
         {3005},
         "cup1=0 cup2=0 chuck=0 z0=- z1=11/0",
         "",
         ""},
    };
}

std::vector<TrayCase> Cases() {
    std::vector<TrayCase> cases = RunThroughCases();
    for (std::vector<TrayCase> more : {FlushAndRetryCases(), ErrorAndStopCases()}) {
        for (TrayCase& c : more) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

void PrintTo(const TrayCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayAutomation : public testsupport::LoaderRig, public testing::WithParamInterface<TrayCase> {
protected:
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        for (const std::string& line : Messages(NLogCategory::Automation, "AutomationCycle")) {
            if (line.rfind("SetState: ", 0) == 0) {
                out.push_back(line.substr(10));
            }
        }
        return out;
    }
    size_t TraysOff() {
        const std::string lenses = Lenses();
        const size_t at = lenses.find("off=");
        const std::string off = lenses.substr(at + 4, lenses.find(' ', at) - at - 4);
        return off.empty() ? 0 : static_cast<size_t>(std::count(off.begin(), off.end(), ',')) + 1;
    }
};

TEST_P(TrayAutomation, WorksThroughTheTrays) {
    const TrayCase& c = GetParam();
    StartLoader(c.kind, true);
    if (IsSkipped()) {
        return;
    }
    NCycleParams params;
    TrayCycle cycle(mMachine.get());
    NConveyor& conveyor = mMachine->GetAutomationSystem()->GetConveyor();
    JobScreen screen(cycle, conveyor.GetBarCodeReader(), params);
    for (const TrayDef& tray : c.trays) {
        screen.Add(tray);
    }
    cycle.Attach(&screen);
    for (const std::string& fault : c.startFaults) {
        ASSERT_EQ(Control(fault), "<Ok/>");
    }
    // The first tray waits at the raised inlet when the cycle starts; each further one follows
    // once the one before it was counted there.
    for (size_t i = 0; i < c.trays.size(); ++i) {
        const TrayDef& tray = c.trays[i];
        if (i == 1) {
            ASSERT_TRUE(Eventually([&] { return conveyor.GetTrayCount() >= 1; }));
            NUtils::NClock::Sleep(1000);
        }
        if (!tray.barcode.empty()) {
            Scan(tray.barcode);
        }
        if (tray.zone != 0) {
            // Put straight at the first stopper once the cycle waits for trays (the preparation
            // empties the belt).
            cycle.Start();
            ASSERT_TRUE(Eventually(
                [&] { return cycle.GetAutomationState() == NAutomationCycle::kWaitingForTray; }));
        }
        PlaceTray(tray.zone, tray.a, tray.b);
        if (i == 0 && tray.zone == 0) {
            cycle.Start();
        }
    }
    if (!c.faults.empty()) {
        ASSERT_TRUE(Eventually([&] { return cycle.GetAutomationState() >= 5; }));
        for (const std::string& fault : c.faults) {
            ASSERT_EQ(Control(fault), "<Ok/>");
        }
    }
    if (c.act == Act::kStopMidMove) {
        ASSERT_TRUE(Eventually([&] { return AutomationLogged("Pos A to Pos B"); }));
        cycle.Stop();
    } else if (c.act == Act::kStopWithLensInMachine) {
        ASSERT_TRUE(Eventually([&] {
            return cycle.GetAutomationState() == NAutomationCycle::kProcessOneTray &&
                   cycle.IsLensInMachine();
        }));
        cycle.Stop();
    } else if (c.error == 0) {
        EXPECT_TRUE(Eventually(
            [&] {
                return TraysOff() >= static_cast<size_t>(c.trayCountOff) &&
                       cycle.GetAutomationState() == NAutomationCycle::kWaitingForTray;
            },
            900000))
            << Lenses() << " state " << cycle.GetAutomationState();
        cycle.Stop();
    }
    ASSERT_TRUE(WaitForEnd(cycle));
    EXPECT_EQ(cycle.GetMachineErrorCode(), c.error) << Lenses();
    if (!c.states.empty()) {
        EXPECT_EQ(States(), c.states);
    }
    for (const NHint hint : c.hints) {
        EXPECT_GE(screen.Count(hint), 1u) << "hint " << hint;
    }
    for (const NHint hint : c.notHints) {
        EXPECT_EQ(screen.Count(hint), 0u) << "hint " << hint;
    }
    EXPECT_NE(Lenses().find(c.lenses), std::string::npos) << Lenses();
    if (!c.logged.empty()) {
        EXPECT_TRUE(AutomationLogged(c.logged)) << c.logged;
    }
    if (!c.notLogged.empty()) {
        EXPECT_FALSE(AutomationLogged(c.notLogged)) << c.notLogged;
    }
    if (c.act == Act::kStopWithLensInMachine) {
        EXPECT_EQ(cycle.GetErrorNumber(), NAutomationCycle::kTraysLeft);
    }
    if (c.error == NAutomationCycle::kTrayNotCounted) {
        EXPECT_FALSE(conveyor.IsBeltRunning());
        EXPECT_TRUE(conveyor.GetStopper(0).IsKeptLowered());
    }
    if (HasFailure()) {
        std::cerr << AutomationLog().substr(0, 20000) << "\n" << SysLog() << "\n";
    }
    ASSERT_EQ(Control("<Clear/>"), "<Ok/>");
    // A failure that skipped the ending leaves the clamp where the edging cycle had it.
    NLensClamp* clamp = mMachine->GetLensClamp();
    if (!clamp->IsOutsideChuck()) {
        clamp->LowerLens(clamp->GetInitialPressure(), true, false);
        clamp->TurnOutsideChuck(true, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrayAutomation, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TrayCase>& p) { return p.param.name; });

// ---- the tray cycle's waits on the fake machine's parts

// The tray cycle whose whole run is its wait for the bar code and then for the job data, without
// preparation or ending.
class JobDataWaitCycle : public NAutomationCycle {
public:
    using NAutomationCycle::NAutomationCycle;
    ~JobDataWaitCycle() override { WaitForEnd(); }

protected:
    void GetCycleReadyToStart() override {}
    void EndCycle() override {}
    void RunCycle() override { WaitForJobData(); }
};

class TrayCycleLogic : public testsupport::FakeCycleRig {
protected:
    void SetUp() override {
        FakeCycleRig::SetUp();
        mMachine->loaderInstalled = true;
        mMachine->loaderType = 1;
    }
    // The reader's answer "bar code read", on the test's thread as on the reader's.
    void BarcodeRead() {
        NObservable& notices = mMachine->conveyor.GetBarCodeReader().GetNotices();
        notices.SetChanged(true, NBarCodeReader::kBarcodeRead);
        notices.NotifyObservers(&notices, NBarCodeReader::kBarcodeRead);
    }
};

// A stop given as the bar-code wait ends, while the cycle goes on to its wait for the job data,
// ends the cycle without an answer of the job screen: a job-data wait begun after the stop sees
// it, one begun before is let go by it. The stop follows the reader's answer after a delay that
// grows over the rounds, so that it falls before, into and after the moment the cycle looks at
// the stop and begins that wait.
TEST_F(TrayCycleLogic, AStopAsTheJobDataWaitBeginsEndsTheCycle) {
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        JobDataWaitCycle cycle(static_cast<NCycleMachine*>(mMachine.get()));
        const size_t triggers = mMachine->calls.Count("barcode.Trigger");
        cycle.StartWithoutMachine();
        ASSERT_TRUE(Eventually([&] {
            return cycle.IsPaused() && mMachine->calls.Count("barcode.Trigger") > triggers;
        }));
        BarcodeRead();
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::nanoseconds(250 * (round % 80));
        while (std::chrono::steady_clock::now() < until) {
        }
        cycle.Stop();
        const bool ended = WaitForEnd(cycle);
        if (!ended) {
            // Let the cycle go as the job screen's answer would, so that the test ends.
            cycle.ResumeCycle();
        }
        ASSERT_TRUE(ended) << "the cycle waits for job data after the stop";
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_FALSE(cycle.IsPaused());
    }
}

}  // namespace
