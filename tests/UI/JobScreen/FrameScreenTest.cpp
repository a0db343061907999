// The frame screen on the offscreen platform: its items bound to the frame-type settings, the
// size adjustment's limits, the settings file written when the operator leaves, and the feed
// rate shown below 100 percent.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/FrameScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/MachineLinkView.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

namespace {

class FeedRateView : public NShell::TMachineLinkView {
public:
    bool HasLink() const override { return true; }
    int32_t GetFeedRate() const override { return rate; }
    int32_t rate = 100;
};

using uitest::Touch;

void ResetFrameSettings() {
    for (NSetupFrameGroup& group : NSetup::Program().Frame) {
        group.SizeOffset = 0.0f;
        group.Polish = 0;
        group.FrontSafetyBevel = 0;
        group.BackSafetyBevel = 0;
    }
}

// A file that cannot be opened yields an empty string, so a caller searching the text fails its
// check instead of crashing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A registry of two screens over the program's settings: a stand-in tool screen and the frame
// screen, whose navigation column leads to it.
struct FrameRig {
    // Must stay above the registry, which is constructed from it: members are initialised in this
    // order and destroyed in reverse.
    TScreenContext context = screentest::ProgramContext();
    TScreenRegistry registry{context};
    // Not deleted here, since the factory gives the screen away as a unique_ptr; use it only while
    // the rig lives.
    TFrameForm* form = nullptr;

    FrameRig() {
        registry.Register({.id = TScreenId::Tool,
                           .formName = "TToolForm",
                           .key = "BTN_TOOL",
                           .caption = "Tool",
                           .control = "ToolButton",
                           .factory = [](TScreenContext&) { return std::make_unique<QWidget>(); }});
        registry.Register({.id = TScreenId::Frame,
                           .formName = "TFrameForm",
                           .key = "BTN_FRAME",
                           .caption = "Frame",
                           .control = "FrameButton",
                           .factory = [](TScreenContext& screens) -> std::unique_ptr<QWidget> {
                               return std::make_unique<TFrameForm>(screens);
                           }});
        form = static_cast<TFrameForm*>(registry.Screen(TScreenId::Frame));
    }
};

}  // namespace

// QtTest runs a test slot once per row of its _data slot, with init and cleanup around each row.
class FrameScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        ResetFrameSettings();
    }
    void cleanup() {
        // Cleanup also runs when a failed check has returned early, so the pointer to a test's
        // local view never carries over into the next row.
        NShell::TMachineLinkView::SetProgram(nullptr);
        TBlankForm::SetCanMinimize(false);
    }

    // The border icons: the system menu, and a minimise button only with "/canminimize";
    // never a maximise button.
    void BorderIconsFollowTheMinimiseSwitch_data() {
        QTest::addColumn<bool>("canMinimize");
        QTest::newRow("system menu alone") << false;
        QTest::newRow("/canminimize") << true;
    }
    void BorderIconsFollowTheMinimiseSwitch() {
        QFETCH(bool, canMinimize);
        // The switch is static and has to be set before the form is constructed, as the flags are
        // read without showing the form.
        TBlankForm::SetCanMinimize(canMinimize);
        TScreenContext context = screentest::ProgramContext();
        TFrameForm form(context);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), canMinimize);
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Every value of the four rows is bound to its frame type's settings; the names show the
    // frame types and cannot be edited.
    void RowsShowTheFrameTypeSettings_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("Plastic") << 0 << "Plastic";
        QTest::newRow("Metal") << 1 << "Metal";
        QTest::newRow("Rimless") << 2 << "Rimless";
        QTest::newRow("Groove") << 3 << "Groove";
    }
    void RowsShowTheFrameTypeSettings() {
        QFETCH(int, row);
        QFETCH(QString, name);
        NSetupFrameGroup& group = NSetup::Program().Frame[row];
        group.SizeOffset = -1.25f;
        group.Polish = 1;
        // FrontSafetyBevel stays 0 from init, so a form that mixed up the front and back boxes
        // would fail the checks below.
        group.BackSafetyBevel = 1;
        TScreenContext context = screentest::ProgramContext();
        TFrameForm form(context);
        form.show();
        // Setup rows count from 0 and control names from 1: row 2 is Frame[2] but Frame3NameEdit
        // and EDT_FRAME3_SIZE_ADJ.
        const std::string n = std::to_string(row + 1);
        auto* nameEdit = form.findChild<QLineEdit*>(QString("Frame%1NameEdit").arg(row + 1));
        QVERIFY(nameEdit != nullptr);
        QCOMPARE(nameEdit->text(), name);
        QVERIFY2(!nameEdit->isEnabled(), "the frame type's name is not edited here");
        auto* size =
            static_cast<QLineEdit*>(form.FindItem("EDT_FRAME" + n + "_SIZE_ADJ")->GetControl());
        QCOMPARE(size->text(), QString("-1.25"));
        auto checked = [&](const char* which) {
            return static_cast<CCheckEditItem*>(form.FindItem("CHK_FRAME" + n + "_" + which))
                ->IsChecked();
        };
        QVERIFY(checked("POLISH"));
        QVERIFY(!checked("FRONT_SB"));
        QVERIFY(checked("BACK_SB"));
        for (CTextItem* item : form.GetItems()) {
            QCOMPARE(item->GetSection(), std::string("Frame Screen"));
        }
    }

    // Typed into the size adjustment by keypad: the edit keeps to -5.00 .. +5.00.
    void SizeAdjustmentKeepsItsLimits_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<float>("stored");
        // The expected text fits digits that shift in from the right: 6 gives 0.06, 60 gives 0.60,
        // and the last 0 would make 6.00, which is over the limit, so +0.60 stays.
        QTest::newRow("6 is refused") << "600"
                                      << "+0.60" << 0.60f;
        // The sign key comes last and turns 5.00 into -5.00; the limit itself is accepted.
        QTest::newRow("-5 is taken") << "500~"
                                     << "-5.00" << -5.0f;
        QTest::newRow("+5 is taken") << "500"
                                     << "+5.00" << 5.0f;
    }
    void SizeAdjustmentKeepsItsLimits() {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(float, stored);
        FrameRig rig;
        TFrameForm& form = *rig.form;
        form.show();
        // The index counts from 0 like the setup array, so this is the item whose value is checked
        // in Frame[1] below.
        QLineEdit* size = static_cast<QLineEdit*>(form.GetSizeItem(1)->GetControl());
        // HandleKey is called on the form, not on a widget, so the edit must be the current item
        // before any key is sent.
        Touch(size);
        QCOMPARE(form.GetCurrentItem(), static_cast<CTextItem*>(form.GetSizeItem(1)));
        for (QChar c : keys) {
            // Digits go out as their own character codes, '5' as 53; '~' is only this table's mark
            // for the sign key.
            const uint16_t code =
                c == '~' ? NKeyCode::PlusMinus : static_cast<uint16_t>(c.unicode());
            form.HandleKey(code);
        }
        QCOMPARE(size->text(), shown);
        form.GetButton(TFrameForm::TTarget::Tool)->click();
        // Checked after the click, because leaving the screen is the step that must have stored
        // the value. QCOMPARE allows floats a small relative tolerance.
        QCOMPARE(NSetup::Program().Frame[1].SizeOffset, stored);
    }

    // Leaving through a navigation button writes all sixteen values, changed or not, and shows
    // the target screen in the frame screen's place.
    void LeavingWritesEveryValueAndShowsTheTarget() {
        FrameRig rig;
        TFrameForm& form = *rig.form;
        form.show();
        // Moved off its initial place so that the position check at the end shows the tool screen
        // took over this one's place.
        form.move(40, 30);
        // A check box touched twice: on, then off again (nothing changed in the end).
        QWidget* polish = form.FindItem("CHK_FRAME3_POLISH")->GetControl();
        Touch(polish);
        // The box starts clear from init, and one Increment after the touch checks it; the second
        // clears it again.
        form.HandleKey(NKeyCode::Increment);
        QVERIFY(static_cast<QCheckBox*>(polish)->isChecked());
        form.HandleKey(NKeyCode::Increment);
        QVERIFY(!static_cast<QCheckBox*>(polish)->isChecked());
        const std::string path = NSetup::Program().FilePath();
        // With the old file gone, whatever is read back below was written by this click. The
        // folder is then created in case it does not exist yet.
        std::remove(path.c_str());
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        form.GetButton(TFrameForm::TTarget::Tool)->click();
        const std::string file = ReadFile(path);
        for (int row = 1; row <= 4; ++row) {
            const std::string section = "[Frame" + std::to_string(row) + "]";
            const size_t at = file.find(section);
            QVERIFY2(at != std::string::npos, section.c_str());
            const std::string rest = file.substr(at);
            for (const char* key :
                 {"SizeOffset=", "Polish=", "FrontSafetyBevel=", "BackSafetyBevel="}) {
                QVERIFY2(rest.find(key) != std::string::npos, key);
            }
        }
        QWidget& tool = *rig.registry.Made(TScreenId::Tool);
        QVERIFY(tool.isVisible());
        QVERIFY(!form.isVisible());
        QCOMPARE(tool.pos(), form.pos());
    }

    void FeedRateShowsOnlyBelowOneHundred_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << 100 << "";
        QTest::newRow("70") << 70 << "Feed: 70%";
    }
    void FeedRateShowsOnlyBelowOneHundred() {
        QFETCH(int, rate);
        QFETCH(QString, text);
        // Declared before the form so that it is destroyed after it; the form's status timer may
        // still ask for the rate until then.
        FeedRateView view;
        view.rate = rate;
        NShell::TMachineLinkView::SetProgram(&view);
        TScreenContext context = screentest::ProgramContext();
        TFrameForm form(context);
        form.show();
        // A marker text, so that the row expecting an empty label passes only if the label was
        // really rewritten.
        form.GetFeedRateLabel()->setText("stale");
        form.StatusTimerTimer();
        form.ShowFeedRate();
        QCOMPARE(form.GetFeedRateLabel()->text(), text);
        // The status timer does the same on its own.
        form.GetFeedRateLabel()->setText("stale");
        // Polls while running the event loop, which lets the timer fire, and fails if the text has
        // not changed within 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form.GetFeedRateLabel()->text(), text, 20000);
    }
};

TARVO_QT_TEST(FrameScreenTest)

#include "FrameScreenTest.moc"
