// The tool-detail dialog (offscreen platform) over the built-in tool catalogue: the kind of each
// tool, the large-change question, what opening and closing leave in the tool, Restore Defaults,
// the linked front shelf radius, the rows each tool type shows, and every kind's layout.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <mutex>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "Misc/ProgramErrors.h"
#include "Qt/QtTestMain.h"
#include "Tools/ToolRig.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/NumberItems.h"
#include "UI/Tools/ToolDetailForm.h"
#include "UiTestSupport.h"
#include "src/utils/core/NErrorHandlerBase.h"

namespace {

using NToolType::Corvan;
using NToolType::Cutter;
using NToolType::DrillMill;
using NToolType::Groove;
using NToolType::Mill;
using NToolType::Polish;
using NToolType::SafetyBevel;
using tooltest::TInstalled;
using tooltest::ToolRig;

// Records each report with its texts and answers as told.
class Reports : public NErrorHandlerBase {
public:
    // Installs itself once the base is built, so a test only has to declare a Reports before the
    // dialog raises anything.
    explicit Reports(const std::string& history) : NErrorHandlerBase(history, "") {
        NProgramErrors::SetHandler(this);
    }
    // Leaves the program with no handler instead of a pointer to a destroyed object. A handler set
    // earlier is not put back, so the lifetimes of two Reports must not overlap.
    ~Reports() override { NProgramErrors::SetHandler(nullptr); }
    // Opens no box: it keeps the number and the texts and returns the preset answer at once, so
    // the code that raised the report goes on as if the operator had pressed that button.
    int Report(int32_t number, uint32_t, const char*, int32_t,
               const std::vector<NReportArg>& args) override {
        std::vector<std::string> texts;
        for (const NReportArg& arg : args) {
            // An argument that is not a string is kept as "?", so the later texts stay at their
            // own index and a test that expects a formatted value fails visibly.
            texts.push_back(std::holds_alternative<std::string>(arg) ? std::get<std::string>(arg)
                                                                     : std::string("?"));
        }
        reported.push_back({number, texts});
        return answer;
    }
    // One report as it was raised, with its arguments in the order they were passed.
    struct TReport {
        int32_t number;
        std::vector<std::string> args;
    };
    std::vector<TReport> reported;
    // 6 stands for Yes and 7 for No, as in the answers queued for the message boxes. Unless a test
    // changes it, each report is answered Yes.
    int answer = 6;
};

// The dialog of a position's tool, shown, as the tool screen's Details button opens it.
struct DetailRig {
    // Declared before the dialog so that it is destroyed after it: the dialog is handed the
    // context and the catalogue that this rig owns.
    ToolRig tools;
    std::unique_ptr<TToolDetailForm> dialog;

    // Positions count from 1 and the settings' tables from 0, so position 3 is read at index 2.
    // Type and profile come from the tables the tool rig has just filled, not from the list passed
    // in. The pair must have a kind, because the pointer For returns is dereferenced unchecked;
    // {Mill, 1}, for example, has none.
    DetailRig(const std::vector<TInstalled>& installed, int position)
        : tools(installed, false, true) {
        const int32_t type = NSetup::Program().ToolTypes[position - 1];
        const int32_t profile = NSetup::Program().ToolProfiles[position - 1];
        dialog = std::make_unique<TToolDetailForm>(tools.rig->context, tools.tools.get(), position,
                                                   *NToolDetailKinds::For(type, profile));
        dialog->show();
    }
    NTool* Tool(int position) const { return tools.tools->GetToolAtPosition(position); }
    bool Visible(const char* box) const { return !dialog->Box(box)->isHidden(); }
};

}  // namespace

// Each test that needs a dialog builds its own DetailRig. The rig writes to the program-wide
// settings and its destructor resets their catalogue and data folder, so a second rig must not be
// created while one is still alive.
class ToolDetailFormTest : public QObject {
    Q_OBJECT

private slots:
    void KindOfEachTool_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("kind");
        // Type and profile together choose the kind: cutters 1, 5 and 14 share one, while 2, 3, 4,
        // 13 and 15 each have their own. An empty name means that no kind is found, which differs
        // from the plain TToolDetailForm that types 4, 10 and 11 get.
        const struct {
            int type;
            int profile;
            const char* kind;
        } rows[] = {
            {Cutter, 1, "TToolCutterDetailForm"},
            {Cutter, 14, "TToolCutterDetailForm"},
            {Cutter, 5, "TToolCutterDetailForm"},
            {Cutter, 2, "TToolSteepbend1CutterDetailForm"},
            {Cutter, 3, "TToolSteepbend2CutterDetailForm"},
            {Cutter, 4, "TToolShallowCutterDetailForm"},
            {Cutter, 13, "TToolTBevelCutterDetailForm"},
            {Cutter, 15, "TTool11mmLongCutterDetailForm"},
            {Polish, 1, "TToolPolishDetailForm"},
            {Polish, 103, "TToolSteepbend2PolishDetailForm"},
            {Polish, 104, "TToolShallowPolishDetailForm"},
            {Groove, 3, "TToolGroover80DetailForm"},
            {DrillMill, 1, "TToolMillDrillDetailForm"},
            {7, 0, "TToolMillDrillDetailForm"},
            {Mill, 10, "TToolMill1_4in2FluteDetailForm"},
            {Mill, 11, "TToolMill1_8in2FluteDetailForm"},
            {Mill, 1, ""},
            {Corvan, 1, "TToolCorvanDetailForm"},
            {SafetyBevel, 1, "TToolSafetyBevelDetailForm"},
            {4, 1, "TToolDetailForm"},
            {10, 0, "TToolDetailForm"},
            {11, 0, "TToolDetailForm"},
        };
        for (const auto& row : rows) {
            QTest::addRow("%d/%d", row.type, row.profile)
                << row.type << row.profile << QString(row.kind);
        }
    }

    void KindOfEachTool() {
        QFETCH(int, type);
        QFETCH(int, profile);
        QFETCH(QString, kind);
        const TToolDetailKind* found = NToolDetailKinds::For(type, profile);
        // A null QString compares equal to an empty one, so a null result matches the row whose
        // expected name is "".
        QCOMPARE(found != nullptr ? QString(found->className) : QString(), kind);
    }

    // A change of exactly 2.0 passes; above it the question comes with the row's decimals, and
    // No puts the value back and keeps the row.
    void LargeChangeQuestion() {
        // Declared before the rig, so the handler is in place while the dialog is built and is
        // still there when the dialog is destroyed.
        Reports reports(tooltest::ToolRig::HistoryPath());
        DetailRig rig({{1, Cutter, 2}}, 1);
        // The cast is unchecked; the key compared next confirms that the dialog opened on the
        // shaft row.
        auto* shaft = static_cast<CDoubleEditItem*>(rig.dialog->GetCurrentItem());
        QCOMPARE(shaft->GetKey(), std::string("EDT_SHAFT_DIAMETER"));
        const double entry = shaft->GetValue();
        shaft->SetValue(entry + 2.0);
        // Leaving the row is what puts the new value to the test, so the field key has to follow
        // SetValue. A difference of exactly 2.0 is still within the limit.
        rig.dialog->HandleKey(NKeyCode::FieldDown);
        QVERIFY(reports.reported.empty());
        // Back to the shaft row, then a radius row moved by 2.01.
        rig.dialog->HandleKey(NKeyCode::FieldUp);
        auto* radius = rig.dialog->RowItem("EDT_BEVEL_RADIUS");
        // Touching the box makes its row the current one, so the next field key leaves the radius
        // row and not the shaft row.
        rig.dialog->BoxTouched(rig.dialog->Box("BevelRadius"));
        QVERIFY(rig.dialog->GetCurrentItem() == radius);
        const double before = radius->GetValue();
        radius->SetValue(before + 2.01);
        // Set before the key press, because the report is raised and answered inside HandleKey.
        reports.answer = 7;
        rig.dialog->HandleKey(NKeyCode::FieldDown);
        QCOMPARE(reports.reported.size(), size_t(1));
        QCOMPARE(reports.reported[0].number, TToolDetailForm::kLargeChange);
        // The old value comes first and the new one second, both with three decimals: a row going
        // from 1.5 to 3.51 reports "1.500" and "3.510".
        QCOMPARE(reports.reported[0].args,
                 (std::vector<std::string>{QString::number(before, 'f', 3).toStdString(),
                                           QString::number(before + 2.01, 'f', 3).toStdString()}));
        QVERIFY(rig.dialog->GetCurrentItem() == radius);
        QCOMPARE(radius->GetValue(), before);
    }

    // Opening changes nothing in the tool, closing at once asks nothing; Restore Defaults then
    // No to the changed question leaves what the tool held before it opened.
    void OpeningChangesNothingAndNoRestores() {
        DetailRig rig({{1, Cutter, 3}}, 1);
        uitest::ScriptedBoxes& boxes = rig.tools.boxes;
        // Closes the dialog the rig opened, so that the values set next are already in the tool
        // when a fresh dialog reads them.
        rig.dialog->close();
        NTool* tool = rig.Tool(1);
        // Five decimals are more than the row shows, so a dialog that wrote its displayed value
        // back would turn 1.23456 into 1.235 and be caught. The shaft's 7.777 would survive such
        // rounding; it serves to detect Restore Defaults.
        tool->mBevelRadius.SetValue(1.23456);
        tool->mShaftDiameter.SetValue(7.777);
        rig.dialog = std::make_unique<TToolDetailForm>(
            rig.tools.rig->context, rig.tools.tools.get(), 1, *NToolDetailKinds::For(Cutter, 3));
        rig.dialog->show();
        QCOMPARE(rig.dialog->RowItem("EDT_BEVEL_RADIUS")->GetValue(), 1.235);
        QCOMPARE(tool->mBevelRadius.GetValue(), 1.23456);
        // Counted before closing, so an unchanged count proves that no question came up.
        const size_t shown = boxes.Shown().size();
        rig.dialog->close();
        QCOMPARE(boxes.Shown().size(), shown);
        QCOMPARE(tool->mBevelRadius.GetValue(), 1.23456);
        QCOMPARE(tool->mShaftDiameter.GetValue(), 7.777);

        rig.dialog = std::make_unique<TToolDetailForm>(
            rig.tools.rig->context, rig.tools.tools.get(), 1, *NToolDetailKinds::For(Cutter, 3));
        rig.dialog->show();
        // Queued before the click, because the question is asked and answered inside it.
        boxes->QueueAnswer(6);  // restore: Yes
        rig.dialog->RestoreDefaultsClick();
        // The defaults reach the tool while the dialog is still open, so the No that follows has a
        // real change to undo.
        QVERIFY(tool->mShaftDiameter.GetValue() != 7.777);
        boxes->QueueAnswer(7);  // keep the changes: No
        rig.dialog->close();

        // No must bring back the exact values held before opening, not the rounded 1.235 that the
        // row displayed.
        QCOMPARE(tool->mBevelRadius.GetValue(), 1.23456);
        QCOMPARE(tool->mShaftDiameter.GetValue(), 7.777);
        QCOMPARE(boxes.Shown().back().caption, std::string("Tool Details Changed"));
    }

    void LinkedFrontShelfRadius_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("profile");
        QTest::addColumn<bool>("linked");
        QTest::newRow("bevel cutter") << int(Cutter) << 1 << true;
        QTest::newRow("shallow cutter") << int(Cutter) << 4 << true;
        QTest::newRow("steep-bend cutter") << int(Cutter) << 2 << false;
        QTest::newRow("polishing wheel") << int(Polish) << 1 << false;
    }

    void LinkedFrontShelfRadius() {
        QFETCH(int, type);
        QFETCH(int, profile);
        QFETCH(bool, linked);
        DetailRig rig({{2, type, profile}}, 2);
        uitest::ScriptedBoxes& boxes = rig.tools.boxes;
        // A linked radius keeps its box on the drawing, but the box is disabled and has no row
        // item, so it can't be edited by itself. An unlinked one has both an enabled box and a
        // row.
        QCOMPARE(rig.dialog->IsFrontRadiusLinked(), linked);
        QCOMPARE(rig.dialog->Box("FrontShelfRadius")->isEnabled(), !linked);
        QCOMPARE(rig.dialog->RowItem("EDT_FRONT_SHELF_RADIUS") == nullptr, linked);
        if (!linked) {
            return;
        }
        auto* rimless = rig.dialog->RowItem("EDT_RIMLESS_SHELF_RADIUS");
        rig.dialog->BoxTouched(rig.dialog->Box("RimlessShelfRadius"));
        rig.dialog->HandleKey(NKeyCode::Increment);
        // The front box follows on the key press itself, before the row is left or the dialog
        // closed.
        QCOMPARE(rig.dialog->Box("FrontShelfRadius")->text(),
                 rig.dialog->Box("RimlessShelfRadius")->text());
        // Yes keeps the changes, so closing must store the one edited value in both of the tool's
        // radii.
        boxes->QueueAnswer(6);
        rig.dialog->close();
        QCOMPARE(rig.Tool(2)->mFrontRadius.GetValue(), rig.Tool(2)->mRimlessRadius.GetValue());
        // The row can still be read after closing, since the rig owns the dialog until the test
        // ends.
        QCOMPARE(rig.Tool(2)->mRimlessRadius.GetValue(), rimless->GetValue());
    }

    // The rows each tool type shows; hidden rows are never selected.
    void RowsByToolType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QStringList>("shown");
        // These two boxes are expected for each type in the table; the rows below add what is
        // particular to the type.
        const QStringList always = {"ShaftDiameter", "CalibrationToReference"};
        QTest::newRow("cutter") << int(Cutter) << 2
                                << (always + QStringList{"CalibrationToBevel", "FrontShelfRadius",
                                                         "BevelRadius", "RimlessShelfRadius",
                                                         "FrontWidth", "BackWidth",
                                                         "RimlessShelf"});
        // The polishing wheel has all the cutter's boxes and four more for the safety bevel, 13 in
        // total, the longest list here.
        QTest::newRow("polishing wheel")
            << int(Polish) << 1
            << (always + QStringList{"CalibrationToBevel", "FrontShelfRadius", "BevelRadius",
                                     "RimlessShelfRadius", "FrontWidth", "BackWidth",
                                     "RimlessShelf", "SafetyBevelWidth", "SafetyBevelAngle",
                                     "BackSafetyBevelDepthEdit", "FrontSafetyBevelDepthEdit"});
        QTest::newRow("groover") << int(Groove) << 2
                                 << (always +
                                     QStringList{"CalibrationToGrooveCenter", "Width", "Diameter"});
        QTest::newRow("mill") << int(Mill) << 2
                              << (always + QStringList{"Diameter", "FluteLength"});
        QTest::newRow("safety bevel")
            << int(SafetyBevel) << 1
            << (always + QStringList{"CalibrationToBevel", "FrontShelfRadius", "SafetyBevelWidth",
                                     "SafetyBevelAngle", "BackSafetyBevelDepthEdit",
                                     "FrontSafetyBevelDepthEdit"});
    }

    void RowsByToolType() {
        QFETCH(int, type);
        QFETCH(int, profile);
        QFETCH(QStringList, shown);
        DetailRig rig({{3, type, profile}}, 3);
        // Checked in both directions: a listed box must not be hidden, and a line edit missing
        // from the list must be.
        for (QLineEdit* box : rig.dialog->findChildren<QLineEdit*>()) {
            QCOMPARE(!box->isHidden(), shown.contains(box->objectName()));
        }
        // The field keys walk the shown rows only, and come back round.
        QStringList walked;
        // Twenty steps are more than the longest list of 13 boxes, so the walk goes past the last
        // row and wraps for each type.
        for (int i = 0; i < 20; ++i) {
            walked << rig.dialog->GetCurrentItem()->GetControl()->objectName();
            rig.dialog->HandleKey(NKeyCode::FieldDown);
        }
        for (const QString& name : walked) {
            QVERIFY2(shown.contains(name), qPrintable(name));
        }
        // The first name is noted before any key is pressed, so this is the row selected on
        // opening.
        QCOMPARE(walked.front(), QString("ShaftDiameter"));
        // The type and style as the tool screen names them.
        QCOMPARE(rig.dialog->TypeLabel()->text(), NToolChoices::TypeText(nullptr, type));
    }

    // Each value on the drawing is named beside its box by its help box's title, in the
    // dialog's language; a box the tool type hides has no name shown.
    void EachValueIsNamedOnTheDrawing_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("shaft");
        QTest::newRow("cutter") << 0 << int(Cutter) << 1 << "Shaft Diameter";
        QTest::newRow("polishing wheel, German") << 2 << int(Polish) << 1 << "Schaftdurchmesser";
        QTest::newRow("mill") << 0 << int(Mill) << 2 << "Shaft Diameter";
    }
    void EachValueIsNamedOnTheDrawing() {
        QFETCH(int, language);
        QFETCH(int, type);
        QFETCH(int, profile);
        QFETCH(QString, shaft);
        // Set before the rig is built, so that the dialog takes its texts in this language, and
        // kept until the rig is gone.
        uitest::LanguageScope current(language);
        DetailRig rig({{1, type, profile}}, 1);
        int named = 0;
        for (const auto& [name, place] : rig.dialog->Kind().boxes) {
            QLineEdit* box = rig.dialog->Box(name);
            // A label is found by its box's name with "Label" added, as in ShaftDiameterLabel; a
            // box added to a kind without such a label fails here.
            auto* label = rig.dialog->findChild<QLabel*>(QString(name) + "Label");
            QVERIFY2(label != nullptr, name);
            QCOMPARE(label->isVisible(), box->isVisible());
            if (box->isVisible()) {
                QVERIFY2(!label->text().isEmpty(), name);
                ++named;
            }
        }
        // Keeps the loop from passing on a dialog that shows no boxes, where each label would
        // agree with its hidden box.
        QVERIFY(named >= 2);
        QCOMPARE(rig.dialog->findChild<QLabel*>("ShaftDiameterLabel")->text(), shaft);
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*rig.dialog);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
    }

    // Every kind over its tool lies out, with its drawing; a missing drawing still lays out
    // and selects the first row.
    void EveryKindLiesOut() {
        // One type and profile for each of the fifteen kinds. Each is installed alone at position
        // 1 in a rig of its own.
        const std::pair<int32_t, int32_t> tools[] = {
            {Cutter, 1},      {Cutter, 15}, {Cutter, 2},   {Cutter, 3},   {Cutter, 4},
            {Cutter, 13},     {Polish, 1},  {Polish, 103}, {Polish, 104}, {Corvan, 1},
            {SafetyBevel, 1}, {Groove, 2},  {Mill, 2},     {Mill, 8},     {DrillMill, 1}};
        const QString output = TARVO_TEST_OUTPUT_DIR;
        // Saving a picture does not create its folder.
        std::filesystem::create_directories(output.toStdString());
        for (const auto& [type, profile] : tools) {
            DetailRig rig({{1, type, profile}}, 1);
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*rig.dialog);
            QVERIFY2(findings.empty(), (std::string(rig.dialog->Kind().className) + ": " +
                                        uitest::DescribeLayout(findings))
                                           .c_str());
            QVERIFY2(!rig.dialog->Picture()->isHidden(), rig.dialog->Kind().className);
            rig.dialog->grab().save(output + "/detail-" + rig.dialog->Kind().className + ".png");
        }
        DetailRig missing({{1, Mill, 2}}, 1);
        // The drawing was found when the dialog opened, so the folder is removed afterwards and
        // Activate makes the dialog look for the file again.
        std::filesystem::remove_all(std::filesystem::path(missing.tools.dir.Path()) / "images");
        missing.dialog->Activate();
        QVERIFY(missing.dialog->Picture()->isHidden());
        QCOMPARE(missing.dialog->GetCurrentItem()->GetKey(), std::string("EDT_SHAFT_DIAMETER"));
    }

    // The Details button opens the kind of its position's tool with every control of the screen
    // off (the keypad's keys and the navigation to the other screens included) and turns them on
    // again, the tool store's button too; a position without a catalogue tool opens nothing.
    void DetailsButtonOpensTheKind() {
        ToolRig rig({{1, Mill, 8}, {2, Cutter, 0}});
        TToolForm* screen = rig.screen;
        // The screen's own buttons and edits that are enabled, the Tool entry left out.
        const auto enabled = [screen] {
            std::vector<std::string> names;
            for (QWidget* widget : screen->findChildren<QWidget*>()) {
                const bool control = qobject_cast<QPushButton*>(widget) != nullptr ||
                                     qobject_cast<QLineEdit*>(widget) != nullptr ||
                                     qobject_cast<QTextEdit*>(widget) != nullptr;
                // The search also reaches children that are windows of their own, so the window is
                // compared to leave their controls out.
                if (control && widget->window() == screen && widget->isEnabled() &&
                    widget->objectName() != "ToolButton" && !widget->objectName().isEmpty()) {
                    names.push_back(widget->objectName().toStdString());
                }
            }
            return names;
        };
        std::vector<std::string> opened;
        std::vector<std::string> enabledWhileOpen;
        // Stands in for running the dialog: it notes what is open and returns at once, so the
        // click below comes back without waiting for an operator. It must be set before the click.
        screen->Cycles().SetDialogRunner([&](QDialog& dialog) {
            opened.push_back(dialog.objectName().toStdString());
            // Has to be read here, because the screen's controls are on again by the time the
            // click returns.
            enabledWhileOpen = enabled();
        });
        screen->Column(1).details->click();
        QCOMPARE(opened, std::vector<std::string>{"TToolMill1_8in2FluteDetailForm"});
        QCOMPARE(enabledWhileOpen, std::vector<std::string>{});
        QVERIFY(screen->Status().ToolStoreButton()->isEnabled());
        QVERIFY(screen->Column(1).calibrateLength->isEnabled());
        for (QPushButton* key : screen->GetKeypad()->findChildren<QPushButton*>()) {
            QVERIFY(key->isEnabled());
        }
        // A style the catalogue lacks: nothing is built on a missing tool.
        NSetup::Program().ToolProfiles[1] = 99;
        // Index 1 of the table is position 2. The count stays at the one dialog opened by the
        // click.
        rig.screen->OpenToolDetailDialog(2);
        QCOMPARE(opened.size(), size_t(1));
    }
};

TARVO_QT_TEST(ToolDetailFormTest)

#include "ToolDetailFormTest.moc"
