// The setup screen in each language of the built-in tables, as the operator's display draws it
// (Xvfb and the installed fonts): on every page every text fits its control. The pictures go to
// the build's test-output/setup/. The communication log window it opens, likewise.

#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <fstream>

#include "JobScreen/JobScreenFixture.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "TranslationCheck.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/CommLogForm.h"
#include "UI/Setup/SetupScreen.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"

class SetupScreenLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    void EveryPageFitsInEachLanguage_data() { uitest::AddLanguageRows(false); }
    void EveryPageFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        // The host rows of a serial link and the automation page shown: every row there is.
        NSetup::Program().HostPort = 3;
        NSetup::Program().HostConnection = 2;
        NSetup::Program().Language = language;
        uitest::LanguageScope current(language);
        jobtest::FakeEnvironment environment;
        uitest::ScriptedBoxes boxes;
        screentest::ScreenRig rig{environment};
        auto* screen = rig.Show<TSetupForm>(TScreenId::Setup);
        QVERIFY(screen != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        const char* names[] = {"preferences", "settings", "comm", "automation"};
        std::vector<uitest::TLayoutFinding> findings;
        for (int page = 0; page < 4; ++page) {
            screen->GetPages()->setTabVisible(page, true);
            screen->GetPages()->setCurrentIndex(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            screen->grab().save(
                QString("%1/setup-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, tag, names[page]));
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*screen)) {
                findings.push_back(
                    {std::string(names[page]) + ": " + finding.control, finding.problem});
            }
        }
        // Every item whose key has a row in the language's table shows that row's text.
        for (const uitest::TLayoutFinding& finding :
             uitest::CheckTranslations(screen->GetItems(), language)) {
            findings.push_back(finding);
        }
        // Every finding goes to the log with its control, the text it holds and the room it needs.
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // The window of View Comm Log over a log of a few records, as the screen opens it.
    void TheCommunicationLogFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void TheCommunicationLogFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        testsupport::LogFolder logs;
        {
            std::ofstream out(NLog::GetCategoryPath(NLogCategory::Dcs), std::ios::binary);
            out << "*** DCS Download Session Start (12/18/2026 03:30:00) ***\r\n"
                   ">>TX Packet Data 0101<<\r\nREQ=FIL\r\nJOB=0101\r\n"
                   ">>RX Packet Data 0101<<\r\nJOB=0101\r\nLENS=R;L\r\n";
        }
        NSetup::Program().Language = language;
        uitest::LanguageScope current(language);
        jobtest::FakeEnvironment environment;
        uitest::ScriptedBoxes boxes;
        screentest::ScreenRig rig{environment};
        auto* screen = rig.Show<TSetupForm>(TScreenId::Setup);
        QVERIFY(screen != nullptr);
        std::vector<uitest::TLayoutFinding> findings;
        QString title;
        QTimer::singleShot(0, screen, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            auto* log = dynamic_cast<TCommLogForm*>(shown);
            if (log == nullptr) {
                findings.push_back({"TCommLogForm", "not shown"});
                if (shown != nullptr) {
                    shown->close();
                }
                return;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
            log->grab().save(QString("%1/comm-log-%2.png").arg(TARVO_TEST_OUTPUT_DIR, tag));
            findings = uitest::CheckLayout(*log);
            title = log->windowTitle();
            log->accept();
        });
        screen->Backup().ViewCommLog();
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        // The window shows in the language asked for.
        QCOMPARE(title == "Communications Log", language == 0);
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(SetupScreenLanguagesTest)

#include "SetupScreenLanguagesTest.moc"
