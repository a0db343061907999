// The small windows in each language of the built-in tables, as the operator's display draws them
// (Xvfb and the installed fonts): the main screens' base form with its keypad, the busy box, the
// wait form, the shutdown dialog, the spindle warm-up, the frame chooser, the probe-data graphs
// and the cycle simulator; the job screen's preview frame with its view and hide captions. Every
// text fits its control. The pictures go to the build's test-output/dialogs/.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QtTest>
#include <cstdio>
#include <tuple>

#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "PreviewRig.h"
#include "Qt/QtTestMain.h"
#include "UI/Dialogs/ProbeDisplayForm.h"
#include "UI/Dialogs/SelectFrameForm.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UI/Shell/Statusscreen.h"
#include "UiTestSupport.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

namespace {

class NoActions : public TShutdownActions {
public:
    bool HasMachineLink() const override { return true; }
    void SendCellShutdown() override {}
    void ResetTechnicianType() override {}
    void SaveSettings() override {}
    void StopMachine() override {}
    void ShutDownControl() override {}
    void PowerOff() override {}
    std::string GetDataFolder() const override { return "."; }
};

// Whether the window's title, or a label or button in it, reads `text`.
bool ShowsText(const QWidget& window, const QString& text) {
    if (window.windowTitle() == text) {
        return true;
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return true;
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            return true;
        }
    }
    return false;
}

}  // namespace

class DialogsLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryWindowFitsInEachLanguage_data() { uitest::AddLanguageRows(false); }
    void EveryWindowFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        CLanguage* shown = CLanguage::Current();
        TBlankForm blank;
        blank.GetKeypad()->TranslateTexts(shown);
        TBusyBoxScreen busy(shown);
        TStatusForm wait;
        NoActions actions;
        TShutdownForm shutdown(actions, &busy, shown);
        TWarmupForm warmup(TWarmupHooks{}, shown);
        TFrameChooserLibrary library;
        library.buildTree = [](CFrameTree& tree) {
            tree = CFrameTree{{"Acme", {{"Round Classic", {52, 54}}}}};
        };
        TSelectFrameForm chooser(library, NSetup::Program(), shown);
        const std::vector<NPoint> points;
        NLens lens;
        TProbeDisplayForm probe(nullptr, &points, &lens, 1);
        TZekCamForm simulator;
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        std::vector<uitest::TLayoutFinding> all;
        // Each window, and an English text of the tables it shows (translated, it is gone).
        for (auto [form, name, english] :
             {std::tuple<QWidget*, const char*, const char*>{&blank, "keypad", nullptr},
              {&busy, "busy", "Machine Is Busy:"},
              {&wait, "wait", nullptr},
              {&shutdown, "shutdown", "Shut Down"},
              {&warmup, "warm-up", "Spindle Warmup"},
              {&chooser, "frame-chooser", "Delete"},
              {&probe, "probe-data", nullptr},
              {&simulator, "cycle-simulator", nullptr}}) {
            form->show();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            form->grab().save(QString("%1/%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, name, tag));
            if (english != nullptr) {
                QVERIFY2(!ShowsText(*form, english), name);
            }
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*form)) {
                all.push_back({std::string(name) + ": " + finding.control, finding.problem});
            }
            form->hide();
        }
        // The warm-up's status and time texts, each as its line shows it (numbers filled in).
        warmup.show();
        int texts = 0;
        for (CTextItem* item : warmup.GetItems()) {
            const auto* text = dynamic_cast<const CStringItem*>(item);
            if (text == nullptr) {
                continue;
            }
            QString filled = text->GetText();
            filled.replace("%02d", "59").replace("%d", "10");
            QLabel* line = item->GetKey() == "STR_TIME_REMAINING" ? warmup.GetTimeLabel()
                                                                  : warmup.GetStatusLabel();
            line->setText(filled);
            ++texts;
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(warmup)) {
                all.push_back(
                    {"warm-up " + item->GetKey() + ": " + finding.control, finding.problem});
            }
            line->clear();
        }
        warmup.hide();
        QCOMPARE(texts, 8);
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }

    // The shelf entries' button reads View, then Hide, on the job screen's preview frame.
    void ThePreviewFrameFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void ThePreviewFrameFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        uitest::LanguageScope current(language);
        previewtest::PreviewRig rig;
        rig.frame->Translate(CLanguage::Current());
        rig.frame->ShowShelfToggle(true);
        QWidget* area = rig.screen.form->FindControl("PreviewFrame");
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        // The job screen itself is checked with its own screen: only the frame's controls here.
        QSet<QString> names;
        for (const QWidget* control : area->findChildren<QWidget*>()) {
            if (!control->objectName().isEmpty()) {
                names.insert(control->objectName());
            }
        }
        std::vector<uitest::TLayoutFinding> all;
        for (const char* state : {"view", "hide"}) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area->grab().save(
                QString("%1/preview-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, state, tag));
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*rig.screen.form)) {
                if (names.contains(QString::fromStdString(finding.control))) {
                    all.push_back({std::string(state) + ": " + finding.control, finding.problem});
                }
            }
            rig.frame->GetViewHideButton()->click();
        }
        std::printf("%s: %s\n", qPrintable(tag), uitest::DescribeLayout(all).c_str());
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
        // The button came back to View, in the language asked for; English keeps its place.
        QCOMPARE(rig.frame->GetViewHideButton()->text() == "View", language == 0);
        if (language == 0) {
            QCOMPARE(rig.frame->GetViewHideButton()->geometry(), QRect(110, 40, 60, 26));
        }
    }
};

TARVO_QT_TEST(DialogsLanguagesTest)
#include "DialogsLanguagesTest.moc"
