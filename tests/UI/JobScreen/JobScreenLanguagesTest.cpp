// The job screen and the frame screen in each language of the built-in tables, as the operator's
// display draws them (Xvfb and the installed fonts): every text fits its control. The pictures go
// to the build's test-output/jobscreen/.

#include <QDir>
#include <QtTest>
#include <cstdio>

#include "JobScreenFixture.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "TranslationCheck.h"
#include "UI/JobScreen/FrameScreen.h"
#include "UI/JobScreen/JobScreen.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

namespace {

std::vector<uitest::TLayoutFinding> Checked(QWidget& form, const QString& file) {
    // The layouts take the texts set while showing before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
    form.grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file);
    return uitest::CheckLayout(form);
}

}  // namespace

class JobScreenLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void JobScreenFits_data() { uitest::AddLanguageRows(false); }
    void JobScreenFits() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        jobtest::ScreenFixture f;
        std::vector<uitest::TLayoutFinding> findings;
        for (const auto side :
             {TJobForm::TSideFrame(1), TJobForm::TSideFrame(2), TJobForm::TSideFrame(3)}) {
            f.form->ShowSideFrame(side);
            f.Pump();
            const QString file = QString("job-screen-%1-%2.png").arg(tag).arg(int(side));
            for (const uitest::TLayoutFinding& finding : Checked(*f.form, file)) {
                findings.push_back(finding);
            }
        }
        // Every item whose key has a row in the language's table shows that row's text.
        for (const uitest::TLayoutFinding& finding :
             uitest::CheckTranslations(f.form->GetItems(), language)) {
            findings.push_back(finding);
        }
        // Every finding goes to the log with its control, the text it holds and the room it needs.
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    void FrameScreenFits_data() { uitest::AddLanguageRows(false); }
    void FrameScreenFits() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        uitest::LanguageScope current(language);
        TScreenContext context = screentest::ProgramContext();
        TFrameForm form(context);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        std::vector<uitest::TLayoutFinding> findings =
            Checked(form, QString("frame-screen-%1.png").arg(tag));
        for (const uitest::TLayoutFinding& finding :
             uitest::CheckTranslations(form.GetItems(), language)) {
            findings.push_back(finding);
        }
        // Every finding goes to the log with its control, the text it holds and the room it needs.
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }
};

TARVO_QT_TEST(JobScreenLanguagesTest)
#include "JobScreenLanguagesTest.moc"
