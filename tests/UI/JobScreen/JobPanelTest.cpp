// The job screen's panel on the offscreen platform: the Start panel, the editing lock, the
// operation mode and options, and the lens panels' drawing.

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <cmath>
#include <functional>
#include <thread>

#include "JobScreenFixture.h"
#include "JobScreenTexts.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NClock.h"

using jobtest::ScreenFixture;

namespace {

using jobtest::MakeEllipse;
using jobtest::TextOf;
using jobtest::TextsOf;
using uitest::Touch;

}  // namespace

// ---- Start panel, editing lock, operation mode, options ------------------------------------

class JobPanelTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this slot before each test function and each data row. The clock speed and the
    // set-up's Automation belong to the whole process, so a value left by one test would otherwise
    // reach the next.
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().Automation = 0;
    }

    // The panel's state from the job, the machine and the running cycles.
    void StartPanelStates_data() {
        // A row's values are matched to these columns by position, while QFETCH finds them by name
        // and type, so a column that is added or moved has to change in all three places. The
        // expected state travels as int.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("machine");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("automation");
        QTest::addColumn<int>("loader");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        using S = TStartStopPanel::TPanelState;
        // This row is the base case: a valid job on a present, unlocked and ready machine gives
        // green. The rows below change it to reach the other states.
        QTest::newRow("ready") << true << true << false << true << false << 0 << int(S::Green)
                               << "Start";
        // Only `ready` differs from the first row, and that alone turns the panel yellow with
        // another caption.
        QTest::newRow("not homed")
            << true << true << false << false << false << 0 << int(S::Yellow) << "Reset";
        // Without a valid job the ready machine gives grey, and the caption stays "Start" on the
        // disabled button.
        QTest::newRow("no job") << false << true << false << true << false << 0 << int(S::Grey)
                                << "Start";
        QTest::newRow("cycle running")
            << true << true << true << false << false << 0 << int(S::Red) << "Stop";
        QTest::newRow("no machine")
            << true << false << false << false << false << 0 << int(S::Grey) << "Start";
        // The job is invalid and the machine unlocked, which would give grey as in "no job". Red
        // is expected because automation runs with loader type 2, so the running loader has to win
        // over the missing job; otherwise the operator could not stop it.
        QTest::newRow("blockless loader running, unlocked")
            << false << true << false << true << true << 2 << int(S::Red) << "Stop";
    }
    void StartPanelStates() {
        QFETCH(bool, valid);
        QFETCH(bool, machine);
        QFETCH(bool, locked);
        QFETCH(bool, ready);
        QFETCH(bool, automation);
        QFETCH(int, loader);
        QFETCH(int, state);
        QFETCH(QString, caption);
        ScreenFixture f;
        gJob->SetValid(valid);
        f.environment.machine = machine;
        f.environment.locked = locked;
        f.environment.ready = ready;
        f.environment.loaderType = loader;
        f.form->Panel().SetAutomationRunning(automation);
        // The tick is called directly after all inputs are set, so the state, caption and enabling
        // below follow from this row's values without waiting for a timer.
        f.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(int(f.form->Panel().GetPanelState()), state);
        auto* panel = static_cast<QPushButton*>(f.form->FindControl("StartStopPanel"));
        QCOMPARE(panel->text(), caption);
        // Grey is the one state in which the panel takes no touch; yellow and red must stay
        // enabled for the reset and the stop. The eye field goes the other way: it is locked in
        // red and stays editable in green, yellow and grey.
        QCOMPARE(panel->isEnabled(), state != int(TStartStopPanel::TPanelState::Grey));
        QCOMPARE(f.form->FindControl("EyeEdit")->isEnabled(),
                 state != int(TStartStopPanel::TPanelState::Red));
    }

    // The panel's caption keeps the screen's font whatever colour its states give it, a cycle's
    // run and a stop on the panel included.
    void ThePanelKeepsTheScreensFontThroughItsStates() {
        ScreenFixture f;
        auto* panel = static_cast<QPushButton*>(f.form->FindControl("StartStopPanel"));
        // QFontInfo gives the size of the font really used. QFont::pixelSize() returns -1 for a
        // font set in points, so comparing that could hide a change.
        const int pixels = QFontInfo(f.form->font()).pixelSize();
        f.environment.machine = true;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(QFontInfo(panel->font()).pixelSize(), pixels);
        f.environment.locked = true;
        f.environment.ready = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        // The button is stripped of its style sheet and disabled by hand, so the next tick has to
        // bring it back to green from a bare state. The font size must come out the same as on the
        // first green.
        panel->setStyleSheet("");
        panel->setEnabled(false);
        f.environment.locked = false;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        QCOMPARE(QFontInfo(panel->font()).pixelSize(), pixels);
    }

    // A field locked by a running cycle takes no key from a keyboard (which reaches the screen
    // past the disabled keypad); unlocked, the same keys change it. The field keys still move.
    void LockedFieldsTakeNoKeys() {
        ScreenFixture f;
        f.environment.machine = true;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        // The size field gets the focus while the screen is still unlocked, so the keys sent under
        // the lock are aimed at a field that would otherwise accept them.
        f.form->FocusItem(f.form->Fields().mSizeItem);
        QCOMPARE(f.form->GetCurrentItem(), static_cast<CTextItem*>(f.form->Fields().mSizeItem));
        const NEdge* edge = gJob->GetRightEye()->GetFinishedLens()->GetEdge();
        const double before = edge->GetSize();
        f.environment.locked = true;
        f.environment.ready = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        // A digit followed by Enter is a complete entry, so a lock that let keys through would
        // show in the edge's size. Both values are cast to uint16_t because a braced list in a
        // range-for needs one common type.
        for (uint16_t key : {uint16_t('3'), uint16_t(NKeyCode::Enter)}) {
            f.form->HandleKey(key);
        }
        QCOMPARE(edge->GetSize(), before);
        // Moving between fields has to work under the lock. It also takes the focus off the size
        // field, which is why the field is focused again after the unlock.
        f.form->HandleKey(NKeyCode::FieldDown);
        QVERIFY(f.form->GetCurrentItem() != static_cast<CTextItem*>(f.form->Fields().mSizeItem));
        f.environment.locked = false;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        f.form->FocusItem(f.form->Fields().mSizeItem);
        for (uint16_t key : {uint16_t('3'), uint16_t(NKeyCode::Enter)}) {
            f.form->HandleKey(key);
        }
        // This is the counterpart of the locked check: the same two keys must now change the size.
        // Without it the test would also pass if the keys had no effect at all.
        QVERIFY(edge->GetSize() != before);
    }

    // Every control the operator touches lies clear of the keypad, whichever side frame shows,
    // and the keypad lies above the screen's panels, so a touch on a key reaches the key.
    void NoControlLiesUnderTheKeypad() {
        ScreenFixture f;
        QWidget* keypad = f.form->GetKeypad();
        QVERIFY(keypad != nullptr);
        // geometry() is relative to the keypad's parent. It can be compared with the control areas
        // below, which are mapped to the form, as long as the keypad is a direct child of the
        // form.
        const QRect keys = keypad->geometry();
        using Side = TJobForm::TSideFrame;
        // Controls in a hidden frame are skipped by the visibility test below, so each side frame
        // has to be shown in turn for its own controls to be checked.
        for (const Side side : {Side::Drill, Side::Preview, Side::Generator}) {
            f.form->ShowSideFrame(side);
            for (QWidget* w : f.form->findChildren<QWidget*>()) {
                // The base classes cover the derived controls, for example check boxes and push
                // buttons through QAbstractButton. Labels and group boxes are left out, since they
                // take no input and may reach under the keypad.
                const bool touchable = qobject_cast<QAbstractButton*>(w) != nullptr ||
                                       qobject_cast<QLineEdit*>(w) != nullptr ||
                                       qobject_cast<QComboBox*>(w) != nullptr ||
                                       qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
                                       qobject_cast<QTextEdit*>(w) != nullptr;
                // The keypad's own keys are buttons too and would overlap it by definition.
                // isVisibleTo(form) tells whether a control would show once the form does;
                // isVisible() would be false for children of a form not yet shown, and the loop
                // would then check nothing.
                if (!touchable || keypad->isAncestorOf(w) || !w->isVisibleTo(f.form.get())) {
                    continue;
                }
                const QRect area(w->mapTo(f.form.get(), QPoint(0, 0)), w->size());
                QVERIFY2(!area.intersects(keys),
                         qPrintable(w->objectName() + " lies under the keypad"));
            }
        }
        // Above every sibling: the last child of the form is drawn on top and takes the touch.
        f.form->show();
        // childAt() returns the innermost widget at the point, which may be a key rather than the
        // keypad itself, so a descendant counts as a hit too.
        const QPoint middle = keys.center();
        QCOMPARE(f.form->childAt(middle) == keypad || keypad->isAncestorOf(f.form->childAt(middle)),
                 true);
    }

    // The machine's new part state closes the busy box on the GUI thread, unless the warm-up
    // dialog shows; other hints and other sources do not.
    void MachineStateClosesTheBusyBox() {
        // The machine outlives the screen, as in the program.
        NObservable machine;
        NObservable other;
        ScreenFixture f;
        int closed = 0;
        bool warmup = false;
        bool onGuiThread = false;
        TJobScreenSlots screens;
        // The callback counts its calls and compares the calling thread with the one the form
        // belongs to, because widgets may be touched only from the GUI thread.
        screens.closeBusyBox = [&] {
            ++closed;
            onGuiThread = QThread::currentThread() == f.form->thread();
        };
        screens.warmupVisible = [&warmup] { return warmup; };
        f.form->SetSlots(screens);
        f.form->SetMachineSubject(&machine);
        std::vector<NHint> forwarded;
        f.form->SetCycleObserver(
            [&forwarded](NObservable*, NHint hint) { forwarded.push_back(hint); });
        // The hint arrives on a foreign thread. The wait below keeps this thread's event loop
        // turning, so a call queued to the GUI thread can run. Joining first would block that
        // loop, and would hang if Update waited for the GUI thread.
        std::thread notifier([&] { f.form->Update(&machine, 2); });
        QTRY_COMPARE_WITH_TIMEOUT(closed, 1, 30000);
        notifier.join();
        QVERIFY(onGuiThread);
        // Hint 1 is not the part state, and the following hint 2 comes while the warm-up dialog
        // shows, so the count must stay at the 1 left by the notifier thread.
        f.form->Update(&machine, 1);
        warmup = true;
        f.form->Update(&machine, 2);
        QCOMPARE(closed, 1);
        // A hint from another source goes to the cycle observer. The list must hold exactly 6,
        // which also shows that the machine's own hints 2, 1 and 2 were not forwarded.
        f.form->Update(&other, 6);
        QCOMPARE(forwarded, (std::vector<NHint>{6}));
    }

    // Entering green posts one redraw; the following ticks post none.
    void GreenRedrawsOnce() {
        ScreenFixture f;
        f.environment.machine = true;
        f.environment.ready = true;
        // Redraws still pending from building the screen are worked off before the count is taken;
        // otherwise they would be counted as the green state's redraw.
        f.Pump();
        const int before = f.form->GetRedrawCount();
        f.form->Panel().StartStopButtonTimerTimer();
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
        // The panel is already green, so these ticks bring no change of state. A redraw on each
        // tick instead of on entry would raise the count to before + 3.
        f.form->Panel().StartStopButtonTimerTimer();
        f.form->Panel().StartStopButtonTimerTimer();
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
    }

    // A stop request outlasts the unlock of the machine while the cycle still runs, and ends
    // once it has ended; meanwhile the panel is not red.
    void StopRequestLastsUntilTheCycleEnds() {
        ScreenFixture f;
        bool cycleRuns = true;
        TJobScreenSlots screens;
        // The flag is captured by reference, so the test can end the cycle later without setting
        // the slots again.
        screens.cycleStillRuns = [&cycleRuns] { return cycleRuns; };
        f.form->SetSlots(screens);
        f.environment.machine = true;
        f.environment.locked = true;
        // StopRequested() returns a reference, so the request is made by assigning to it, without
        // a touch on the panel.
        f.form->Panel().StopRequested() = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().StopRequested());
        // A locked machine would otherwise show red with "Stop". With the stop already requested
        // the panel is grey, which is also the disabled state, so it cannot be pressed a second
        // time.
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Grey);
        // Unlocking alone must not drop the request: the cycle still runs, and forgetting the stop
        // here would lose it. The request goes at the tick that finds the machine unlocked and the
        // cycle ended.
        f.environment.locked = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().StopRequested());
        cycleRuns = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(!f.form->Panel().StopRequested());
    }

    // Pause editing keeps the edge fields and locks the eye, size, roughing and generator.
    void EditingLock() {
        ScreenFixture f;
        f.form->Panel().EnablePauseEditing();
        QVERIFY(f.form->FindControl("EdgeAngleEdit")->isEnabled());
        QVERIFY(f.form->FindControl("FinishingToolGroupBox")->isEnabled());
        QVERIFY(!f.form->FindControl("EyeEdit")->isEnabled());
        QVERIFY(!f.form->FindControl("RoughingToolGroupBox")->isEnabled());
        QVERIFY(!f.form->FindControl("DiameterEdit")->isEnabled());
        QVERIFY(f.form->FindControl("SetupButton")->isEnabled());
        // The full lock goes further than the pause: the edge angle and the set-up button, both
        // open a moment ago, are locked now, and so is the keypad.
        f.form->Panel().DisableEditing();
        QVERIFY(!f.form->FindControl("SetupButton")->isEnabled());
        QVERIFY(!f.form->FindControl("EdgeAngleEdit")->isEnabled());
        QVERIFY(!f.form->GetKeypad()->isEnabled());
        // Editing is opened from the full lock, and the diameter field, closed since the pause
        // editing, must come back as well.
        f.form->Panel().EnableEditing();
        QVERIFY(f.form->FindControl("DiameterEdit")->isEnabled());
        QVERIFY(f.form->GetKeypad()->isEnabled());
    }

    void OperationModeLabels_data() {
        // `mode` is what the machine reports and `after` what must remain once the screen has
        // shown it. They differ in the last row alone, where 6 becomes 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("probeBox");
        QTest::newRow("normal") << 0 << 0 << "" << false;
        QTest::newRow("cycle loop") << 1 << 1 << "Cycle Loop Mode Enabled" << false;
        QTest::newRow("probe repeatability")
            << 3 << 3 << "Probe Repeatability Test Mode Enabled" << true;
        QTest::newRow("slippage") << 100 << 100 << "Slippage Test Mode Enabled" << false;
        QTest::newRow("chuck loop goes back to normal") << 6 << 0 << "" << false;
    }
    void OperationModeLabels() {
        QFETCH(int, mode);
        QFETCH(int, after);
        QFETCH(QString, label);
        QFETCH(bool, probeBox);
        ScreenFixture f;
        f.environment.mode = mode;
        int32_t shown = mode;
        // The mode is passed by reference and may be changed. For 6 both `shown` and the
        // environment's mode must end at 0; correcting just one would leave the screen and the
        // machine in different modes.
        f.form->Panel().ShowOperationMode(shown);
        QCOMPARE(shown, after);
        QVERIFY2(f.environment.mode == after, "a mode the screen does not know is set back");
        auto* warning = static_cast<QLabel*>(f.form->FindControl("LoopModeWarningLabel"));
        QCOMPARE(warning->text(), label);
        // isHidden() reflects the widget's own flag, so it can be checked on a form that is not
        // shown, where isVisible() would be false in every row.
        QCOMPARE(!warning->isHidden(), !label.isEmpty());
        QCOMPARE(!f.form->FindControl("ProbeTestGroupBox")->isHidden(), probeBox);
    }

    // Polishing and safety bevels only where they can be done; "Pattern" allows neither.
    void PolishAndSafetyBevelAvailability_data() {
        QTest::addColumn<QString>("material");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("sbTool");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("polish");
        QTest::addColumn<bool>("safetyBevel");
        QTest::newRow("settings and a safety-bevel tool")
            << "CR39" << true << true << true << true << true;
        QTest::newRow("no settings for the tool")
            << "CR39" << false << true << true << false << true;
        // The name is compared exactly: "Pattern" blocks both options despite the settings and the
        // tool, while "pattern" in the next row counts as an ordinary material.
        QTest::newRow("Pattern") << "Pattern" << true << true << true << false << false;
        QTest::newRow("pattern is another name")
            << "pattern" << true << true << true << true << true;
        QTest::newRow("no safety-bevel tool") << "CR39" << true << false << true << true << false;
        // Everything speaks against both options here, yet they stay available, because the limits
        // apply to a valid job alone.
        QTest::newRow("no valid job") << "Pattern" << false << false << false << true << true;
    }
    void PolishAndSafetyBevelAvailability() {
        QFETCH(QString, material);
        QFETCH(bool, settings);
        QFETCH(bool, sbTool);
        QFETCH(bool, valid);
        QFETCH(bool, polish);
        QFETCH(bool, safetyBevel);
        ScreenFixture f;
        f.environment.materials = {{1, material.toStdString()}};
        if (settings) {
            f.environment.settings.emplace_back(1, 1, true);
        }
        // The holder's tool as the set-up's tool table records it.
        const NSetup saved = NSetup::Program();
        // The tool is entered in two places, in the set-up's table and through Install below, and
        // both have to carry type 3. The table is shared by the whole process, hence the copy kept
        // in `saved`.
        NSetup::Program().ToolTypes[5] = sbTool ? 3 : 0;
        if (sbTool) {
            f.environment.Install(6, 3, 1);
        }
        gJob->SetValid(valid);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            // Both options start switched on, so a false at the end shows that the update cleared
            // it in the job, and a true shows that it left an allowed option alone.
            eye->GetFinishedLens()->GetEdge()->GetPolishParam().SetValue(true);
            eye->GetFinishedLens()->GetEdge()->GetFrontSBParam().SetValue(true);
        }
        f.form->Fields().LoadAllItems();
        f.form->Panel().UpdatePolishOption();
        f.form->Panel().UpdateSafetyBevelOptions();
        // The set-up is restored before the checks, because a failing QCOMPARE returns from the
        // function at once and would leave the changed tool table to the tests that follow.
        NSetup::Program() = saved;
        // The control and the job have to agree: disabling the check box without clearing the
        // job's value would leave an option set that the operator can no longer switch off.
        QCOMPARE(f.form->FindControl("PolishCheckBox")->isEnabled(), polish);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->IsPolish(), polish);
        QCOMPARE(f.form->FindControl("FrontSBCheckBox")->isEnabled(), safetyBevel);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->HasFrontSafetyBevel(),
                 safetyBevel);
    }
};

// ---- Lens panels ---------------------------------------------------------------------------

class JobLensPanelTest : public QObject {
    Q_OBJECT

private:
    // Builds a feature and hands its ownership to the lens; the returned pointer does not own it.
    // For a hole the tests pass the same point as start and end, for a slot the centres of its two
    // round ends.
    static NDrillFeature* AddFeature(NLens* lens, int32_t type, double diameter, double sx,
                                     double sy, double ex, double ey) {
        auto feature = std::make_unique<NDrillFeature>();
        feature->SetFeatureType(type);
        feature->SetCoordinateSystem('C', true);
        feature->SetDiameter(diameter);
        feature->SetStartX(sx);
        feature->SetStartY(sy);
        feature->SetEndX(ex);
        feature->SetEndY(ey);
        return lens->AppendDrillFeature(std::move(feature));
    }

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // A hole's circle steps by max(1 degree, one pixel): 3.36 degrees for 10 mm, 1 for 30 mm.
    void HoleSteps_data() {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("points");
        // The scale is 3.41 pixels per mm. A 10 mm hole is 107.1 pixels around, so the step is 360
        // / 107.1 = 3.36 degrees and 108 points fit below 360.
        QTest::newRow("10 mm") << 10.0 << 108;
        QTest::newRow("30 mm: 321 pixels around, 1.12 degrees") << 30.0 << 322;
        // At 428 pixels around, one pixel would be 0.84 degrees. The step is held at 1 degree,
        // which gives 360 points; larger holes get no more.
        QTest::newRow("40 mm") << 40.0 << 360;
    }
    void HoleSteps() {
        QFETCH(double, diameter);
        QFETCH(int, points);
        ScreenFixture f;
        // CircleStep takes the radius, not the diameter: 5.0 stands for the 10 mm hole.
        QVERIFY(std::abs(NLensPanel::CircleStep(5.0) - 360.0 / (2 * M_PI * 5 * 3.41)) < 1e-12);
        NLens* lens = gJob->GetRightEye()->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        // The hole sits at the origin, so the distance of a point from (0, 0), measured below, is
        // the hole's radius.
        AddFeature(lens, 1, diameter, 0.0, 0.0, 0.0, 0.0);
        const TLensPanelView view = NLensPanel::Build(*gJob, 'R', "** Recut **");
        // Edge, hole, cross (two strips), 18 dashes.
        QCOMPARE(view.arrays.size(), size_t{1 + 1 + 2 + 18});
        // The arrays are found by their place: 0 is the edge, 1 the hole, 2 and 3 the cross, and
        // the dashes start at 4. A new item drawn before these shifts the indices here.
        QCOMPARE(int(view.arrays[1].points.size()), points);
        QCOMPARE(view.arrays[1].colour, NLensPanel::kActive);
        const double r = std::hypot(view.arrays[1].points[0].x, view.arrays[1].points[0].y);
        QVERIFY(std::abs(r - diameter / 2) < 0.5);
        QCOMPARE(view.arrays[2].colour, NLensPanel::kMarks);
        QCOMPARE(view.arrays[4].points.size(), size_t{10});
    }

    // A vertical slot (same X at both ends) draws its two half circles around its two ends.
    void VerticalSlot() {
        ScreenFixture f;
        NLens* lens = gJob->GetRightEye()->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        // The slot is 2 mm wide and runs from Y 10 down to Y 4. Equal X at both ends is the case
        // in which a slope dy / dx has no value.
        AddFeature(lens, 2, 2.0, 0.0, 10.0, 0.0, 4.0);
        const TLensPanelView view = NLensPanel::Build(*gJob, 'R', "");
        const auto& slot = view.arrays[1].points;
        QVERIFY(!slot.empty());
        double minY = 1e9, maxY = -1e9, maxAbsX = 0;
        for (const auto& p : slot) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            maxAbsX = std::max(maxAbsX, std::abs(p.x - slot[0].x * 0));
        }
        // The half circles have radius 1, so the outline must reach from 4 - 1 = 3 to 10 + 1 = 11.
        // Half circles turned inwards would reach just 4 and 10.
        QVERIFY(std::abs(minY - 3.0) < 0.01);
        QVERIFY(std::abs(maxY - 11.0) < 0.01);
    }

    // Shelf strips break at points on the centre; a shelving tool of 0 or an empty shelf
    // draws no shelf; the other eye is gray and its shelf purple.
    void ShelfAndColours() {
        ScreenFixture f;
        NEye* left = gJob->GetLeftEye();
        NLens* lens = left->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        // Points 10 to 14 lie on the centre and the other 35 at radius 20, so the shelf falls into
        // two parts.
        for (int i = 0; i < 40; ++i) {
            lens->GetShelf()->AddPoint(i >= 10 && i < 15 ? 0.0 : 20.0, i * 10.0);
        }
        left->SetShelvingTool(1);
        TLensPanelView view = NLensPanel::Build(*gJob, 'L', "");
        QVERIFY(!view.active);
        QCOMPARE(view.arrays[0].colour, NLensPanel::kShelfOther);
        QCOMPARE(view.arrays[1].colour, NLensPanel::kShelfOther);
        // The first strip holds points 0 to 9 and ends before the first point on the centre. The
        // points on the centre belong to neither strip; joining them would draw lines across the
        // lens.
        QCOMPARE(view.arrays[0].points.size(), size_t{10});
        QCOMPARE(view.arrays[1].points.size(), size_t{26});  // 15..39 and the closing point 0
        // The shelf strips come before the edge, so the edge is at index 2 here and moves to index
        // 0 when no shelf is drawn. The line loop checked below is that edge.
        QCOMPARE(view.arrays[2].colour, NLensPanel::kOther);
        left->SetShelvingTool(0);
        view = NLensPanel::Build(*gJob, 'L', "");
        QCOMPARE(view.arrays[0].kind, NLensPanel::kLineLoop);
        // An empty shelf with a shelving tool: nothing of it is drawn.
        left->SetShelvingTool(1);
        // The tool stays set and just the shape is emptied, so this covers the second reason for
        // drawing no shelf apart from the first.
        lens->GetShelf()->GetShape()->Clear();
        view = NLensPanel::Build(*gJob, 'L', "");
        QCOMPARE(view.arrays[0].kind, NLensPanel::kLineLoop);
    }

    // Labels: hidden without a valid job; the recut text for a recut eye.
    void Labels() {
        ScreenFixture f;
        gJob->GetRightEye()->GetFinishedLens()->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        gJob->GetRightEye()->SetRecut(true);
        // RedrawEyes is called directly, so the labels and views can be read at once without
        // pumping posted events.
        f.form->RedrawEyes();
        QVERIFY(!f.form->FindControl("RightSize")->isHidden());
        // For a circle of 50 mm, A, B and ED are all the diameter, and C is the circumference, 50
        // x 3.1416 = 157.08, shown with one decimal as 157.1.
        QCOMPARE(f.form->GetLensView('R').sizeText, QString("A=50.0 B=50.0 C=157.1 ED=50.0"));
        QCOMPARE(static_cast<QLabel*>(f.form->FindControl("RightSize"))->text(),
                 f.form->GetLensView('R').sizeText);
        QCOMPARE(static_cast<QLabel*>(f.form->FindControl("RightRecutLabel"))->text(),
                 QString("** Recut **"));
        gJob->SetValid(false);
        f.form->RedrawEyes();
        QVERIFY(f.form->FindControl("RightSize")->isHidden());
        // Hiding the label is not enough: the stored view must be emptied too, or the outline and
        // recut text of the former job would remain in it.
        QVERIFY(f.form->GetLensView('R').arrays.empty());
        QVERIFY(f.form->GetLensView('R').recutText.isEmpty());
    }
};

// Both classes use Q_OBJECT inside a source file, so the moc output has to be included after their
// definitions; without it their meta-objects, through which QtTest finds the slots, would be
// missing at link time.
TARVO_QT_TEST(JobPanelTest)
TARVO_QT_TEST(JobLensPanelTest)

#include "JobPanelTest.moc"
