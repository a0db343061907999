// The calibration screen as the operator's display draws it (Xvfb and the installed fonts, where
// texts take more room than on the offscreen platform): in both layouts of the B axis rows, with
// the status bar's position panels showing the widest positions of the machine's travel, every
// text fits its control, the navigation column included. The screenshots go to the build's
// test-output/calibration/.

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>

#include "Calibration/CalibrationScreenFixture.h"
#include "Calibration/ToolSizeDialogRig.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "TranslationCheck.h"
#include "UI/App/MainScreens.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/MachineLinkView.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NParam.h"

using calibrationtest::Screen;

namespace {

// A machine link whose feed is turned down to 95 %.
class FeedView : public NShell::TMachineLinkView {
public:
    bool HasLink() const override { return true; }
    int32_t GetFeedRate() const override { return 95; }
};

}  // namespace

class CalibrationScreenOnXvfbTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        mSaved = NSetup::Program();
        std::fill(std::begin(NSetup::Program().ToolTypes), std::end(NSetup::Program().ToolTypes),
                  0);
        NSetup::Program().ToolTypes[0] = 9;
    }
    void cleanup() { NSetup::Program() = mSaved; }

    void EveryTextFitsOnTheDisplay_data() {
        QTest::addColumn<bool>("flatDisk");
        QTest::addColumn<QString>("file");
        QTest::newRow("flat disk") << true << "calibration-screen-flat-disk.png";
        QTest::newRow("calibration disk") << false << "calibration-screen-calibration-disk.png";
    }
    void EveryTextFitsOnTheDisplay() {
        QFETCH(bool, flatDisk);
        QFETCH(QString, file);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        // A language is current, as in the program: the items show their texts as the screen
        // translates them.
        CLanguage language;
        CLanguage::SetCurrent(&language);
        // A feed turned down: the feed label shows beside the positions.
        FeedView feed;
        NShell::TMachineLinkView::SetProgram(&feed);
        // The navigation column of the program's main screens.
        TScreenContext screens;
        screens.settings = &NSetup::Program();
        TScreenRegistry registry(screens);
        RegisterMainScreens(registry);
        Screen s(flatDisk, &registry);
        s.machine->offline = false;
        // The widest numbers the axes show: three digits and a sign.
        const std::pair<char, double> places[] = {
            {'X', -280.0}, {'Y', -120.0}, {'Z', -150.0}, {'B', -35.0}, {'C', -359.99}};
        for (const auto& [axis, position] : places) {
            s.parts.axes[axis]->SetPosition(position);
        }
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        TStatusBar* bar = s.form->GetStatusBar();
        QTRY_VERIFY(!bar->GetPanelText(6).isEmpty());
        QCOMPARE(bar->GetPanelText(2), QString("X=-280.00 mm"));
        QCOMPARE(bar->GetPanelText(6), QString("C=-359.99\u00BA"));
        QCOMPARE(s.form->findChild<QLabel*>("FeedRateLabel")->text(), QString("Feed: 95%"));

        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        QVERIFY(s.form->grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file));
        std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*s.form);
        // Each hint of the screen in the hint panel, where its item's focus puts it.
        for (CTextItem* item : s.form->GetItems()) {
            if (auto* hint = dynamic_cast<CHintLine*>(item)) {
                bar->SetPanelText(1, hint->GetText());
                for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*s.form)) {
                    if (finding.problem.find(hint->GetText().toStdString()) != std::string::npos) {
                        findings.push_back(finding);
                    }
                }
            }
        }
        CLanguage::SetCurrent(nullptr);
        NShell::TMachineLinkView::SetProgram(nullptr);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // The screen in each language of the built-in tables: every text fits its control; a finding
    // names the control and the text it holds.
    void EveryTextFitsInEachLanguage_data() { uitest::AddLanguageRows(false); }
    void EveryTextFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        const QString file = QString("calibration-screen-%1.png").arg(tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        TScreenContext screens;
        screens.settings = &NSetup::Program();
        TScreenRegistry registry(screens);
        RegisterMainScreens(registry);
        Screen s(true, &registry);
        s.machine->offline = false;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        QVERIFY(s.form->grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file));
        std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*s.form);
        // Each hint of the screen in the hint panel, where its item's focus puts it, clear of
        // the position panels beside it.
        std::vector<QString> hints;
        for (CTextItem* item : s.form->GetItems()) {
            if (auto* hint = dynamic_cast<CHintLine*>(item)) {
                hints.push_back(hint->GetText());
            }
        }
        TStatusBar* bar = s.form->GetStatusBar();
        for (const uitest::TLayoutFinding& finding : uitest::CheckShownTexts(
                 *s.form, [bar](const QString& text) { bar->SetPanelText(1, text); }, hints)) {
            findings.push_back(finding);
        }
        // Every item whose key has a row in the language's table shows that row's text.
        for (const uitest::TLayoutFinding& finding :
             uitest::CheckTranslations(s.form->GetItems(), language)) {
            findings.push_back(finding);
        }
        // Every finding goes to the log with its control, the text it holds and the room it needs.
        std::printf("%s\n", uitest::DescribeLayout(findings).c_str());
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // The measurement dialog in English and in each language of the built-in tables.
    void TheMeasurementDialogFitsOnTheDisplay_data() { uitest::AddLanguageRows(); }
    void TheMeasurementDialogFitsOnTheDisplay() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        const QString file = language == 0 ? QString("spindle-ref-to-chuck.png")
                                           : QString("spindle-ref-to-chuck-%1.png").arg(tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        NDoubleParam xParam;
        NDoubleParam yParam;
        // The widest values the fields take.
        xParam.Init(-10.0, -10.0, 10.0, "x");
        yParam.Init(-10.0, -10.0, 10.0, "y");
        TSpindleRefToChuckForm dialog(&xParam, &yParam, CLanguage::Current());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        QVERIFY(dialog.grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file));
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(dialog);
        dialog.reject();
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // The tool-size dialog in English and in each language of the built-in tables, in every
    // kind it offers (each kind lays out its own rows and instructions) and in each state of its
    // Start panel; each hint of its rows in the hint panel.
    void TheToolSizeDialogFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void TheToolSizeDialogFitsInEachLanguage() {
        using namespace toolsizetest;
        using TPanel = TCalibrateToolSizeForm::TPanel;
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        std::vector<uitest::TLayoutFinding> all;
        auto check = [&](Dialog& d, const QString& name) {
            d.form->grab().save(
                QString("%1/tool-size-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, name, tag));
            std::vector<QString> hints;
            for (CTextItem* item : d.form->GetItems()) {
                if (auto* hint = dynamic_cast<CHintLine*>(item)) {
                    hints.push_back(hint->GetText());
                }
            }
            auto* bar = d.form->findChild<TStatusBar*>();
            std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*d.form);
            for (const uitest::TLayoutFinding& finding : uitest::CheckShownTexts(
                     *d.form,
                     [bar](const QString& text) {
                         bar->SetPanelText(TStatusBar::kHintPanel, text);
                     },
                     hints)) {
                findings.push_back(finding);
            }
            for (const uitest::TLayoutFinding& finding : findings) {
                all.push_back({name.toStdString() + ": " + finding.control, finding.problem});
            }
        };
        // A Corvan tool offers four kinds, in the list's order.
        Dialog corvan(3, {{kCorvan, 3}});
        corvan.Show();
        QVERIFY(QTest::qWaitForWindowExposed(corvan.form.get()));
        const char* corvanKinds[] = {"bevel", "rimless", "front-rimless", "safety-bevel"};
        for (size_t i = 0; i < std::size(corvanKinds); ++i) {
            if (i > 0) {
                corvan.form->FindItem("EDT_CALIBRATE")->KeyPress(39);
            }
            check(corvan, corvanKinds[i]);
        }
        QCOMPARE(corvan.form->GetKind(), NToolSize::kSafetyBevel);
        // The other kinds: a drill's hole, a groover's depth, the B axis's radius.
        const std::tuple<int32_t, int32_t, const char*> others[] = {
            {4, kDrill, "hole-size"}, {5, kGroover, "groove-depth"}, {-1, kCutterBevel, "b-axis"}};
        for (const auto& [position, tool, name] : others) {
            Dialog d(1, {{tool, position > 0 ? position : 2}});
            d.form->SelectTool(position);
            d.Show();
            QVERIFY(QTest::qWaitForWindowExposed(d.form.get()));
            check(d, name);
        }
        // The Start panel's states: ready, waiting for a reset, running, off.
        Dialog panel(1, {{kCutterBevel, 1}});
        panel.Show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
        panel.form->RefreshStartPanel();
        QVERIFY(panel.form->GetPanelState() == TPanel::Ready);
        check(panel, "ready");
        panel.parts.refusal = 6001;
        panel.form->RefreshStartPanel();
        QVERIFY(panel.form->GetPanelState() == TPanel::NeedsReset);
        check(panel, "reset");
        panel.parts.Lock();
        panel.form->RefreshStartPanel();
        QVERIFY(panel.form->GetPanelState() == TPanel::Running);
        check(panel, "running");
        panel.parts.Unlock();
        panel.machine.offline = true;
        panel.form->RefreshStartPanel();
        QVERIFY(panel.form->GetPanelState() == TPanel::Off);
        std::printf("%s: %s\n", qPrintable(tag), uitest::DescribeLayout(all).c_str());
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }

private:
    NSetup mSaved;
};

TARVO_QT_TEST(CalibrationScreenOnXvfbTest)

#include "CalibrationScreenOnXvfbTest.moc"
