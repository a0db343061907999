/*
 * Lets a test drive TJobCycles without hardware: settable fields decide what the fakes answer, and
 * lists and counters keep what they were asked. CyclesFixture hands FakeMachine to TJobCycles,
 * which obtains its cycle, automation, cell or simulator plan from the Make methods; the machine
 * gives ownership away and keeps a raw pointer through which the test sets answers and sends
 * events. Events are raised on a second thread, so their effect on the screen is to be read after
 * its messages were pumped. The two free functions at the end compare the job and the visible
 * fields before and after input, to show whether a locked screen took anything.
 */
#pragma once
// The job screen's cycle side over fakes: a cycle that records what the screen asks of it and
// sends its events from a thread of its own, the tray automation, the automation cell, the
// simulator, the machine and the statistics book, and the screen bound to them over a job in a
// temporary folder.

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
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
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

namespace jobcycles {

// A cycle that records what the screen asks of it; its events are sent from a thread of its own,
// as the cycle's thread does.
class FakeCycle : public TScreenCycle, public NObservable {
public:
    // The fake is its own observable, so whoever registers on Subject() hears what
    // NotifyFromCycleThread sends.
    NObservable* Subject() override { return this; }
    void Start() override { Record("Start"); }
    void Stop() override { Record("Stop"); }
    void Resume() override { Record("Resume"); }
    int32_t GetState() const override { return state; }
    // Either source is enough: the flag lets a test report an error while state still reads as a
    // normal end, and without the flag the base class decides.
    bool IsInError() const override { return inError || TScreenCycle::IsInError(); }
    bool IsRunning() const override { return running; }
    // Ignores the time limit and returns at once. With endsWhenWaited set, the first wait turns
    // running off and answers true; otherwise the answer is just the opposite of running, so a
    // cycle left running looks like a wait that timed out.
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
    // Fixed, and added to the loop count by the screen's counter: with loopCount 10 and five loops
    // done it reads "5 of 15".
    int32_t GetWarmUpLoops() const override { return 5; }
    NProbeStatistics::NResults GetProbeTestResults() const override { return results; }
    void SetStopOnError(bool stop) override { stopOnError = stop; }
    void SetDontGrooveThinEdge() override { Record("DontGroove"); }
    void SetDontSafetyBevelThinEdge() override { Record("DontSafetyBevel"); }
    std::vector<NPhaseRun> GetPhaseRuns() const override { return phaseRuns; }

    // Joins without handling events, so when it returns the observers have been told, but messages
    // they posted to the screen still wait for a pump. An observer that blocks until the calling
    // thread answers would hang here; FakeAutomation's version handles events for that case.
    void NotifyFromCycleThread(NHint hint) {
        std::thread thread([this, hint] {
            SetChanged(true, hint);
            Notify(hint);
        });
        thread.join();
    }
    // Returns a copy made under the lock, so a caller can walk the list while another thread is
    // still recording.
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

    // Plain fields such as this one are to be set before NotifyFromCycleThread: starting the
    // thread makes earlier writes visible to it, whereas a write during the notification would be
    // a data race. The tests use 6 with the end event and 1000 for an end in error.
    int32_t state = 3;
    // An error met on the way, told after the frame's end as well (state 6).
    bool inError = false;
    // Atomic because the test's thread and an observer on the notifying thread may both touch it,
    // and WaitForEnd writes it too.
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
    // The probing and cutting phases the cycle tells it ran.
    std::vector<NPhaseRun> phaseRuns;

private:
    // Requests can arrive on the screen's thread or on the notifying thread, so the list is
    // changed under the same lock that Calls() takes.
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
    // Holds a reference and no state, so several views made over one cycle share its answers and
    // its list of calls. Probe results and phase runs are not forwarded; for these the base class
    // answers.
    explicit CycleView(FakeCycle& cycle) : mCycle(cycle) {}
    NObservable* Subject() override { return mCycle.Subject(); }
    void Start() override { mCycle.Start(); }
    void Stop() override { mCycle.Stop(); }
    void Resume() override { mCycle.Resume(); }
    int32_t GetState() const override { return mCycle.GetState(); }
    bool IsInError() const override { return mCycle.IsInError(); }
    bool IsRunning() const override { return mCycle.IsRunning(); }
    bool WaitForEnd(uint32_t ms) override { return mCycle.WaitForEnd(ms); }
    int32_t GetCurrentPhaseKind() const override { return mCycle.GetCurrentPhaseKind(); }
    int32_t GetToolPathErrorCode() const override { return mCycle.GetToolPathErrorCode(); }
    // These three read the cycle's public fields directly, which gives the same values as its
    // getters.
    double GetCollisionTiltReduction() const override { return mCycle.collision; }
    double GetLimitTiltReduction() const override { return mCycle.limit; }
    double GetMaxEdgeThinning() const override { return mCycle.thinning; }
    void ResetFollowingPhases() override { mCycle.ResetFollowingPhases(); }
    // Duration, loops and the stop-on-error flag do not pass through the view: values set on the
    // cycle behind it read as 0 here, and SetStopOnError leaves that cycle's flag unchanged.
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

// Stands in for the tray automation by counting starts, stops and resumes and by keeping the jobs,
// parameters and first eye it is given. The pointers are borrowed, so the caller keeps the objects
// alive.
class FakeAutomation : public TScreenAutomation, public NObservable {
public:
    NObservable* Subject() override { return this; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    // Reports itself ended whatever was started, and WaitForEnd agrees at once, so stopping it
    // cannot hold up a test. Whether it was started or stopped shows in the counters.
    bool IsRunning() const override { return false; }
    bool WaitForEnd(uint32_t) override { return true; }
    // Each call makes a new view over the same edging cycle, so the calls made through any view
    // add up in edging.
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

    // Call it on the screen's thread: the loop below handles that thread's events until the
    // observers have returned. The flag lives on this stack frame and is captured by reference,
    // which holds because the thread is joined before the function returns.
    void NotifyFromCycleThread(NHint hint) {
        std::atomic<bool> done{false};
        std::thread thread([this, hint, &done] {
            SetChanged(true, hint);
            Notify(hint);
            done = true;
        });
        // The automation may wait for the screen's thread, which runs meanwhile.
        while (!done) {
            // A plain join here would deadlock as soon as an observer waits for work the screen's
            // thread has to do.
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
    // One observable per status value, so an observer learns which value changed from the subject
    // it registered on; the hint sent is just 0.
    NObservable* Subject(TValue value) override { return &subjects[Index(value)]; }
    int32_t Read(TValue value) const override { return values[Index(value)].load(); }
    // Sets the value back to 0 without telling the observers, so acknowledging a request does not
    // raise another event.
    void Reset(TValue value) override { values[Index(value)].store(0); }
    std::string GetBarcode() const override { return "13579"; }
    void RequestStop() override { ++stops; }
    // Running is derived from the stop count: a cell runs from its making until the first
    // RequestStop, and from then on WaitForEnd succeeds. It cannot be started again; a new start
    // needs a new cell.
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
            // The value is stored before the observers are told, because they read it back through
            // Read() while being notified.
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
    // Shows whether anyone is still registered on a value, which is how the tests see the screen
    // let go of a stopped cell.
    bool Observed(TValue value) { return subjects[Index(value)].GetObserverCount() > 0; }

    // Used unchecked as an array index, so the enumerators must run from 0 to kValueCount - 1.
    static size_t Index(TValue value) { return static_cast<size_t>(value); }

    std::array<NObservable, kValueCount> subjects;
    // The braces start each value at 0, the same value Reset leaves behind.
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
    // Counts itself in a counter owned by the caller, which must outlive the plan. The count tells
    // a test whether the screen has released its plan: 1 during a simulated run, 0 after it.
    explicit FakePlan(int& alive) : mAlive(alive) { ++mAlive; }
    ~FakePlan() override { --mAlive; }
    // Never read through: the fake simulator only hands it on.
    NToolPath* ToolPath() override { return reinterpret_cast<NToolPath*>(this); }
    void Stop() override { ++stops; }
    int stops = 0;

private:
    int& mAlive;
};

// Keeps its calls in order, so a test can check sequences such as Start, Resume, Resume. The path
// is stored for comparison with the plan's and is not followed.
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

// Answers the screen's questions from public fields and records its requests. What the Make
// methods return belongs to the caller; last, lastAutomation, lastCell and lastPlan merely point
// at the newest one and are valid as long as the screen keeps it.
class FakeMachine : public TJobCycleMachine {
public:
    bool IsOnline() const override { return online; }
    bool IsReadyToStartACycle() override { return ready; }
    int32_t ReadinessError() override { return reason; }
    void RequestStart() override { ++startRequests; }
    void ShowTowerLight(int32_t light, bool blinking) override {
        // Packs the light and its blinking into one number: light 2 steady is recorded as 20,
        // light 2 blinking as 21, and light 0 blinking as 1.
        lights.push_back(light * 10 + (blinking ? 1 : 0));
    }
    int32_t GetTechnicianType() const override { return technician; }
    bool IsHandEStopPressed() const override { return eStop; }
    bool IsToolWorn(int32_t position) const override { return worn.count(position) != 0; }
    std::unique_ptr<TScreenCycle> MakeCycle(int32_t mode, int32_t loops, NEye* eye,
                                            NCycleParams* params) override {
        // The four lists get one entry per call, so the same index in modes, cycleEyes,
        // cycleEyeCodes and loopCounts describes the same cycle. An empty modes list proves that
        // no cycle was made.
        modes.push_back(mode);
        cycleEyes.push_back(eye);
        // Without parameters the code is recorded as 0, which keeps the lists equally long.
        cycleEyeCodes.push_back(params != nullptr ? static_cast<char>(params->mActiveEyeCode) : 0);
        loopCounts.push_back(loops);
        // Holds the latest cycle's answer, unlike the lists, and is false when there are no
        // parameters.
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
    // An empty value stands for disk space that could not be read, which is different from 0 bytes
    // free.
    std::optional<uint64_t> FreeDiskBytes() const override { return free; }
    std::unique_ptr<TSimulatorPlan> MakeSimulatorPlan(NEye* eye, NCycleParams* params,
                                                      const std::string& file,
                                                      char eyeCode) override {
        // With plans off the request yields nothing and is not recorded; planEye, dataFile and the
        // rest keep what an earlier call left.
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
    // 2^40 bytes, about 1.1 terabytes, is far above the 200,000,000 bytes a start needs, so the
    // disk check passes unless a test changes it. The 64-bit operand is required: shifting a
    // 32-bit int by 40 is undefined.
    std::optional<uint64_t> free = uint64_t{1} << 40;
};

// Knows a single tool, at position 1; for other positions ToolAt returns false and leaves the
// caller's tool untouched. Settings and tool counts are listed in call order, repeats included,
// and saves counts how often the book was written.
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
        // Tells the caller that no material entry was updated; the arguments are dropped.
        return false;
    }
    void SaveSettings() override { ++saves; }
    std::vector<std::string> settings;
    std::vector<std::pair<int32_t, int32_t>> toolCounts;
    int saves = 0;
};

// Owns the fakes and the cycle side bound to them. The cycle side refers to the screen, machine,
// diagnostics and book, so it is declared after them and must be destroyed first.
struct CyclesFixture {
    testsupport::TempDir dir;
    jobtest::ScreenFixture screen;
    FakeMachine machine;
    TDiagnosticsState diagnostics;
    FakeBook book;
    std::unique_ptr<TJobCycles> cycles;
    // The clock the screen reads, in milliseconds; it moves when a test adds to it. Adding 65000
    // between start and completion shows a cycle time of 1:05.
    uint32_t tick = 100000;

    CyclesFixture() {
        // The division binds before the plus, so this is the folder's path with a slash at its
        // end.
        machine.nc = dir / "mnt" + "/";
        std::filesystem::create_directories(dir / "mnt");
        cycles =
            std::make_unique<TJobCycles>(*screen.form, machine, diagnostics, book,
                                         TJobCycles::TFolders{dir / "temp", dir / "previousjobs",
                                                              dir / "LoopJobs", dir / "Surface"});
        // Capturing this is sound because the fixture can be neither copied nor moved: it holds a
        // unique_ptr and declares a destructor.
        cycles->SetTickSource([this] { return tick; });
        // This is a program-wide setting that outlasts the fixture. A test that needs another
        // limit must set it after constructing the fixture, since this line overwrites an earlier
        // value.
        NSetup::Program().TiltReduction = 10.0;
    }
    ~CyclesFixture() {
        // The fake cycle ends when asked; nothing waits.
        if (machine.last != nullptr) {
            // Needs last to point at a living cycle. A test that destroys cycles itself must also
            // set machine.last to null, or this would write to a deleted object.
            machine.last->running = false;
        }
        cycles.reset();
    }

    // Posts and then pumps, so the screen has normally handled the message when this returns.
    void Post(uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0) {
        PostJobMessage(screen.form.get(), number, wParam, lParam);
        screen.Pump();
    }
    void Start() { Post(NJobMessage::StartCycle); }
    // The job file's sections.
    bool JobFileHas(const char* section) const {
        // The name is that of the job number the screen fixture shows. If the file does not exist
        // the text stays empty and the answer is false.
        std::ifstream in(std::filesystem::path(dir / "previousjobs") / "4711.xml");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Matches the start of an opening tag, so attributes after the name do not matter, but a
        // longer name with the same beginning would match as well.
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
inline std::string ScreenAndJob(CyclesFixture& f) {
    const std::string file = std::filesystem::path(f.dir / "lock.xml").string();
    // Removes the previous snapshot first, so what is read below can come from this save and no
    // other.
    std::filesystem::remove(file);
    if (!gJob->Save(file, "Job")) {
        return "the job was not saved";
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searches the whole widget tree, hidden fields included, so a press that changes a field on
    // another panel is noticed too. Widgets of other kinds add nothing to the text.
    for (QWidget* w : f.screen.form->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text += "\n" + name + "=" + edit->text().toStdString();
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            // The state is written as its number: 0 unchecked, 1 partly checked, 2 checked.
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
inline std::string PressEveryEditingControl(CyclesFixture& f) {
    TJobForm& form = *f.screen.form;
    std::string taken;
    // These are judged by their enabled state and not clicked, so the check itself does not leave
    // the screen or switch its panel.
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
    // The list is complete before the first touch, so fields that a press brings up or hides do
    // not alter the set being tried. Unnamed fields are left out, as the report identifies a field
    // by its name.
    std::vector<QWidget*> fields;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const bool field =
            qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QCheckBox*>(w) != nullptr ||
            qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QTextEdit*>(w) != nullptr;
        if (field && w->isVisible() && !w->objectName().isEmpty()) {
            fields.push_back(w);
        }
    }
    // A decrement may undo the increment before it, so digits, a clear and Enter follow to leave a
    // different value in a field that accepts input.
    const uint16_t keys[] = {NKeyCode::Increment,  NKeyCode::Decrement, NKeyCode::PlusMinus,
                             NKeyCode::Digit0 + 7, NKeyCode::Clear,     NKeyCode::Digit0 + 5,
                             NKeyCode::Enter};
    for (QWidget* field : fields) {
        // Taken anew for each field, so a change is blamed on the field just pressed and not on an
        // earlier one.
        const std::string before = ScreenAndJob(f);
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        f.screen.Pump();
        // An opened list changes neither the job nor the text shown, so the comparison below would
        // miss it. It is closed again to keep the popup from taking the keys that follow.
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
            // Finds the first differing character and reports 160 characters from 60 before it: a
            // difference at 200 shows positions 140 to 299, one at 20 starts at 0. The start
            // cannot pass the end of either text, because the scan stops at the shorter one.
            size_t at = 0;
            while (at < after.size() && at < before.size() && after[at] == before[at]) {
                ++at;
            }
            const size_t from = at > 60 ? at - 60 : 0;
            std::string a = before.substr(from, 160), b = after.substr(from, 160);
            // Line ends become bars so that each finding stays on one line of the test's message.
            std::replace(a.begin(), a.end(), '\n', '|');
            std::replace(b.begin(), b.end(), '\n', '|');
            taken += field->objectName().toStdString() + " changed (" + a + " -> " + b + "); ";
        }
    }
    return taken;
}
}  // namespace jobcycles
