// The spindle warm-up dialog over a real warm-up cycle on the in-process fake machine, the
// program clock sped up: the texts follow the cycle, the time left counts down, a completed
// warm-up is recorded and closes the dialog; Cancel asks first; a hardware error stops the
// cycle before the dialog closes; one cycle per showing.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "Qt/QtTestMain.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UiTestSupport.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/NWarmUpCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "support/FakeCycleMachine.h"

namespace {

// Generous real-time bounds: a loaded machine may hold the cycle's thread back for long.
constexpr int kGenerousMs = 240000;

// The dialog's program side, recorded.
struct WarmupRig {
    std::unique_ptr<testsupport::FakeCycleMachine> machine;
    std::function<void(int32_t, int32_t)> poster;
    int notifySets = 0;
    std::vector<NCycle*> attached;
    int detaches = 0;
    int made = 0;
    int records = 0;
    // Whether the previous cycle was gone when the next was made.
    bool overlap = false;
    NWarmUpCycle* live = nullptr;

    WarmupRig() {
        const std::string folder = std::filesystem::current_path().string();
        NMachineFolders::SetNcFolder(folder + "/mnt/");
        NMachineFolders::SetTempFolder(folder + "/temp/");
        machine = std::make_unique<testsupport::FakeCycleMachine>();
        testsupport::StockToolStore(*machine);
    }

    TWarmupHooks Hooks() {
        TWarmupHooks hooks;
        hooks.setNotifyForm = [this](std::function<void(int32_t, int32_t)> post) {
            ++notifySets;
            poster = std::move(post);
        };
        hooks.attachCycle = [this](NCycle* cycle) { attached.push_back(cycle); };
        hooks.detachCycle = [this] { ++detaches; };
        hooks.makeCycle = [this](int32_t kind) {
            ++made;
            auto cycle = std::make_unique<NWarmUpCycle>(machine.get(), kind);
            live = cycle.get();
            return cycle;
        };
        hooks.recordWarmup = [this] { ++records; };
        return hooks;
    }
};

// Hears a cycle's end.
struct FinishSeen : NObserver {
    std::atomic<bool> finished{false};
    void Update(NObservable*, NHint hint) override {
        if (hint == NCycle::kFinished) {
            finished.store(true);
        }
    }
};

}  // namespace

class WarmupFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(200.0); }
    void cleanup() { NUtils::NClock::SetSpeed(1.0); }

    void FormatsTheTimeLeft() {
        QCOMPARE(FormatMinutesSeconds("%d:%02d remaining", 245), QString("4:05 remaining"));
        QCOMPARE(FormatMinutesSeconds("%d:%02d remaining", 0), QString("0:00 remaining"));
        QCOMPARE(FormatMinutesSeconds("%d:%02d remaining", 600), QString("10:00 remaining"));
        QCOMPARE(FormatMinutesSeconds("noch %d min %d s", 61), QString("noch 1 min 1 s"));
    }

    // The program's hooks: the cycle over the machine, and a completed warm-up writes today's
    // day number into the settings file.
    void TheProgramsHooks() {
        WarmupRig rig;
        std::filesystem::create_directories("setup");
        NSetup& settings = NSetup::Program();
        const int32_t before = settings.LastWarmup;
        TWarmupHooks hooks =
            TWarmupHooks::ForMachine(rig.machine.get(), settings, [] { return 46000; });
        std::unique_ptr<NWarmUpCycle> cycle = hooks.makeCycle(2);
        QVERIFY(cycle != nullptr);
        QCOMPARE(cycle->GetTotalSeconds(), 600);
        hooks.recordWarmup();
        QCOMPARE(settings.LastWarmup, 46000);
        std::ifstream file(settings.FilePath());
        std::stringstream text;
        text << file.rdbuf();
        QVERIFY(text.str().find("LastWarmup=46000") != std::string::npos);
        settings.LastWarmup = before;
    }

    void StatusesFollowTheSteps() {
        const QStringList expected{"",
                                   "STR_CLOSING_DOOR",
                                   "STR_RAISE_LOWER_LENS_CLAMP",
                                   "STR_RAISE_LOWER_LENS_CLAMP",
                                   "STR_RAISE_LOWER_LENS_CLAMP",
                                   "STR_RAISE_LOWER_LENS_CLAMP",
                                   "STR_LOADING_TOOL",
                                   "STR_MOVING_TO_WARMUP_POSITION",
                                   "STR_MOVING_TO_WARMUP_POSITION",
                                   "STR_RUNNING_MOTOR_AT",
                                   "STR_RUNNING_MOTOR_AT",
                                   "STR_RUNNING_MOTOR_AT",
                                   "STR_STOPPING_WARMUP",
                                   "STR_STOPPING_WARMUP",
                                   "STR_STOPPING_WARMUP",
                                   "STR_STOPPING_WARMUP",
                                   "STR_STOPPING_WARMUP_TOOL_MISSING",
                                   ""};
        for (int state = 0; state < expected.size(); ++state) {
            QCOMPARE(QString(WarmupStatusKey(state)), expected[state]);
        }
    }

    // A full five-minute warm-up: the statuses follow the cycle's steps, the time left counts
    // down while the motor runs, the warm-up is recorded and the dialog closes.
    void AFullWarmUpIsRecordedAndCloses() {
        // Slower than the other cases: the five spinning minutes last six real seconds.
        NUtils::NClock::SetSpeed(50.0);
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        TWarmupForm form(rig.Hooks(), nullptr);
        form.SetWarmupKind(1);
        QStringList statuses;
        QStringList times;
        int largestBar = -1;
        QObject::connect(form.GetWarmupTimer(), &QTimer::timeout, &form, [&] {
            const QString status = form.GetStatusLabel()->text();
            if (statuses.isEmpty() || statuses.back() != status) {
                statuses << status;
            }
            if (!form.GetTimeLabel()->text().isEmpty()) {
                times << form.GetTimeLabel()->text();
                largestBar = std::max(largestBar, form.GetProgressBar()->value());
            }
        });
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() != nullptr, kGenerousMs);
        QCOMPARE(rig.notifySets, 1);
        QCOMPARE(rig.attached.size(), size_t{1});
        QCOMPARE(rig.attached[0], static_cast<NCycle*>(rig.live));
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kGenerousMs);
        QCOMPARE(rig.records, 1);
        QVERIFY2(form.GetCycle() == nullptr, "the ended cycle is deleted at the finish");
        QVERIFY(rig.detaches >= 2);
        QVERIFY(!form.GetWarmupTimer()->isActive());
        // Steps may pass between two ticks on a loaded machine: what shows keeps the cycle's
        // order, the motor is seen running, and the finish says so.
        const QStringList order{"Closing door...",
                                "Loading Tool...",
                                "Moving to warmup position...",
                                "Raising/lowering lens clamp...",
                                "Moving to warmup position...",
                                "Running motor at 15,000 RPM.",
                                "Running motor at 24,000 RPM.",
                                "Running motor at 30,000 RPM.",
                                "Stopping warmup...Please wait.",
                                "Closing door...",
                                "Stopping warmup...Please wait."};
        int at = 0;
        for (const QString& status : statuses) {
            while (at < order.size() && order[at] != status) {
                ++at;
            }
            QVERIFY2(at < order.size(), qPrintable("out of order: " + statuses.join(" | ")));
        }
        QVERIFY2(statuses.join("|").contains("Running motor at"), qPrintable(statuses.join("|")));
        QCOMPARE(statuses.back(), QString("Stopping warmup...Please wait."));
        QVERIFY(!times.isEmpty());
        const QRegularExpression shape("^\\d+:\\d\\d remaining$");
        int previous = 300;
        for (const QString& time : times) {
            QVERIFY2(shape.match(time).hasMatch(), qPrintable(time));
            const QStringList parts = time.split(' ').front().split(':');
            const int seconds = parts[0].toInt() * 60 + parts[1].toInt();
            QVERIFY2(seconds <= previous, "the time left counts down from 5:00");
            previous = seconds;
        }
        QVERIFY2(largestBar > 200, "the bar fills while the motor runs");
        QCOMPARE(form.GetProgressBar()->maximum(), 300);
    }

    // Cancel asks first: No leaves the warm-up running; Yes and the box's Cancel both stop it,
    // and the dialog waits for the cycle's end before it closes. Escape is the Cancel button.
    void CancelAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<bool>("escape");
        QTest::newRow("No") << 7 << false << false;
        QTest::newRow("Yes") << 6 << true << false;
        QTest::newRow("the box's Cancel") << 2 << true << false;
        QTest::newRow("Escape, No") << 7 << false << true;
        QTest::newRow("Escape, Yes") << 6 << true << true;
    }
    void CancelAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, stops);
        QFETCH(bool, escape);
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        boxes->QueueAnswer(answer);
        auto form = std::make_unique<TWarmupForm>(rig.Hooks(), nullptr);
        // Ninety minutes: the motor still runs when the test presses Cancel.
        form->SetWarmupKind(4);
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->GetCycle() != nullptr && form->GetCycle()->GetStep() >= 9,
                                 kGenerousMs);
        if (escape) {
            QTest::keyClick(form.get(), Qt::Key_Escape);
        } else {
            form->GetCancelButton()->click();
        }
        const auto shown = boxes.Shown();
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(QString::fromStdString(shown[0].caption), QString("Cancel Warmup?"));
        QCOMPARE(shown[0].flags, TWarmupForm::kCancelBoxFlags);
        if (!stops) {
            QVERIFY(!form->GetCycle()->IsStopping());
            QVERIFY(form->GetCancelButton()->isEnabled());
            QVERIFY(form->GetWarmupTimer()->isActive());
            QVERIFY(form->isVisible());
            // The dialog going away stops its cycle and waits for its end.
            form.reset();
            QVERIFY(rig.machine->GetSpindle()->IsOff());
            return;
        }
        QVERIFY(form->GetCycle()->IsStopping());
        QVERIFY(!form->GetCancelButton()->isEnabled());
        QVERIFY(!form->GetWarmupTimer()->isActive());
        QCOMPARE(form->GetStatusLabel()->text(), QString("Stopping warmup...Please wait."));
        QVERIFY(form->GetTimeLabel()->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), kGenerousMs);
        QVERIFY(form->GetCycle() == nullptr);
    }

    // The hardware monitor's message (from its own thread) stops a cycle that still runs, for a
    // machine error as for a cycle error, and closes the dialog; the warm-up is not recorded.
    void AHardwareErrorStopsTheCycleAndCloses_data() {
        QTest::addColumn<int>("machineError");
        QTest::addColumn<int>("cycleError");
        QTest::newRow("machine error") << 11105 << 0;
        QTest::newRow("cycle error") << 0 << 6302;
    }
    void AHardwareErrorStopsTheCycleAndCloses() {
        QFETCH(int, machineError);
        QFETCH(int, cycleError);
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        TWarmupForm form(rig.Hooks(), nullptr);
        form.SetWarmupKind(4);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() != nullptr && form.GetCycle()->GetStep() >= 9,
                                 kGenerousMs);
        NWarmUpCycle* cycle = form.GetCycle();
        std::thread monitor([&] { rig.poster(machineError, cycleError); });
        monitor.join();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kGenerousMs);
        QVERIFY2(form.GetCycle() == nullptr || cycle->IsStopping(),
                 "the cycle was stopped before the dialog closed");
        // The cycle's end arrives afterwards: the cycle goes, nothing is recorded.
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() == nullptr, kGenerousMs);
        QCOMPARE(rig.records, 0);
    }

    // The caption and the status texts come from the dialog's own section of the tables.
    void TheDialogShowsTheTablesTexts() {
        uitest::LanguageScope german(2);
        TWarmupForm form(TWarmupHooks{}, CLanguage::Current());
        form.show();
        QCOMPARE(form.windowTitle(), QString("Spindel-Warmlauf"));
        for (const CTextItem* item : form.GetItems()) {
            if (item->GetKey() == "STR_CLOSING_DOOR") {
                QCOMPARE(static_cast<const CStringItem*>(item)->GetText(),
                         QString("Tür wird geschlossen…"));
            }
        }
        form.hide();
    }

    // Each showing opens on the warm-up's first step, before the cycle has said anything: never
    // an empty bar with no text, nor the text the last showing ended with.
    void EachShowingOpensOnTheFirstStep() {
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        TWarmupForm form(rig.Hooks(), nullptr);
        form.SetWarmupKind(4);
        form.show();
        QCOMPARE(form.GetStatusLabel()->text(), QString("Closing door..."));
        QVERIFY(form.GetTimeLabel()->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() != nullptr, kGenerousMs);
        rig.poster(11105, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kGenerousMs);
        form.GetStatusLabel()->setText("Stopping warmup...Please wait.");
        form.show();
        QCOMPARE(form.GetStatusLabel()->text(), QString("Closing door..."));
        QCOMPARE(form.GetProgressBar()->value(), 0);
        rig.poster(11105, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kGenerousMs);
    }

    // A second activation of the same showing starts nothing; the next showing deletes the
    // ended cycle before it makes its own.
    void OneCyclePerShowing() {
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        TWarmupForm form(rig.Hooks(), nullptr);
        form.SetWarmupKind(4);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() != nullptr, kGenerousMs);
        form.FormActivate();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&form, &activate);
        QCoreApplication::processEvents();
        QCOMPARE(rig.made, 1);
        rig.poster(11105, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kGenerousMs);
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(rig.made, 2, kGenerousMs);
        QCOMPARE(rig.notifySets, 2);
        QVERIFY(form.GetCycle() != nullptr);
        QCOMPARE(static_cast<NWarmUpCycle*>(form.GetCycle()), rig.live);
    }

    // A hardware error closed the showing; its stopped cycle's completion was posted before the
    // dialog showed again, so it waits in the queue ahead of the new showing's activation. It
    // belongs to the showing that ended: the new one stays open and starts its own cycle.
    void ACompletionQueuedBeforeTheNextShowingLeavesItAlone() {
        WarmupRig rig;
        uitest::ScriptedBoxes boxes;
        FinishSeen seen;
        TWarmupForm form(rig.Hooks(), nullptr);
        form.SetWarmupKind(4);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.GetCycle() != nullptr, kGenerousMs);
        // Attached after the dialog, so it hears the end once the dialog has posted it.
        rig.live->Attach(&seen);
        rig.poster(11105, 0);
        // Only the error's message: the dialog stops its cycle and closes.
        QCoreApplication::sendPostedEvents(&form, TJobMessageEvent::EventType());
        QVERIFY(!form.isVisible());
        // The completion is posted, not handled: no event is processed while waiting.
        for (int waited = 0; !seen.finished.load() && waited < kGenerousMs; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QVERIFY(seen.finished.load());
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(rig.made, 2, kGenerousMs);
        QVERIFY(form.isVisible());
        QCOMPARE(static_cast<NWarmUpCycle*>(form.GetCycle()), rig.live);
        QCOMPARE(rig.records, 0);
    }
};

TARVO_QT_TEST(WarmupFormTest)
#include "WarmupFormTest.moc"
