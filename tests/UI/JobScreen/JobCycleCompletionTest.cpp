// The job screen's cycle side on the offscreen platform, over a fake machine and a fake cycle:
// completion with its cycle time and bookkeeping, errors that stop the cycle, the drill
// bookkeeping of recuts, the reminders and the feed rate, the cycle loop's jobs.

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
#include "src/toolpath/NPhaseType.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using namespace jobcycles;

// ---- Completion and bookkeeping -------------------------------------------------------------

class JobCycleCompletionTest : public QObject {
    Q_OBJECT

private slots:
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

    // The frame of a cycle that met its error still ends in state 6 (its door opened, its machine
    // unlocked): the completion books nothing of it. A stopped cycle without an error books what
    // it did: the cycle when it roughed, no counter when it was stopped before it probed or cut.
    void ACycleEndedAfterItsErrorIsNotBooked() {
        const struct {
            bool inError;
            bool roughed;
            int saves;
            bool counted;
        } cases[] = {{true, true, 0, false}, {false, true, 1, true}, {false, false, 1, false}};
        for (const auto& c : cases) {
            CyclesFixture f;
            f.Start();
            FakeCycle& cycle = *f.machine.last;
            if (c.roughed) {
                cycle.phaseRuns.push_back({NPhaseType::kRoughing, 1, true});
            }
            f.Post(NJobMessage::StopCycle);
            f.screen.Pump();
            cycle.inError = c.inError;
            cycle.state = 6;
            cycle.running = false;
            cycle.NotifyFromCycleThread(6);
            f.screen.Pump();
            QCOMPARE(f.book.saves, c.saves);
            const auto counted = std::count(f.book.settings.begin(), f.book.settings.end(),
                                            std::string("CycleTotalCount"));
            QCOMPARE(counted == 1, c.counted);
            QVERIFY(!f.PauseEnabled());
        }
        // Ended in its error while it ran (no Stop): logged as what happened, and the Pause
        // button, which the cycle had enabled, reads disabled.
        testsupport::LogFolder logs;
        CyclesFixture f;
        f.Start();
        FakeCycle& cycle = *f.machine.last;
        static_cast<QPushButton*>(f.screen.form->FindControl("PauseButton"))->setEnabled(true);
        cycle.inError = true;
        cycle.state = 6;
        cycle.running = false;
        cycle.NotifyFromCycleThread(6);
        f.screen.Pump();
        QVERIFY(!f.PauseEnabled());
        QCOMPARE(logs.Count(NLogCategory::Ui, "Cycle ended in its error."), size_t{1});
        QCOMPARE(logs.Count(NLogCategory::Ui, "Cycle completed."), size_t{0});
    }

    // The mark of a cycle under way: written at its start with the job and eye, gone at its end
    // however it ended; a mark found at the next start names the job and eye, OK loads the job
    // again for that eye, and the mark goes.
    void AnInterruptedCycleIsNamedAtTheNextStart() {
        const std::string markFile = TJobCycles::TFolders{}.cycleMark;
        {
            CyclesFixture f;
            f.Start();
            const auto mark = NJobFiles::ReadCycleMark(markFile);
            QVERIFY(mark.has_value());
            QCOMPARE(mark->job, std::string(gJob->GetNumber()));
            QCOMPARE(mark->eye, 'R');
            FakeCycle& cycle = *f.machine.last;
            cycle.inError = true;
            cycle.state = 6;
            cycle.running = false;
            cycle.NotifyFromCycleThread(6);
            f.screen.Pump();
            QVERIFY(!NJobFiles::ReadCycleMark(markFile).has_value());
        }
        QVERIFY(NJobFiles::WriteCycleMark(markFile, {"0101", 'L'}));
        CyclesFixture f;
        std::string entered;
        f.screen.form->GetSlots().enterJobNumber = [&entered](const std::string& number) {
            entered = number;
        };
        f.screen.boxes->QueueAnswer(NMessageBox::kAnswerOk);
        f.screen.form->GetSlots().offerInterruptedCycle();
        const auto shown = f.screen.boxes.Shown();
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].caption, std::string("Cycle Interrupted"));
        QVERIFY2(shown[0].text.find("job 0101, left eye, did not end") != std::string::npos,
                 shown[0].text.c_str());
        QCOMPARE(entered, std::string("0101"));
        QVERIFY(!std::filesystem::exists(markFile));
        // Asked once: no mark, no box.
        f.screen.form->GetSlots().offerInterruptedCycle();
        QCOMPARE(f.screen.boxes.Shown().size(), size_t{1});
        // A mark that does not read as one is none.
        std::ofstream(markFile) << "job=../../x\neye=Q\n";
        QVERIFY(!NJobFiles::ReadCycleMark(markFile).has_value());
        NJobFiles::ClearCycleMark(markFile);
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
};

TARVO_QT_TEST(JobCycleCompletionTest)

#include "JobCycleCompletionTest.moc"
