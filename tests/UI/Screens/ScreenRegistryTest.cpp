// The registry of the main screens and the job session on the offscreen platform: each screen
// registered once, a screen not built named once and its entry disabled, a screen made on its
// first showing and shown in the place of the one on display; the job handed to a cycle and
// back; and the program's screens: the frame and job screens shown from each other's navigation
// column, the frame-type defaults reaching the job, the job screen's Setup entry.

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Diagnostics/DiagnosticsCycles.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/JobScreen/FrameScreen.h"
#include "UI/Setup/SetupScreen.h"
#include "UiTestSupport.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"

namespace {

TScreenEntry Entry(TScreenId id, const char* name, int* made = nullptr) {
    TScreenEntry entry;
    entry.id = id;
    entry.formName = name;
    entry.caption = name;
    entry.control = std::string(name) + "Button";
    if (made != nullptr) {
        entry.factory = [made](TScreenContext&) -> std::unique_ptr<QWidget> {
            ++*made;
            return std::make_unique<QWidget>();
        };
    }
    return entry;
}

}  // namespace

class ScreenRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EachScreenOnceMadeOnItsFirstShowingInTheOthersPlace() {
        TScreenContext context;
        TScreenRegistry registry(context);
        QCOMPARE(context.navigator, static_cast<TNavigator*>(&registry));
        int jobs = 0;
        int frames = 0;
        QVERIFY(registry.Register(Entry(TScreenId::Job, "TJob", &jobs)));
        QVERIFY(registry.Register(Entry(TScreenId::Frame, "TFrame", &frames)));
        QVERIFY(registry.Register(Entry(TScreenId::Tool, "TTool")));
        QVERIFY(!registry.Register(Entry(TScreenId::Frame, "TSecondFrame")));
        QCOMPARE(int(registry.Entries().size()), 3);
        QCOMPARE(jobs + frames, 0);

        QVERIFY(!registry.Show(TScreenId::Tool, nullptr));
        QVERIFY(registry.Show(TScreenId::Job, nullptr));
        QWidget* job = registry.Made(TScreenId::Job);
        job->move(40, 30);
        QVERIFY(registry.Show(TScreenId::Frame, job));
        QWidget* frame = registry.Current();
        QVERIFY(frame->isVisible() && !job->isVisible());
        QCOMPARE(frame->pos(), job->pos());
        QVERIFY(registry.Show(TScreenId::Job, nullptr));
        QVERIFY(job->isVisible() && !frame->isVisible());
        QCOMPARE(jobs, 1);
        QCOMPARE(frames, 1);

        QVERIFY(registry.LogUnbuilt() == std::vector<std::string>{"TTool"});
        QVERIFY(registry.LogUnbuilt().empty());
    }

    // A row without an id, or with the id or the navigation key of a row registered before, is
    // refused: the first row stays, and the log names both.
    void ARowWithAnIdOrAKeyRegisteredBeforeIsRefused() {
        struct TCase {
            const char* what;
            TScreenId id;
            const char* key;
            const char* logged;
        };
        const TCase cases[] = {
            {"the id of a row", TScreenId::Frame, "BTN_SECOND",
             "TSecond has the screen id \"Frame\" of TFrame; not registered"},
            {"the key of a row", TScreenId{"Second"}, "BTN_FRAME",
             "TSecond (screen id \"Second\") has the navigation key BTN_FRAME of TFrame; not "
             "registered"},
            {"no id", TScreenId{}, "BTN_SECOND", "TSecond has no screen id; not registered"},
        };
        for (const TCase& c : cases) {
            testsupport::LogFolder logs;
            TScreenContext context;
            TScreenRegistry registry(context);
            TScreenEntry frame = Entry(TScreenId::Frame, "TFrame");
            frame.key = "BTN_FRAME";
            QVERIFY(registry.Register(frame));
            TScreenEntry second = Entry(c.id, "TSecond");
            second.key = c.key;
            QVERIFY2(!registry.Register(second), c.what);
            QCOMPARE(int(registry.Entries().size()), 1);
            QCOMPARE(registry.Find(TScreenId::Frame)->formName, std::string("TFrame"));
            QVERIFY2(logs.Count(NLogCategory::Init, c.logged) == 1,
                     logs.Read(NLogCategory::Init).c_str());
        }
        // A row of an id and a key of its own follows the first.
        TScreenContext context;
        TScreenRegistry registry(context);
        QVERIFY(registry.Register(Entry(TScreenId::Frame, "TFrame")));
        TScreenEntry second = Entry(TScreenId{"Second"}, "TSecond");
        second.key = "BTN_SECOND";
        QVERIFY(registry.Register(second));
        QCOMPARE(registry.Entries().back().formName, std::string("TSecond"));
    }

    // The own entry is a one-tab tab control; the others buttons, disabled when not built; a
    // leave the screen refuses keeps it on display.
    void TheColumnLeadsToTheBuiltScreensOnceTheScreenMayBeLeft() {
        TScreenContext context;
        TScreenRegistry registry(context);
        int made = 0;
        registry.Register(Entry(TScreenId::Job, "TJob", &made));
        registry.Register(Entry(TScreenId::Setup, "TSetup"));
        registry.Register(Entry(TScreenId::Frame, "TFrame", &made));
        registry.Show(TScreenId::Job, nullptr);
        QWidget* job = registry.Current();
        bool mayLeave = false;
        const auto column = registry.BuildColumn(job, TScreenId::Job, QRect(900, 4, 110, 50), 54,
                                                 [&mayLeave] { return mayLeave; });
        QCOMPARE(int(column.size()), 3);
        auto* tab = qobject_cast<QTabBar*>(column[0].second);
        QVERIFY(tab != nullptr);
        QCOMPARE(tab->count(), 1);
        auto* setup = qobject_cast<QPushButton*>(column[1].second);
        auto* frame = qobject_cast<QPushButton*>(column[2].second);
        QVERIFY(setup != nullptr && !setup->isEnabled());
        QVERIFY(frame != nullptr && frame->isEnabled());
        QCOMPARE(frame->geometry(), QRect(900, 112, 110, 50));
        frame->click();
        QCOMPARE(registry.Current(), job);
        mayLeave = true;
        frame->click();
        QVERIFY(registry.Current() != job && !job->isVisible());
    }

    void TheJobIsHandedToTheCycleAndBack() {
        TJobSession::TQueue queue;
        TJobSession session(&queue);
        NJob* job = &session.Job();
        QCOMPARE(session.Edit(), job);
        QVERIFY(session.HandToCycle());
        QVERIFY(!session.HandToCycle());
        QVERIFY(session.Edit() == nullptr);
        QCOMPARE(&session.Job(), job);
        QVERIFY(session.TakeBack());
        QVERIFY(!session.TakeBack());
        QCOMPARE(session.Edit(), job);
        QCOMPARE(&session.Queue(), &queue);
    }
};

class MainScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    // Job -> Frame by the job screen's column, Frame -> Job by the frame screen's; the size
    // adjustment typed on the frame screen moves the job's size when its frame type changes.
    void TheFrameAndJobScreensShowEachOtherAndTheDefaultsReachTheJob() {
        jobtest::FakeEnvironment environment;
        environment.Install(1, 9, 1);
        uitest::ScriptedBoxes boxes;
        screentest::ScreenRig rig(environment);
        TJobForm* job = rig.Show<TJobForm>(TScreenId::Job);
        QVERIFY(job != nullptr);
        QCOMPARE(&job->GetSession(), &rig.session);
        jobtest::ScreenFixture::MakeDemoJob(rig.session.Job());
        job->Fields().FillFrameTypeList();
        job->Fields().LoadAllItems();
        auto* toFrame = job->findChild<QPushButton*>("FrameButton");
        QVERIFY(toFrame != nullptr && toFrame->isVisible());
        // The column's entries lie clear of the job screen's own controls.
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*job);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());

        toFrame->click();
        auto* frame = dynamic_cast<TFrameForm*>(rig.registry.Current());
        QVERIFY(frame != nullptr && frame->isVisible() && !job->isVisible());
        QVERIFY(frame->GetButton(TFrameForm::TTarget::Setup)->isEnabled());
        QVERIFY(frame->findChild<QTabBar*>("FrameButton") != nullptr);
        uitest::Touch(frame->GetSizeItem(0)->GetControl());
        for (uint16_t key : {'1', '2', '5'}) {
            frame->HandleKey(key);
        }
        frame->GetButton(TFrameForm::TTarget::Job)->click();
        QVERIFY(job->isVisible() && !frame->isVisible());
        QCOMPARE(NSetup::Program().Frame[0].SizeOffset, 1.25f);

        NJob& current = rig.session.Job();
        current.SetFrameType(NJob::kMetal);
        job->Fields().LoadAllItems();
        job->ToolChoice().FollowFrameSizeOffset();
        const double before =
            current.GetRightEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue();
        current.SetFrameType(0);
        job->ToolChoice().ApplyFrameSizeOffset();
        QCOMPARE(current.GetRightEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue(),
                 before + 1.25);

        // The job screen's Setup entry leads to the setup screen.
        job->findChild<QPushButton*>("SetupButton")->click();
        QVERIFY(dynamic_cast<TSetupForm*>(rig.registry.Current()) != nullptr);
        QVERIFY(!job->isVisible());
    }

    // What the program hands one screen alone reaches it through the registry: the diagnostics
    // screen chooses the operation mode in the program's run settings (which the job screen's
    // Start reads), not in a copy of its own.
    void TheDiagnosticsScreenChoosesInTheProgramsRunSettings() {
        jobtest::FakeEnvironment environment;
        uitest::ScriptedBoxes boxes;
        TRunSettings run;
        screentest::ScreenRig rig(environment);
        rig.parts.diagnostics.runSettings = &run;
        auto* diagnostics = rig.Show<TDiagnosticsForm>(TScreenId::Diagnostics);
        QVERIFY(diagnostics != nullptr);
        QCOMPARE(&diagnostics->Cycles().GetRunSettings(), &run);
    }

    // The keypad of each screen the access lock protects asks for the code while its switch is
    // on (Escape refuses the key), and passes the key without asking while it is off.
    void EachProtectedScreensKeysAskForTheAccessCode() {
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        {
            jobtest::FakeEnvironment environment;
            uitest::ScriptedBoxes boxes;
            screentest::ScreenRig rig(environment);
            rig.context.accessLock = &lock;
            const std::pair<TScreenId, int32_t NSetup::*> screens[] = {
                {TScreenId::Frame, &NSetup::ProtectFrame},
                {TScreenId::Calibration, &NSetup::ProtectCalibration},
                {TScreenId::Tool, &NSetup::ProtectTool}};
            int asked = 0;
            for (const auto& [id, protect] : screens) {
                auto* screen = rig.Show<TBlankForm>(id);
                QVERIFY(screen != nullptr && screen->GetKeypad() != nullptr);
                settings.*protect = 1;
                screen->GetKeypad()->Key('1')->click();
                QCOMPARE(script.GetShownCount(), ++asked);
                settings.*protect = 0;
                screen->GetKeypad()->Key('1')->click();
                QCOMPARE(script.GetShownCount(), asked);
                settings.*protect = 1;
            }
        }
    }

    // A cycle holds the job: the job screen is not left, and its column greys with the editing
    // lock.
    void TheJobScreenStaysWhileACycleHoldsTheJob() {
        jobtest::FakeEnvironment environment;
        uitest::ScriptedBoxes boxes;
        screentest::ScreenRig rig(environment);
        TJobForm* job = rig.Show<TJobForm>(TScreenId::Job);
        job->Panel().SetCycleRunning(true);
        QVERIFY(rig.session.IsWithCycle());
        auto* frame = job->findChild<QPushButton*>("FrameButton");
        frame->click();
        QCOMPARE(rig.registry.Current(), static_cast<QWidget*>(job));
        // The column's entries grey with the editing lock, as Setup does.
        job->Panel().StartStopButtonTimerTimer();
        QVERIFY(!frame->isEnabled());
        QVERIFY(!job->findChild<QPushButton*>("SetupButton")->isEnabled());
        job->Panel().SetCycleRunning(false);
        QVERIFY(!rig.session.IsWithCycle());
        job->Panel().StartStopButtonTimerTimer();
        QVERIFY(frame->isEnabled());
        frame->click();
        QVERIFY(rig.registry.Current() != static_cast<QWidget*>(job));
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(ScreenRegistryTest)
TARVO_QT_TEST(MainScreensTest)

#include "ScreenRegistryTest.moc"
