// The calibration screen's rows over a fake calibration machine (offscreen platform): which rows
// show and where in both layouts of the B axis rows, the kinds the ticked rows give the cycle in
// its order, the Start button and the estimate, the layout check, the screen reached through the
// registry's navigation column, the hardware monitor's messages and watched cycle, and a new
// probe's flag through the registry. The spindle reference's measurement dialog: Enter on X goes
// on to Y, Esc ends without measurements, and only what was typed reaches the wizard.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Calibration/CalibrationScreenFixture.h"
#include "Items/PasswordScript.h"
#include "LayoutCheck.h"
#include "Misc/RecordingErrorHandler.h"
#include "Qt/QtTestMain.h"
#include "UI/App/MainScreens.h"
#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Calibration/CalibrationRows.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/MachineLinkView.h"
#include "UiTestSupport.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NParam.h"
#include "support/FakeCycleMachine.h"
#include "support/LogFolder.h"

using calibrationtest::Screen;

class CalibrationScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        // A cutter at position 1: the screen has no warning to give at its activation.
        mSaved = NSetup::Program();
        std::fill(std::begin(NSetup::Program().ToolTypes), std::end(NSetup::Program().ToolTypes),
                  0);
        NSetup::Program().ToolTypes[0] = 9;
    }
    void cleanup() { NSetup::Program() = mSaved; }

    // Without a cutter or a Corvan tool in the settings the screen warns once per showing, with
    // the warning icon, and stays where there is no tool screen; either tool keeps it quiet.
    void AnActivationWithoutACutterWarnsOncePerShowing_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("boxes");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("a groover") << 5 << 1;
        QTest::newRow("a cutter") << 9 << 0;
        QTest::newRow("a Corvan tool") << 12 << 0;
    }
    void AnActivationWithoutACutterWarnsOncePerShowing() {
        QFETCH(int, tool);
        QFETCH(int, boxes);
        NSetup::Program().ToolTypes[0] = 0;
        NSetup::Program().ToolTypes[6] = tool;
        uitest::ScriptedBoxes shown;
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        for (int i = 0; i < 2; ++i) {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(s.form.get(), &activate);
            QCoreApplication::processEvents();
        }
        QCOMPARE(static_cast<int>(shown.Shown().size()), boxes);
        if (boxes > 0) {
            QCOMPARE(shown.Shown()[0].caption, std::string("Verify Tool Configuration"));
            QCOMPARE(shown.Shown()[0].flags, NMessageBox::kOk | NMessageBox::kIconWarning);
        }
        QVERIFY(s.form->isVisible());
        // The next showing warns again.
        s.form->hide();
        s.form->show();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(s.form.get(), &activate);
        QCoreApplication::processEvents();
        QCOMPARE(static_cast<int>(shown.Shown().size()), 2 * boxes);
    }

    // A probe calibration the hardware monitor asks for runs at the screen's next showing, once:
    // Probe Range, Probe X & Y and Spindle Z are ticked and started (here refused for the missing
    // mill).
    void AProbeCalibrationAskedForRunsAtTheNextShowingOnce() {
        misctest::RecordingErrorHandler errors("error-history.log");
        Screen s(true);
        s.form->SetProbeCalibrationFlag();
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        QTRY_VERIFY(!errors.Codes().empty());
        QVERIFY(errors.Codes() == std::vector<int32_t>{TCalibrationForm::kNoMill});
        QVERIFY(s.machine->lastKinds == (std::vector<int32_t>{8, 12, 13}));
        for (auto step : {TCalibrationForm::kProbeRange, TCalibrationForm::kProbeXY,
                          TCalibrationForm::kSpindleZ}) {
            QVERIFY(s.Box(step)->isChecked());
        }
        s.form->hide();
        s.form->show();
        QCoreApplication::processEvents();
        QCOMPARE(errors.Codes().size(), size_t{1});
    }

    // The caption carries the test-build banner on a build that is not a release, once however
    // often the screen is shown.
    void TheCaptionCarriesTheTestBuildBannerOnce() {
        Screen s(true);
        s.form->show();
        s.form->hide();
        s.form->show();
#ifdef NDEBUG
        QCOMPARE(s.form->windowTitle(), QString("Calibration Screen"));
#else
        QCOMPARE(s.form->windowTitle(), QString("Calibration Screen - Test Build"));
#endif
    }

    // A close answered Cancel keeps the screen as it is; any other answer leaves it (the step
    // flags cleared, the cycle gone) before the program ends.
    void ACloseLeavesTheScreenUnlessCancelled() {
        int ended = 0;
        TShutdownAnswer answer = TShutdownAnswer::Cancel;
        TBlankForm::SetCloseQuestion([&answer](QWidget*) { return answer; });
        TBlankForm::SetTerminate([&ended] { ++ended; });
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.Tick(TCalibrationForm::kProbeXY);
        QVERIFY(s.form->GetCycle() != nullptr);
        s.form->close();
        QVERIFY(s.form->isVisible());
        QVERIFY(s.form->GetCycle() != nullptr);
        QCOMPARE(ended, 0);
        answer = TShutdownAnswer::Exit;
        s.form->close();
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetTerminate(nullptr);
        QCOMPARE(ended, 1);
        QVERIFY(s.form->GetCycle() == nullptr);
        s.form->show();
        QVERIFY(!s.Box(TCalibrationForm::kProbeXY)->isChecked());
    }

    // The feed label shows a feed turned down below 100 % and nothing at 100 % or more.
    void TheFeedLabelShowsAFeedBelowAHundred_data() {
        QTest::addColumn<int>("feed");
        QTest::addColumn<QString>("text");
        QTest::newRow("95") << 95 << "Feed: 95%";
        QTest::newRow("100") << 100 << "";
        QTest::newRow("120") << 120 << "";
    }
    void TheFeedLabelShowsAFeedBelowAHundred() {
        QFETCH(int, feed);
        QFETCH(QString, text);
        struct View : NShell::TMachineLinkView {
            int32_t feed = 100;
            bool HasLink() const override { return true; }
            int32_t GetFeedRate() const override { return feed; }
        } view;
        view.feed = feed;
        NShell::TMachineLinkView::SetProgram(&view);
        Screen s(true);
        auto* label = s.form->findChild<QLabel*>("FeedRateLabel");
        label->setText("unset");
        s.form->show();
        QTRY_VERIFY(label->text() != "unset");
        NShell::TMachineLinkView::SetProgram(nullptr);
        QCOMPARE(label->text(), text);
    }

    // Every prompt of the table is an item of the screen, translated with the others.
    void EveryPromptIsAnItemOfTheScreen() {
        Screen s(true);
        for (const calibration_rows::TPrompt& prompt : calibration_rows::kPrompts) {
            QVERIFY2(s.form->FindItem(prompt.key) != nullptr, prompt.key);
        }
    }

    // The flat disk's row or the B Axis row shows; the rows below move up by one pitch either
    // way; every shown row ticked gives the kinds in the cycle's order.
    void TheBAxisRowsTakeTurnsAndTheKindsFollowTheCyclesOrder_data() {
        QTest::addColumn<bool>("flatDisk");
        QTest::addColumn<int>("diskLabelTop");
        QTest::addColumn<int>("probeRangeTop");
        QTest::addColumn<QList<int>>("kinds");
        QTest::newRow("flat disk")
            << true << 275 << 310 << QList<int>{3, 4, 5, 7, 18, 8, 10, 12, 15, 13, 20, 16};
        QTest::newRow("calibration disk")
            << false << 240 << 275 << QList<int>{3, 4, 5, 7, 18, 8, 11, 10, 12, 13, 20, 16};
    }
    void TheBAxisRowsTakeTurnsAndTheKindsFollowTheCyclesOrder() {
        QFETCH(bool, flatDisk);
        QFETCH(int, diskLabelTop);
        QFETCH(int, probeRangeTop);
        QFETCH(QList<int>, kinds);
        const std::vector<int32_t> expected(kinds.begin(), kinds.end());
        Screen s(flatDisk);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        using F = TCalibrationForm;
        QCOMPARE(s.Box(F::kBAxis)->isVisible(), !flatDisk);
        QCOMPARE(s.form->GetStepLabel(F::kBAxis)->isVisible(), !flatDisk);
        QCOMPARE(s.Box(F::kBAxisAndRunout)->isVisible(), flatDisk);
        QCOMPARE(s.form->GetStepLabel(F::kBAxisAndRunout)->y(), 235);
        QCOMPARE(s.form->findChild<QLabel*>("CalibrationWithDiskLabel")->y(), diskLabelTop);
        QCOMPARE(s.form->GetStepLabel(F::kProbeRange)->y(), probeRangeTop);
        QCOMPARE(s.form->GetStepLabel(F::kCAxis)->y(), 345);
        QCOMPARE(s.form->GetStartButton()->y(), 594);
        QCOMPARE(s.form->GetStepsGroup()->height(), 674);

        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*s.form);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());

        for (int step = 0; step < F::kStepCount; ++step) {
            if (s.Box(static_cast<F::TStep>(step))->isVisible()) {
                s.Tick(static_cast<F::TStep>(step));
            }
        }
        QVERIFY(s.machine->lastKinds == expected);
        QVERIFY(s.form->SelectedKinds() == expected);
    }

    // No box: Start off, no estimate. B Axis Radius alone: Start on, still no estimate (its
    // cycle queues no wizard). A second touch unticks.
    void StartFollowsTheTicks() {
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        QVERIFY(!s.form->GetStartButton()->isEnabled());
        QVERIFY(!s.form->GetEstimatedTimeLabel()->isVisible());
        s.Tick(TCalibrationForm::kBAxisRadius);
        QVERIFY(s.Box(TCalibrationForm::kBAxisRadius)->isChecked());
        QVERIFY(s.form->GetStartButton()->isEnabled());
        QVERIFY(!s.form->GetEstimatedTimeLabel()->isVisible());
        QVERIFY(s.machine->lastKinds.empty());
        s.Tick(TCalibrationForm::kBAxisRadius);
        QVERIFY(!s.form->GetStartButton()->isEnabled());
    }

    // Install New Probe ticks the probe's calibrations; Spindle Z among them needs a mill, and
    // without one the start is refused with 6408 alone.
    void InstallNewProbeTicksTheProbesStepsAndAMissingMillRefusesTheStart() {
        misctest::RecordingErrorHandler errors("error-history.log");
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.Tick(TCalibrationForm::kToolSensor);
        s.form->findChild<QPushButton*>("InstallNewProbeButton")->click();
        using F = TCalibrationForm;
        for (int step = 0; step < F::kStepCount; ++step) {
            const bool probe = step == F::kProbeToChuck || step == F::kProbeToCalibrationPad ||
                               step == F::kProbeRange || step == F::kProbeXY ||
                               step == F::kSpindleZ || step == F::kBAxisRadius;
            QCOMPARE(s.Box(static_cast<F::TStep>(step))->isChecked(), probe);
        }
        QVERIFY(errors.Codes() == std::vector<int32_t>{TCalibrationForm::kNoMill});
        QVERIFY(!s.form->IsRunning());
    }

    // B Axis Radius alone runs a cycle without wizards: it ends, and the box is unticked. A
    // cycle the machine refuses at its start ends the run too, the selection kept.
    void AnEmptyRunEndsAndARefusedOneGivesTheBoxesBack() {
        misctest::RecordingErrorHandler errors("error-history.log");
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.Tick(TCalibrationForm::kBAxisRadius);
        s.form->GetStartButton()->click();
        QVERIFY(s.form->IsRunning());
        QVERIFY(!s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->IsRunning(), 300000);
        QVERIFY(!s.Box(TCalibrationForm::kBAxisRadius)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(s.form->GetCycle() == nullptr, 300000);
        QVERIFY(s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());

        s.parts.refusal = 6011;
        s.Tick(TCalibrationForm::kBAxisRadius);
        s.form->GetStartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->IsRunning(), 300000);
        QVERIFY(s.Box(TCalibrationForm::kBAxisRadius)->isChecked());
        QVERIFY(s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());
        QVERIFY(s.form->GetStartButton()->isEnabled());
    }

    // With "ProtectCalibration" on and the lock closed, every control that changes something
    // asks for the code first; answered with Exit, the screen is as it was: no box ticked or
    // unticked, no run, the probe's settings kept, and nothing written under setup/. A second
    // touch asks again.
    void EveryChangeAsksTheClosedLockAndExitChangesNothing_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("button");
        using F = TCalibrationForm;
        for (int step = 0; step < F::kStepCount; ++step) {
            QTest::addRow("box %d", step) << step << QString();
        }
        QTest::newRow("Start") << -1 << QString("StartButton");
        QTest::newRow("Install New Probe") << -1 << QString("InstallNewProbeButton");
    }
    void EveryChangeAsksTheClosedLockAndExitChangesNothing() {
        QFETCH(int, step);
        QFETCH(QString, button);
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectCalibration = 0;
        Screen s(true, nullptr, &lock);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        // A step ticked while the screen was open, so that Start has something to run.
        s.Tick(TCalibrationForm::kBAxisRadius);
        QCOMPARE(script.GetShownCount(), 0);
        settings.ProtectCalibration = 1;
        const auto ticks = [&s] {
            std::vector<bool> ticked;
            for (int n = 0; n < TCalibrationForm::kStepCount; ++n) {
                ticked.push_back(s.Box(static_cast<TCalibrationForm::TStep>(n))->isChecked());
            }
            return ticked;
        };
        const std::vector<bool> before = ticks();
        const std::vector<int32_t> kinds = s.form->SelectedKinds();
        const auto files = uitest::FolderBytes("setup");
        for (int touch = 1; touch <= 2; ++touch) {
            if (step >= 0) {
                QWidget* box = s.Box(static_cast<TCalibrationForm::TStep>(step));
                if (!box->isVisible()) {
                    QSKIP("the row is not shown on this machine");
                }
                s.Tick(static_cast<TCalibrationForm::TStep>(step));
            } else {
                auto* control = s.form->findChild<QPushButton*>(button);
                QVERIFY(control != nullptr);
                QVERIFY(control->isEnabled());
                control->click();
                QCoreApplication::sendPostedEvents();
            }
            QCOMPARE(script.GetShownCount(), touch);
            QVERIFY2(ticks() == before, "a refused touch ticks or unticks nothing");
            QVERIFY(s.form->SelectedKinds() == kinds);
            QVERIFY2(!s.form->IsRunning(), "a refused Start runs nothing");
            QCOMPARE(s.machine->probeResets, 0);
        }
        QVERIFY(!lock.IsUnlocked());
        QVERIFY(uitest::FolderBytes("setup") == files);
    }

    // After a run, the first touch on a step box may come before the screen's activation (with
    // no window manager the screen gets its focus back from the touch itself): the touched box
    // toggles and keeps the focus, no other box changes.
    void ATouchBeforeTheActivationTogglesTheTouchedBox() {
        misctest::RecordingErrorHandler errors("error-history.log");
        Screen s(true);
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.Tick(TCalibrationForm::kBAxisRadius);
        s.form->GetStartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->IsRunning(), 300000);
        QTRY_VERIFY_WITH_TIMEOUT(s.form->GetCycle() == nullptr, 300000);
        QVERIFY(s.Box(TCalibrationForm::kProbeToChuck)->isEnabled());
        uitest::Touch(s.Box(TCalibrationForm::kProbeToChuck));
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(s.form.get(), &activation);
        QCoreApplication::sendPostedEvents();
        for (int step = 0; step < TCalibrationForm::kStepCount; ++step) {
            QCOMPARE(s.Box(static_cast<TCalibrationForm::TStep>(step))->isChecked(),
                     step == TCalibrationForm::kProbeToChuck);
        }
        s.Tick(TCalibrationForm::kProbeToChuck);
        QVERIFY(!s.Box(TCalibrationForm::kProbeToChuck)->isChecked());
        QVERIFY(!s.Box(TCalibrationForm::kSpindleToChuck)->isChecked());
    }

    // The run's end is logged as what it was: a completed run, a run stopped by Cancel in the
    // operator's prompt, and a run the machine refused, which ends in error.
    void TheLogSaysHowTheRunEnded_data() {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("logged");
        QTest::newRow("completed") << false << 0 << "EVENT = Calibration cycle complete";
        QTest::newRow("cancelled") << true << 0 << "EVENT = Calibration cycle stopped";
        QTest::newRow("refused") << false << 6011 << "EVENT = Calibration cycle error";
    }
    void TheLogSaysHowTheRunEnded() {
        QFETCH(bool, ask);
        QFETCH(int, refusal);
        QFETCH(QString, logged);
        misctest::RecordingErrorHandler errors("error-history.log");
        uitest::ScriptedBoxes boxes;
        boxes->QueueAnswer(NMessageBox::kAnswerCancel);
        testsupport::LogFolder logs;
        Screen s(true);
        s.machine->askForTheDisk = ask;
        s.parts.refusal = refusal;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.Tick(TCalibrationForm::kBAxisRadius);
        s.form->GetStartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->IsRunning(), 300000);
        QCOMPARE(boxes.Shown().size(), ask ? size_t{1} : size_t{0});
        const std::string log = logs.Read(NLogCategory::Ui);
        QVERIFY2(log.find(logged.toStdString()) != std::string::npos, log.c_str());
        QCOMPARE(logs.Count(NLogCategory::Ui, "EVENT = Calibration cycle"), size_t{1});
    }

    // The hardware monitor: the screen takes its messages when shown and watches the run's
    // cycle from its start until the cycle goes. A cycle error it reports closes the busy box and
    // gives the boxes back before the cycle's end arrives; a machine error alone does neither.
    void TheMonitorWatchesTheRunAndACycleErrorGivesTheBoxesBack() {
        misctest::RecordingErrorHandler errors("error-history.log");
        Screen s(true);
        QObject* told = nullptr;
        std::vector<NCycle*> watched;
        s.context.monitorNotify = [&told](QObject* receiver) {
            return std::exchange(told, receiver);
        };
        s.context.watchCycle = [&watched](NCycle* cycle) { watched.push_back(cycle); };
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        QCOMPARE(told, static_cast<QObject*>(s.form.get()));
        s.Tick(TCalibrationForm::kBAxisRadius);
        QVERIFY(watched.empty());
        s.form->GetStartButton()->click();
        QVERIFY(s.form->IsRunning());
        QVERIFY(watched == std::vector<NCycle*>{s.form->GetCycle()});
        auto* busy = s.form->findChild<TBusyBoxScreen*>();
        QVERIFY(busy != nullptr && busy->isVisible());
        QVERIFY(!s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());
        // Sent, not posted: the cycle's end waits in the queue behind it.
        constexpr int32_t kHomingFailed = 30005;
        TMonitorEvent machineError(kHomingFailed, 0);
        QCoreApplication::sendEvent(s.form.get(), &machineError);
        QVERIFY(busy->isVisible());
        QVERIFY(!s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());
        TMonitorEvent cycleError(0, 6000);
        QCoreApplication::sendEvent(s.form.get(), &cycleError);
        QVERIFY(s.form->IsRunning());
        QVERIFY(!busy->isVisible());
        QVERIFY(s.Box(TCalibrationForm::kBAxisRadius)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!s.form->IsRunning(), 300000);
        QTRY_VERIFY_WITH_TIMEOUT(s.form->GetCycle() == nullptr, 300000);
        QCOMPARE(watched.size(), size_t{2});
        QCOMPARE(watched.back(), nullptr);
        // A cycle that goes without having been watched leaves the monitor alone.
        s.Tick(TCalibrationForm::kBAxisRadius);
        s.Tick(TCalibrationForm::kBAxisRadius);
        QCOMPARE(watched.size(), size_t{2});
    }

    // The monitor's reset of a new probe flags the calibration screen through the registry,
    // which makes the screen if it has not been made.
    void ANewProbeFlagsTheScreenThroughTheRegistry() {
        testsupport::FakeCycleMachine parts;
        TScreenContext context;
        context.settings = &NSetup::Program();
        context.language = [] { return CLanguage::Current(); };
        context.machine = &parts;
        TScreenRegistry registry(context);
        RegisterMainScreens(registry);
        QVERIFY(registry.Made(TScreenId::Calibration) == nullptr);
        QVERIFY(FlagProbeCalibration(registry));
        auto* screen = dynamic_cast<TCalibrationForm*>(registry.Made(TScreenId::Calibration));
        QVERIFY(screen != nullptr);
        QVERIFY(screen->IsProbeCalibrationRequested());
    }

    void TheEstimateRoundsUpToWholeMinutes() {
        const std::pair<int32_t, int> cases[] = {{0, 0}, {1, 1}, {60, 1}, {61, 2}, {600, 10}};
        for (const auto& [seconds, minutes] : cases) {
            QCOMPARE(TCalibrationForm::EstimatedMinutes(seconds), minutes);
        }
    }

    // The registry's Calibration entry is built: the frame screen's column leads there and the
    // calibration screen's leads back.
    void TheScreenIsReachedThroughTheRegistry() {
        testsupport::FakeCycleMachine parts;
        TScreenContext context;
        context.settings = &NSetup::Program();
        context.language = [] { return CLanguage::Current(); };
        context.machine = &parts;
        TScreenRegistry registry(context);
        RegisterMainScreens(registry);
        QVERIFY(registry.IsBuilt(TScreenId::Calibration));
        QVERIFY(registry.Show(TScreenId::Frame, nullptr));
        QWidget* frame = registry.Current();
        frame->findChild<QPushButton*>("CalibrationButton")->click();
        auto* screen = dynamic_cast<TCalibrationForm*>(registry.Current());
        QVERIFY(screen != nullptr);
        QVERIFY(screen->isVisible() && !frame->isVisible());
        QCOMPARE(screen->findChild<QTabBar*>("CalibrationButton")->tabText(0), QString("Calib."));
        screen->findChild<QPushButton*>("FrameButton")->click();
        QVERIFY(frame->isVisible() && !screen->isVisible());
    }

    // Keys: digits (the entry fills from the right: "700" is 7.00), 'E' Enter, '<' Esc. A field
    // never typed into hands the wizard a value it does not take (not valid): never its nominal 6.
    void TheMeasurementDialogHandsOnlyWhatWasEntered_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        constexpr double kNone = -1.0;
        QTest::newRow("both entered") << "700E550E" << true << 7.0 << 5.5;
        QTest::newRow("Enter twice") << "EE" << true << kNone << kNone;
        QTest::newRow("X only") << "700EE" << true << 7.0 << kNone;
        QTest::newRow("Y only") << "E800E" << true << kNone << 8.0;
        QTest::newRow("Esc") << "700E<" << false << kNone << kNone;
    }
    void TheMeasurementDialogHandsOnlyWhatWasEntered() {
        QFETCH(QString, keys);
        QFETCH(bool, accepted);
        QFETCH(double, x);
        QFETCH(double, y);
        uitest::ScriptedBoxes boxes;
        NDoubleParam xParam;
        NDoubleParam yParam;
        xParam.Init(6.0, 2.0, 10.0, "x");
        yParam.Init(6.0, 2.0, 10.0, "y");
        TSpindleRefToChuckForm dialog(&xParam, &yParam, nullptr);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.GetXEdit()->text(), QString("6.00"));
        QCOMPARE(dialog.GetYEdit()->text(), QString("6.00"));
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(dialog);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        for (int i = 0; i < keys.size(); ++i) {
            const QChar key = keys[i];
            const uint16_t code = key == 'E' ? 13 : key == '<' ? 27 : key.unicode();
            if (key == 'E' && i == keys.indexOf('E')) {
                QVERIFY(dialog.GetCurrentItem()->GetControl() == dialog.GetXEdit());
            }
            dialog.HandleKey(code);
            if (key == 'E' && i == keys.indexOf('E')) {
                // Enter on X goes on to Y; the dialog stays.
                QVERIFY(dialog.isVisible());
                QVERIFY(dialog.GetCurrentItem()->GetControl() == dialog.GetYEdit());
            }
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (!accepted) {
            return;
        }
        HandMeasurements(dialog, xParam, yParam);
        const auto check = [](const NDoubleParam& param, double expected) {
            if (expected < 0) {
                return !param.IsValid();
            }
            return param.IsValid() && std::abs(param.GetValue() - expected) < 1e-9;
        };
        QVERIFY2(check(xParam, x), xParam.ToText().c_str());
        QVERIFY2(check(yParam, y), yParam.ToText().c_str());
    }

private:
    NSetup mSaved;
};

TARVO_QT_TEST(CalibrationScreenTest)

#include "CalibrationScreenTest.moc"
