// The demo job on the job screen by the operator's touches and keys only, on the offscreen
// platform (its screenshots go to the build's test-output/jobscreen/).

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

// ---- The demo job by keys and touches -------------------------------------------------------

class JobScreenByKeysTest : public QObject {
    Q_OBJECT

private:
    // A touch on a control, as the touch screen gives it.
    static void Touch(QWidget* control) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2),
                          control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
    }
    // A touch on a field, then its keys one by one as the keypad sends them (each delivered
    // when the key timer fires); 'C' is the clear key, 'E' Enter, '+' the increment.
    static void Enter(jobtest::ScreenFixture& f, const char* control, const std::string& keys) {
        Touch(f.form->FindControl(control));
        f.Pump();
        for (char c : keys) {
            f.Key(c == 'C'   ? NKeyCode::Clear
                  : c == 'E' ? NKeyCode::Enter
                  : c == '+' ? NKeyCode::Increment
                             : static_cast<uint16_t>(c));
        }
    }
    // A press on a button the operator sees (enabled, shown).
    static void Press(jobtest::ScreenFixture& f, const char* button) {
        QWidget* control = f.form->FindControl(button);
        QVERIFY2(control->isEnabled() && control->isVisible(), button);
        QTest::mouseClick(control, Qt::LeftButton);
        f.Pump();
    }
    static void Shot(TJobForm& form, const char* name) {
        const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(folder);
        QVERIFY(form.grab().save(folder + "/" + name + ".png"));
    }

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().SizeDimension = 0;
        NSetup::Program().Automation = 0;
    }

    // On the demo job with the Start panel green, by touches and keys only: a size past the
    // effective-diameter limit is warned of and brought down to it, the frame type goes to
    // Groove, a hole goes on both eyes, the Preview panel shows the groove's fields, and a
    // press on Start fails the limits check on the groove depth the operator left at 0, focused
    // on its field, with no cycle made.
    void DemoJobByKeysAndTouches() {
        CyclesFixture c;
        jobtest::ScreenFixture& f = c.screen;
        f.environment.machine = true;
        f.environment.ready = true;
        f.environment.Install(5, 5, 1);       // a groover
        f.environment.Install(3, 7, 1, 0.5);  // a 1 mm drill
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            jobtest::MakeEllipse(*eye->GetFinishedLens()->GetEdge(), 60.0, 60.0);
        }
        f.Reload();
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        f.Pump();
        Shot(*f.form, "jobscreen-1-demo-job");

        Enter(f, "SizeEdit", "C4000E");
        int warned = 0;
        for (const auto& box : f.boxes.Shown()) {
            warned += box.caption == "Effective Diameter Limit" ? 1 : 0;
        }
        QCOMPARE(warned, 1);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            QVERIFY(std::abs(eye->GetFinishedLens()->GetEdge()->GetEffectiveDiameter() - 90.0) <
                    0.3);
        }

        Enter(f, "FrameEdit", "++");  // Metal -> Rimless -> Groove
        QCOMPARE(gJob->GetFrameType(), int32_t{NJob::kGroove});
        Press(f, "DrillPanel");
        Enter(f, "DrillTypeEdit", "+");  // Hole
        Enter(f, "DrillStartXEdit", "C1000E");
        Enter(f, "DrillStartYEdit", "C500E");
        Enter(f, "DrillDiameterEdit", "C200E");
        Press(f, "AddFeatureButton");
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
        QCOMPARE(gJob->GetLeftEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
        // The Preview panel shows the preview frame, where the groove's fields are.
        Press(f, "PreviewPanel");
        QVERIFY(f.form->FindControl("GrooveDepthEdit")->isVisible());
        Enter(f, "GrooveDepthEdit", "C0E");
        QCOMPARE(
            gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetGrooveDepthParam().GetValue(),
            0.0);
        Shot(*f.form, "jobscreen-2-edited");

        // Start: the limits check refuses the job before any cycle is made.
        f.errors.codes.clear();
        Press(f, "StartStopPanel");
        QCOMPARE(f.errors.codes, std::vector<int32_t>{6417});
        QCOMPARE(f.form->GetCurrentItem(),
                 static_cast<CTextItem*>(f.form->Fields().mGrooveDepthItem));
        QVERIFY(f.form->FindControl("GrooveDepthEdit")->isVisible());
        QVERIFY(c.machine.modes.empty());
        QVERIFY(!c.cycles->IsCycleRunning());
        f.Pump();
        Shot(*f.form, "jobscreen-3-limits-check");
    }

    // The drill panel's Add stands ready only for a new feature with its coordinates entered:
    // not while the entry is empty, not while a hole is selected.
    void AddWaitsForANewFeaturesCoordinates() {
        jobtest::ScreenFixture f;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            jobtest::MakeEllipse(*eye->GetFinishedLens()->GetEdge(), 60.0, 60.0);
        }
        f.Reload();
        f.Pump();
        QWidget* add = f.form->FindControl("AddFeatureButton");
        Press(f, "DrillPanel");
        QVERIFY(add->isVisible());
        QVERIFY(!add->isEnabled());
        Shot(*f.form, "jobscreen-drill-empty");
        Enter(f, "DrillTypeEdit", "+");  // Hole
        QVERIFY(!add->isEnabled());
        Enter(f, "DrillStartXEdit", "C1000E");
        QVERIFY(!add->isEnabled());
        Enter(f, "DrillStartYEdit", "C500E");
        Enter(f, "DrillDiameterEdit", "C200E");
        Press(f, "AddFeatureButton");
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
        QVERIFY(!add->isEnabled());
        f.form->Drill().SelectFeature(0);
        f.Pump();
        Shot(*f.form, "jobscreen-drill-selected");
        QVERIFY(gJob->GetActiveFinishedLens()->HasSelectedDrillFeature());
        QVERIFY(f.form->FindControl("RemoveFeatureButton")->isEnabled());
        QVERIFY(!add->isEnabled());
        Enter(f, "DrillDiameterEdit", "C300E");
        QVERIFY(!add->isEnabled());
        Press(f, "RemoveFeatureButton");
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 0);
        QVERIFY(!add->isEnabled());
    }
};

TARVO_QT_TEST(JobScreenByKeysTest)

#include "JobScreenByKeysTest.moc"
