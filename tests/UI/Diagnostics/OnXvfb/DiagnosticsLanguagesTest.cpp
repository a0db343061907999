// The diagnostics screen in each language of the built-in tables, as the operator's display draws
// it (Xvfb and the installed fonts), over an offline machine with the automation installed and
// with the main screens' navigation column: on every page it shows, every text fits its control;
// in English also with each loader. The pictures go to the build's test-output/diagnostics/.

#include <QDir>
#include <QTabWidget>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "TranslationCheck.h"
#include "UI/App/MainScreens.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/Languageunit.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

namespace {

// The hardware of the shipped machine with the automation installed: the automation's pages show,
// and the cycle page with the first loader.
void WriteHardware(int loader) {
    std::filesystem::create_directories("setup");
    std::ofstream out("setup/machine.xml");
    out << "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n";
    for (const char* key : {"automationInstalled", "technicianType"}) {
        out << "\t\t<" << key << " valid=\"yes\" empty=\"no\">1</" << key << ">\n";
    }
    out << "\t\t<loaderType valid=\"yes\" empty=\"no\">" << loader << "</loaderType>\n"
        << "\t</hardware>\n\t<automation>\n\t</automation>\n</root>\n";
}

}  // namespace

class DiagnosticsLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryPageFitsInEachLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("loader");
        QTest::addColumn<QString>("tag");
        QTest::newRow("English, loader 0") << 0 << 0 << "en-loader0";
        QTest::newRow("English, loader 1") << 0 << 1 << "en-loader1";
        QTest::newRow("English, loader 2") << 0 << 2 << "en-loader2";
        for (const uitest::TLanguageRow& row : uitest::kLanguageRows) {
            if (row.id != 0) {
                QTest::newRow(row.name) << row.id << 0 << QString(row.tag);
            }
        }
    }
    void EveryPageFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(int, loader);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        testsupport::TempDir dir;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        WriteHardware(loader);
        // A machine whose server library is missing: built, offline, inert.
        NMachine machine(dir / "missing/libCorvanServer.so");
        uitest::LanguageScope current(language);
        TRunSettings run;
        // The navigation column of the program's main screens.
        TScreenContext screens;
        screens.settings = &NSetup::Program();
        TScreenRegistry registry(screens);
        RegisterMainScreens(registry);
        TScreenContext context;
        context.navigator = &registry;
        context.settings = &NSetup::Program();
        context.machine = &machine;
        context.language = [] { return CLanguage::Current(); };
        std::vector<uitest::TLayoutFinding> findings;
        {
            const TDiagnosticsLinks links{.runSettings = &run};
            TDiagnosticsForm screen(context, MakeDiagnosticsMachine(context.machine), nullptr, {},
                                    &links);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
            QTabWidget* pages = screen.GetPages();
            for (int page = 0; page < TDiagnosticsForm::kPageCount; ++page) {
                if (!pages->isTabVisible(page)) {
                    continue;
                }
                pages->setCurrentIndex(page);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                screen.grab().save(
                    QString("%1/diagnostics-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, tag).arg(page));
                for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(screen)) {
                    findings.push_back(
                        {"page " + std::to_string(page) + ": " + finding.control, finding.problem});
                }
            }
            // Every item whose key has a row in the language's table shows that row's text.
            for (const uitest::TLayoutFinding& finding :
                 uitest::CheckTranslations(screen.Controls().Items(), language)) {
                findings.push_back(finding);
            }
        }
        std::filesystem::current_path(before);
        // Every finding goes to the log with its control, the text it holds and the room it needs.
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }
};

TARVO_QT_TEST(DiagnosticsLanguagesTest)

#include "DiagnosticsLanguagesTest.moc"
