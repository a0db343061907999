// The job-data machine of the automation cell. A tray's whole exchange runs against the simulated
// cell controller (racsim, through the machine's automation I/O link over librac) on an offline
// machine with loader type 2, and what the controller received is read back from racsim's log;
// the order of the takes and the discarded commands are checked on the in-process fake of the
// machine, whose cell link the test writes as the controller would. The test plays the job
// screen: it observes "GetJobData", hands over the job it "fetched" and answers with 2003 or
// 2004.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cycles/FakeCycleRig.h"
#include "machine/model/MachineRig.h"
#include "platform/pvi/wire/ControlText.h"
#include "src/cycles/loaders/NJobDataCycle.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/parts/NRacIo.h"
#include "support/RacSimProcess.h"

TARVO_SUITES_WITHOUT_SIMULATOR(JobDataCycleLogic);

namespace {

constexpr const char* kJobState = "/cycle/JobData/status/CycleState";
constexpr const char* kStatusPrefix = "/cycle/JobData/status/";
constexpr const char* kCommandFlag = "/cycle/JobData/command/newCommand";
// Generous program time for anything the controller and the machine do between them.
constexpr uint32_t kWaitMs = 60000;

using Entry = std::map<std::string, std::string>;

// The job screen: takes each request on the cycle's thread and keeps the barcodes it was asked
// for.
class JobDataScreen : public NObserver {
public:
    explicit JobDataScreen(NJobDataCycleStatus& status) : mStatus(status) {
        mStatus.mGetJobData.Attach(this);
    }
    void Update(NObservable*, NHint) override {
        if (!mStatus.mGetJobData.GetValue()) {
            return;
        }
        mStatus.mGetJobData.SetValue(false);
        std::lock_guard<std::mutex> hold(mLock);
        mRequests.push_back(mStatus.mBarcodeJobNumber.GetValue());
    }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> hold(mLock);
        return mRequests;
    }

private:
    NJobDataCycleStatus& mStatus;
    mutable std::mutex mLock;  // guards mRequests
    std::vector<std::string> mRequests;
};

class JobDataCycle : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        ASSERT_TRUE(mCell.IsRunning()) << mCell.Failure();
        WriteHardware({{"loaderType", "2"}},
                      {{"controllerAddress", "127.0.0.1"}, {"controllerPort", mCell.PortText()}});
        // Offline (no server library): the link looks for the controller on the local host.
        mMachine = std::make_unique<NMachine>(
            (std::filesystem::current_path() / "missing" / "libCorvanServer.so").string(),
            TARVO_LIBRAC_PATH);
        mRac = mMachine->GetRacIo();
        ASSERT_NE(mRac, nullptr);
        ASSERT_TRUE(Eventually([&] { return mRac->IsConnected(); }, kWaitMs));
        auto status = std::make_unique<NJobDataCycleStatus>();
        mStatus = status.get();
        mScreen = std::make_unique<JobDataScreen>(*mStatus);
        mCycle = std::make_unique<NJobDataCycle>(std::move(status), mMachine.get());
        ASSERT_TRUE(CellHas(kJobState, "READY"));
    }
    void TearDown() override {
        mCycle.reset();
        MachineRig::TearDown();
    }

    std::string CellValue(const std::string& path) { return mCell.Get("path=\"" + path + "\""); }
    bool CellHas(const std::string& path, const std::string& value) {
        return Eventually([&] { return CellValue(path) == value; }, kWaitMs);
    }
    void CellSets(const std::string& path, const char* type, const std::string& value) {
        ASSERT_EQ(mCell.Control("<Set path=\"" + path + "\" type=\"" + type + "\" value=\"" +
                                value + "\"/>"),
                  "<Ok/>");
    }
    // A controller command written as racsim writes one: parameter, number, flag.
    void CellCommands(int id, const std::string& text = "") {
        CellSets("/cycle/JobData/command/stringParameterA", "string", text);
        CellSets("/cycle/JobData/command/commandId", "int", std::to_string(id));
        CellSets(kCommandFlag, "bool", "1");
    }

    // racsim's log entries after the sequence number, with the number as "seq".
    std::vector<std::pair<std::string, Entry>> CellLog(uint64_t since = 0) {
        wire::ControlSplitter splitter(1 << 20);
        splitter.Feed(mCell.Control("<Log since=\"" + std::to_string(since) + "\"/>"));
        std::vector<std::pair<std::string, Entry>> entries;
        std::string text;
        while (splitter.Next(text)) {
            wire::ControlElement element;
            std::string why;
            if (wire::ParseControlElement(text, element, why) && element.name != "Ok") {
                entries.emplace_back(element.name,
                                     Entry(element.attributes.begin(), element.attributes.end()));
            }
        }
        return entries;
    }
    uint64_t LastSeq() {
        const auto entries = CellLog();
        return entries.empty() ? 0 : std::stoull(entries.back().second.at("seq"));
    }
    // The paths the edger set since the sequence number, in order, with their values.
    std::vector<std::pair<std::string, std::string>> EdgerSets(uint64_t since) {
        std::vector<std::pair<std::string, std::string>> sets;
        for (const auto& [name, entry] : CellLog(since)) {
            if (name == "Set" && entry.at("from").rfind("client", 0) == 0) {
                sets.emplace_back(entry.at("path"), entry.at("value"));
            }
        }
        return sets;
    }
    bool ScenarioDone() {
        EXPECT_TRUE(
            Eventually([&] { return mCell.Get("scenario=\"job\"") != "running"; }, kWaitMs));
        return mCell.Get("scenario=\"job\"") == "done";
    }

    testsupport::RacSimProcess mCell;
    NRacIo* mRac = nullptr;
    NJobDataCycleStatus* mStatus = nullptr;
    std::unique_ptr<JobDataScreen> mScreen;
    std::unique_ptr<NJobDataCycle> mCycle;
};

// One tray's pass: the barcode, how the job screen answers and what the job holds, and what the
// controller must receive. Unset powers are left unset in the job.
struct Pass {
    const char* barcode;
    // kFetchedWithoutJob: the screen says it fetched the job but hands over none.
    enum Answer { kFetched, kFetchedWithoutJob, kNotFetched, kNotAsked } answer;
    int32_t eyes;
    const char* rightType;
    const char* leftType;
    double powers[4];  // sphere R, L, cylinder R, L
    int32_t expectDo;
    double expectPowers[4];
};

std::unique_ptr<NJob> MakeJob(const Pass& pass) {
    auto job = std::make_unique<NJob>();
    job->SetNumber(pass.barcode);
    job->SetValid(pass.answer == Pass::kFetched);
    job->SetEyesToProcess(pass.eyes);
    job->GetRightEye()->SetLensType(pass.rightType);
    job->GetLeftEye()->SetLensType(pass.leftType);
    NLens* right = job->GetRightEye()->GetFinishedLens();
    NLens* left = job->GetLeftEye()->GetFinishedLens();
    const auto set = [](NLens* lens, void (NLens::*setter)(double), double value) {
        if (value != NUtils::kUnsetReal) {
            (lens->*setter)(value);
        }
    };
    set(right, &NLens::SetSpherePower, pass.powers[0]);
    set(left, &NLens::SetSpherePower, pass.powers[1]);
    set(right, &NLens::SetCylinderPower, pass.powers[2]);
    set(left, &NLens::SetCylinderPower, pass.powers[3]);
    return job;
}

TEST_F(JobDataCycle, ReportsEachTraysJobToTheControllerAndAFailureAsDo78Alone) {
    constexpr double kUnset = NUtils::kUnsetReal;
    const Pass passes[] = {
        // Both eyes; a sphere above 30 (31) and an unset cylinder are sent as 0, 30 as 30.
        {"123456",
         Pass::kFetched,
         'B',
         "SV",
         "PAL",
         {31.0, 30.0, -0.75, kUnset},
         'B',
         {0.0, 30.0, -0.75, 0.0}},
        // The host failed: Do 78 alone, even though the screen left a job in the status.
        {"J-77",
         Pass::kNotFetched,
         'R',
         "BI",
         "BI",
         {1.0, 1.0, 1.0, 1.0},
         78,
         {0.0, 30.0, -0.75, 0.0}},
        // "Fetched", but no job stored: Do 78 alone, as for a failed fetch.
        {"J-78",
         Pass::kFetchedWithoutJob,
         'B',
         "SV",
         "SV",
         {2.0, 2.0, 2.0, 2.0},
         78,
         {0.0, 30.0, -0.75, 0.0}},
        // A barcode naming a path never reaches the job screen.
        {"../x", Pass::kNotAsked, 'B', "", "", {}, 78, {0.0, 30.0, -0.75, 0.0}},
        {"654321",
         Pass::kFetched,
         'L',
         "",
         "PAL",
         {-2.25, 1.5, -30.0, 0.5},
         'L',
         {-2.25, 1.5, -30.0, 0.5}},
    };
    std::vector<std::unique_ptr<NJob>> jobs;
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.barcode);
        const uint64_t since = LastSeq();
        const size_t asked = mScreen->Requests().size();
        ASSERT_EQ(
            mCell.Control("<Run scenario=\"job\" barcode=\"" + std::string(pass.barcode) + "\"/>"),
            "<Ok/>");
        if (pass.answer != Pass::kNotAsked) {
            ASSERT_TRUE(
                Eventually([&] { return mScreen->Requests().size() == asked + 1; }, kWaitMs));
            EXPECT_EQ(mScreen->Requests().back(), pass.barcode);
            EXPECT_EQ(mStatus->mBarcodeJobNumber.GetValue(), pass.barcode);
            jobs.push_back(MakeJob(pass));
            mStatus->SetJob(pass.answer == Pass::kFetchedWithoutJob ? nullptr : jobs.back().get());
            mCycle->SendCommand(pass.answer == Pass::kNotFetched ? NJobDataCycle::kJobNotFetched
                                                                 : NJobDataCycle::kJobFetched);
        }
        ASSERT_TRUE(ScenarioDone()) << mCell.Get("scenario=\"job\"");
        EXPECT_EQ(mScreen->Requests().size(), asked + (pass.answer == Pass::kNotAsked ? 0 : 1));

        std::vector<std::string> statusSent;
        int flagsCleared = 0;
        for (const auto& [path, value] : EdgerSets(since)) {
            if (path == kCommandFlag) {
                EXPECT_EQ(value, "0");
                ++flagsCleared;
            } else if (path.rfind(kStatusPrefix, 0) == 0 && path != kJobState) {
                statusSent.push_back(path.substr(std::string(kStatusPrefix).size()));
            }
        }
        EXPECT_EQ(flagsCleared, 2) << "the slot is cleared once for 2001 and once for 2002";
        if (pass.expectDo == NJobDataCycle::kNoJob) {
            EXPECT_EQ(statusSent, std::vector<std::string>{"Do"}) << "nothing but Do";
        } else {
            EXPECT_EQ(statusSent,
                      (std::vector<std::string>{"Do", "RightLensType", "LeftLensType",
                                                "RightSpherePower", "LeftSpherePower",
                                                "RightCylinderPower", "LeftCylinderPower"}));
        }

        const auto log = CellLog(since);
        const auto job = std::find_if(log.begin(), log.end(),
                                      [](const auto& entry) { return entry.first == "Job"; });
        ASSERT_NE(job, log.end());
        const Entry& got = job->second;
        EXPECT_EQ(got.at("barcode"), pass.barcode);
        EXPECT_EQ(got.at("Do"), std::to_string(pass.expectDo));
        const char* powers[] = {"RightSpherePower", "LeftSpherePower", "RightCylinderPower",
                                "LeftCylinderPower"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(std::stod(got.at(powers[i])), pass.expectPowers[i]) << powers[i];
        }
        if (pass.expectDo != NJobDataCycle::kNoJob) {
            EXPECT_EQ(got.at("RightLensType"), pass.rightType);
            EXPECT_EQ(got.at("LeftLensType"), pass.leftType);
        }
        EXPECT_TRUE(CellHas(kJobState, "READY"));
    }
    EXPECT_NE(mLog.Read(NLogCategory::Cycle)
                  .find("Barcode refused as a job number: \"../x\" is not a plain name"),
              std::string::npos);
}

// The machine on the fake: the test writes the controller's commands into the fake link's
// job-data slot, one once the one before was taken.
class JobDataCycleLogic : public testsupport::FakeCycleRig {
protected:
    static constexpr const char* kDoPath = "/cycle/JobData/status/Do";

    void SetUp() override {
        FakeCycleRig::SetUp();
        mMachine->loaderType = 2;
        mMachine->cellInstalled = true;
        auto status = std::make_unique<NJobDataCycleStatus>();
        mStatus = status.get();
        mScreen = std::make_unique<JobDataScreen>(*mStatus);
        mCycle = std::make_unique<NJobDataCycle>(std::move(status), mMachine.get());
        ASSERT_TRUE(Reaches("READY"));
    }
    void TearDown() override {
        mCycle.reset();
        FakeCycleRig::TearDown();
    }

    testsupport::FakeCellLink& Cell() { return mMachine->cell; }
    // The machine entered the state and the controller saw it.
    bool Reaches(const std::string& state) {
        return Eventually([&] {
            return mStatus->mCycleState.GetValue() == state && Cell().Get(kJobState) == state;
        });
    }
    // The edger lowered the slot's flag: the controller may write the next command.
    bool Taken() {
        return Eventually([&] { return !Cell().IsJobDataPending(); });
    }

    NJobDataCycleStatus* mStatus = nullptr;
    std::unique_ptr<JobDataScreen> mScreen;
    std::unique_ptr<NJobDataCycle> mCycle;
};

TEST_F(JobDataCycleLogic, AnEarlyTakeOfTheJobDataStaysPendingUntilTheDataIsSent) {
    Cell().SendJobData(NJobDataCycle::kBarcodeRead, "E1");
    ASSERT_TRUE(Eventually([&] { return mScreen->Requests().size() == 1; }));
    // The controller gives the next command only once it saw the last one taken.
    ASSERT_TRUE(Taken());
    Cell().SendJobData(NJobDataCycle::kJobDataTaken);
    EXPECT_EQ(mStatus->mCycleState.GetValue(), "DOWNLOAD_JOB");

    Pass pass{"E1", Pass::kFetched, 'R', "SV", "SV", {2.0, 0.0, 0.0, 0.0}, 'R', {}};
    const auto job = MakeJob(pass);
    mStatus->SetJob(job.get());
    mCycle->SendCommand(NJobDataCycle::kJobFetched);
    ASSERT_TRUE(Taken());
    ASSERT_TRUE(Reaches("READY"));

    // The edger's sends in order: the flag cleared for 2001, then the job data, JOB_READY, and
    // only then the flag cleared for the early 2002.
    std::vector<std::string> order;
    for (const auto& [path, value] : Cell().Sent()) {
        if (path == kCommandFlag || path == kDoPath ||
            (path == kJobState && value == "JOB_READY")) {
            order.push_back(path == kJobState ? value : path);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{kCommandFlag, kDoPath, "JOB_READY", kCommandFlag}));
    EXPECT_EQ(Cell().Get(kDoPath), "82") << "the right eye ('R')";
}

TEST_F(JobDataCycleLogic, DiscardsCommandsThatNoStateAwaitsSoTheyCannotBlockTheSlot) {
    // A controller command no state awaits is taken off the slot and logged.
    Cell().SendJobData(2099);
    ASSERT_TRUE(Taken());
    EXPECT_EQ(mStatus->mCycleState.GetValue(), "READY");
    // The barcode still comes through; then the screen's own slot gets a stray command first.
    Cell().SendJobData(NJobDataCycle::kBarcodeRead, "F1");
    ASSERT_TRUE(Eventually([&] { return mScreen->Requests().size() == 1; }));
    mCycle->SendCommand(2099);
    // SendCommand waits for the slot: the stray command must be taken for this one to go.
    mCycle->SendCommand(NJobDataCycle::kJobNotFetched);
    ASSERT_TRUE(Reaches("JOB_READY"));
    EXPECT_EQ(Cell().Get(kDoPath), "78");
    Cell().SendJobData(NJobDataCycle::kJobDataTaken);
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_TRUE(CycleLogged("Controller command 2099 discarded"));
    EXPECT_TRUE(CycleLogged("Command 2099 discarded: the job-data cycle awaits 2003 or 2004."));
}

}  // namespace
