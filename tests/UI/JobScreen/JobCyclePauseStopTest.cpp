// The job screen's cycle side on the offscreen platform, over a fake machine and a fake cycle:
// pause and stop, the editing lock until the cycle has ended and the controls taken again after
// it, the Start/Stop panel during a cycle and the hand e-stop.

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

#include "JobCyclesFixture.h"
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

using namespace jobcycles;

// ---- Pause, stop and the editing lock -------------------------------------------------------

class JobCyclePauseStopTest : public QObject {
    Q_OBJECT

private slots:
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

    // A second touch on Start/Stop within 500 ms of the touch that started the cycle is the same
    // touch bouncing, not a Stop; a touch after that stops the cycle.
    void ASecondTouchRightAfterStartIsNoStop() {
        CyclesFixture f;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QVERIFY(f.cycles->IsCycleRunning());
        FakeCycle& cycle = *f.machine.last;
        f.tick += 80;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(cycle.Count("Stop"), 0);
        QVERIFY(f.cycles->IsCycleRunning());
        f.tick += TJobCycles::kStopAfterStartMs;
        f.cycles->StartStopPanelClick();
        f.screen.Pump();
        QCOMPARE(cycle.Count("Stop"), 1);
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
};

TARVO_QT_TEST(JobCyclePauseStopTest)

#include "JobCyclePauseStopTest.moc"
