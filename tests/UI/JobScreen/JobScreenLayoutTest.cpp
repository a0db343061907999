// The layout check on the job screen and the frame screen, shown as the operator sees them: the
// demo job with its lens shapes drawn, each side frame, the frame types whose captions differ, a
// recut, and a job whose values are long.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>

#include "JobScreenFixture.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/JobScreen/FrameScreen.h"
#include "UI/JobScreen/JobScreen.h"
#include "UiTestSupport.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

namespace {

// Prints the findings (the test's log keeps the count of each form), keeps a picture of the form
// in the build's test output, and answers them.
std::vector<uitest::TLayoutFinding> Checked(QWidget& form, const char* name) {
    const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
    std::printf("layout %s: %s\n", name, uitest::DescribeLayout(findings).c_str());
    const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    QString file = QString::fromLatin1(name);
    file.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    form.grab().save(folder + "/layout-" + file + ".png");
    return findings;
}

}  // namespace

class JobScreenLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void JobScreenFits_data() {
        QTest::addColumn<int>("frameType");
        QTest::addColumn<int>("sideFrame");
        QTest::addColumn<bool>("recut");
        QTest::newRow("metal, drill") << int{NJob::kMetal} << 1 << false;
        QTest::newRow("metal, preview") << int{NJob::kMetal} << 2 << false;
        QTest::newRow("metal, generator") << int{NJob::kMetal} << 3 << false;
        QTest::newRow("rimless, drill") << int{NJob::kRimless} << 1 << false;
        QTest::newRow("metal recut, generator") << int{NJob::kMetal} << 3 << true;
    }
    void JobScreenFits() {
        QFETCH(int, frameType);
        QFETCH(int, sideFrame);
        QFETCH(bool, recut);
        jobtest::ScreenFixture f;
        f.environment.Install(2, 1, 1);
        f.environment.Install(4, 3, 1);
        gJob->SetFrameType(frameType);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            // A large lens: its box data take their longest form.
            jobtest::MakeEllipse(*eye->GetFinishedLens()->GetEdge(), 58.0, 32.0);
            eye->GetFinishedLens()->GetEdge()->GetSizeParam().SetValue(158.5);
            eye->SetRecut(recut);
        }
        f.Reload();
        f.form->Fields().Handlers().OnEyeChanged(nullptr, 0);
        f.form->ShowSideFrame(static_cast<TJobForm::TSideFrame>(sideFrame));
        f.form->RedrawEyes();
        f.Pump();
        const std::vector<uitest::TLayoutFinding> findings =
            Checked(*f.form, QTest::currentDataTag());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // The captions the screen writes itself are the tables' texts in the operator's language:
    // the bevel and edge angle labels (as the job's frame type asks), the Start panel, Pause and
    // Setup. German
    // keeps "Start", "Pause" and "Setup" as its table does.
    void CaptionsAreTheLanguagesTexts_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("frameType");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("es metal") << 4 << int{NJob::kMetal}
                                  << QStringList{"Bisel", "Ángulo bisel", "Iniciar", "Pausa",
                                                 "Config."};
        QTest::newRow("es groove")
            << 4 << int{NJob::kGroove}
            << QStringList{"Ranura", "Ángulo al aire", "Iniciar", "Pausa", "Config."};
        QTest::newRow("zh metal") << 6 << int{NJob::kMetal}
                                  << QStringList{"斜面", "斜面角度", "开始", "暂停", "设置"};
        QTest::newRow("de rimless")
            << 2 << int{NJob::kRimless}
            << QStringList{"Facette", "Randloswinkel", "Start", "Pause", "Setup"};
    }
    void CaptionsAreTheLanguagesTexts() {
        QFETCH(int, language);
        QFETCH(int, frameType);
        QFETCH(QStringList, captions);
        uitest::LanguageScope current(language);
        jobtest::ScreenFixture f;
        // A groover in the store: the groove frame type stays the job's.
        f.environment.Install(5, 5, 1);
        gJob->SetFrameType(frameType);
        f.Reload();
        f.Pump();
        QCOMPARE(gJob->GetFrameType(), int32_t{frameType});
        const char* controls[] = {"BevelLabel", "EdgeAngleLabel", "StartStopPanel", "PauseButton",
                                  "SetupButton"};
        QStringList shown;
        for (const char* name : controls) {
            QWidget* control = f.form->FindControl(name);
            shown << (qobject_cast<QLabel*>(control) != nullptr
                          ? static_cast<QLabel*>(control)->text()
                          : static_cast<QAbstractButton*>(control)->text());
        }
        QCOMPARE(shown.join(" / "), captions.join(" / "));
    }

    void FrameScreenFits() {
        TScreenContext context = screentest::ProgramContext();
        TFrameForm form(context);
        form.show();
        QCoreApplication::sendPostedEvents();
        const std::vector<uitest::TLayoutFinding> findings = Checked(form, "frame screen");
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }
};

TARVO_QT_TEST(JobScreenLayoutTest)
#include "JobScreenLayoutTest.moc"
