// The diagnostics screen's Timing and Auto Timing pages and their timing test.

#include "UI/Diagnostics/DiagnosticsTiming.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <iterator>
#include <utility>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsReport.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Diagnostics/TimingFrame.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "src/cycles/machinetests/NCylinderTest.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

// The not-ready report can be refused: kNotReadyCancel gives up the start, any other answer
// restarts the machine and checks again.
constexpr uint32_t kNotReadyButtons = 1;
constexpr int kNotReadyCancel = 2;

// One gauge: control name, key of its caption, caption.
struct TGaugeDeclaration {
    // A null name marks an unused slot; GaugeCount stops there.
    const char* name;
    const char* key;
    const char* caption;
};

// One measured actuator of a group: its test and the gauges of its two directions in the order
// the test measures them (the probe tips close first, the arm goes up first); null: the direction
// is measured but not shown.
struct TTimedTest {
    // -1 marks an unused slot: it is neither selected at the start nor read at the end.
    int32_t test;
    const char* first;
    const char* second;
};

// One group of a Timing page, in the order the results are shown.
struct TTimingGroup {
    const char* name;
    const char* key;
    const char* caption;
    const char* check;
    // Chooses the page the group stands on and the start button that runs it.
    bool automation;
    std::array<TGaugeDeclaration, 4> gauges;
    std::array<TTimedTest, 2> tests;
};

// This table drives the building of the pages, the selection of the tests and the showing of the
// results. The gauges stand in display order, the tests name them in measuring order, and the two
// may differ: the probe shows Raise before Lower, but its test measures Lower first. A name in
// `tests` must match one in `gauges`, or its result is silently not shown.
constexpr TTimingGroup kGroups[] = {
    {"FrontDoorTimingGroupBox",
     "GBX_TIMING_FRONT_DOOR",
     "Front Door",
     "FrontDoorTimingCheckBox",
     false,
     {{{"FrontDoorCloseTiming", "LBL_TIMING_FRONT_DOOR_CLOSE", "Close"}}},
     {{{NCylinderTest::kFrontDoor, nullptr, "FrontDoorCloseTiming"}, {-1, nullptr, nullptr}}}},
    {"LensClampTimingGroupBox",
     "GBX_TIMING_LENS_CLAMP",
     "Lens Clamp",
     "LensClampTimingCheckBox",
     false,
     {{{"LensClampOpenTiming", "LBL_TIMING_LENS_CLAMP_OPEN", "Open"},
       {"LensClampCloseTiming", "LBL_TIMING_LENS_CLAMP_CLOSE", "Close"}}},
     {{{NCylinderTest::kLensClamp, "LensClampOpenTiming", "LensClampCloseTiming"},
       {-1, nullptr, nullptr}}}},
    {"ProbeTimingGroupBox",
     "GBX_TIMING_PROBE",
     "Probe",
     "ProbeTimingCheckBox",
     false,
     {{{"ProbeRaiseTiming", "LBL_TIMING_PROBE_RAISE", "Raise"},
       {"ProbeLowerTiming", "LBL_TIMING_PROBE_LOWER", "Lower"},
       {"ProbeOpenTiming", "LBL_TIMING_PROBE_OPEN", "Open"},
       {"ProbeCloseTiming", "LBL_TIMING_PROBE_CLOSE", "Close"}}},
     {{{NCylinderTest::kProbe, "ProbeLowerTiming", "ProbeRaiseTiming"},
       {NCylinderTest::kProbeTips, "ProbeCloseTiming", "ProbeOpenTiming"}}}},
    {"SpindleClampTimingGroupBox",
     "GBX_TIMING_SPINDLE_CLAMP",
     "Spindle Clamp",
     "SpindleClampTimingCheckBox",
     false,
     {{{"SpindleClampOpenTiming", "LBL_TIMING_SPINDLE_CLAMP_OPEN", "Open"},
       {"SpindleClampCloseTiming", "LBL_TIMING_SPINDLE_CLAMP_CLOSE", "Close"}}},
     {{{NCylinderTest::kSpindleClamp, "SpindleClampOpenTiming", "SpindleClampCloseTiming"},
       {-1, nullptr, nullptr}}}},
    {"ToolStoreTimingGroupBox",
     "GBX_TIMING_TOOL_STORE",
     "Tool Store",
     "ToolStoreTimingCheckBox",
     false,
     {{{"ToolStoreOpenTiming", "LBL_TIMING_TOOL_STORE_OPEN", "Open"},
       {"ToolStoreCloseTiming", "LBL_TIMING_TOOL_STORE_CLOSE", "Close"},
       {"ToolStoreExtendTiming", "LBL_TIMING_TOOL_STORE_EXTEND", "Extend"},
       {"ToolStoreRetractTiming", "LBL_TIMING_TOOL_STORE_RETRACT", "Retract"}}},
     {{{NCylinderTest::kToolStoreDoor, "ToolStoreOpenTiming", "ToolStoreCloseTiming"},
       {NCylinderTest::kToolStoreCarriage, "ToolStoreExtendTiming", "ToolStoreRetractTiming"}}}},
    {"VacuumTimingGroupBox",
     "GBX_TIMING_VACUUM",
     "Vacuum",
     "VacuumTimingCheckBox",
     false,
     {{{"VacuumOnTiming", "LBL_TIMING_VACUUM_ON", "On"},
       {"VacuumOffTiming", "LBL_TIMING_VACUUM_OFF", "Off"}}},
     {{{NCylinderTest::kVacuum, "VacuumOnTiming", "VacuumOffTiming"}, {-1, nullptr, nullptr}}}},
    {"AutomationDoorTimingGroupBox",
     "GBX_TIMING_AUTOMATION_DOOR",
     "Automation Door",
     "AutomationDoorTimingCheckBox",
     true,
     {{{"AutomationDoorOpenTiming", "LBL_TIMING_AUTOMATION_DOOR_OPEN", "Open"},
       {"AutomationDoorCloseTiming", "LBL_TIMING_AUTOMATION_DOOR_CLOSE", "Close"}}},
     {{{NCylinderTest::kLoaderDoor, "AutomationDoorOpenTiming", "AutomationDoorCloseTiming"},
       {-1, nullptr, nullptr}}}},
    {"AutomationArmTimingGroupBox",
     "GBX_TIMING_AUTOMATION_ARM",
     "Automation Arm",
     "AutomationArmTimingCheckBox",
     true,
     {{{"AutomationArmUpTiming", "LBL_TIMING_AUTOMATION_ARM_UP", "Up"},
       {"AutomationArmDownTiming", "LBL_TIMING_AUTOMATION_ARM_DOWN", "Down"}}},
     {{{NCylinderTest::kArm, "AutomationArmUpTiming", "AutomationArmDownTiming"},
       {-1, nullptr, nullptr}}}},
    {"AutomationPivotTimingGroupBox",
     "GBX_TIMING_AUTOMATION_PIVOT",
     "Automation Pivot",
     "AutomationPivotTimingCheckBox",
     true,
     {{{"AutomationPivotInTiming", "LBL_TIMING_AUTOMATION_PIVOT_IN", "In"},
       {"AutomationPivotOutTiming", "LBL_TIMING_AUTOMATION_PIVOT_OUT", "Out"}}},
     {{{NCylinderTest::kArmPivot, "AutomationPivotInTiming", "AutomationPivotOutTiming"},
       {-1, nullptr, nullptr}}}},
    {"AutomationSlideTimingGroupBox",
     "GBX_TIMING_AUTOMATION_SLIDE",
     "Automation Slide",
     "AutomationSlideTimingCheckBox",
     true,
     {{{"AutomationSlideInTiming", "LBL_TIMING_AUTOMATION_SLIDE_IN", "In"},
       {"AutomationSlideOutTiming", "LBL_TIMING_AUTOMATION_SLIDE_OUT", "Out"}}},
     {{{NCylinderTest::kSlide, "AutomationSlideInTiming", "AutomationSlideOutTiming"},
       {-1, nullptr, nullptr}}}},
    {"AutomationCupTimingGroupBox",
     "GBX_TIMING_AUTOMATION_CUP",
     "Automation Cup",
     "AutomationCupTimingCheckBox",
     true,
     {{{"AutomationCupRawTiming", "LBL_TIMING_AUTOMATION_CUP_RAW", "Raw"},
       {"AutomationCupFinishedTiming", "LBL_TIMING_AUTOMATION_CUP_FINISHED", "Fin."}}},
     {{{NCylinderTest::kCup, "AutomationCupRawTiming", "AutomationCupFinishedTiming"},
       {-1, nullptr, nullptr}}}},
};

// Where each group stands: the Timing page's two-gauge-wide groups in the left column (the lens
// clamp above the probe), the one-gauge-wide ones in the right; the Auto Timing page's groups in
// one column.
struct TGroupPlace {
    int left;
    int top;
    int columns;
};
// Matched to kGroups by index, so a group added or moved there needs the same change here.
constexpr TGroupPlace kPlaces[] = {
    {504, 8, 1},   // front door
    {8, 8, 2},     // lens clamp
    {8, 92, 2},    // probe
    {8, 224, 2},   // spindle clamp
    {8, 308, 2},   // tool store
    {504, 92, 1},  // vacuum
    {8, 8, 2},     // automation door
    {8, 92, 2},    // arm
    {8, 176, 2},   // pivot
    {8, 260, 2},   // slide
    {8, 344, 2},   // cup
};
// Catches a missing or surplus place only; two places in the wrong order still compile.
static_assert(std::size(kPlaces) == std::size(kGroups));

constexpr int kGaugeLeft = 8;
constexpr int kGaugeTop = 24;
constexpr int kGaugeGap = 8;

// Counts the leading slots in use. The unlisted slots of a group are zero-initialised, so their
// names are null: the front door gives 1, the probe fills the array and gives 4.
size_t GaugeCount(const TTimingGroup& group) {
    size_t n = 0;
    while (n < group.gauges.size() && group.gauges[n].name != nullptr) {
        ++n;
    }
    return n;
}

// A record of a movement the test did not measure (an error ended it first): it leaves the
// gauge as it was.
bool Measured(const NTimeOutData& record) {
    // Either figure is enough: a measured time of 0 with a maximum of 1500 still counts, and only
    // a record with both at 0 is skipped.
    return record.GetMeasured() != 0 || record.GetMaximum() != 0;
}

}  // namespace

// Makes no controls and no test; CreateTimingPages must run before the methods that look up a
// gauge or a check box.
TTimingTests::TTimingTests(TDiagnosticsForm& form, TScreenContext& context,
                           TDiagnosticsMachine* machine)
    : mForm(form), mContext(context), mMachine(machine) {}

// The screen ends the test first (EndTimingTest).
TTimingTests::~TTimingTests() = default;

void TTimingTests::FitCaptions() {
    for (TTimingFrame* gauge : mGauges) {
        gauge->FitCaption();
    }
}

// May run on the test's own thread, so it reads atomics only, compares the source by address
// without using it, and leaves the work to the GUI thread. True tells the caller that the
// notification belonged to the timing test, whatever its hint.
bool TTimingTests::Notified(NObservable* source, NHint hint) {
    if (source == nullptr || source != mTimingSubject.load()) {
        return false;
    }
    if (hint == NCycle::kFinished) {
        // The number travels with the queued call, so that TimingTestEnded can tell a late call of
        // an earlier test from one of the current test.
        const uint64_t generation = mTimingGeneration.load();
        // Queued and not waited for: the GUI thread may at this moment be waiting in DetachAndWait
        // for this notification to return.
        NHandBack::PostToObjectThread(&mForm, [this, generation] { TimingTestEnded(generation); });
    }
    return true;
}

// ---------------------------------------------------------------- construction

void TTimingTests::CreateTimingPages(QWidget* timingPage, QWidget* automationPage) {
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        const TTimingGroup& group = kGroups[g];
        const TGroupPlace& place = kPlaces[g];
        QWidget* page = group.automation ? automationPage : timingPage;
        const size_t gauges = GaugeCount(group);
        // Rounded up to whole rows: the probe's 4 gauges in 2 columns give (4 + 1) / 2 = 2 rows,
        // the vacuum's 2 gauges in 1 column give 2, the front door's single gauge gives 1.
        const int rows = static_cast<int>((gauges + place.columns - 1) / place.columns);
        const int width = kGaugeLeft + place.columns * (TTimingFrame::kWidth + kGaugeGap);
        auto* box = new QGroupBox(page);
        box->setObjectName(QString::fromLatin1(group.name));
        box->setGeometry(place.left, place.top, width,
                         kGaugeTop + rows * TTimingFrame::kHeight + 6);
        box->setTitle(QString::fromUtf8(group.caption));
        mForm.Controls().Add<CGroupBoxItem>(group.key, box, QString::fromUtf8(group.caption));
        // The "Test" box keeps its caption in every language.
        auto* test = new QCheckBox(box);
        test->setObjectName(QString::fromLatin1(group.check));
        // Right-aligned in the title line: 84 from the edge and 76 wide, it leaves a margin of 8.
        test->setGeometry(width - 84, 2, 76, 20);
        test->setText(QStringLiteral("Test"));
        test->setFocusPolicy(Qt::NoFocus);
        for (size_t i = 0; i < gauges; ++i) {
            const TGaugeDeclaration& declaration = group.gauges[i];
            // Filled row by row: in the probe group gauge 2 (Open) lands in column 0 of row 1,
            // below Raise.
            const int column = static_cast<int>(i) % place.columns;
            const int row = static_cast<int>(i) / place.columns;
            auto* gauge = new TTimingFrame(box, QString::fromLatin1(declaration.name),
                                           QString::fromUtf8(declaration.caption));
            // The list only points to the gauges; each is a child of its group box, which deletes
            // it.
            mGauges.push_back(gauge);
            gauge->move(kGaugeLeft + column * (TTimingFrame::kWidth + kGaugeGap),
                        kGaugeTop + row * TTimingFrame::kHeight);
            mForm.Controls().Add<CLabelItem>(declaration.key, gauge->Label(),
                                             QString::fromUtf8(declaration.caption));
        }
    }
    // The start buttons keep their captions in every language.
    auto* start = new QPushButton(timingPage);
    start->setObjectName("StartTimingTestsButton");
    start->setGeometry(504, 232, 248, 48);
    start->setText(QStringLiteral("Start Timing Tests"));
    start->setFocusPolicy(Qt::NoFocus);
    QObject::connect(start, &QPushButton::clicked, &mForm,
                     [this] { StartTimingTestsButtonClick(); });
    auto* startAutomation = new QPushButton(automationPage);
    startAutomation->setObjectName("StartAutomationTimingTestsButton");
    startAutomation->setGeometry(504, 8, 248, 48);
    startAutomation->setText(QStringLiteral("Start Timing Tests"));
    startAutomation->setFocusPolicy(Qt::NoFocus);
    QObject::connect(startAutomation, &QPushButton::clicked, &mForm,
                     [this] { StartAutomationTimingTestsButtonClick(); });
}

// Searches the gauges of both pages by object name and returns null when none matches, which
// ShowTiming and HideTiming accept.
TTimingFrame* TTimingTests::Gauge(const char* name) const {
    for (TTimingFrame* gauge : mGauges) {
        if (gauge->objectName() == QLatin1String(name)) {
            return gauge;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- layout rules

void TTimingTests::ApplyLayoutRules() {
    // Without an automation system there is no loader type to ask for, and the automation groups
    // stay as they were built.
    if (mMachine != nullptr && mMachine->GetAutomationSystem() != nullptr) {
        const int32_t type = mMachine->GetLoaderType();
        // Loader type 1 shows no slide group, and its pivot group goes by another title.
        mForm.findChild<QGroupBox*>("AutomationSlideTimingGroupBox")->setVisible(type != 1);
        if (type == 1) {
            mForm.findChild<QGroupBox*>("AutomationPivotTimingGroupBox")
                ->setTitle(QStringLiteral("Arm Over Belt/In Machine"));
        }
    }
    // Missing settings count as no central vacuum, so the vacuum group is then shown.
    const bool central = mContext.settings != nullptr && mContext.settings->CentralVacuum != 0;
    mForm.findChild<QGroupBox*>("VacuumTimingGroupBox")->setVisible(!central);
    if (mMachine != nullptr && mMachine->GetBAxisType() == 1) {
        auto* lensClamp = mForm.findChild<QGroupBox*>("LensClampTimingGroupBox");
        lensClamp->hide();
        // Into the lens clamp's place, once.
        if (!mBAxisGroupsMoved) {
            auto* probe = mForm.findChild<QGroupBox*>("ProbeTimingGroupBox");
            // The distance is taken from the boxes themselves: 92 - 8 = 84, so the probe moves
            // from 92 to 8 and the spindle clamp from 224 to 140. The tool store below stays at
            // 308.
            const int up = probe->y() - lensClamp->y();
            for (const char* name : {"ProbeTimingGroupBox", "SpindleClampTimingGroupBox"}) {
                auto* box = mForm.findChild<QGroupBox*>(name);
                box->move(box->x(), box->y() - up);
            }
            // This method can run more than once; the flag keeps the groups from being moved
            // again.
            mBAxisGroupsMoved = true;
        }
    }
}

// ---------------------------------------------------------------- gauges

void TTimingTests::ShowTiming(TTimingFrame* gauge, const NTimeOutData& record) {
    // A null gauge is ignored, so a name that Gauge did not find costs only the display.
    if (gauge != nullptr) {
        gauge->ShowRecord(record);
    }
}

void TTimingTests::HideTiming(TTimingFrame* gauge) {
    if (gauge != nullptr) {
        gauge->HideRecord();
    }
}

void TTimingTests::HideAllTimings() {
    for (TTimingFrame* gauge : mGauges) {
        HideTiming(gauge);
    }
}

// Clears the boxes of both pages, whichever page's test was run.
void TTimingTests::ClearTimingSelection() {
    for (const TTimingGroup& group : kGroups) {
        mForm.Check(group.check)->setChecked(false);
    }
}

// ---------------------------------------------------------------- the test

bool TTimingTests::EnsureMachineReady() {
    // Callers rely on this answer before they use the machine pointer: true is returned only with
    // a machine.
    if (mMachine == nullptr) {
        return false;
    }
    // An offline machine passes without the ready check, so no restart is offered for it.
    if (mMachine->IsOffline()) {
        return true;
    }
    // Asks quietly first; only a refusal leads to the second call, whose exception carries the
    // reason to report. After a restart the loop checks again, so it ends only when the machine is
    // ready or the operator cancels.
    while (!mMachine->IsReadyToStartACycle(false, false)) {
        int32_t reason = 0;
        try {
            mMachine->IsReadyToStartACycle(true, true);
        } catch (const NException& e) {
            reason = e.GetNumber();
        }
        if (reason == 0) {
            // The second call did not throw, so there is nothing to report; the loop's condition
            // decides anew.
            continue;  // ready in the meantime
        }
        if (NDiagnostics::ReportError(reason, kNotReadyButtons) == kNotReadyCancel) {
            return false;
        }
        mMachine->RequestStart();
        TBusyBoxScreen& busy = mForm.BusyBox();
        busy.HideAbort();
        // The machine's READY closes it (the observer).
        busy.exec();
    }
    return true;
}

void TTimingTests::StartTimingTestsButtonClick() {
    StartTimingTest(false);
}

void TTimingTests::StartAutomationTimingTestsButtonClick() {
    StartTimingTest(true);
}

// Runs the ticked groups of one page only. The readiness check comes first, so a refused start
// leaves an earlier test and the gauges untouched.
void TTimingTests::StartTimingTest(bool automation) {
    mForm.GetStatusBar()->setFocus();
    if (!EnsureMachineReady()) {
        return;
    }
    // A test still held is stopped and joined before the new one: none is deleted running.
    EndTimingTest();
    mTimingTest = std::make_unique<NCylinderTest>(&mMachine->Cycles());
    for (const TTimingGroup& group : kGroups) {
        if (group.automation != automation || !mForm.Check(group.check)->isChecked()) {
            continue;
        }
        // One tick can select two tests: the probe box stands for the probe and its tips, the tool
        // store box for the door and the carriage.
        for (const TTimedTest& timed : group.tests) {
            if (timed.test >= 0) {
                mTimingTest->SelectTest(timed.test, true);
            }
        }
    }
    // Number and subject are set before the test is attached and started. A test that finished at
    // once would otherwise not be recognised by Notified, and the modal box would wait for an end
    // that was already dropped.
    mTimingGeneration.fetch_add(1);
    mTimingSubject.store(mTimingTest.get());
    mTimingTest->Attach(&mForm);
    WatchCycle(mTimingTest.get());
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3, "Timing tests started");
    mTimingTest->Start();
    TBusyBoxScreen& busy = mForm.BusyBox();
    busy.HideAbort();
    // Modal until the results close it (or a machine error does).
    if (mTimingTest != nullptr) {
        // Entered only while the test is still held: if its end has already been handled,
        // TimingTestEnded has deleted it and closed the box, and nothing would close a box opened
        // now.
        busy.exec();
    }
}

// Ends a test early and discards its results; the gauges and ticks stay. Does nothing when no test
// is held, so it can be called at any time on the GUI thread.
void TTimingTests::EndTimingTest() {
    if (mTimingTest == nullptr) {
        return;
    }
    // The subject goes first, so that a notification arriving from here on is no longer taken for
    // the test's.
    mTimingSubject.store(nullptr);
    // Detached before the stop, so the finish that the stop brings about does not reach the form.
    // The test is deleted only after WaitForEnd, when it no longer runs.
    mTimingTest->DetachAndWait(&mForm);
    mTimingTest->Stop();
    mTimingTest->WaitForEnd();
    // The watcher is cleared before the test is deleted, so it is not left with a pointer to a
    // dead object.
    WatchCycle(nullptr);
    mTimingTest.reset();
}

void TTimingTests::TimingTestEnded(uint64_t generation) {
    // Drops calls that came too late. If run 4 finished but run 5 was started before the queue was
    // served, 4 does not equal 5 and run 5 goes on undisturbed. If the test was ended without a
    // new start, the number still matches but the pointer is null.
    if (generation != mTimingGeneration.load() || mTimingTest == nullptr) {
        return;
    }
    mTimingSubject.store(nullptr);
    mTimingTest->DetachAndWait(&mForm);
    // The finish is notified by the test itself, which may still be on its way out; its results
    // are read and it is deleted only once it has ended.
    mTimingTest->WaitForEnd();
    WatchCycle(nullptr);
    mForm.CloseBusyBox();
    // Must come before the ticks are cleared, because the ticks tell it which groups to show. It
    // also deletes the test.
    WMTimingTestsDone();
    ClearTimingSelection();
}

void TTimingTests::WMTimingTestsDone() {
    if (mTimingTest == nullptr) {
        return;
    }
    // Goes through the ticked groups of both pages, not only the page that was started; Measured
    // then decides for each direction whether there is anything to show.
    for (const TTimingGroup& group : kGroups) {
        if (!mForm.Check(group.check)->isChecked()) {
            continue;
        }
        for (const TTimedTest& timed : group.tests) {
            if (timed.test < 0) {
                continue;
            }
            const NTimeOutData first = mTimingTest->GetFirstResult(timed.test);
            const NTimeOutData second = mTimingTest->GetSecondResult(timed.test);
            // The two directions are judged separately, so a test that broke off halfway still
            // shows the direction it completed. A null name, such as the front door's opening, is
            // measured but has no gauge.
            if (timed.first != nullptr && Measured(first)) {
                ShowTiming(Gauge(timed.first), first);
            }
            if (timed.second != nullptr && Measured(second)) {
                ShowTiming(Gauge(timed.second), second);
            }
        }
    }
    // An error does not suppress the results shown above. The log names the machine's error code
    // when there is one, and the cycle's own code otherwise.
    if (mTimingTest->IsInError()) {
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 2, "Timing tests ended in error %d",
                    mTimingTest->GetMachineErrorCode() != 0 ? mTimingTest->GetMachineErrorCode()
                                                            : mTimingTest->GetCycleErrorCode());
    }
    // Releasing the test also tells StartTimingTest that the end has been handled, and it makes a
    // repeated call harmless.
    mTimingTest.reset();
}

// The hook is optional. Null means that no test is watched any more, and it must be passed before
// the test is deleted.
void TTimingTests::WatchCycle(NCylinderTest* test) {
    if (mContext.watchCycle) {
        mContext.watchCycle(test);
    }
}
