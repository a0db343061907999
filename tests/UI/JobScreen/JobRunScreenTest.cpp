// The job screen with its run side plugged in, on the offscreen platform: host statuses posted
// on another thread reach the status bar and the current job through the screen's own message,
// host errors reach the operator, the automation's barcode is entered as a job number.

#include <QLineEdit>
#include <QtTest>
#include <string>
#include <thread>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "JobRun/JobRunFakes.h"
#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/JobRun/JobRunBinding.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/StatusBar.h"
#include "src/job/NJob.h"
#include "support/TempDir.h"

namespace {

// A job screen with the run side bound to it over a context of its own.
struct RunFixture {
    jobtest::ScreenFixture screen;
    testsupport::TempDir dir;
    DcsContext context;
    jobrun::FakeSources sources;
    jobrun::FakeLoaders loaders;
    std::vector<std::string> requested;
    TJobRunBinding binding;

    RunFixture()
        : binding(
              *screen.form, context, sources, loaders,
              [this](const std::string& number) {
                  requested.push_back(number);
                  return true;
              },
              TJobRunBinding::TFolders{dir / "temp", dir / "previousjobs"}) {}

    // Posts from a thread of its own, as the host link's worker does, then runs the messages.
    void PostFromLink(int code, int64_t value) {
        std::thread link([&] { context.PostHostStatus(code, value); });
        link.join();
        screen.Pump();
    }
    QString HostPanel() const { return screen.form->GetStatusBar()->GetPanelText(1); }
};

}  // namespace

class JobRunScreenTest : public QObject {
    Q_OBJECT

private slots:
    // A progress status shows in the host panel; the job that follows replaces the current job
    // through the queue and clears the panel.
    void HostJobBecomesTheCurrentJob() {
        RunFixture f;
        f.PostFromLink(0, 812);
        QCOMPARE(f.HostPanel(), QString("Sending DCS packet of 812 bytes..."));
        f.context.Queue().PushBack(jobrun::MakeRecord("8050"));
        f.PostFromLink(4, 1);
        QCOMPARE(QString(gJob->GetNumber()), QString("8050"));
        QVERIFY(gJobQueue.empty());
        QVERIFY(f.context.Queue().IsEmpty());
        QCOMPARE(f.HostPanel(), QString());
        const auto* edit = qobject_cast<QLineEdit*>(f.screen.form->FindControl("JobNumberEdit"));
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), QString("8050"));
    }

    // Without the automation a host error is the operator's: the catalogue message, once.
    void HostErrorIsReported() {
        RunFixture f;
        f.PostFromLink(9, 0);
        QCOMPARE(f.screen.errors.codes, (std::vector<int32_t>{4001}));
        f.loaders.automationRunning = true;
        f.loaders.automationCycle = true;
        f.PostFromLink(10, 0);
        QCOMPARE(f.screen.errors.codes.size(), size_t{1});
        QCOMPARE(f.loaders.calls, (std::vector<std::string>{"NoJobData", "Resume"}));
    }

    // The automation's barcode goes to the host link as a job number through the screen's own
    // message; one longer than the buffer goes nowhere.
    void AutomationBarcodeIsEntered() {
        RunFixture f;
        QVERIFY(!f.binding.HostJobs().StoreAutomationBarcode(std::string(81, '4')));
        f.screen.Pump();
        QVERIFY(f.requested.empty());
        QVERIFY(f.binding.HostJobs().StoreAutomationBarcode("246810"));
        QVERIFY(f.requested.empty());
        f.screen.Pump();
        QCOMPARE(f.requested, (std::vector<std::string>{"246810"}));
    }

    // The binding leaves the screen and the context as it found them.
    void UnbindingRemovesTheHandlers() {
        jobtest::ScreenFixture screen;
        DcsContext context;
        jobrun::FakeSources sources;
        jobrun::FakeLoaders loaders;
        { TJobRunBinding binding(*screen.form, context, sources, loaders, {}, {}); }
        context.PostHostStatus(0, 5);
        screen.Pump();
        QVERIFY(!screen.form->Dispatch(NJobMessage::HostStatus, 0, 0));
    }
};

TARVO_QT_TEST(JobRunScreenTest)
#include "JobRunScreenTest.moc"
