// The tool, material and maintenance screens in each language of the built-in tables, as the
// operator's display draws them (Xvfb and the installed fonts), shown through the registry as the
// program shows them, and the access lock's dialog and the splash screen: every text fits its
// control. The pictures go to the build's test-output/screens/.

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "TranslationCheck.h"
#include "UI/App/Splashscreen.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

namespace {

// The screen's own items, for the check of its texts against the language's table.
const TItemList* ItemsOf(QWidget* screen) {
    if (auto* job = dynamic_cast<TJobForm*>(screen)) {
        return &job->GetItems();
    }
    if (auto* tool = dynamic_cast<TToolForm*>(screen)) {
        return &tool->GetItems();
    }
    if (auto* material = dynamic_cast<TMaterialForm*>(screen)) {
        return &material->GetItems();
    }
    if (auto* maintenance = dynamic_cast<TMaintenanceForm*>(screen)) {
        return &maintenance->GetItems();
    }
    return nullptr;
}

// The screen `id` shown in `language`, its picture saved, its layout checked, and every item of
// it whose key has a row in the language's table showing that row's text.
// `check` looks at the screen further while it shows.
std::vector<uitest::TLayoutFinding> ShownAndChecked(
    TScreenId id, int language, const QString& file,
    const std::function<void(QWidget& screen)>& check = {}) {
    uitest::LanguageScope current(language);
    jobtest::FakeEnvironment environment;
    uitest::ScriptedBoxes boxes;
    screentest::ScreenRig rig{environment};
    QWidget* screen = rig.Show<QWidget>(id);
    if (screen == nullptr || !QTest::qWaitForWindowExposed(screen)) {
        return {{"screen", "not shown"}};
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (check) {
        check(*screen);
    }
    QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
    screen->grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file);
    // The check takes in the counts grid's cells and headings too.
    std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*screen);
    const TItemList* items = ItemsOf(screen);
    if (items == nullptr) {
        findings.push_back({"screen", "has no items to check"});
        return findings;
    }
    for (const uitest::TLayoutFinding& finding : uitest::CheckTranslations(*items, language)) {
        findings.push_back(finding);
    }
    return findings;
}

}  // namespace

class ScreensLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // The job screen as the program shows it, with its column's Frame entry: the entry reads
    // what the screen's Frame field reads in the language (the section has no row of its own
    // for it).
    void JobScreenFits_data() { uitest::AddLanguageRows(); }
    void JobScreenFits() {
        QFETCH(int, language);
        QString frame;
        QString field;
        QString row;
        Check(TScreenId::Job, "job", [&](QWidget& screen) {
            if (auto* entry = screen.findChild<QPushButton*>("FrameButton")) {
                frame = entry->text();
            }
            if (auto* label = screen.findChild<QLabel*>("FrameLabel")) {
                field = label->text();
            }
            row = QString::fromStdString(
                CLanguage::Current()->LookupFor(language)("Job Screen", "LBL_FRAME"));
        });
        QCOMPARE(frame, row.isEmpty() ? QString("Frame") : row);
        QCOMPARE(field, frame);
    }

    void ToolScreenFits_data() { uitest::AddLanguageRows(); }
    void ToolScreenFits() { Check(TScreenId::Tool, "tool"); }

    void MaterialScreenFits_data() { uitest::AddLanguageRows(); }
    void MaterialScreenFits() { Check(TScreenId::Material, "material"); }

    void MaintenanceScreenFits_data() { uitest::AddLanguageRows(); }
    void MaintenanceScreenFits() { Check(TScreenId::Maintenance, "maintenance"); }

    // The access lock's dialog as a change of the password shows it: asking for the password
    // with the challenge's code, then for the new one, then for it again.
    void PasswordDialogFits_data() { uitest::AddLanguageRows(); }
    void PasswordDialogFits() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir / "setup");
        NSetup setup;
        setup.SetDataFolder(dir.Path());
        setup.Load();
        uitest::ScriptedBoxes boxes;
        TPasswordForm form(setup, CLanguage::Current());
        std::vector<uitest::TLayoutFinding> all;
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        const auto checked = [&](const char* name, const std::string& typed) {
            return [&all, &form, &tag, name, typed] {
                form.grab().save(
                    QString("%1/password-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, name, tag));
                for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(form)) {
                    all.push_back({std::string(name) + ": " + finding.control, finding.problem});
                }
                return uitest::PasswordScript::Codes(typed);
            };
        };
        uitest::PasswordScript script(form);
        script.Add(checked("enter", "640158"));
        script.Add(checked("new", "123456"));
        script.Add(checked("confirm", "<"));
        QWidget setupScreen;
        form.ChangePassword(&setupScreen);
        QCOMPARE(script.GetShownCount(), 3);
        std::printf("password %s: %s\n", qPrintable(tag), uitest::DescribeLayout(all).c_str());
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }

    // The splash screen with each start-up step's text, once its items are translated.
    void SplashScreenFits_data() { uitest::AddLanguageRows(); }
    void SplashScreenFits() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        TSplashForm splash(nullptr);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        splash.ShowStage(12);
        std::vector<uitest::TLayoutFinding> all;
        for (int stage = 0; stage <= 10; ++stage) {
            splash.ShowStage(stage);
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(splash)) {
                all.push_back(
                    {"stage " + std::to_string(stage) + ": " + finding.control, finding.problem});
            }
        }
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        splash.grab().save(QString("%1/splash-%2.png").arg(TARVO_TEST_OUTPUT_DIR, tag));
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }

private:
    void Check(TScreenId id, const char* name,
               const std::function<void(QWidget& screen)>& check = {}) {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        const std::vector<uitest::TLayoutFinding> findings =
            ShownAndChecked(id, language, QString("%1-%2.png").arg(name, tag), check);
        std::printf("%s %s: %s\n", name, qPrintable(tag), uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }
};

TARVO_QT_TEST(ScreensLanguagesTest)

#include "ScreensLanguagesTest.moc"
