// The job screen's activation and the screens it leads to on the offscreen platform: the first
// activation at start-up (backup, home carriages, tool configuration, warm-up offer), the warm-up
// kinds, the tool and setup screens, a shutdown asked for by another program, the loop,
// auto-start, low-air and preview timers, and the Probe Data button.

#include <QCoreApplication>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NLensCurve.h"
#include "src/utils/core/NClock.h"

namespace {

// The machine as the screen's activation and timers see it.
class MachineEnvironment : public jobtest::FakeEnvironment {
public:
    bool online = false;
    int32_t spindleType = 0;
    bool inError = false;
    bool airLow = false;
    bool redBlinking = false;
    bool translation = false;
    bool automationInstalled = false;
    bool startButton = false;
    int block180Offsets = 0;
    int centralVacuums = 0;
    // (light, blinking) in the order they were switched.
    std::vector<std::pair<int32_t, bool>> lights;

    bool IsMachineOnline() const override { return online; }
    int32_t SpindleType() const override { return spindleType; }
    bool IsMachineInError() const override { return inError; }
    bool IsAirPressureLow() const override { return airLow; }
    bool IsRedLightBlinking() const override { return redBlinking; }
    void ShowTowerLight(int32_t light, bool blinking) override {
        lights.emplace_back(light, blinking);
    }
    bool IsTranslationMode() const override { return translation; }
    bool HasAutomationInstalled() const override { return automationInstalled; }
    bool IsStartButtonPressed() const override { return startButton; }
    void UseBlock180Offset() override { ++block180Offsets; }
    void UseCentralVacuum() override { ++centralVacuums; }
};

// Records the screen's own messages posted to it and keeps them from running.
class PostedMessages : public QObject {
public:
    explicit PostedMessages(QObject* target) : mTarget(target) { target->installEventFilter(this); }
    ~PostedMessages() override { mTarget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TJobMessageEvent::EventType()) {
            const uint32_t number = static_cast<TJobMessageEvent*>(event)->GetNumber();
            if (number != NJobMessage::RedrawJob) {
                numbers.push_back(number);
                return true;
            }
        }
        return false;
    }
    std::vector<uint32_t> Take() {
        QCoreApplication::sendPostedEvents();
        std::vector<uint32_t> taken = numbers;
        numbers.clear();
        return taken;
    }
    std::vector<uint32_t> numbers;

private:
    QObject* mTarget;
};

constexpr int32_t kToday = 46000;

// Counts the main screens asked for; the screen asked from is hidden.
class CountingNavigator : public TNavigator {
public:
    CountingNavigator(int& tools, int& setups) : mTools(tools), mSetups(setups) {}
    bool Show(TScreenId id, QWidget* from) override {
        ++(id == TScreenId::Tool ? mTools : mSetups);
        if (from != nullptr) {
            from->hide();
        }
        return true;
    }
    bool IsBuilt(TScreenId) const override { return true; }
    std::vector<std::pair<const TScreenEntry*, QWidget*>> BuildColumn(
        QWidget*, TScreenId, QRect, int, std::function<bool()>,
        const std::vector<TScreenId>&) override {
        return {};
    }

private:
    int& mTools;
    int& mSetups;
};

// A job screen over the machine environment, not shown (the tests activate it themselves), with
// every slot and every main screen it asks the navigator for counted.
struct ActivationFixture {
    MachineEnvironment environment;
    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    std::unique_ptr<TJobForm> form;
    bool splash = false;
    int machineStarts = 0;
    int busyBoxes = 0;
    int splashClosed = 0;
    int backups = 0;
    bool backupWrites = true;
    int shutDowns = 0;
    int terminations = 0;
    int toolScreens = 0;
    int setupScreens = 0;
    int loopJobs = 0;
    int starts = 0;
    int previewRedraws = 0;
    bool previewMesh = true;
    size_t finalPathPoints = 0;
    int finalPathLoads = 0;
    int finalPathClears = 0;
    std::vector<int32_t> warmups;
    bool generatorVisibleDuringProbeData = true;
    int probeDisplays = 0;
    // What the busy box's machine start clears.
    bool startClearsError = true;
    CountingNavigator navigator{toolScreens, setupScreens};
    TScreenContext context = screentest::ProgramContext();

    ActivationFixture() {
        environment.Install(1, 9, 1);
        context.navigator = &navigator;
        form = std::make_unique<TJobForm>(context, environment);
        form->SetTickSource([] { return 1000u; });
        form->Activation().SetTodaySource([] { return kToday; });
        jobtest::ScreenFixture::MakeDemoJob(*gJob);
        TJobScreenSlots screens;
        screens.splashVisible = [this] { return splash; };
        screens.closeSplash = [this] {
            ++splashClosed;
            splash = false;
        };
        screens.requestMachineStart = [this] { ++machineStarts; };
        screens.showBusyBox = [this] {
            ++busyBoxes;
            if (startClearsError) {
                environment.inError = false;
            }
        };
        screens.backupSystem = [this] {
            ++backups;
            return backupWrites;
        };
        screens.shutDown = [this] { ++shutDowns; };
        screens.terminate = [this] { ++terminations; };
        screens.showWarmup = [this](int32_t kind) { warmups.push_back(kind); };
        screens.nextLoopJob = [this] { ++loopJobs; };
        screens.pressStart = [this] { ++starts; };
        screens.previewHoldsMesh = [this] { return previewMesh; };
        screens.redrawPreviews = [this] { ++previewRedraws; };
        screens.loadFinalToolPath = [this] {
            ++finalPathLoads;
            return finalPathPoints;
        };
        screens.clearFinalToolPath = [this] { ++finalPathClears; };
        screens.showProbeData = [this](QWidget* owner) {
            ++probeDisplays;
            generatorVisibleDuringProbeData =
                static_cast<TJobForm*>(owner)->FindControl("GeneratorFrame")->isVisible();
        };
        form->SetSlots(screens);
    }

    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& box : boxes.Shown()) {
            captions.push_back(box.caption);
        }
        return captions;
    }
};

using Captions = std::vector<std::string>;
using Numbers = std::vector<uint32_t>;

}  // namespace

Q_DECLARE_METATYPE(Captions)
Q_DECLARE_METATYPE(Numbers)

class JobActivationTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().LastBackup = kToday;
        NSetup::Program().LastWarmup = kToday;
        NSetup::Program().Automation = 0;
    }

    // The first activation at start-up asks to home the carriages (online only); then a missing
    // cutter sends the operator to the tool screen, or the warm-up is offered once.
    void ActivationAsksAndOffers_data() {
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("cutterType");
        QTest::addColumn<bool>("toolConfigError");
        QTest::addColumn<Captions>("captions");
        QTest::addColumn<int>("machineStarts");
        QTest::addColumn<Numbers>("posted");
        const Captions home{"Home Carriages"};
        const uint32_t warmup = NJobMessage::CheckWarmup;
        const uint32_t tools = NJobMessage::ShowToolScreen;
        QTest::newRow("start-up online, OK homes")
            << true << true << NMessageBox::kAnswerOk << 9 << false << home << 1 << Numbers{warmup};
        QTest::newRow("start-up online, Cancel skips homing and warm-up")
            << true << true << NMessageBox::kAnswerCancel << 9 << false << home << 0 << Numbers{};
        QTest::newRow("start-up offline: no question")
            << true << false << 0 << 9 << false << Captions{} << 0 << Numbers{warmup};
        QTest::newRow("later activation online: no question")
            << false << true << 0 << 9 << false << Captions{} << 0 << Numbers{warmup};
        QTest::newRow("no cutter: the tool screen")
            << false << false << 0 << 5 << false << Captions{} << 0 << Numbers{tools};
        QTest::newRow("a tool of type 12 counts as the cutter")
            << false << false << 0 << 12 << false << Captions{} << 0 << Numbers{warmup};
        QTest::newRow("the machine's tool configuration error: the tool screen")
            << false << false << 0 << 9 << true << Captions{} << 0 << Numbers{tools};
    }
    void ActivationAsksAndOffers() {
        QFETCH(bool, splash);
        QFETCH(bool, online);
        QFETCH(int, answer);
        QFETCH(int, cutterType);
        QFETCH(bool, toolConfigError);
        QFETCH(Captions, captions);
        QFETCH(int, machineStarts);
        QFETCH(Numbers, posted);
        ActivationFixture f;
        f.environment.Install(1, cutterType, 1);
        f.environment.online = online;
        f.splash = splash;
        f.form->Activation().SetToolConfigError(toolConfigError);
        if (answer != 0) {
            f.boxes->QueueAnswer(answer);
        }
        PostedMessages messages(f.form.get());
        f.form->Activation().FormActivate();
        QCOMPARE(f.Captions(), captions);
        QCOMPARE(f.machineStarts, machineStarts);
        QCOMPARE(f.busyBoxes, machineStarts);
        QCOMPARE(messages.Take(), posted);
        QCOMPARE(f.splashClosed, splash ? 1 : 0);
        // Homing skipped, the hint line says why Start will not turn green; otherwise it shows
        // the field's hint.
        const QString hint = f.form->GetStatusBar()->GetPanelText(TStatusBar::kHintPanel);
        const bool skipped = answer == NMessageBox::kAnswerCancel;
        QVERIFY2(hint.contains("not homed") == skipped, qPrintable(hint));
        // The offer is made at most once: a second activation posts nothing more about it.
        f.form->Activation().FormActivate();
        const Numbers again = messages.Take();
        QVERIFY2(std::count(again.begin(), again.end(), NJobMessage::CheckWarmup) == 0,
                 "the warm-up is offered once");
    }

    // The window system activates the screen again while the busy box's loop runs (the box
    // and the question took the activation away): that activation asks nothing.
    void ActivationWhileTheBusyBoxShowsAsksOnce() {
        ActivationFixture f;
        f.environment.online = true;
        f.splash = true;
        f.boxes->QueueAnswer(NMessageBox::kAnswerOk);
        f.form->GetSlots().showBusyBox = [&f] {
            ++f.busyBoxes;
            f.form->Activation().FormActivate();
        };
        f.form->Activation().FormActivate();
        QCOMPARE(f.Captions(), Captions{"Home Carriages"});
        QCOMPARE(f.machineStarts, 1);
        QCOMPARE(f.busyBoxes, 1);
        QCOMPARE(f.splashClosed, 1);
    }

    // Pressed while the screen shows, the machine's start button runs the auto start (a press
    // of Start when nothing runs); released, or with the screen hidden, it does nothing.
    void StartButtonRunsTheAutoStart_data() {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("cycleRunning");
        QTest::addColumn<int>("starts");
        QTest::newRow("pressed, shown, idle") << true << true << false << 1;
        QTest::newRow("released") << false << true << false << 0;
        QTest::newRow("screen hidden") << true << false << false << 0;
        QTest::newRow("a cycle runs") << true << true << true << 0;
    }
    void StartButtonRunsTheAutoStart() {
        QFETCH(bool, pressed);
        QFETCH(bool, shown);
        QFETCH(bool, cycleRunning);
        QFETCH(int, starts);
        NObservable button;
        NObservable machine;
        ActivationFixture f;
        f.environment.online = true;
        f.environment.startButton = pressed;
        f.form->SetMachineSubject(&machine);
        f.form->SetStartButtonSubject(&button);
        f.form->Panel().SetCycleRunning(cycleRunning);
        if (shown) {
            f.form->show();
        }
        // Attached at the first activation at start-up.
        f.splash = true;
        f.boxes->QueueAnswer(NMessageBox::kAnswerCancel);
        f.form->Activation().FormActivate();
        button.SetChanged(true, 1);
        button.Notify(1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.starts, starts);
    }

    // Shown: the automation keeps its tray count and takes the digit keys (only with a loader
    // installed, else the setting goes off); the machine's block offset and central vacuum
    // are passed on.
    void ShowSetsUpAutomationAndMachine_data() {
        QTest::addColumn<int>("automation");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<int>("automationAfter");
        QTest::addColumn<int>("vacuums");
        QTest::newRow("automation with a loader") << 1 << true << true << true << 1 << 1;
        QTest::newRow("automation without a loader") << 1 << false << true << false << 0 << 1;
        QTest::newRow("no automation, offline") << 0 << true << false << false << 0 << 0;
    }
    void ShowSetsUpAutomationAndMachine() {
        QFETCH(int, automation);
        QFETCH(bool, installed);
        QFETCH(bool, online);
        QFETCH(bool, trayShown);
        QFETCH(int, automationAfter);
        QFETCH(int, vacuums);
        NSetup& setup = NSetup::Program();
        setup.Block180Offset = 1;
        setup.CentralVacuum = 1;
        ActivationFixture f;
        setup.Automation = automation;
        f.environment.automationInstalled = installed;
        f.environment.online = online;
        f.form->show();
        setup.Block180Offset = 0;
        setup.CentralVacuum = 0;
        QCOMPARE(f.form->FindControl("TrayCountEdit")->isVisible(), trayShown);
        QCOMPARE(setup.Automation, automationAfter);
        QWidget* keypad = static_cast<QWidget*>(f.form->GetKeypad());
        const auto keys = keypad->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(!keys.isEmpty());
        QCOMPARE(keys.front()->isEnabled(), !trayShown);
        QCOMPARE(f.environment.block180Offsets, 1);
        QCOMPARE(f.environment.centralVacuums, vacuums);
    }

    // The weekly backup runs at the first activation when seven days have passed; the date
    // moves only when the backup was written.
    void BackupRunsWeekly_data() {
        QTest::addColumn<int>("lastBackup");
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("stored");
        QTest::newRow("seven days") << kToday - 7 << true << true << 1 << kToday;
        QTest::newRow("seven days, failed") << kToday - 7 << true << false << 1 << kToday - 7;
        QTest::newRow("six days") << kToday - 6 << true << true << 0 << kToday - 6;
        QTest::newRow("seven days, not at start-up")
            << kToday - 7 << false << true << 0 << kToday - 7;
    }
    void BackupRunsWeekly() {
        QFETCH(int, lastBackup);
        QFETCH(bool, splash);
        QFETCH(bool, writes);
        QFETCH(int, backups);
        QFETCH(int, stored);
        NSetup::Program().LastBackup = lastBackup;
        ActivationFixture f;
        f.splash = splash;
        f.backupWrites = writes;
        f.form->Activation().FormActivate();
        QCOMPARE(f.backups, backups);
        QCOMPARE(NSetup::Program().LastBackup, stored);
    }

    void WarmupKindBySpindleAndLastWarmup_data() {
        QTest::addColumn<int>("spindle");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("kind");
        QTest::newRow("spindle 0, 28 days") << 0 << 28 << 2;
        QTest::newRow("spindle 0, 27 days") << 0 << 27 << 1;
        QTest::newRow("spindle 0, 1 day") << 0 << 1 << 1;
        QTest::newRow("spindle 0, today") << 0 << 0 << 0;
        QTest::newRow("spindle 1, 14 days") << 1 << 14 << 4;
        QTest::newRow("spindle 1, 13 days") << 1 << 13 << 3;
        QTest::newRow("spindle 1, today") << 1 << 0 << 0;
        QTest::newRow("spindle 2, long ago") << 2 << 100 << 0;
    }
    void WarmupKindBySpindleAndLastWarmup() {
        QFETCH(int, spindle);
        QFETCH(int, daysAgo);
        QFETCH(int, kind);
        QCOMPARE(TJobActivation::WarmupKind(spindle, kToday - daysAgo, kToday), kind);
    }

    // The offer: with a machine error the reset is asked for until the error is gone (Cancel
    // gives the warm-up up); without one the operator is told; then the dialog of the kind.
    void WarmupOffer_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("inError");
        QTest::addColumn<bool>("startClearsError");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<Captions>("captions");
        QTest::addColumn<int>("machineStarts");
        QTest::addColumn<QList<int>>("warmups");
        const std::string onError = "Spindle Warmup";
        QTest::newRow("no error") << true << false << true << QList<int>{}
                                  << Captions{"Spindle Warmup"} << 0 << QList<int>{1};
        QTest::newRow("error, OK resets")
            << true << true << true << QList<int>{1} << Captions{onError} << 1 << QList<int>{1};
        QTest::newRow("error stays, asked again, then Cancel")
            << true << true << false << QList<int>{1, 2} << Captions{onError, onError} << 1
            << QList<int>{};
        QTest::newRow("offline: nothing")
            << false << false << true << QList<int>{} << Captions{} << 0 << QList<int>{};
    }
    void WarmupOffer() {
        QFETCH(bool, online);
        QFETCH(bool, inError);
        QFETCH(bool, startClearsError);
        QFETCH(QList<int>, answers);
        QFETCH(Captions, captions);
        QFETCH(int, machineStarts);
        QFETCH(QList<int>, warmups);
        NSetup::Program().LastWarmup = kToday - 1;
        ActivationFixture f;
        f.environment.online = online;
        f.environment.inError = inError;
        f.startClearsError = startClearsError;
        for (int answer : answers) {
            f.boxes->QueueAnswer(answer);
        }
        f.form->Dispatch(NJobMessage::CheckWarmup, 0, 0);
        QCOMPARE(f.Captions(), captions);
        QCOMPARE(f.machineStarts, machineStarts);
        QCOMPARE(QList<int>(f.warmups.begin(), f.warmups.end()), warmups);
    }

    // The tool screen: the tool configuration warning unless the machine already reported the
    // error (once); the job screen makes way.
    void ToolScreenWarnsUnlessTheMachineReported_data() {
        QTest::addColumn<bool>("reported");
        QTest::addColumn<Captions>("captions");
        QTest::newRow("missing cutter") << false << Captions{"Verify Tool Configuration"};
        QTest::newRow("machine reported") << true << Captions{};
    }
    void ToolScreenWarnsUnlessTheMachineReported() {
        QFETCH(bool, reported);
        QFETCH(Captions, captions);
        ActivationFixture f;
        f.form->show();
        f.form->Activation().SetToolConfigError(reported);
        f.form->Dispatch(NJobMessage::ShowToolScreen, 0, 0);
        QCOMPARE(f.Captions(), captions);
        QCOMPARE(f.toolScreens, 1);
        QVERIFY(!f.form->isVisible());
        // The report is used up: the next time warns.
        f.form->Dispatch(NJobMessage::ShowToolScreen, 0, 0);
        QCOMPARE(static_cast<int>(f.boxes.Shown().size()), static_cast<int>(captions.size()) + 1);
    }

    void SetupButtonStoresTheFieldsAndShowsTheSetupScreen() {
        ActivationFixture f;
        f.form->show();
        f.form->Fields().LoadAllItems();
        static_cast<QPushButton*>(f.form->FindControl("SetupButton"))->click();
        QCOMPARE(f.setupScreens, 1);
        QVERIFY(!f.form->isVisible());
    }

    // A shutdown asked for by another program: offline the program ends, online "Shut Down"
    // runs; only the first request is acted on, a second goes on to the base form.
    void ShutdownRequestActsOnce_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("shutDowns");
        QTest::addColumn<int>("terminations");
        QTest::newRow("online") << true << 1 << 0;
        QTest::newRow("offline") << false << 0 << 1;
    }
    void ShutdownRequestActsOnce() {
        QFETCH(bool, online);
        QFETCH(int, shutDowns);
        QFETCH(int, terminations);
        ActivationFixture f;
        f.environment.online = online;
        PostJobMessage(f.form.get(), NJobMessage::ShutdownSystem);
        PostJobMessage(f.form.get(), NJobMessage::ShutdownSystem);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.shutDowns, shutDowns);
        QCOMPARE(f.terminations, terminations);
        QVERIFY(!f.form->Activation().IsShutdownHooked());
        QVERIFY2(!f.form->Dispatch(NJobMessage::ShutdownSystem, 0, 0),
                 "a second request passes on");
    }

    // Auto start presses Start only while the screen shows and nothing of its kind runs.
    void AutoStartPressesStartWhenIdle_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("automation");
        QTest::addColumn<bool>("cycleRunning");
        QTest::addColumn<bool>("automationRunning");
        QTest::addColumn<int>("starts");
        QTest::newRow("idle") << true << false << false << false << 1;
        QTest::newRow("cycle runs") << true << false << true << false << 0;
        QTest::newRow("hidden") << false << false << false << false << 0;
        QTest::newRow("automation idle, a cycle runs") << true << true << true << false << 1;
        QTest::newRow("automation runs") << true << true << false << true << 0;
    }
    void AutoStartPressesStartWhenIdle() {
        QFETCH(bool, shown);
        QFETCH(bool, automation);
        QFETCH(bool, cycleRunning);
        QFETCH(bool, automationRunning);
        QFETCH(int, starts);
        ActivationFixture f;
        f.environment.automationInstalled = true;
        if (shown) {
            f.form->show();
        }
        NSetup::Program().Automation = automation ? 1 : 0;
        f.form->Panel().SetCycleRunning(cycleRunning);
        f.form->Panel().SetAutomationRunning(automationRunning);
        f.form->Activation().GetAutoStartTimer()->Start();
        f.form->Activation().AutoStartTimerTimer();
        QCOMPARE(f.starts, starts);
        QVERIFY2(!f.form->Activation().GetAutoStartTimer()->isActive(), "one shot");
        QVERIFY(f.form->Activation().GetCycleLoopTimer()->isSingleShot());
        f.form->Activation().CycleLoopTimerTimer();
        QCOMPARE(f.loopJobs, 1);
    }

    // Low air: the red light blinks (set once), error 11107 every tick, then the yellow light
    // steady unless the machine is locked; nothing in the translation mode.
    void LowAirWarns_data() {
        QTest::addColumn<bool>("airLow");
        QTest::addColumn<bool>("redBlinking");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QList<int>>("lights");  // light * 2 + blinking
        QTest::newRow("air fine") << false << false << false << false << 0 << QList<int>{};
        QTest::newRow("low, idle") << true << false << false << false << 1 << QList<int>{1, 2};
        QTest::newRow("low, red already blinks")
            << true << true << false << false << 1 << QList<int>{2};
        QTest::newRow("low, machine locked")
            << true << false << true << false << 1 << QList<int>{1};
        QTest::newRow("translation mode") << true << false << false << true << 0 << QList<int>{};
    }
    void LowAirWarns() {
        QFETCH(bool, airLow);
        QFETCH(bool, redBlinking);
        QFETCH(bool, locked);
        QFETCH(bool, translation);
        QFETCH(int, errors);
        QFETCH(QList<int>, lights);
        ActivationFixture f;
        f.environment.airLow = airLow;
        f.environment.redBlinking = redBlinking;
        f.environment.machine = true;
        f.environment.locked = locked;
        f.environment.translation = translation;
        f.form->Activation().LowAirTimerTimer();
        QCOMPARE(static_cast<int>(f.errors.codes.size()), errors);
        if (errors > 0) {
            QCOMPARE(f.errors.codes.front(), 11107);
        }
        QList<int> switched;
        for (const auto& [light, blinking] : f.environment.lights) {
            switched << light * 2 + (blinking ? 1 : 0);
        }
        QCOMPARE(switched, lights);
        QCOMPARE(f.form->Activation().GetLowAirTimer()->interval() > 0, true);
    }

    // The 3-D preview is redrawn only with the lens's curves and thickness set, the Preview
    // frame showing and a mesh in the view.
    void LensPreviewRedraws_data() {
        QTest::addColumn<bool>("curves");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("mesh");
        QTest::addColumn<int>("redraws");
        QTest::newRow("all there") << true << true << true << 1;
        QTest::newRow("no curves") << false << true << true << 0;
        QTest::newRow("drill frame shows") << true << false << true << 0;
        QTest::newRow("no mesh") << true << true << false << 0;
    }
    void LensPreviewRedraws() {
        QFETCH(bool, curves);
        QFETCH(bool, preview);
        QFETCH(bool, mesh);
        QFETCH(int, redraws);
        ActivationFixture f;
        NLens* lens = gJob->GetActiveFinishedLens();
        if (curves) {
            lens->GetBackCurve()->BaseCurveParam().SetValue(4.0);
            lens->GetBackCurve()->CrossCurveParam().SetValue(4.5);
            lens->CenterThicknessParam().SetValue(2.0);
            lens->GetFrontCurve()->BaseCurveParam().SetValue(6.0);
        }
        f.form->ShowSideFrame(preview ? TJobForm::TSideFrame::Preview
                                      : TJobForm::TSideFrame::Drill);
        f.previewMesh = mesh;
        f.form->Activation().LensPreviewTimerTimer();
        QCOMPARE(f.previewRedraws, redraws);
    }

    // The Probe Data button follows the final tool path of a recut active eye while no cycle
    // runs (red); the path is read once and emptied when it no longer shows.
    void ProbeDataFollowsTheFinalToolPath_data() {
        QTest::addColumn<bool>("recut");
        QTest::addColumn<bool>("red");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("recut with a path") << true << false << 120 << true;
        QTest::newRow("recut without a path") << true << false << 0 << false;
        QTest::newRow("not a recut") << false << false << 120 << false;
        QTest::newRow("cycle runs") << true << true << 120 << false;
    }
    void ProbeDataFollowsTheFinalToolPath() {
        QFETCH(bool, recut);
        QFETCH(bool, red);
        QFETCH(int, points);
        QFETCH(bool, enabled);
        ActivationFixture f;
        gJob->GetActiveEye()->SetRecut(recut);
        f.finalPathPoints = static_cast<size_t>(points);
        f.form->Activation().SetFinalToolPathStale();
        f.form->Activation().UpdateFinalToolPath(red);
        QWidget* button = f.form->FindControl("ProbeDataButton");
        QCOMPARE(button->isEnabled(), enabled);
        // Not stale: the next tick leaves everything as it is.
        const int loads = f.finalPathLoads;
        f.form->Activation().UpdateFinalToolPath(!red);
        QCOMPARE(f.finalPathLoads, loads);
        QCOMPARE(button->isEnabled(), enabled);
        // Another eye makes the path stale again.
        f.form->Fields().Handlers().OnEyeChanged(nullptr, 0);
        f.form->Activation().UpdateFinalToolPath(red);
        QCOMPARE(button->isEnabled(), enabled);
        // A cycle starts (red) and the path is looked at again: it goes.
        f.form->Activation().SetFinalToolPathStale();
        f.form->Activation().UpdateFinalToolPath(true);
        QVERIFY(!button->isEnabled());
        QCOMPARE(f.finalPathClears, enabled ? 1 : 0);
    }

    // The display shows over the hidden generator frame, which shows again afterwards.
    void ProbeDataHidesTheGeneratorFrameWhileShown() {
        ActivationFixture f;
        f.form->show();
        f.form->ShowSideFrame(TJobForm::TSideFrame::Generator);
        gJob->GetActiveEye()->SetRecut(true);
        f.finalPathPoints = 10;
        f.form->Activation().SetFinalToolPathStale();
        f.form->Activation().UpdateFinalToolPath(false);
        static_cast<QPushButton*>(f.form->FindControl("ProbeDataButton"))->click();
        QCOMPARE(f.probeDisplays, 1);
        QVERIFY(!f.generatorVisibleDuringProbeData);
        QVERIFY(f.form->FindControl("GeneratorFrame")->isVisible());
    }
};

TARVO_QT_TEST(JobActivationTest)

#include "JobActivationTest.moc"
