// The cycle simulator over a planning whose phases the test queues: a run through a probing
// phase and a pause to its end, the probing failures on request, questions, a planning error,
// the Start button and the barcode buttons.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Qt/QtTestMain.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Shell/FormTimer.h"
#include "UiTestSupport.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NPhaseType.h"
#include "src/toolpath/NToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NSemaphore.h"

namespace {

// Upper bound for the polled waits, 120 seconds. QTRY_VERIFY_WITH_TIMEOUT returns as soon as its
// condition holds, so a passing run does not spend this time.
constexpr int kGenerousWaitMs = 120000;

// A planning whose finished phases are all queued before the run.
class QueuedPlanner : public NToolPathPlanner {
public:
    // What one SetProbeData call handed over: the lengths of both point lists and two of its
    // flags. The other bool and the double are not kept, so no test can check them.
    struct ProbeCall {
        size_t front = 0;
        size_t back = 0;
        bool noLens = false;
        bool fellOff = false;
    };
    // The front entry is the phase to play next. The tool stands beside its path because the two
    // are asked for by separate calls, PopPhaseTool and then PopPhaseToolPath.
    std::deque<std::pair<int32_t, std::unique_ptr<NPhaseToolPath>>> queue;
    // Two thresholds act on this value: above 2, WaitForExecutablePhase reports no further phase
    // even if some are queued, and from 32 on HasError is true. The 35 of APlanningError passes
    // both.
    int32_t error = 0;
    // Fixed by StartThread and not lowered as phases are popped or dropped, so it stays the number
    // queued at the start.
    uint32_t count = 0;
    std::vector<ProbeCall> probes;
    // Counts ContinuePhase calls and nothing else. No method here waits for a release, so a run
    // goes on whether or not the form sends one.
    int continues = 0;

    void SetJob(NEye*, NListOfTools*, NCycleParams*) override {}
    // Not owned. It has to be set before StartThread, which releases the semaphore through this
    // pointer.
    void SetPhaseCountSemaphore(NSemaphore* semaphore) override { mCount = semaphore; }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {}
    void SetDataFile(const std::string&, int32_t) override {}
    void SetProgressCallback(NProgressCallback) override {}
    void SetDebugDump(const NDebugDump&) override {}
    void RestrictToProcessors(uint64_t) override {}
    // No thread is started: the planning counts as done at once. The count is stored before the
    // release, so whoever waits on the semaphore finds the final number.
    void StartThread() override {
        count = static_cast<uint32_t>(queue.size());
        mCount->Release();
    }
    uint32_t GetPhaseCount() const override { return count; }
    int32_t GetFirstTool() const override { return -1; }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t) override { return nullptr; }
    // Only looks at the front entry and gives -1 when nothing is queued; PopPhaseToolPath is what
    // removes it. Asked in the other order, this would name the tool of the following phase.
    int32_t PopPhaseTool() override { return queue.empty() ? -1 : queue.front().first; }
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() override {
        if (queue.empty()) {
            return nullptr;
        }
        // The path is moved out before pop_front destroys the entry that held it. The caller then
        // owns it.
        std::unique_ptr<NPhaseToolPath> path = std::move(queue.front().second);
        queue.pop_front();
        return path;
    }
    bool IsCalculating() override { return false; }
    // Does not block. It drops phases from the front until one needs execution or confirmation, so
    // a phase without work still gets its turn if it asks a question. Dropped phases are gone for
    // good, though StartThread has counted them.
    bool WaitForExecutablePhase() override {
        while (!queue.empty() && !queue.front().second->NeedsExecution() &&
               !queue.front().second->NeedsConfirmation()) {
            queue.pop_front();
        }
        return !queue.empty() && error <= 2;
    }
    // Reads both lists during the call, so each pointer must lead to a vector, even an empty one.
    void SetProbeData(const std::vector<NProbePathPoint>* front,
                      const std::vector<NProbePathPoint>* back, bool noLens, bool, bool fellOff,
                      double) override {
        probes.push_back({front->size(), back->size(), noLens, fellOff});
    }
    void ContinuePhase() override { ++continues; }
    void ResetFollowingPhases() override {}
    double GetCollisionTiltReduction() const override { return 0.0; }
    double GetLimitTiltReduction() const override { return 0.0; }
    double GetMaxEdgeThinning() const override { return 0.0; }
    int32_t GetErrorCode() const override { return error; }
    bool HasError() const override { return error >= 32; }
    void Abort() override {}
    void RequestEnd() override {}
    bool WaitForThreadEnd(uint32_t) override { return true; }

private:
    NSemaphore* mCount = nullptr;
};

// Builds a path of four points and flags the first probePoints of them for probing; with 3, points
// 0, 1 and 2 are flagged and point 3 is not. A number above 4 flags no more than the four. The
// 12.5 comes back in the trace line that ARunToItsEnd looks for, as MotorRPM=12.50.
std::unique_ptr<NPhaseToolPath> Phase(int32_t type, const std::string& name, bool work = true,
                                      int probePoints = 0) {
    std::vector<NToolPathPoint> points;
    for (int i = 0; i < 4; ++i) {
        NProbePathPoint point(20.0 + i, 0.0, -1.0, 0.0, 0.0, i * 0.5, 0.0);
        if (i < probePoints) {
            point.SetProbeFlag();
        }
        points.push_back(point);
    }
    return std::make_unique<NPhaseToolPath>(points, 3, 12.5, false, false, work, false, name, type,
                                            1.0, 0, 0);
}

// A form joined to a tool path over a QueuedPlanner, with the events and traces it reports
// collected in order. The form gets a bare pointer to toolPath, which is declared before it and so
// outlives it. The callbacks hold the rig's address, so a rig must stay where it was made.
struct SimulatorRig {
    // A view of the planner that toolPath owns, kept so that tests can fill its queue and read its
    // records.
    QueuedPlanner* planner = nullptr;
    std::unique_ptr<NToolPath> toolPath;
    TZekCamForm form;
    std::vector<std::pair<int32_t, int32_t>> events;
    std::vector<std::string> traces;

    explicit SimulatorRig(bool callback = true) {
        auto made = std::make_unique<QueuedPlanner>();
        // The address is taken before the move below, which leaves made empty.
        planner = made.get();
        toolPath = std::make_unique<NToolPath>(std::move(made), nullptr, nullptr, nullptr, 1);
        if (callback) {
            form.SetEventCallback(
                [this](int32_t code, int32_t parameter) { events.emplace_back(code, parameter); });
        }
        form.SetTrace([this](const std::string& text) { traces.push_back(text); });
    }
    // Has to come before Start: a phase added later would be played but be absent from the phase
    // count.
    void Queue(int32_t tool, std::unique_ptr<NPhaseToolPath> phase) {
        planner->queue.emplace_back(tool, std::move(phase));
    }
    // The planning runs first, so the form receives a tool path whose count is already set. The
    // start message is posted, and processEvents delivers it, so the checks that follow a Start
    // see a form that has handled it.
    void Start() {
        toolPath->Start();
        form.SetToolPath(toolPath.get());
        PostJobMessage(&form, TZekCamForm::kStartCycle);
        QCoreApplication::processEvents();
    }
    // Compares the code alone and ignores the parameter. The QTRY macros call it again and again
    // while the event loop runs.
    bool Has(int32_t code) const {
        for (const auto& event : events) {
            if (event.first == code) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

class ZekCamFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, after a failed
    // one too. The speed is set for the whole process, so without the reset it would carry over to
    // whatever runs next.
    void init() { NUtils::NClock::SetSpeed(100.0); }
    void cleanup() { NUtils::NClock::SetSpeed(1.0); }

    // Roughing, a probing phase answered with made-up data, a pause that waits for the resume,
    // finishing, then the end; the check boxes are locked for the run only.
    void ARunToItsEnd() {
        SimulatorRig rig;
        rig.Queue(3, Phase(NPhaseType::kRoughing, "Roughing"));
        rig.Queue(TZekCamForm::kProbingTool, Phase(NPhaseType::kProbing, "Probing", true, 3));
        // Neither work nor a question: WaitForExecutablePhase drops this phase, and it takes no
        // phase number.
        rig.Queue(0, Phase(NPhaseType::kBlank, "Blank", false));
        rig.Queue(0, Phase(NPhaseType::kPausing, "Pausing"));
        rig.Queue(5, Phase(NPhaseType::kFinishing, "Finishing"));
        rig.Start();
        QVERIFY(rig.form.GetCycleTimer()->isActive());
        QVERIFY(!rig.form.GetProbeErrorCheckBox()->isEnabled());
        QVERIFY(!rig.form.GetInitialProbeErrorCheckBox()->isEnabled());
        // Five, with the blank phase included, because StartThread counts the queue before
        // anything is dropped.
        QCOMPARE(rig.traces.at(1), std::string("Cycle has 5 phases."));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Has(TZekCamForm::kEventPaused), kGenerousWaitMs);
        QVERIFY(!rig.form.GetCycleTimer()->isActive());
        QCOMPARE(rig.planner->probes.size(), size_t{1});
        // Three of the phase's four points carry the probe flag, and the made-up data holds that
        // many for the front and for the back.
        QCOMPARE(rig.planner->probes[0].front, size_t{3});
        QCOMPARE(rig.planner->probes[0].back, size_t{3});
        QVERIFY(!rig.planner->probes[0].noLens);
        QVERIFY(!rig.planner->probes[0].fellOff);
        // Roughing is 1 and probing 2; the blank phase is skipped, so the fourth one queued shows
        // as 3.
        QCOMPARE(rig.form.GetPhaseNumberLabel()->text(), QString("Phase 3"));
        QCOMPARE(rig.form.GetPhaseNameLabel()->text(), QString("Pausing"));
        QVERIFY(rig.form.GetTimeRemainingLabel()->text().isEmpty());
        QVERIFY(!rig.Has(TZekCamForm::kEventComplete));

        PostJobMessage(&rig.form, TZekCamForm::kResumeCycle);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Has(TZekCamForm::kEventComplete), kGenerousWaitMs);
        QCOMPARE(rig.planner->continues, 1);
        // The whole list is compared, so an extra event, a wrong order or a parameter other than 0
        // fails too.
        QCOMPARE(rig.events,
                 (std::vector<std::pair<int32_t, int32_t>>{{TZekCamForm::kEventPaused, 0},
                                                           {TZekCamForm::kEventComplete, 0}}));
        QVERIFY(rig.form.GetProbeErrorCheckBox()->isEnabled());
        QVERIFY(rig.form.GetPhaseNumberLabel()->text().isEmpty());
        // The label is cleared at the end but the number stays: four phases played of the five
        // queued.
        QCOMPARE(rig.form.GetPhaseNumber(), 4);
        bool traced = false;
        for (const std::string& line : rig.traces) {
            traced = traced || line ==
                                   "Tool path contains 4 points (Time=0:00, Tool=3, "
                                   "MotorRPM=12.50, Mister=Off).";
        }
        QVERIFY(traced);
    }

    // "Probe Error" fails only the first probing of a run, "Re-Probe Error" every one; the
    // latter alone is unchecked at the start. "Initial Probe Error" acts on the initial probing.
    void ProbingFailuresOnRequest_data() {
        QTest::addColumn<bool>("initialError");
        QTest::addColumn<bool>("probeError");
        QTest::addColumn<bool>("reprobeError");
        QTest::addColumn<QList<bool>>("noLens");
        QTest::addColumn<QList<bool>>("failed");
        // Each list has one entry per queued phase, in playing order: the initial probing, the
        // first probing, the second probing.
        QTest::newRow("none") << false << false << false << QList<bool>{false, false, false}
                              << QList<bool>{false, false, false};
        QTest::newRow("Probe Error") << false << true << false << QList<bool>{false, false, false}
                                     << QList<bool>{false, true, false};
        QTest::newRow("Probe and Re-Probe Error")
            << false << true << true << QList<bool>{false, false, false}
            << QList<bool>{false, true, true};
        QTest::newRow("Re-Probe Error alone")
            << false << false << true << QList<bool>{false, false, false}
            << QList<bool>{false, false, false};
        QTest::newRow("Initial Probe Error")
            << true << false << false << QList<bool>{true, false, false}
            << QList<bool>{false, false, false};
    }
    void ProbingFailuresOnRequest() {
        QFETCH(bool, initialError);
        QFETCH(bool, probeError);
        QFETCH(bool, reprobeError);
        QFETCH(QList<bool>, noLens);
        QFETCH(QList<bool>, failed);
        SimulatorRig rig;
        // Set before Start, because the form reads them there: a checked "Re-Probe Error" without
        // "Probe Error" is cleared, which the comparison after Start expects.
        rig.form.GetInitialProbeErrorCheckBox()->setChecked(initialError);
        rig.form.GetProbeErrorCheckBox()->setChecked(probeError);
        rig.form.GetReprobeErrorCheckBox()->setChecked(reprobeError);
        rig.Queue(TZekCamForm::kProbingTool,
                  Phase(NPhaseType::kInitialProbing, "Initial Probing", true, 2));
        rig.Queue(TZekCamForm::kProbingTool, Phase(NPhaseType::kProbing, "Probing", true, 2));
        // A second ordinary probing tells a failure of the first alone, {false, true, false}, from
        // a failure of both, {false, true, true}.
        rig.Queue(TZekCamForm::kProbingTool, Phase(NPhaseType::kProbing, "Probing", true, 2));
        rig.Start();
        QCOMPARE(rig.form.GetReprobeErrorCheckBox()->isChecked(), reprobeError && probeError);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Has(TZekCamForm::kEventComplete), kGenerousWaitMs);
        // QCOMPARE leaves the test on a mismatch, so the loop below does not index past the
        // recorded calls.
        QCOMPARE(rig.planner->probes.size(), size_t{3});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.planner->probes[i].noLens, noLens[i]);
            QCOMPARE(rig.planner->probes[i].fellOff, failed[i]);
        }
    }

    // A phase that asks is reported with its question before it plays; the verify phases are
    // released at once, others are not.
    void QuestionsBeforeAPhase() {
        SimulatorRig rig;
        // Without work, so it is the confirmation set below that keeps the phase from being
        // dropped.
        auto bevel = Phase(NPhaseType::kVerifySafetyBevel, "Verify Safety Bevel", false);
        bevel->SetNeedsConfirmation(true);
        // The sub-index is what arrives as the parameter of the question event, 42 here and 7 for
        // the other phase.
        bevel->SetSubIndex(42);
        auto other = Phase(NPhaseType::kVerifyBevel, "Verify Bevel", false);
        other->SetNeedsConfirmation(true);
        other->SetSubIndex(7);
        rig.Queue(0, std::move(bevel));
        rig.Queue(0, std::move(other));
        rig.Start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Has(TZekCamForm::kEventComplete), kGenerousWaitMs);
        QCOMPARE(rig.events,
                 (std::vector<std::pair<int32_t, int32_t>>{{TZekCamForm::kEventQuestion, 42},
                                                           {TZekCamForm::kEventQuestion, 7},
                                                           {TZekCamForm::kEventComplete, 0}}));
        // Two questions but one release. The count shows that only one of the two phases was
        // continued, not which.
        QCOMPARE(rig.planner->continues, 1);
    }

    // A planning error ends the run with a question of its code; the check boxes stay locked
    // until the stop.
    void APlanningError() {
        SimulatorRig rig;
        // No phase is queued, so the code is the only thing the run can report.
        rig.planner->error = 35;
        rig.Start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Has(TZekCamForm::kEventQuestion), kGenerousWaitMs);
        QCOMPARE(rig.events.back(), std::make_pair(TZekCamForm::kEventQuestion, 35));
        QVERIFY(!rig.form.GetCycleTimer()->isActive());
        QVERIFY(!rig.form.GetProbeErrorCheckBox()->isEnabled());
        PostJobMessage(&rig.form, TZekCamForm::kStopCycle);
        QCoreApplication::processEvents();
        QVERIFY(rig.form.GetProbeErrorCheckBox()->isEnabled());
        QVERIFY(rig.form.GetTimeRemainingLabel()->text().isEmpty());
    }

    // The job screen's callback: a question is handled by the screen before the call returns,
    // the other events are posted.
    void TheJobScreensCallback() {
        // Stands in as receiver and notes each job message as it arrives. Overriding event() is
        // enough, so no Q_OBJECT is needed, which a local class could not have.
        struct Screen : QObject {
            std::vector<std::pair<uint32_t, uintptr_t>> messages;
            bool event(QEvent* event) override {
                if (event->type() == TJobMessageEvent::EventType()) {
                    auto* message = static_cast<TJobMessageEvent*>(event);
                    messages.emplace_back(message->GetNumber(), message->GetWParam());
                    return true;
                }
                return QObject::event(event);
            }
        } screen;
        const TZekCamForm::TEventCallback callback = TZekCamForm::ForJobScreen(&screen);
        callback(TZekCamForm::kEventPaused, 0);
        callback(TZekCamForm::kEventQuestion, 42);
        // The question was sent second yet is here first; the pause waits in the event queue until
        // processEvents.
        QCOMPARE(screen.messages.size(), size_t{1});
        QCOMPARE(screen.messages[0], std::make_pair(NJobMessage::CycleQuestion, uintptr_t{42}));
        QCoreApplication::processEvents();
        QCOMPARE(screen.messages.size(), size_t{2});
        QCOMPARE(screen.messages[1], std::make_pair(NJobMessage::CyclePaused, uintptr_t{0}));
    }

    void StartReportsOnlyWithACallback() {
        // Without a callback the click has nobody to tell and must simply return, so there is
        // nothing to compare.
        SimulatorRig silent(false);
        silent.form.GetStartButton()->click();
        SimulatorRig rig;
        rig.form.GetStartButton()->click();
        QCOMPARE(rig.events,
                 (std::vector<std::pair<int32_t, int32_t>>{{TZekCamForm::kEventStart, 0}}));
    }

    // USB types the number into the job screen key by key; Ser hands it over whole; an empty
    // number does nothing.
    void BarcodeButtons() {
        SimulatorRig rig;
        std::vector<uint32_t> keys;
        struct Recorder : QObject {
            // A pointer, because a local class cannot use the variables of the function around it.
            // It must be set before the first key arrives.
            std::vector<uint32_t>* keys;
            bool event(QEvent* event) override {
                if (event->type() == TJobMessageEvent::EventType()) {
                    auto* message = static_cast<TJobMessageEvent*>(event);
                    // Other job messages are accepted but not noted, so the list holds keys only.
                    if (message->GetNumber() == NJobMessage::KeypadKey) {
                        keys->push_back(static_cast<uint32_t>(message->GetWParam()));
                    }
                    return true;
                }
                return QObject::event(event);
            }
        } recorder;
        recorder.keys = &keys;
        int shows = 0;
        std::vector<std::string> serial;
        rig.form.SetJobScreen({&recorder, [&] { ++shows; },
                               [&](const std::string& barcode) { serial.push_back(barcode); }});
        rig.form.GetJobNumberEdit()->setText("");
        rig.form.USBBarcodeButtonClick();
        rig.form.SerialBarcodeButtonClick();
        // With an empty number neither button even brings the job screen up.
        QCOMPARE(shows, 0);
        rig.form.GetJobNumberEdit()->setText("A12");
        rig.form.USBBarcodeButtonClick();
        // Compared without running the event loop: the keys have to arrive during the click
        // itself, in typing order.
        QCOMPARE(keys, (std::vector<uint32_t>{'A', '1', '2'}));
        rig.form.SerialBarcodeButtonClick();
        QCOMPARE(serial, std::vector<std::string>{"A12"});
        QCOMPARE(shows, 2);
    }
};

// The class with Q_OBJECT is declared in a source file, so the generated moc code has to be
// included after it.
TARVO_QT_TEST(ZekCamFormTest)
#include "ZekCamFormTest.moc"
