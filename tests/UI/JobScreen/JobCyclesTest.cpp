// The job screen's cycle side on the offscreen platform, over a fake machine and a fake cycle:
// the start by the diagnostics mode, the disk and readiness checks, the cycle's events turned
// into the screen's messages and questions, pause, stop and completion with their bookkeeping,
// the drill bookkeeping of recuts, the hand e-stop, the reminders and the feed rate; the tray
// automation and the automation cell's loader (blockless and job-data cycles) with their
// requests.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobFiles.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

namespace {

// A cycle that records what the screen asks of it; its events are sent from a thread of its own,
// as the cycle's thread does.
class FakeCycle : public TScreenCycle, public NObservable {
public:
    NObservable* Subject() override { return this; }
    void Start() override { Record("Start"); }
    void Stop() override { Record("Stop"); }
    void Resume() override { Record("Resume"); }
    int32_t GetState() const override { return state; }
    bool IsRunning() const override { return running; }
    bool WaitForEnd(uint32_t) override {
        if (endsWhenWaited) {
            running = false;
        }
        return !running;
    }
    int32_t GetCurrentPhaseKind() const override { return phaseKind; }
    int32_t GetToolPathErrorCode() const override { return toolPathError; }
    double GetCollisionTiltReduction() const override { return collision; }
    double GetLimitTiltReduction() const override { return limit; }
    double GetMaxEdgeThinning() const override { return thinning; }
    void ResetFollowingPhases() override { Record("ResetFollowing"); }
    int32_t GetJobDuration() const override { return duration; }
    int32_t GetLoopsDone() const override { return loopsDone; }
    int32_t GetLoopCount() const override { return loopCount; }
    int32_t GetWarmUpLoops() const override { return 5; }
    NProbeStatistics::NResults GetProbeTestResults() const override { return results; }
    void SetStopOnError(bool stop) override { stopOnError = stop; }
    void SetDontGrooveThinEdge() override { Record("DontGroove"); }
    void SetDontSafetyBevelThinEdge() override { Record("DontSafetyBevel"); }

    void NotifyFromCycleThread(NHint hint) {
        std::thread thread([this, hint] {
            SetChanged(true, hint);
            Notify(hint);
        });
        thread.join();
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : Calls()) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    int32_t state = 3;
    std::atomic<bool> running{true};
    // The thread is still on its way out when it tells its end, and ends once waited for.
    std::atomic<bool> endsWhenWaited{false};
    int32_t phaseKind = 0;
    int32_t toolPathError = 0;
    double collision = 0.0;
    double limit = 0.0;
    double thinning = 0.0;
    int32_t duration = 0;
    bool stopOnError = false;
    std::atomic<int32_t> loopsDone{0};
    int32_t loopCount = 0;
    NProbeStatistics::NResults results;

private:
    void Record(const char* call) {
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.emplace_back(call);
    }
    std::mutex mLock;
    std::vector<std::string> mCalls;
};

// Forwards to a cycle that outlives it (the automation's edging cycle).
class CycleView : public TScreenCycle {
public:
    explicit CycleView(FakeCycle& cycle) : mCycle(cycle) {}
    NObservable* Subject() override { return mCycle.Subject(); }
    void Start() override { mCycle.Start(); }
    void Stop() override { mCycle.Stop(); }
    void Resume() override { mCycle.Resume(); }
    int32_t GetState() const override { return mCycle.GetState(); }
    bool IsRunning() const override { return mCycle.IsRunning(); }
    bool WaitForEnd(uint32_t ms) override { return mCycle.WaitForEnd(ms); }
    int32_t GetCurrentPhaseKind() const override { return mCycle.GetCurrentPhaseKind(); }
    int32_t GetToolPathErrorCode() const override { return mCycle.GetToolPathErrorCode(); }
    double GetCollisionTiltReduction() const override { return mCycle.collision; }
    double GetLimitTiltReduction() const override { return mCycle.limit; }
    double GetMaxEdgeThinning() const override { return mCycle.thinning; }
    void ResetFollowingPhases() override { mCycle.ResetFollowingPhases(); }
    int32_t GetJobDuration() const override { return 0; }
    int32_t GetLoopsDone() const override { return 0; }
    int32_t GetLoopCount() const override { return 0; }
    int32_t GetWarmUpLoops() const override { return 0; }
    void SetStopOnError(bool) override {}
    void SetDontGrooveThinEdge() override { mCycle.SetDontGrooveThinEdge(); }
    void SetDontSafetyBevelThinEdge() override { mCycle.SetDontSafetyBevelThinEdge(); }

private:
    FakeCycle& mCycle;
};

class FakeAutomation : public TScreenAutomation, public NObservable {
public:
    NObservable* Subject() override { return this; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    bool IsRunning() const override { return false; }
    bool WaitForEnd(uint32_t) override { return true; }
    std::unique_ptr<TScreenCycle> EdgingCycleView() override {
        return std::make_unique<CycleView>(edging);
    }
    void ResumeCycle() override { ++resumes; }
    NJob* GetCurrentJob() const override { return current; }
    void SetCurrentJob(NJob* job) override { current = job; }
    NJob* GetNextJob() const override { return next; }
    void SetNextJob(NJob* job) override { next = job; }
    void SetCycleParams(NCycleParams* p) override { params = p; }
    void SetFirstEye(int32_t eye) override { firstEye = eye; }
    void SetJobDataError(bool refuse) override { refused = refuse; }
    void SetBarcodeRead(bool) override {}
    void SetRetryJobData(bool) override {}
    void SetNoJobData(bool) override {}
    int32_t GetErrorNumber() const override { return error; }
    std::string GetLastBarcode() const override { return "246810"; }
    int32_t GetTrayCount() const override { return 3; }

    void NotifyFromCycleThread(NHint hint) {
        std::atomic<bool> done{false};
        std::thread thread([this, hint, &done] {
            SetChanged(true, hint);
            Notify(hint);
            done = true;
        });
        // The automation may wait for the screen's thread, which runs meanwhile.
        while (!done) {
            QCoreApplication::processEvents();
        }
        thread.join();
    }

    FakeCycle edging;
    int starts = 0;
    int stops = 0;
    int resumes = 0;
    NJob* current = nullptr;
    NJob* next = nullptr;
    NCycleParams* params = nullptr;
    int32_t firstEye = 0;
    bool refused = false;
    int32_t error = 0;
};

// The automation cell's loader: six status values, each changed and announced from a thread
// of its own, as the cell's cycles do.
class FakeCell : public TScreenCell {
public:
    NObservable* Subject(TValue value) override { return &subjects[Index(value)]; }
    int32_t Read(TValue value) const override { return values[Index(value)].load(); }
    void Reset(TValue value) override { values[Index(value)].store(0); }
    std::string GetBarcode() const override { return "13579"; }
    void RequestStop() override { ++stops; }
    bool IsRunning() const override { return stops == 0; }
    bool WaitForEnd(uint32_t) override { return stops != 0; }
    std::unique_ptr<TScreenCycle> EdgingCycleView() override {
        return std::make_unique<CycleView>(edging);
    }
    NJob* GetCurrentJob() const override { return current; }
    void SetCurrentJob(NJob* job) override { current = job; }
    NJob* GetNextJob() const override { return next; }
    void SetNextJob(NJob* job) override { next = job; }
    void SetCycleParams(NCycleParams* p) override { params = p; }
    void SetJobDataJob(NJob* job) override { jobDataJob = job; }
    void SendJobDataCommand(int32_t command) override { commands.push_back(command); }

    // Sets the value on a thread of the cell's and tells the observers there.
    void Raise(TValue value, int32_t code) {
        std::atomic<bool> done{false};
        std::thread thread([this, value, code, &done] {
            values[Index(value)].store(code);
            subjects[Index(value)].SetChanged(true, 0);
            subjects[Index(value)].Notify(0);
            done = true;
        });
        // The cell may wait for the screen's thread, which runs meanwhile.
        while (!done) {
            QCoreApplication::processEvents();
        }
        thread.join();
    }
    bool Observed(TValue value) { return subjects[Index(value)].GetObserverCount() > 0; }

    static size_t Index(TValue value) { return static_cast<size_t>(value); }

    std::array<NObservable, kValueCount> subjects;
    std::array<std::atomic<int32_t>, kValueCount> values{};
    FakeCycle edging;
    int stops = 0;
    NJob* current = nullptr;
    NJob* next = nullptr;
    NJob* jobDataJob = nullptr;
    NCycleParams* params = nullptr;
    std::vector<int32_t> commands;
};

// The simulator's planning: only its identity and its stops matter here.
class FakePlan : public TSimulatorPlan {
public:
    explicit FakePlan(int& alive) : mAlive(alive) { ++mAlive; }
    ~FakePlan() override { --mAlive; }
    // Never read through: the fake simulator only hands it on.
    NToolPath* ToolPath() override { return reinterpret_cast<NToolPath*>(this); }
    void Stop() override { ++stops; }
    int stops = 0;

private:
    int& mAlive;
};

class FakeSimulator : public TJobCycleSimulator {
public:
    bool IsVisible() const override { return visible; }
    void Start(NToolPath* path) override {
        calls.emplace_back("Start");
        toolPath = path;
    }
    void Resume() override { calls.emplace_back("Resume"); }
    void Stop() override { calls.emplace_back("Stop"); }
    bool visible = true;
    NToolPath* toolPath = nullptr;
    std::vector<std::string> calls;
};

class FakeMachine : public TJobCycleMachine {
public:
    bool IsOnline() const override { return online; }
    bool IsReadyToStartACycle() override { return ready; }
    int32_t ReadinessError() override { return reason; }
    void RequestStart() override { ++startRequests; }
    void ShowTowerLight(int32_t light, bool blinking) override {
        lights.push_back(light * 10 + (blinking ? 1 : 0));
    }
    int32_t GetTechnicianType() const override { return technician; }
    bool IsHandEStopPressed() const override { return eStop; }
    bool IsToolWorn(int32_t position) const override { return worn.count(position) != 0; }
    std::unique_ptr<TScreenCycle> MakeCycle(int32_t mode, int32_t loops, NEye* eye,
                                            NCycleParams* params) override {
        modes.push_back(mode);
        cycleEyes.push_back(eye);
        cycleEyeCodes.push_back(params != nullptr ? static_cast<char>(params->mActiveEyeCode) : 0);
        loopCounts.push_back(loops);
        lensSimulation = params != nullptr && params->IsLensSimulation();
        auto cycle = std::make_unique<FakeCycle>();
        last = cycle.get();
        return cycle;
    }
    void WatchCycle(TScreenCycle* cycle) override { watched = cycle; }
    // The eye each cycle was made for, and the eye code its parameters carry.
    std::vector<NEye*> cycleEyes;
    std::vector<char> cycleEyeCodes;
    std::string NcFolder() const override { return nc; }
    std::unique_ptr<TScreenAutomation> MakeAutomation() override {
        auto automation = std::make_unique<FakeAutomation>();
        lastAutomation = automation.get();
        return automation;
    }
    FakeAutomation* lastAutomation = nullptr;
    int32_t GetLoaderType() const override { return loaderType; }
    std::unique_ptr<TScreenCell> MakeCell(NJob* job, int32_t order) override {
        auto cell = std::make_unique<FakeCell>();
        lastCell = cell.get();
        cellJob = job;
        lensOrder = order;
        return cell;
    }
    FakeCell* lastCell = nullptr;
    NJob* cellJob = nullptr;
    int32_t lensOrder = -1;
    int32_t loaderType = 0;
    std::optional<uint64_t> FreeDiskBytes() const override { return free; }
    std::unique_ptr<TSimulatorPlan> MakeSimulatorPlan(NEye* eye, NCycleParams* params,
                                                      const std::string& file,
                                                      char eyeCode) override {
        if (!plans) {
            return nullptr;
        }
        planEye = eye;
        planParams = params;
        dataFile = file;
        planEyeCode = eyeCode;
        auto plan = std::make_unique<FakePlan>(plansAlive);
        lastPlan = plan.get();
        return plan;
    }
    bool plans = true;
    int plansAlive = 0;
    FakePlan* lastPlan = nullptr;
    NEye* planEye = nullptr;
    NCycleParams* planParams = nullptr;
    std::string dataFile;
    char planEyeCode = 0;

    bool online = true;
    bool ready = true;
    int32_t reason = 0;
    int startRequests = 0;
    std::vector<int32_t> lights;
    int32_t technician = 1;
    bool eStop = false;
    std::set<int32_t> worn;
    std::vector<int32_t> modes;
    std::vector<int32_t> loopCounts;
    bool lensSimulation = false;
    FakeCycle* last = nullptr;
    TScreenCycle* watched = nullptr;
    std::string nc;
    std::optional<uint64_t> free = uint64_t{1} << 40;
};

class FakeBook : public TCycleStatsBook {
public:
    void AddToSetting(const char* key) override { settings.emplace_back(key); }
    bool ToolAt(int32_t position, TTool& tool) const override {
        if (position != 1) {
            return false;
        }
        tool.type = 9;
        tool.typeName = "Cutter";
        tool.profileName = "Standard";
        return true;
    }
    void AddToToolCount(int32_t position, int32_t amount) override {
        toolCounts.emplace_back(position, amount);
    }
    bool AddToMaterialStatistics(int32_t, const std::string&, const std::string&,
                                 int32_t) override {
        return false;
    }
    void SaveSettings() override { ++saves; }
    std::vector<std::string> settings;
    std::vector<std::pair<int32_t, int32_t>> toolCounts;
    int saves = 0;
};

struct CyclesFixture {
    testsupport::TempDir dir;
    jobtest::ScreenFixture screen;
    FakeMachine machine;
    TDiagnosticsState diagnostics;
    FakeBook book;
    std::unique_ptr<TJobCycles> cycles;
    uint32_t tick = 100000;

    CyclesFixture() {
        machine.nc = dir / "mnt" + "/";
        std::filesystem::create_directories(dir / "mnt");
        cycles =
            std::make_unique<TJobCycles>(*screen.form, machine, diagnostics, book,
                                         TJobCycles::TFolders{dir / "temp", dir / "previousjobs",
                                                              dir / "LoopJobs", dir / "Surface"});
        cycles->SetTickSource([this] { return tick; });
        NSetup::Program().TiltReduction = 10.0;
    }
    ~CyclesFixture() {
        // The fake cycle ends when asked; nothing waits.
        if (machine.last != nullptr) {
            machine.last->running = false;
        }
        cycles.reset();
    }

    void Post(uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0) {
        PostJobMessage(screen.form.get(), number, wParam, lParam);
        screen.Pump();
    }
    void Start() { Post(NJobMessage::StartCycle); }
    // The job file's sections.
    bool JobFileHas(const char* section) const {
        std::ifstream in(std::filesystem::path(dir / "previousjobs") / "4711.xml");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find(std::string("<") + section) != std::string::npos;
    }
    QString PauseCaption() const {
        return static_cast<QPushButton*>(screen.form->FindControl("PauseButton"))->text();
    }
    bool PauseEnabled() const {
        return static_cast<QPushButton*>(screen.form->FindControl("PauseButton"))->isEnabled();
    }
};

// What a press on the screen could change: the job (as its document writes it) and what every
// field of the screen shows.
std::string ScreenAndJob(CyclesFixture& f) {
    const std::string file = std::filesystem::path(f.dir / "lock.xml").string();
    std::filesystem::remove(file);
    if (!gJob->Save(file, "Job")) {
        return "the job was not saved";
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (QWidget* w : f.screen.form->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text += "\n" + name + "=" + edit->text().toStdString();
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            text += "\n" + name + "=" + std::to_string(box->checkState());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            text += "\n" + name + "=" + combo->currentText().toStdString();
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            text += "\n" + name + "=" + rich->toPlainText().toStdString();
        }
    }
    return text;
}

// The operator at the locked screen: touches every editing field that shows and gives it the
// keypad's keys, presses every editing button. Answers what took a press (empty: all refused).
std::string PressEveryEditingControl(CyclesFixture& f) {
    TJobForm& form = *f.screen.form;
    std::string taken;
    for (const char* name : {"SetupButton", "LoadFrameButton", "EditFrameButton", "SaveFrameButton",
                             "DrillPanel", "PreviewPanel", "GeneratorPanel"}) {
        if (form.FindControl(name)->isEnabled()) {
            taken += std::string(name) + " enabled; ";
        }
    }
    // The navigation column's entries lead away from the job as Setup does.
    for (auto* entry : form.findChildren<QPushButton*>("FrameButton")) {
        if (entry->isEnabled()) {
            taken += "FrameButton enabled; ";
        }
    }
    if (form.GetKeypad()->isEnabled()) {
        taken += "keypad enabled; ";
    }
    std::vector<QWidget*> fields;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const bool field =
            qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QCheckBox*>(w) != nullptr ||
            qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QTextEdit*>(w) != nullptr;
        if (field && w->isVisible() && !w->objectName().isEmpty()) {
            fields.push_back(w);
        }
    }
    const uint16_t keys[] = {NKeyCode::Increment,  NKeyCode::Decrement, NKeyCode::PlusMinus,
                             NKeyCode::Digit0 + 7, NKeyCode::Clear,     NKeyCode::Digit0 + 5,
                             NKeyCode::Enter};
    for (QWidget* field : fields) {
        const std::string before = ScreenAndJob(f);
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        f.screen.Pump();
        if (auto* combo = qobject_cast<QComboBox*>(field);
            combo != nullptr && combo->view() && combo->view()->isVisible()) {
            taken += field->objectName().toStdString() + " opened; ";
            combo->hidePopup();
        }
        for (uint16_t key : keys) {
            f.screen.Key(key);
        }
        f.screen.Pump();
        const std::string after = ScreenAndJob(f);
        if (after != before) {
            size_t at = 0;
            while (at < after.size() && at < before.size() && after[at] == before[at]) {
                ++at;
            }
            const size_t from = at > 60 ? at - 60 : 0;
            std::string a = before.substr(from, 160), b = after.substr(from, 160);
            std::replace(a.begin(), a.end(), '\n', '|');
            std::replace(b.begin(), b.end(), '\n', '|');
            taken += field->objectName().toStdString() + " changed (" + a + " -> " + b + "); ";
        }
    }
    return taken;
}
}  // namespace

class JobCyclesTest : public QObject {
    Q_OBJECT

private slots:
    // Each diagnostics mode makes its cycle kind; an unknown mode a plain edging cycle and the
    // mode goes back to 0; the lens simulation and tool pickup tests leave out the lens.
    void StartMakesTheModesCycle_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<bool>("simulation");
        QTest::newRow("normal") << 0 << 0 << 0 << false;
        QTest::newRow("probe loop") << 2 << 2 << 2 << false;
        QTest::newRow("probe repeatability") << 3 << 3 << 3 << false;
        QTest::newRow("lens simulation") << 4 << 4 << 4 << true;
        QTest::newRow("chuck loop") << 6 << 0 << 0 << false;
    }
    void StartMakesTheModesCycle() {
        QFETCH(int, mode);
        QFETCH(int, made);
        QFETCH(int, modeAfter);
        QFETCH(bool, simulation);
        CyclesFixture f;
        f.diagnostics.mode = mode;
        f.diagnostics.loopCount = 7;
        f.diagnostics.stopOnError = true;
        std::ofstream(std::filesystem::path(f.dir / "mnt") / "old.cnc") << "M30\n";
        f.Start();
        QCOMPARE(f.machine.modes, (std::vector<int32_t>{made}));
        QCOMPARE(f.machine.loopCounts, (std::vector<int32_t>{7}));
        QCOMPARE(f.diagnostics.mode, modeAfter);
        QCOMPARE(f.machine.lensSimulation, simulation);
        QVERIFY(f.cycles->IsCycleRunning());
        QCOMPARE(f.machine.last->Calls(), (std::vector<std::string>{"Start"}));
        QVERIFY(f.machine.last->stopOnError);
        QCOMPARE(f.machine.watched, static_cast<TScreenCycle*>(f.machine.last));
        QVERIFY(f.JobFileHas("PreCycle"));
        QVERIFY(f.JobFileHas("PostCycle"));
        QVERIFY(!std::filesystem::exists(std::filesystem::path(f.dir / "mnt") / "old.cnc"));
        QVERIFY(f.PauseEnabled());
        QCOMPARE(f.PauseCaption(), QString("Pause"));
        // A second start while the cycle runs is ignored.
        f.Start();
        QCOMPARE(f.machine.modes.size(), size_t{1});
    }

    // Bound to the program's run settings, the start takes the mode, loop count and stop flag
    // the diagnostics screen chose, and a mode it sets back to 0 goes back to them.
    void StartTakesTheRunSettingsOfTheDiagnosticsScreen() {
        for (const auto& [mode, made] : {std::pair{2, 2}, std::pair{6, 0}}) {
            CyclesFixture f;
            TRunSettings run;
            run.operationMode.store(mode);
            run.loopCount.store(9);
            run.stopOnError.store(false);
            f.diagnostics.shared = &run;
            f.Start();
            QCOMPARE(f.machine.modes, (std::vector<int32_t>{made}));
            QCOMPARE(f.machine.loopCounts, (std::vector<int32_t>{9}));
            QVERIFY(!f.machine.last->stopOnError);
            QCOMPARE(run.operationMode.load(), made);
        }
    }

    // A probe test's start clears its figures; each loop shows the counter and the probing
    // speed, and once the warm-up loops are done the six results, rounded half away from zero
    // to four decimals.
    void ProbeTestLoopsShowTheirResults() {
        CyclesFixture f;
        f.diagnostics.mode = 3;
        f.diagnostics.loopCount = 10;
        const auto scanBefore = NSetup::Program().VelScan;
        NSetup::Program().VelScan = 12.5;
        auto edit = [&f](const char* name) {
            auto* field = f.screen.form->findChild<QLineEdit*>(name);
            return field != nullptr ? field->text() : QString("missing");
        };
        auto label = [&f](const char* name) {
            auto* field = f.screen.form->findChild<QLabel*>(name);
            return field != nullptr ? field->text() : QString("missing");
        };
        const char* const names[] = {"UpperRangeEdit", "UpperStdDevEdit", "UpperPoint1vs33Edit",
                                     "LowerRangeEdit", "LowerStdDevEdit", "LowerPoint1vs33Edit"};
        for (const char* name : names) {
            QCOMPARE(edit(name), QString("0.000"));
        }
        QCOMPARE(label("TestCycleCounterLabel"), QString("0 of 0"));
        f.Start();
        QVERIFY(f.machine.last != nullptr);
        QCOMPARE(label("TestCycleCounterLabel"), QString("0"));
        for (const char* name : names) {
            QCOMPARE(edit(name), QString());
        }
        FakeCycle& cycle = *f.machine.last;
        cycle.loopCount = 10;
        cycle.results.upper = {0.03125, 0.00004, 0.1};
        cycle.results.lower = {0.00006, 0.0072, 1.23456};
        // A warm-up loop: no analysis yet.
        cycle.loopsDone = 5;
        cycle.NotifyFromCycleThread(2004);
        f.screen.Pump();
        QCOMPARE(label("TestCycleCounterLabel"), QString("5 of 15"));
        QCOMPARE(label("TestResultsLabel"), QString("Analysis begins at loop 6."));
        NSetup::Program().VelScan = scanBefore;
        QCOMPARE(edit("ProbeSpeedEdit"), QString("12.5"));
        QCOMPARE(edit("UpperRangeEdit"), QString());
        cycle.loopsDone = 6;
        cycle.NotifyFromCycleThread(2004);
        f.screen.Pump();
        QCOMPARE(label("TestCycleCounterLabel"), QString("6 of 15"));
        QCOMPARE(label("TestResultsLabel"),
                 QString("Standard test probes a 48 mm square on an 8 base lens."));
        const QStringList shown = {"0.0313", "0.0000", "0.1000", "0.0001", "0.0072", "1.2346"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(edit(names[i]), shown[i]);
        }
    }

    // Offline with the simulator showing: the start asks no disk, makes no machine cycle and hands
    // the simulator a planning of the active eye over the cycle input, written into the job file;
    // a pause point lets the simulator go on; its completion finishes the cycle and lets the
    // planning go. A stop ends the simulator's run and finishes at once. Without a planning there
    // is no start.
    void TheSimulatorPlaysAStartOffline() {
        CyclesFixture f;
        FakeSimulator simulator;
        f.machine.online = false;
        f.machine.free.reset();
        f.cycles->SetSimulator(&simulator);
        QVERIFY(f.cycles->IsSimulatorShowing());
        f.Start();
        QVERIFY(f.cycles->IsCycleRunning());
        QVERIFY(f.machine.modes.empty());
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start"}));
        QVERIFY(f.machine.lastPlan != nullptr);
        QCOMPARE(simulator.toolPath, f.machine.lastPlan->ToolPath());
        QCOMPARE(f.machine.planEye, gJob->GetActiveEye());
        QCOMPARE(f.machine.planParams, f.screen.form->CycleInput().GetCycleParams());
        QCOMPARE(f.machine.planEyeCode, static_cast<char>(gJob->GetActiveEyeCode()));
        QCOMPARE(f.machine.dataFile,
                 (std::filesystem::path(f.dir / "previousjobs") / "4711.xml").string());
        QVERIFY(f.JobFileHas("PreCycle"));
        // The pause point nobody asked for.
        f.Post(NJobMessage::CyclePaused);
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start", "Resume"}));
        // The operator's pause holds the simulator at the next one until Resume is pressed.
        f.cycles->PauseButtonClick();
        f.Post(NJobMessage::CyclePaused);
        QCOMPARE(f.cycles->GetPauseState(), 2);
        QCOMPARE(simulator.calls.size(), size_t{2});
        f.cycles->PauseButtonClick();
        QCOMPARE(simulator.calls, (std::vector<std::string>{"Start", "Resume", "Resume"}));
        f.tick += 65000;
        f.Post(NJobMessage::CycleComplete);
        QVERIFY(!f.cycles->IsCycleRunning());
        QCOMPARE(f.screen.form->GetStatusBar()->GetPanelText(1), QString("Cycle Time: 1:05"));
        QCOMPARE(f.book.saves, 1);
        QCOMPARE(f.machine.plansAlive, 0);
        QVERIFY(f.cycles->GetSimulatorPlan() == nullptr);

        // A second run, stopped.
        gJob->GetActiveEye()->SetRecut(false);
        simulator.calls.clear();
        f.Start();
        QCOMPARE(f.machine.plansAlive, 1);
        f.Post(NJobMessage::StopCycle);
        QVERIFY(!f.cycles->IsCycleRunning());
        QVERIFY(simulator.calls.size() >= 2);
        QCOMPARE(simulator.calls.front(), std::string("Start"));
        QCOMPARE(simulator.calls[1], std::string("Stop"));
        QCOMPARE(f.machine.plansAlive, 0);
        // Finished at once.
        QCOMPARE(f.book.saves, 2);

        // No planning: no start.
        f.machine.plans = false;
        simulator.calls.clear();
        f.Start();
        QVERIFY(!f.cycles->IsCycleRunning());
        QVERIFY(simulator.calls.empty());
        QVERIFY(f.machine.modes.empty());
        f.cycles->SetSimulator(nullptr);
    }

    // 200 MB free (in units of 1,000,000 bytes) starts; one byte less is "Low Disk Space";
    // space that cannot be read ends the request without a box.
    void StartNeedsTwoHundredMegabytes() {
        {
            CyclesFixture f;
            f.machine.free = uint64_t{200000000};
            f.Start();
            QCOMPARE(f.machine.modes.size(), size_t{1});
        }
        {
            CyclesFixture f;
            f.machine.free = uint64_t{199999999};
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6411}));
            QVERIFY(!f.cycles->IsCycleRunning());
        }
        {
            CyclesFixture f;
            f.machine.free.reset();
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QVERIFY(f.screen.errors.codes.empty());
        }
    }

    // A machine that is not ready: its reason with OK/Cancel; Cancel makes no cycle, OK asks for
    // the machine's start behind the busy box and then starts. Offline: no cycle, but the job
    // file is written and the screen counts the cycle as running.
    void StartWaitsForTheMachine() {
        {
            CyclesFixture f;
            f.machine.ready = false;
            f.machine.reason = 6018;
            f.screen.errors.answers = {TJobCycles::kCancel};
            f.Start();
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6018}));
            QVERIFY(f.machine.modes.empty());
            QCOMPARE(f.machine.lights, (std::vector<int32_t>{1}));
        }
        {
            CyclesFixture f;
            f.machine.ready = false;
            f.machine.reason = 6018;
            int boxes = 0;
            f.screen.form->GetSlots().showBusyBox = [&] {
                ++boxes;
                f.machine.ready = true;
            };
            f.Start();
            QCOMPARE(boxes, 1);
            QCOMPARE(f.machine.startRequests, 1);
            QCOMPARE(f.machine.modes.size(), size_t{1});
        }
        {
            CyclesFixture f;
            f.machine.online = false;
            f.Start();
            QVERIFY(f.machine.modes.empty());
            QVERIFY(f.cycles->IsCycleRunning());
            QVERIFY(f.JobFileHas("PreCycle"));
        }
    }

    // The cycle's question reaches the screen as its message; Yes resumes, No stops the cycle
    // (and releases its wait); a code outside the table is reported by itself and stops.
    void QuestionsResumeOrStop() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.phaseKind = 12;
        f.screen.errors.answers = {TJobCycles::kYes};
        cycle.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(cycle.Count("Resume"), 1);
        QCOMPARE(f.machine.lights.back(), 20);

        cycle.phaseKind = 99;
        cycle.NotifyFromCycleThread(2001);
        f.screen.Pump();
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes.back(), 99);
        QVERIFY(!f.cycles->IsCycleRunning());
        QCOMPARE(cycle.Count("Stop"), 1);
        QCOMPARE(cycle.Count("Resume"), 2);
        QVERIFY(f.cycles->IsStopRequested());
    }

    // A tilt reduction at or below "TiltReduction" goes on without a box; above it the operator
    // is asked once per eye, and a reduction below 1 degree is shown as 1.
    void TiltReductionIsAskedOncePerEye() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        NSetup::Program().TiltReduction = 0.2;
        cycle.collision = 0.2;
        bool cancel = false;
        QVERIFY(f.cycles->AskTiltReduction(17, cancel));
        QVERIFY(f.screen.errors.codes.empty());
        cycle.collision = 0.4;
        f.screen.errors.answers = {TJobCycles::kYes};
        QVERIFY(f.cycles->AskTiltReduction(18, cancel));
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6251}));
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(0)), 1.0);
        QVERIFY(!cancel);
        QVERIFY(f.cycles->AskTiltReduction(21, cancel));
        QCOMPARE(f.screen.errors.codes.size(), size_t{1});
        QVERIFY(!f.cycles->AskTiltReduction(16, cancel));
        // The shelving message carries three values; on the other eye it is asked again, and
        // No stops.
        f.Post(NJobMessage::SelectEye, 'L');
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        cycle.collision = 12.0;
        cycle.limit = 3.0;
        cycle.thinning = 0.25;
        f.screen.errors.answers = {TJobCycles::kNo};
        QVERIFY(f.cycles->AskTiltReduction(19, cancel));
        QVERIFY(cancel);
        QCOMPARE(f.screen.errors.codes.back(), 6252);
        QCOMPARE(f.screen.errors.arguments.back().size(), size_t{3});
        NSetup::Program().TiltReduction = 10.0;
    }

    // Another cycle's question (the tool-size calibration's) is asked with that cycle's figures
    // and resets that cycle's phases, whatever cycle the screen holds.
    void AnotherCyclesQuestionUsesItsFigures() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.collision = 0.0;
        NSetup::Program().TiltReduction = 0.2;
        int resets = 0;
        TCalibrationJobs::TQuestion question;
        question.code = 19;
        question.collisionTiltReduction = 12.0;
        question.limitTiltReduction = 3.0;
        question.maxEdgeThinning = 0.25;
        question.resetFollowingPhases = [&resets] { ++resets; };
        f.screen.errors.answers = {TJobCycles::kNo};
        QVERIFY(f.cycles->AskQuestionOf(question));
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6252}));
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(0)), 12.0);
        QCOMPARE(std::get<double>(f.screen.errors.arguments.back().at(2)), 0.25);
        question.code = 16;
        f.screen.errors.answers = {TJobCycles::kYes, TJobCycles::kYes};
        QVERIFY(!f.cycles->AskQuestionOf(question));
        QCOMPARE(resets, 1);
        QCOMPARE(cycle.Count("ResetFollowing"), 0);
        // A planning error's number is its own message, and it stops.
        question.code = 7006;
        QVERIFY(f.cycles->AskQuestionOf(question));
        QCOMPARE(f.screen.errors.codes.back(), 7006);
        NSetup::Program().TiltReduction = 10.0;
    }

    // The thin safety-bevel question: a Yes is stored and not asked again for the eye, a stored
    // No is asked again; the follow-up's Yes resets the following phases.
    void ThinSafetyBevelAnswersAreStored() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        bool cancel = false;
        f.screen.errors.answers = {TJobCycles::kNo};
        f.cycles->ReportLensCheckResult(16, cancel);
        QVERIFY(cancel);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6102}));
        cancel = false;
        f.screen.errors.answers = {TJobCycles::kYes, TJobCycles::kYes};
        f.cycles->ReportLensCheckResult(16, cancel);
        QVERIFY(!cancel);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6102, 6102, 6104}));
        QCOMPARE(cycle.Count("ResetFollowing"), 1);
        f.cycles->ReportLensCheckResult(16, cancel);
        QCOMPARE(f.screen.errors.codes.size(), size_t{3});
        // Code 3 always stops; 27 stops on Cancel only.
        f.cycles->ReportLensCheckResult(3, cancel);
        QVERIFY(cancel);
        cancel = false;
        f.cycles->ReportLensCheckResult(27, cancel);
        QVERIFY(!cancel);
        f.screen.errors.answers = {TJobCycles::kCancel};
        f.cycles->ReportLensCheckResult(27, cancel);
        QVERIFY(cancel);
    }

    // Pause: "Pausing" until the cycle reaches its pause point, then "Resume"; a press during
    // "Pausing" changes nothing; the press on "Resume" releases the cycle. A pause point nobody
    // asked for is passed at once.
    void PauseHoldsAtThePausePoint() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        f.cycles->PauseButtonClick();
        QCOMPARE(f.PauseCaption(), QString("Pausing"));
        f.cycles->PauseButtonClick();
        QCOMPARE(f.cycles->GetPauseState(), 1);
        cycle.NotifyFromCycleThread(2002);
        f.screen.Pump();
        QCOMPARE(f.cycles->GetPauseState(), 2);
        QCOMPARE(f.PauseCaption(), QString("Resume"));
        QCOMPARE(cycle.Count("Resume"), 0);
        QVERIFY(gJob->GetActiveEye()->IsRecut());
        f.cycles->PauseButtonClick();
        QCOMPARE(cycle.Count("Resume"), 1);
        QCOMPARE(f.PauseCaption(), QString("Pause"));
        QVERIFY(!f.PauseEnabled());

        cycle.NotifyFromCycleThread(2002);
        f.screen.Pump();
        QCOMPARE(cycle.Count("Resume"), 2);
        QCOMPARE(f.cycles->GetPauseState(), 0);
    }

    // From Start until the cycle has ended the editing controls refuse every touch and key:
    // running, with the machine unlocked between two programs (the probing between phases, a
    // tool change), at the cycle's own pause, while a question waits for its answer, after the
    // fields were loaded again, and after Stop while the cycle is still on its way out. Once
    // it has ended they take them again.
    void EditLockHoldsUntilTheCycleHasEnded() {
        CyclesFixture f;
        jobtest::ScreenFixture& s = f.screen;
        // An entry of the navigation column, as the registry adds it to the screen.
        auto* frameEntry = new QPushButton("Frame", s.form.get());
        frameEntry->setObjectName("FrameButton");
        s.form->Panel().AddNavigationEntry(frameEntry);
        s.environment.machine = true;
        s.environment.ready = true;
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        // Open, a touch opens the material list (what the presses below would find).
        auto* material = qobject_cast<QComboBox*>(s.form->FindControl("MaterialComboBox"));
        QTest::mouseClick(material, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        s.Pump();
        QVERIFY(material->view()->isVisible());
        material->hidePopup();
        f.Start();
        QVERIFY(f.cycles->IsCycleRunning());
        FakeCycle& cycle = *f.machine.last;
        auto expectRefused = [&f](const char* moment) {
            const std::string taken = PressEveryEditingControl(f);
            QVERIFY2(taken.empty(), (std::string(moment) + ": " + taken).c_str());
        };

        // Started, before the machine has locked, then locked and red.
        s.form->Panel().StartStopButtonTimerTimer();
        expectRefused("started");
        s.environment.locked = true;
        s.environment.ready = false;
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        expectRefused("running");

        // Between two programs the machine is unlocked: the panel turns yellow.
        s.environment.locked = false;
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Yellow);
        expectRefused("unlocked between programs");
        s.environment.locked = true;
        s.form->Panel().StartStopButtonTimerTimer();

        // The cycle's own pause, which it passes at once.
        cycle.NotifyFromCycleThread(2002);
        s.Pump();
        QCOMPARE(cycle.Count("Resume"), 1);
        s.form->Panel().StartStopButtonTimerTimer();
        expectRefused("the cycle's pause");

        // A question: the operator presses while its box shows.
        std::string duringQuestion = "not asked";
        s.errors.whileShown = [&] {
            s.errors.whileShown = nullptr;
            duringQuestion = PressEveryEditingControl(f);
        };
        s.errors.answers = {TJobCycles::kYes};
        cycle.phaseKind = 12;
        cycle.NotifyFromCycleThread(2001);
        s.Pump();
        QCOMPARE(duringQuestion, std::string());
        QCOMPARE(cycle.Count("Resume"), 2);
        expectRefused("after the question");

        // The fields loaded again from the job (their handlers run with the load).
        s.form->Fields().LoadAllItems();
        expectRefused("fields reloaded");

        // Stop: the cycle is still on its way out.
        f.Post(NJobMessage::StopCycle);
        QVERIFY(!f.cycles->IsCycleRunning());
        s.environment.locked = false;
        s.form->Panel().StartStopButtonTimerTimer();
        s.form->Panel().StartStopButtonTimerTimer();
        expectRefused("stopping");

        // Ended: the controls are open again.
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        s.Pump();
        s.environment.ready = true;
        s.form->Panel().StartStopButtonTimerTimer();
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetEditLock() == TStartStopPanel::TEditLock::Open);
        QVERIFY(s.form->FindControl("MaterialComboBox")->isEnabled());
        QVERIFY(s.form->GetKeypad()->isEnabled());
        QVERIFY(frameEntry->isEnabled());
    }

    // The cycle's thread tells its end a moment before it has ended. The screen says the cycle
    // completed once the thread has ended and opens its controls with it: the job number the
    // operator touches in on the keypad at once is taken, before the panel's next refresh.
    void ADigitTouchedAtOnceAfterCompletionIsTaken() {
        CyclesFixture f;
        jobtest::ScreenFixture& s = f.screen;
        s.environment.machine = true;
        s.environment.ready = true;
        s.form->Panel().StartStopButtonTimerTimer();
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        s.environment.locked = true;
        s.environment.ready = false;
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        // The cycle unlocks the machine, then tells its end from its thread.
        s.environment.locked = false;
        s.environment.ready = true;
        cycle.state = 6;
        cycle.endsWhenWaited = true;
        cycle.NotifyFromCycleThread(6);
        s.Pump();
        QVERIFY(!cycle.running);
        auto* number = qobject_cast<QLineEdit*>(s.form->FindControl("JobNumberEdit"));
        QTest::mouseClick(number, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        s.Pump();
        QTest::mouseClick(s.form->GetKeypad()->Key(NKeyCode::Digit0 + 4), Qt::LeftButton);
        s.Pump();
        s.form->KeypressTimerTimer();
        s.Pump();
        QVERIFY2(number->text().endsWith('4'), qPrintable(number->text()));
        QVERIFY(s.form->Panel().GetEditLock() == TStartStopPanel::TEditLock::Open);
    }

    // After a left eye's cycle the job number is the current field; the operator touches it and
    // types the next job number on the keyboard. The screen, busy with the cycle's end, takes the
    // touch and the first key together: they were made a hand's time apart, so they are no
    // scanned job number (which the screen would enter at once: "0", "Job Not Found", and the
    // box then takes the keys that follow). Every digit is taken once and the number entered is
    // the one typed.
    void TheNextJobNumberTypedAfterALeftEyesCycleIsTakenWhole() {
        // As shipped: the job number is the field after a left eye, keys 30 ms apart a scan.
        NSetup& setup = NSetup::Program();
        const NSetup saved = setup;
        auto restore = qScopeGuard([&setup, &saved] { setup = saved; });
        setup.LeftRecutCursor = 1;
        setup.BarcodeTimeout = 30;
        CyclesFixture f;
        jobtest::ScreenFixture& s = f.screen;
        TJobForm& form = *s.form;
        std::vector<std::string> entered;
        form.GetSlots().enterJobNumber = [&entered](const std::string& number) {
            entered.push_back(number);
        };
        s.environment.machine = true;
        s.environment.ready = true;
        form.Panel().StartStopButtonTimerTimer();
        form.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'L');
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.NotifyFromCycleThread(2002);
        s.Pump();
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        s.Pump();
        form.Panel().StartStopButtonTimerTimer();
        QVERIFY2(form.GetCurrentItem() == static_cast<CTextItem*>(form.Fields().mJobNumberItem),
                 form.GetCurrentItem() ? form.GetCurrentItem()->GetKey().c_str() : "none");

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* number = qobject_cast<QLineEdit*>(form.FindControl("JobNumberEdit"));
        // The keyboard's keys carry the times they were pressed, as a window system's do.
        uint64_t pressed = 700000;
        auto keyboard = [&form](int key, const QString& text, uint64_t at) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            press.setTimestamp(at);
            QApplication::sendEvent(&form, &press);
        };
        QMouseEvent touch(QEvent::MouseButtonPress, QPointF(4, 4),
                          number->mapToGlobal(QPointF(4, 4)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        touch.setTimestamp(pressed);
        QApplication::sendEvent(number, &touch);
        keyboard(Qt::Key_0, "0", pressed += 300);
        s.Pump();
        form.KeypressTimerTimer();
        s.Pump();
        QVERIFY2(entered.empty(), entered.empty() ? "" : entered.front().c_str());
        QCOMPARE(number->text(), QString("0"));
        for (const char* digit : {"1", "0", "2"}) {
            s.tick += 300;
            keyboard(Qt::Key_0 + (digit[0] - '0'), digit, pressed += 300);
            s.Pump();
            form.KeypressTimerTimer();
            s.Pump();
        }
        s.tick += 300;
        keyboard(Qt::Key_Return, "\r", pressed += 300);
        s.Pump();
        form.KeypressTimerTimer();
        QCOMPARE(entered, (std::vector<std::string>{"0102"}));
    }

    // A cycle measures the lens it edges while the screen shows the job as it was at Start. A
    // right eye that became a recut at the cycle's pause ends with the eye toggle: the fields
    // are loaded from the job before the toggle stores them into the right eye, so the measured
    // values stay and show when the operator comes back to it.
    void TheMeasuredLensSurvivesTheEyeToggle() {
        const int32_t toggle = NSetup::Program().EyeToggle;
        NSetup::Program().EyeToggle = 1;
        CyclesFixture f;
        NLens* right = gJob->GetRightEye()->GetFinishedLens();
        auto shown = [&f](const char* name) {
            return qobject_cast<QLineEdit*>(f.screen.form->FindControl(name))->text();
        };
        QCOMPARE(shown("CenterThicknessEdit"), QString("?"));
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.NotifyFromCycleThread(2002);
        f.screen.Pump();
        QVERIFY(gJob->GetRightEye()->IsRecut());
        // What the probing measured, written by the planning.
        right->CenterThicknessParam().SetValue(4.2);
        right->GetFrontCurve()->BaseCurveParam().SetValue(5.25);
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        NSetup::Program().EyeToggle = toggle;
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'L');
        QCOMPARE(right->GetCenterThickness(), 4.2);
        QCOMPARE(right->GetFrontCurve()->GetBaseCurve(), 5.25);
        f.screen.form->Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        QCOMPARE(static_cast<char>(gJob->GetActiveEyeCode()), 'R');
        QCOMPARE(shown("CenterThicknessEdit"), QString("4.2"));
        QCOMPARE(shown("FrontCurveEdit"), QString("+5.25"));
    }

    // A recut's blank is the lens that was cut: after a cycle on a size the operator typed,
    // the blank's outline is the finished shape as sized, not as traced.
    void ARecutsBlankIsTheSizedLensThatWasCut() {
        CyclesFixture f;
        jobtest::ScreenFixture& s = f.screen;
        gJob->GetRightEye()->GetFinishedLens()->GetEdge()->MakeCircle(50.0, 0.0, 0.0, 0.0);
        s.form->FocusItem(s.form->Fields().mSizeItem);
        for (uint16_t key :
             {uint16_t('2'), uint16_t('0'), uint16_t('0'), uint16_t(NKeyCode::Enter)}) {
            s.Key(key);
        }
        const NEdge* finished = gJob->GetRightEye()->GetFinishedLens()->GetEdge();
        QVERIFY2(finished->GetSizeScale() > 1.0, std::to_string(finished->GetSizeScale()).c_str());
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.NotifyFromCycleThread(2002);
        s.Pump();
        QVERIFY(gJob->GetRightEye()->IsRecut());
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        s.Pump();
        const NEdge* blank = gJob->GetRightEye()->GetBlankLens()->GetEdge();
        QCOMPARE(blank->GetPointCount(), finished->GetPointCount());
        QVERIFY(blank->GetPointCount() > 0);
        for (uint32_t i = 0; i < finished->GetPointCount(); i += 37) {
            const NPoint2D cut = finished->GetScaledPoint(i);
            const NPoint2D* outline = blank->GetShape()->GetPoint(i);
            QVERIFY2(std::fabs(outline->GetRadius() - cut.GetRadius()) < 1e-6,
                     std::to_string(i).c_str());
            QVERIFY2(std::fabs(outline->GetAngle() - cut.GetAngle()) < 1e-6,
                     std::to_string(i).c_str());
        }
    }

    // After the right eye's cycle the Eye field is open again and what it shows is what the
    // next Start edges: the touch on the field already switches the eye (Right becomes Left),
    // each arrow key switches it once more, Enter leaves it. The cycle gets the eye shown, its
    // parameters its letter.
    void TheEyeShownAfterACycleIsTheEyeTheNextCycleEdges() {
        CyclesFixture f;
        jobtest::ScreenFixture& s = f.screen;
        s.environment.machine = true;
        s.environment.ready = true;
        s.form->Panel().StartStopButtonTimerTimer();
        f.Start();
        QCOMPARE(f.machine.cycleEyeCodes, (std::vector<char>{'R'}));
        FakeCycle& cycle = *f.machine.last;
        // The pause makes the right eye a recut; then the cycle ends.
        cycle.NotifyFromCycleThread(2002);
        s.Pump();
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        s.Pump();
        s.form->Panel().StartStopButtonTimerTimer();
        s.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(s.form->Panel().GetEditLock() == TStartStopPanel::TEditLock::Open);
        QWidget* eyeEdit = s.form->FindControl("EyeEdit");
        auto expectEye = [&](const char* step, char eye) {
            const QString text = eye == 'L' ? "Left" : "Right";
            QVERIFY2(NControls::CaptionOf(eyeEdit) == text, step);
            QVERIFY2(static_cast<char>(gJob->GetActiveEyeCode()) == eye, step);
        };
        expectEye("ended", 'R');
        QTest::mouseClick(eyeEdit, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        s.Pump();
        expectEye("touched", 'L');
        s.Key(NKeyCode::Increment);
        s.Pump();
        expectEye("one arrow", 'R');
        s.Key(NKeyCode::Increment);
        s.Pump();
        expectEye("two arrows", 'L');
        s.Key(NKeyCode::Enter);
        s.Pump();
        expectEye("Enter", 'L');
        f.Start();
        QCOMPARE(f.machine.cycleEyes.size(), size_t{2});
        QCOMPARE(f.machine.cycleEyes.back(), gJob->GetLeftEye());
        QCOMPARE(f.machine.cycleEyeCodes.back(), 'L');
        QVERIFY(!gJob->GetLeftEye()->IsRecut());
    }

    // Stop while paused stops and releases the cycle; its completion after the stop still runs
    // the finish: the statistics are booked and the post-cycle job written. The cycle loop is
    // not armed again after a stop.
    void StopWhilePausedThenComplete() {
        CyclesFixture f;
        f.diagnostics.mode = 1;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        f.cycles->PauseButtonClick();
        cycle.NotifyFromCycleThread(2002);
        f.screen.Pump();
        f.Post(NJobMessage::StopCycle);
        QCOMPARE(cycle.Count("Stop"), 1);
        QCOMPARE(cycle.Count("Resume"), 1);
        QVERIFY(!f.cycles->IsCycleRunning());
        cycle.running = false;
        cycle.state = 6;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        QCOMPARE(f.book.saves, 1);
        QVERIFY(!f.screen.form->Activation().GetCycleLoopTimer()->isActive());
    }

    // The completion books the cycle once, writes the post-cycle job and shows the cycle time
    // (the cycle's own measure, rounded) as minutes and zero-padded seconds; the cycle loop mode
    // arms its timer.
    void CompletionShowsTheCycleTime() {
        CyclesFixture f;
        f.diagnostics.mode = 1;
        f.machine.technician = 1;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        f.tick += 130000;
        cycle.duration = 124600;
        cycle.state = 6;
        cycle.running = false;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        QCOMPARE(f.screen.form->GetStatusBar()->GetPanelText(1), QString("Cycle Time: 2:05"));
        QCOMPARE(f.book.saves, 1);
        QCOMPARE(f.book.toolCounts, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
        QVERIFY(!f.cycles->IsCycleRunning());
        QVERIFY(f.screen.form->Activation().GetCycleLoopTimer()->isActive());
        QCOMPARE(f.diagnostics.mode, 1);
        // Without the cycle's measure the screen's ticks count, rounded up.
        f.screen.form->Activation().GetCycleLoopTimer()->stop();
        f.Start();
        FakeCycle& second = *f.machine.last;
        f.tick += 61200;
        second.state = 6;
        second.running = false;
        second.NotifyFromCycleThread(6);
        f.screen.Pump();
        QCOMPARE(f.screen.form->GetStatusBar()->GetPanelText(1), QString("Cycle Time: 1:02"));
    }

    // The cycle time in the screen's language, through the checked formatter: a translation of
    // any length is shown whole, one that cannot take the minutes and the padded seconds gives
    // way to the English text.
    void TheCycleTimeShowsInTheScreensLanguage_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Portuguese") << "Tempo de ciclo: %d:%02d"
                                    << "Tempo de ciclo: 2:05";
        const QString longer = QString("Dauer des letzten Zyklus ").repeated(5);
        QTest::newRow("past 79 bytes") << longer + "%d:%02d" << longer + "2:05";
        QTest::newRow("other conversions") << "Zeit: %s:%02d"
                                           << "Cycle Time: 2:05";
        QTest::newRow("one conversion less") << "Zeit: %d"
                                             << "Cycle Time: 2:05";
    }
    void TheCycleTimeShowsInTheScreensLanguage() {
        QFETCH(QString, translation);
        QFETCH(QString, shown);
        const std::string text = translation.toStdString();
        NTranslationTables::Install("Portuguese",
                                    [text](const std::string&, const std::string& key) {
                                        return key == "STR_CYCLE_TIME" ? text : std::string();
                                    });
        CyclesFixture f;
        CLanguage language;
        language.SetLanguageSource([] { return 5; });
        language.TranslateItems("", f.screen.form->GetItems());
        f.machine.technician = 1;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        cycle.duration = 124600;
        cycle.state = 6;
        cycle.running = false;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        QCOMPARE(f.screen.form->GetStatusBar()->GetPanelText(1), shown);
        NTranslationTables::Clear();
    }

    // A cycle that ended in an error state gets no finish; the hardware monitor's cycle error
    // stops the cycle, its machine error only closes the busy box.
    void ErrorsStopTheCycle() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        int closed = 0;
        f.screen.form->GetSlots().closeBusyBox = [&] { ++closed; };
        f.Post(NJobMessage::HardwareError, 10411, 0);
        QCOMPARE(closed, 1);
        QVERIFY(f.cycles->IsCycleRunning());
        f.Post(NJobMessage::HardwareError, 0, 1);
        f.screen.Pump();
        QVERIFY(!f.cycles->IsCycleRunning());
        QCOMPARE(cycle.Count("Stop"), 1);
        cycle.state = 1000;
        cycle.running = false;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        QCOMPARE(f.book.saves, 0);
    }

    // Of two equal drill features only the last is recorded and flagged; a recut with
    // "Changed" drills only the features that differ from those the last cycle drilled.
    void DrillBookkeeping() {
        CyclesFixture f;
        NLens* lens = gJob->GetActiveFinishedLens();
        auto add = [lens](double x) {
            auto feature = std::make_unique<NDrillFeature>();
            feature->SetFeatureType(NDrillFeature::kHole);
            feature->SetStartX(x);
            feature->SetStartY(5.0);
            feature->SetEndX(x);
            feature->SetEndY(5.0);
            feature->SetDiameter(1.0);
            lens->AppendDrillFeature(std::move(feature));
        };
        add(18.0);
        add(18.001);
        add(-18.0);
        for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
            lens->GetDrillFeatureAt(i)->ClearCutNeeded();
        }
        f.cycles->RecordDrilledFeatures('R', true);
        QCOMPARE(f.cycles->DrilledFeatures('R').size(), size_t{2});
        QVERIFY(f.cycles->DrilledFeatures('L').empty());
        QVERIFY(!lens->GetDrillFeatureAt(0)->IsCutNeeded());
        QVERIFY(lens->GetDrillFeatureAt(1)->IsCutNeeded());
        QVERIFY(lens->GetDrillFeatureAt(2)->IsCutNeeded());

        add(10.0);
        CTextItem* redrill = f.screen.form->FindItem("EDT_REDRILL");
        QVERIFY(redrill != nullptr);
        while (f.screen.form->Drill().GetRedrill() != 2) {
            redrill->KeyPress(NKeyCode::Increment);
        }
        f.cycles->SelectRedrillFeatures('R');
        QVERIFY(lens->GetDrillFeatureAt(0)->IsCutNeeded());
        QVERIFY(!lens->GetDrillFeatureAt(1)->IsCutNeeded());
        QVERIFY(!lens->GetDrillFeatureAt(2)->IsCutNeeded());
        QVERIFY(lens->GetDrillFeatureAt(3)->IsCutNeeded());
    }

    // Start/Stop twice during a cycle: one stop is posted and the panel is disabled after the
    // first; with the hand e-stop held a press stops nothing, and its release asks for the
    // machine's reset only where the panel shows its yellow look.
    void StopPanelAndEStop() {
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        auto* panel = static_cast<QPushButton*>(f.screen.form->FindControl("StartStopPanel"));
        f.screen.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        f.cycles->StartStopPanelClick();
        QVERIFY(!panel->isEnabled());
        QVERIFY(f.screen.form->GetShownSideFrame() == TJobForm::TSideFrame::Generator);
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(cycle.Count("Stop"), 1);

        CyclesFixture g;
        g.Start();
        FakeCycle& second = *g.machine.last;
        g.machine.eStop = true;
        g.cycles->EStopMonitorTimer();
        QVERIFY(g.cycles->IsEStopSeen());
        QCOMPARE(g.cycles->GetEStopTimer()->GetClockInterval(), 10U);
        g.cycles->StartStopPanelClick();
        g.screen.Pump();
        QCOMPARE(second.Count("Stop"), 0);
        // The panel's yellow look: a machine that is neither ready nor locked.
        g.screen.environment.machine = true;
        g.screen.environment.ready = false;
        g.screen.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(g.screen.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Yellow);
        g.machine.eStop = false;
        g.cycles->EStopMonitorTimer();
        QCOMPARE(g.machine.startRequests, 1);
        QVERIFY(!g.cycles->IsEStopSeen());
        QCOMPARE(g.cycles->GetEStopTimer()->GetClockInterval(), 1000U);
        g.screen.Pump();
        QCOMPARE(second.Count("Stop"), 0);
    }

    // With tools 2 and 5 worn and the vacuum bag due the label shows each in turn; when none is
    // due any more it empties at the next tick. The feed rate shows below 100 percent only.
    void RemindersAndFeedRate() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.VacuumLife = 300.0;
        setup.VacuumCount = 300.0;
        setup.ProbeTipCount = 0.0;
        setup.ProbeTipLife = 2000.0;
        f.machine.worn = {2, 5};
        QLabel* label = f.cycles->Displays().GetReplaceToolLabel();
        std::vector<QString> shown;
        for (int i = 0; i < 4; ++i) {
            f.cycles->Displays().ReplaceToolTimerTimer();
            shown.push_back(label->text());
        }
        QCOMPARE(shown, (std::vector<QString>{"Replace Tool # 2", "Replace Tool # 5",
                                              "Clean Vacuum Bag", "Replace Tool # 2"}));
        QCOMPARE(f.cycles->Displays().GetReplaceToolTimer()->GetClockInterval(), 2000U);
        f.machine.worn.clear();
        setup.VacuumCount = 0.0;
        f.cycles->Displays().ReplaceToolTimerTimer();
        QCOMPARE(label->text(), QString());
        QCOMPARE(f.cycles->Displays().GetReminderSlot(), -1);

        f.cycles->Displays().ShowFeedRate(85);
        QVERIFY(f.cycles->Displays().GetFeedRateEdit()->isVisible());
        QCOMPARE(f.cycles->Displays().GetFeedRateEdit()->text(), QString("85%"));
        f.cycles->Displays().ShowFeedRate(100);
        QVERIFY(!f.cycles->Displays().GetFeedRateEdit()->isVisible());
    }

    // The cycle loop takes the loop jobs in the folder's order, then at random, each second
    // step switching the eye; every step presses Start, also with no loop job at all.
    void LoopJobsThenEyes() {
        CyclesFixture f;
        std::vector<std::string> entered;
        f.screen.form->GetSlots().enterJobNumber = [&](const std::string& number) {
            entered.push_back(number);
        };
        auto step = [&f] {
            f.cycles->RunLoopJob();
            f.screen.Pump();
            FakeCycle& cycle = *f.machine.last;
            cycle.state = 6;
            cycle.running = false;
            cycle.NotifyFromCycleThread(6);
            f.screen.Pump();
        };
        step();
        QVERIFY(entered.empty());
        QCOMPARE(f.machine.modes.size(), size_t{1});
        std::filesystem::create_directories(f.dir / "LoopJobs");
        for (const char* name : {"501.job", "502.job", "503.job"}) {
            std::ofstream(std::filesystem::path(f.dir / "LoopJobs") / name) << "job";
        }
        const char first = static_cast<char>(gJob->GetActiveEyeCode());
        step();
        QVERIFY(static_cast<char>(gJob->GetActiveEyeCode()) != first);
        for (int i = 0; i < 8; ++i) {
            step();
        }
        QCOMPARE(entered.size(), size_t{4});
        QCOMPARE((std::set<std::string>(entered.begin(), entered.begin() + 3)),
                 (std::set<std::string>{"501", "502", "503"}));
        QCOMPARE(f.machine.modes.size(), size_t{10});
    }

    // With the "Automation" setting the panel starts the tray automation and stops it again; the
    // stop empties the queue and writes the job's post-cycle file.
    void AutomationStartsAndStops() {
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        FakeAutomation* automation = f.machine.lastAutomation;
        QVERIFY(automation != nullptr);
        QCOMPARE(automation->starts, 1);
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(!f.screen.form->FindControl("SetupButton")->isEnabled());
        gJobQueue.push_back(std::make_shared<NJob>());
        gJobQueue.push_back(std::make_shared<NJob>());
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(automation->stops, 1);
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.JobFileHas("PostCycle"));
        // A stop while nothing runs does nothing.
        f.Post(NJobMessage::StopAutomation);
        QCOMPARE(automation->stops, 1);
        NSetup::Program().Automation = 0;
    }

    // Nobody at the machine ("DisplayMessages" 0): the automation's questions are answered by
    // the screen's own rules without a box; with the setting on they go to the operator.
    void AutomationQuestions() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.DisplayMessages = 0;
        setup.AlwaysReprobeSmaller = 0;
        setup.DontGrooveThinEdge = 1;
        f.Post(NJobMessage::StartAutomation);
        FakeAutomation& automation = *f.machine.lastAutomation;
        automation.edging.phaseKind = 12;
        automation.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QVERIFY(f.screen.errors.codes.empty());
        QCOMPARE(automation.edging.Calls(), (std::vector<std::string>{"Stop", "Resume"}));
        automation.edging.phaseKind = 15;
        automation.NotifyFromCycleThread(2001);
        QCOMPARE(automation.edging.Count("DontGroove"), 1);
        QCOMPARE(automation.edging.Count("Stop"), 1);

        setup.DisplayMessages = 1;
        automation.edging.phaseKind = 12;
        f.screen.errors.answers = {TJobCycles::kYes};
        automation.NotifyFromCycleThread(2001);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(automation.edging.Count("Resume"), 3);
        QCOMPARE(automation.edging.Count("Stop"), 1);
        setup.DisplayMessages = 0;
        setup.DontGrooveThinEdge = 0;
        setup.Automation = 0;
    }

    // The automation's "Load Next Job" waits for the screen: the next queued job is loaded, and
    // a job that passes the limits becomes the automation's current job with the cycle input;
    // its barcode is handed on, and its error stops it with the error's box.
    void AutomationLoadsTheNextJob() {
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        int loads = 0;
        std::vector<std::string> barcodes;
        f.cycles->Loaders().SetAutomationHooks(
            [&](const std::string& code) { barcodes.push_back(code); }, [&] { ++loads; }, {});
        f.Post(NJobMessage::StartAutomation);
        FakeAutomation& automation = *f.machine.lastAutomation;
        automation.NotifyFromCycleThread(3002);
        QCOMPARE(loads, 1);
        QCOMPARE(automation.current, gJob);
        QVERIFY(automation.params != nullptr);
        QVERIFY(!automation.refused);
        automation.NotifyFromCycleThread(3001);
        f.screen.Pump();
        QCOMPARE(barcodes, (std::vector<std::string>{"246810"}));
        automation.error = 20030;
        automation.NotifyFromCycleThread(3005);
        f.screen.Pump();
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{20030}));
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QCOMPARE(automation.stops, 1);
        NSetup::Program().Automation = 0;
    }

    // Start reads the material file again: a value changed since it was stored is back to the
    // stored one for the cycle.
    void StartReloadsTheMaterialFile() {
        CyclesFixture f;
        NSetupSystem setup;
        setup.SetBaseFolder(f.dir.Path() + "/");
        NListOfTools tools(7, &setup);
        NMaterial* material = tools.GetMaterials()->AddMaterial(
            std::make_unique<NMaterial>(3, "CR39", NMaterial::LoaderValues(), &setup));
        material->mThickTrigger.SetValue(2.5);
        QVERIFY(setup.SaveFiles(false));
        material->mThickTrigger.SetValue(7.0);
        f.screen.environment.tools = &tools;
        f.Start();
        QCOMPARE(f.machine.modes.size(), size_t{1});
        QCOMPARE(material->mThickTrigger.GetValue(), 2.5);
        // The cycle side goes before the catalogue.
        f.machine.last->running = false;
        f.cycles.reset();
        f.machine.last = nullptr;
        f.screen.environment.tools = nullptr;
    }

    // Loader type 2: the panel writes the lens order of "AutomationFirstEye" and makes the cell's
    // cycles over the current job, observed by the screen; the stop asks them to stop and lets
    // go of them, empties the queue and keeps the jobs they hold until the next start.
    void CellStartsAndStops_data() {
        QTest::addColumn<int>("firstEye");
        QTest::addColumn<int>("lensOrder");
        QTest::newRow("right first") << int('R') << 1;
        QTest::newRow("left first") << int('L') << 0;
    }
    void CellStartsAndStops() {
        QFETCH(int, firstEye);
        QFETCH(int, lensOrder);
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.AutomationFirstEye = firstEye;
        f.machine.loaderType = 2;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        FakeCell* cell = f.machine.lastCell;
        QVERIFY(cell != nullptr);
        QVERIFY(f.machine.lastAutomation == nullptr);
        QCOMPARE(f.machine.lensOrder, lensOrder);
        QCOMPARE(f.machine.cellJob, gJob);
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(f.cycles->IsCycleRunning());
        QVERIFY(!f.screen.form->FindControl("SetupButton")->isEnabled());
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            QVERIFY(cell->Observed(static_cast<TScreenCell::TValue>(i)));
        }
        // A job handed to the cell: the stop frees no job the cell holds.
        auto next = std::make_shared<NJob>();
        std::weak_ptr<NJob> held = next;
        f.cycles->Loaders().SetCellNextJob(next);
        f.cycles->Loaders().SetCellJobDataJob(next);
        f.cycles->Loaders().SendCellJobDataCommand(2003);
        QCOMPARE(cell->commands, (std::vector<int32_t>{2003}));
        gJobQueue.push_back(std::move(next));
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(cell->stops, 1);
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.JobFileHas("PostCycle"));
        QVERIFY(!held.expired());
        QCOMPARE(f.cycles->Loaders().GetCell(), cell);
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            QVERIFY(!cell->Observed(static_cast<TScreenCell::TValue>(i)));
        }
        // A stop while nothing runs does nothing.
        f.Post(NJobMessage::StopAutomation);
        QCOMPARE(cell->stops, 1);
        // The next start deletes the ended cell, and with it goes the job it held.
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QVERIFY(f.machine.lastCell != nullptr && f.machine.lastCell != cell);
        QVERIFY(held.expired());
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        setup.AutomationFirstEye = 'R';
        setup.Automation = 0;
    }

    // The cell's requests: the eye to cut selects that eye, "LoadNextJob" loads the next job
    // while the cell waits and gives the cell the current job and the cycle input (a job it
    // already holds is kept), "GetJobData" hands the barcode on; each request is set back.
    void CellRequestsReachTheScreen() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        f.machine.loaderType = 2;
        int loads = 0;
        std::vector<std::string> barcodes;
        f.cycles->Loaders().SetAutomationHooks(
            [&](const std::string& code) { barcodes.push_back(code); }, [&] { ++loads; }, {});
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        using V = TScreenCell::TValue;

        gJob->SetActiveEye('R');
        cell.Raise(V::EyeToCut, 'L');
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t('L'));
        QCOMPARE(cell.Read(V::EyeToCut), 0);

        cell.Raise(V::LoadNextJob, 1);
        QCOMPARE(loads, 1);
        QCOMPARE(cell.current, gJob);
        QVERIFY(cell.params != nullptr);
        QCOMPARE(cell.Read(V::LoadNextJob), 0);
        NJob other;
        cell.current = &other;
        cell.Raise(V::LoadNextJob, 1);
        QCOMPARE(loads, 2);
        QCOMPARE(cell.current, &other);
        cell.current = nullptr;

        cell.Raise(V::GetJobData, 1);
        f.screen.Pump();
        QCOMPARE(barcodes, (std::vector<std::string>{"13579"}));
        QCOMPARE(cell.Read(V::GetJobData), 0);
        QVERIFY(f.screen.errors.codes.empty());
        QVERIFY(f.cycles->Loaders().IsAutomationRunning());
        f.Post(NJobMessage::StopAutomation);
        setup.Automation = 0;
    }

    // The cell's questions: answered by the screen's own rules and the edging cycle resumed
    // while nobody stands at the machine, asked of the operator otherwise.
    void CellQuestions() {
        CyclesFixture f;
        NSetup& setup = NSetup::Program();
        setup.Automation = 1;
        setup.DisplayMessages = 0;
        setup.AlwaysReprobeSmaller = 0;
        f.machine.loaderType = 2;
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        using V = TScreenCell::TValue;
        cell.Raise(V::QuestionCode, 12);
        f.screen.Pump();
        QVERIFY(f.screen.errors.codes.empty());
        QCOMPARE(cell.edging.Calls(), (std::vector<std::string>{"Stop", "Resume"}));
        QCOMPARE(cell.Read(V::QuestionCode), 0);

        setup.DisplayMessages = 1;
        f.screen.errors.answers = {TJobCycles::kYes};
        cell.Raise(V::QuestionCode, 12);
        f.screen.Pump();
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{6005}));
        QCOMPARE(cell.edging.Count("Resume"), 2);
        setup.DisplayMessages = 0;
        f.Post(NJobMessage::StopAutomation);
        setup.Automation = 0;
    }

    // The cell's errors stop the automation; an edging or machine error is reported by its
    // number when the catalogue knows it, as 6000 with the number otherwise. The codes stay set:
    // the cell's machine waits in its error state for the stop.
    void CellErrorsStopTheAutomation_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("reported");
        QTest::newRow("refused value") << int(TScreenCell::TValue::ErrorCode) << 11002 << true << 0;
        QTest::newRow("known edging error")
            << int(TScreenCell::TValue::CycleOrMachineErrorCode) << 10205 << true << 10205;
        QTest::newRow("unknown edging error")
            << int(TScreenCell::TValue::CycleOrMachineErrorCode) << 98765 << false << 6000;
    }
    void CellErrorsStopTheAutomation() {
        QFETCH(int, value);
        QFETCH(int, code);
        QFETCH(bool, known);
        QFETCH(int, reported);
        CyclesFixture f;
        NSetup::Program().Automation = 1;
        f.machine.loaderType = 2;
        f.cycles->Loaders().SetKnownErrorTest([known](int32_t) { return known; });
        f.Post(NJobMessage::StartAutomation);
        FakeCell& cell = *f.machine.lastCell;
        const auto which = static_cast<TScreenCell::TValue>(value);
        cell.Raise(which, code);
        f.screen.Pump();
        f.screen.Pump();
        QVERIFY(!f.cycles->Loaders().IsAutomationRunning());
        QCOMPARE(cell.stops, 1);
        QCOMPARE(cell.Read(which), code);
        if (reported == 0) {
            QVERIFY(f.screen.errors.codes.empty());
        } else {
            QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{reported}));
            const bool withNumber = !f.screen.errors.arguments[0].empty() &&
                                    std::get<int64_t>(f.screen.errors.arguments[0][0]) == code;
            QCOMPARE(withNumber, reported != code);
        }
        NSetup::Program().Automation = 0;
    }
};

// ---- The demo job by keys and touches -------------------------------------------------------

class JobScreenByKeysTest : public QObject {
    Q_OBJECT

private:
    // A touch on a control, as the touch screen gives it.
    static void Touch(QWidget* control) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2),
                          control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
    }
    // A touch on a field, then its keys one by one as the keypad sends them (each delivered
    // when the key timer fires); 'C' is the clear key, 'E' Enter, '+' the increment.
    static void Enter(jobtest::ScreenFixture& f, const char* control, const std::string& keys) {
        Touch(f.form->FindControl(control));
        f.Pump();
        for (char c : keys) {
            f.Key(c == 'C'   ? NKeyCode::Clear
                  : c == 'E' ? NKeyCode::Enter
                  : c == '+' ? NKeyCode::Increment
                             : static_cast<uint16_t>(c));
        }
    }
    // A press on a button the operator sees (enabled, shown).
    static void Press(jobtest::ScreenFixture& f, const char* button) {
        QWidget* control = f.form->FindControl(button);
        QVERIFY2(control->isEnabled() && control->isVisible(), button);
        QTest::mouseClick(control, Qt::LeftButton);
        f.Pump();
    }
    static void Shot(TJobForm& form, const char* name) {
        const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(folder);
        QVERIFY(form.grab().save(folder + "/" + name + ".png"));
    }

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().SizeDimension = 0;
        NSetup::Program().Automation = 0;
    }

    // On the demo job with the Start panel green, by touches and keys only: a size past the
    // effective-diameter limit is warned of and brought down to it, the frame type goes to
    // Groove, a hole goes on both eyes, the Preview panel shows the groove's fields, and a
    // press on Start fails the limits check on the groove depth the operator left at 0, focused
    // on its field, with no cycle made.
    void DemoJobByKeysAndTouches() {
        CyclesFixture c;
        jobtest::ScreenFixture& f = c.screen;
        f.environment.machine = true;
        f.environment.ready = true;
        f.environment.Install(5, 5, 1);       // a groover
        f.environment.Install(3, 7, 1, 0.5);  // a 1 mm drill
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            jobtest::MakeEllipse(*eye->GetFinishedLens()->GetEdge(), 60.0, 60.0);
        }
        f.Reload();
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        f.Pump();
        Shot(*f.form, "jobscreen-1-demo-job");

        Enter(f, "SizeEdit", "C4000E");
        int warned = 0;
        for (const auto& box : f.boxes.Shown()) {
            warned += box.caption == "Effective Diameter Limit" ? 1 : 0;
        }
        QCOMPARE(warned, 1);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            QVERIFY(std::abs(eye->GetFinishedLens()->GetEdge()->GetEffectiveDiameter() - 90.0) <
                    0.3);
        }

        Enter(f, "FrameEdit", "++");  // Metal -> Rimless -> Groove
        QCOMPARE(gJob->GetFrameType(), int32_t{NJob::kGroove});
        Press(f, "DrillPanel");
        Enter(f, "DrillTypeEdit", "+");  // Hole
        Enter(f, "DrillStartXEdit", "C1000E");
        Enter(f, "DrillStartYEdit", "C500E");
        Enter(f, "DrillDiameterEdit", "C200E");
        Press(f, "AddFeatureButton");
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
        QCOMPARE(gJob->GetLeftEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
        // The Preview panel shows the preview frame, where the groove's fields are.
        Press(f, "PreviewPanel");
        QVERIFY(f.form->FindControl("GrooveDepthEdit")->isVisible());
        Enter(f, "GrooveDepthEdit", "C0E");
        QCOMPARE(
            gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetGrooveDepthParam().GetValue(),
            0.0);
        Shot(*f.form, "jobscreen-2-edited");

        // Start: the limits check refuses the job before any cycle is made.
        f.errors.codes.clear();
        Press(f, "StartStopPanel");
        QCOMPARE(f.errors.codes, std::vector<int32_t>{6417});
        QCOMPARE(f.form->GetCurrentItem(),
                 static_cast<CTextItem*>(f.form->Fields().mGrooveDepthItem));
        QVERIFY(f.form->FindControl("GrooveDepthEdit")->isVisible());
        QVERIFY(c.machine.modes.empty());
        QVERIFY(!c.cycles->IsCycleRunning());
        f.Pump();
        Shot(*f.form, "jobscreen-3-limits-check");
    }
};

TARVO_QT_TEST(JobCyclesTest)
TARVO_QT_TEST(JobScreenByKeysTest)
#include "JobCyclesTest.moc"
