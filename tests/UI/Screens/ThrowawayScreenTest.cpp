// The recipe of docs/recipes/add-a-screen.md, followed for a throwaway screen: a main screen of
// one label that shows the current job's number, made from the screen context in a slot of the
// registry (here Frame, the one the job screen's column offers besides Setup), with its navigation
// column from the navigator; built and shown through the registry on the screen rig, over
// FakeCycleMachine.

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Shell/Blankscreen.h"
#include "src/job/NJob.h"
#include "src/utils/core/NClock.h"
#include "support/FakeCycleMachine.h"

namespace {

// 1. The screen: a TBlankForm over the context it is handed; no global.
class TJobNumberForm : public TBlankForm {
public:
    explicit TJobNumberForm(TScreenContext& context)
        : TBlankForm(nullptr, context.accessLock), mContext(context) {
        mNumber = new QLabel(this);
        mNumber->setObjectName("JobNumberLabel");
        mNumber->setGeometry(20, 20, 300, 30);
        context.navigator->BuildColumn(this, TScreenId::Frame, QRect(900, 4, 110, 50), 54);
    }

protected:
    void showEvent(QShowEvent* event) override {
        TBlankForm::showEvent(event);
        mNumber->setText(QString(mContext.session->Job().GetNumber()));
    }

private:
    TScreenContext& mContext;
    QLabel* mNumber = nullptr;
};

}  // namespace

class ThrowawayScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // 2. Registered through the registry's table (the test's maker), 3. built on the rig.
    void TheScreenIsReachedFromTheJobScreenAndLeadsBack() {
        jobtest::FakeEnvironment environment;
        testsupport::FakeCycleMachine machine;
        TScreenMakers makers;
        makers[TScreenId::Frame].factory = [](TScreenContext& context) {
            return std::unique_ptr<QWidget>(std::make_unique<TJobNumberForm>(context));
        };
        screentest::ScreenRig rig(environment, &machine, std::move(makers));
        QVERIFY(rig.context.machine == &machine);
        TJobForm* job = rig.Show<TJobForm>(TScreenId::Job);
        QVERIFY(job != nullptr);
        rig.session.Job().SetNumber("4711");
        QVERIFY(rig.registry.LogUnbuilt().empty());

        job->findChild<QPushButton*>("FrameButton")->click();
        QWidget* screen = rig.registry.Current();
        QVERIFY(dynamic_cast<TJobNumberForm*>(screen) != nullptr);
        QVERIFY(screen->isVisible() && !job->isVisible());
        QCOMPARE(screen->findChild<QLabel*>("JobNumberLabel")->text(), QString("4711"));
        QCOMPARE(screen->findChild<QTabBar*>("FrameButton")->tabText(0), QString("Frame"));
        QVERIFY(screen->findChild<QPushButton*>("MaterialButton")->isEnabled());

        screen->findChild<QPushButton*>("JobButton")->click();
        QVERIFY(job->isVisible() && !screen->isVisible());
    }
};

TARVO_QT_TEST(ThrowawayScreenTest)

#include "ThrowawayScreenTest.moc"
