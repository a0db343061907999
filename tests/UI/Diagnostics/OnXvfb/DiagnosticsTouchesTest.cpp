// The diagnostics screen driven by touches as the operator's display draws it (Xvfb): each page
// reached by a touch on its tab, with the bypass box only on the output pages; the Burn-In page's
// RPM buttons, which an offline spindle disables, and the I/O page's chuck force bar, whose touch
// its edit shows. Over an offline machine
// with the automation installed and a technician, so every page shows. A picture of each page
// goes to the build's test-output/diagnostics/.

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "Qt/QtTestMain.h"
#include "UI/App/MainScreens.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/Languageunit.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

class DiagnosticsTouchesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryPageIsReachedByItsTabAndTheServiceControlsAnswerTouches() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on the display's platform");
        testsupport::TempDir dir;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        std::filesystem::create_directories("setup");
        {
            std::ofstream out("setup/machine.xml");
            out << "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n";
            for (const char* key : {"automationInstalled", "technicianType"}) {
                out << "\t\t<" << key << " valid=\"yes\" empty=\"no\">1</" << key << ">\n";
            }
            out << "\t</hardware>\n\t<automation>\n\t</automation>\n</root>\n";
        }
        // A machine whose server library is missing: built, offline, inert.
        NMachine machine(dir / "missing/libCorvanServer.so");
        TRunSettings run;
        TScreenContext screens;
        screens.settings = &NSetup::Program();
        TScreenRegistry registry(screens);
        RegisterMainScreens(registry);
        TScreenContext context;
        context.navigator = &registry;
        context.settings = &NSetup::Program();
        context.machine = &machine;
        context.language = [] { return CLanguage::Current(); };
        {
            TDiagnosticsLinks links;
            links.runSettings = &run;
            TDiagnosticsForm screen(context, MakeDiagnosticsMachine(context.machine), nullptr, {},
                                    &links);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
            QTabWidget* pages = screen.GetPages();
            QTabBar* tabs = pages->tabBar();
            for (int page = 0; page < TDiagnosticsForm::kPageCount; ++page) {
                QVERIFY2(pages->isTabVisible(page), qPrintable(QString::number(page)));
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                                  tabs->tabRect(page).center());
                QCOMPARE(pages->currentIndex(), page);
                const bool outputs = page == TDiagnosticsForm::kIoPage ||
                                     page == TDiagnosticsForm::kProbePage ||
                                     page == TDiagnosticsForm::kAutomationPage;
                QCOMPARE(screen.GetBypass()->isVisible(), outputs);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                screen.grab().save(
                    QString("%1/diagnostics-touch-%2.png").arg(TARVO_TEST_OUTPUT_DIR).arg(page));
            }

            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                              tabs->tabRect(TDiagnosticsForm::kBurnInPage).center());
            // The offline spindle can neither turn on nor off: its RPM buttons take no touch.
            QLineEdit* rpm = screen.Edit("RPMEdit");
            QCOMPARE(rpm->text(), QString("10000"));
            for (const char* name : {"IncreaseRPMButton", "DecreaseRPMButton"}) {
                QVERIFY2(!screen.Button(name)->isEnabled(), name);
                QTest::mouseClick(screen.Button(name), Qt::LeftButton);
            }
            QCOMPARE(rpm->text(), QString("10000"));
            QCOMPARE(screen.Service().GetRpm(), 10);

            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                              tabs->tabRect(TDiagnosticsForm::kIoPage).center());
            QScrollBar* force = screen.Service().GetChuckForceBar();
            QCOMPARE(screen.Service().GetChuckForce(), 91);
            // A touch on the groove right of the handle: one page step more.
            QTest::mouseClick(force, Qt::LeftButton, Qt::NoModifier,
                              QPoint(force->width() - 30, force->height() / 2));
            QTRY_COMPARE(screen.Service().GetChuckForce(), force->value());
            QVERIFY2(force->value() > 91, qPrintable(QString::number(force->value())));
            QCOMPARE(screen.Edit("ChuckPressureEdit")->text(), QString::number(force->value()));
            screen.grab().save(
                QString("%1/diagnostics-touch-chuck-force.png").arg(TARVO_TEST_OUTPUT_DIR));
        }
        std::filesystem::current_path(before);
    }
};

TARVO_QT_TEST(DiagnosticsTouchesTest)

#include "DiagnosticsTouchesTest.moc"
