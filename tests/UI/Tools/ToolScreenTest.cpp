// The tool screen (offscreen platform), reached through the registry over a fake machine and the
// built-in tool catalogue: its items and columns, the type and style rules with the settings'
// position table and the catalogue's positions after each key, a tool the lists lack, the
// pictures, the current-tool label and the texts other screens ask for.

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "Tools/ToolRig.h"
#include "UI/Files/Workbook.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/FakeCycleMachine.h"
#include "support/TempDir.h"

namespace {

using NToolType::Corvan;
using NToolType::Cutter;
using NToolType::DrillMill;
using NToolType::Groove;
using NToolType::Mill;
using NToolType::Polish;
using NToolType::SafetyBevel;
using tooltest::ShippedPictures;
using tooltest::TInstalled;
using tooltest::ToolRig;

// Reads the control's own hidden flag. isVisible() would also be false whenever the window above
// it is not on show, so it could not tell a button the screen hid from one whose screen was never
// shown.
bool Shown(const QWidget* control) {
    return !control->isHidden();
}

}  // namespace

// Each slot builds its own ToolRig from rows of position, type and style, then drives the screen
// by keys, clicks or direct calls. Results are read in three places that have to agree: the
// column's controls, the settings' position table (Types() and Profiles(), indexed from 0) and the
// catalogue's position of a tool (PositionOf(), counted from 1). A slot whose name ends in _data
// feeds the slot of the same name, which Qt runs once per row. NSetup::Program() is shared by the
// whole program, so a test sets the settings it depends on itself.
class ToolScreenTest : public QObject {
    Q_OBJECT

private slots:
    void ConstructionBuildsTheItemsAndTheSevenColumns() {
        ToolRig rig({{1, Cutter, 1}});
        QVERIFY(rig.screen != nullptr);
        TItemList& items = rig.screen->GetItems();
        // The items are numbered 0 to 116, so the last landmark below is also the last item. An
        // item added or dropped in the middle moves every later one, and the first landmark after
        // it fails.
        QCOMPARE(items.size(), size_t(117));
        // Landmarks of the creation order.
        const std::vector<std::pair<size_t, std::string>> landmarks = {
            {0, "FRM_TOOL_SCREEN"},
            {1, "BTN_JOB"},
            {3, "BTN_TOOL"},
            {8, "BTN_DIAGNOSTICS"},
            {9, "GBX_TOOL_SELECTION"},
            {13, "LST_TOOL_NONE"},
            {19, "LST_TOOL_SAFETY_BEVEL"},
            {20, "LST_CUTTER_NONE"},
            {46, "LST_SB_STRATUM"},
            {47, "HNT_TOOL_TYPE"},
            {50, "HLP_TOOL_STYLE"},
            {51, "LST_TOOL_TYPE"},
            {64, "LST_TOOL_STYLE"},
            {65, "BTN_TOOL_DETAILS"},
            {79, "BTN_TOOL_CALIBRATE_ALL_LENGTH"},
            {80, "BTN_TOOL_CALIBRATE_LENGTH"},
            {101, "BTN_OPEN_TOOL_STORE"},
            {102, "BTN_CLOSE_TOOL_STORE"},
            {105, "MSG_SPINDLE_CHUCK"},
            {106, "MSG_UNKNOWN_TOOL_INSTALLED"},
            {107, "STR_CURRENT_TOOL"},
            {116, "STR_C_POSITION"},
        };
        for (const auto& [index, key] : landmarks) {
            // The key is passed as the message because the loop would otherwise fail without
            // telling which landmark moved.
            QVERIFY2(items[index]->GetKey() == key, key.c_str());
        }
        // Columns stand 116 pixels apart with the first at x = 116, so column 3 starts at 116 +
        // 116 * 2 = 348.
        for (int n = 1; n <= TToolForm::kPositions; ++n) {
            const TToolForm::TColumn& column = rig.screen->Column(n);
            QCOMPARE(column.type->x(), 116 + 116 * (n - 1));
            QCOMPARE(column.position->text(), QString::number(n));
            // The twins of a row show the first button's caption.
            QCOMPARE(column.pick->text().simplified(), QString("Pick Tool"));
            QCOMPARE(column.calibrateLength->text().simplified(), QString("Calibrate Tool Length"));
        }
        // simplified() turns line breaks and runs of blanks into single blanks, so these checks
        // hold wherever a caption is broken to fit its button.
        QCOMPARE(rig.screen->Status().ToolStoreButton()->text().simplified(),
                 QString("Open Tool Store"));
        QCOMPARE(rig.screen->Status().ChuckOpenButton()->text().simplified(),
                 QString("Open Spindle Chuck"));
        QCOMPARE(rig.screen->Status().ChuckCloseButton()->text().simplified(),
                 QString("Close Spindle Chuck"));
        // Position 1 holds its cutter: type and style shown, its buttons there; position 2 is
        // empty: no style, no buttons.
        QCOMPARE(rig.screen->Column(1).type->text(), QString("Cutter 20mm"));
        QCOMPARE(rig.screen->Column(1).style->toPlainText(), QString("Bevel"));
        QVERIFY(Shown(rig.screen->Column(1).details));
        QVERIFY(!Shown(rig.screen->Column(2).style));
        QVERIFY(!Shown(rig.screen->Column(2).details));
        // The first choice takes the keypad.
        QVERIFY(rig.screen->GetCurrentItem() == rig.screen->Column(1).typeItem);
    }

    // The workbook holds each row of buttons once, under its first button's key, and nothing of
    // the type and style edits.
    void TheWorkbookHoldsEachRowKeyOnce() {
        ToolRig rig({{1, Cutter, 1}});
        const std::string folder = rig.dir.Path() + "/Language";
        std::filesystem::create_directories(folder);
        // The test itself writes only Blank.xlsx. The English.xlsx loaded further down has to come
        // from the language object working in this folder.
        TWorkbook blank;
        blank.AddSheet("Statistics");
        blank.Save(folder + "/Blank.xlsx");
        CLanguage language(true);
        language.SetWorkbookFolder(folder);
        // The screen asks its context for the language each time, so swapping the function sends
        // RegisterTexts() to the local object and its temporary folder instead of the program's
        // current language.
        rig.rig->context.language = [&language] { return &language; };
        rig.screen->RegisterTexts();
        // Put back before the test ends: the rig was declared first and so outlives the local
        // language object, and the function above holds a reference to that object.
        rig.rig->context.language = [] { return CLanguage::Current(); };
        TWorkbook english = TWorkbook::Load(folder + "/English.xlsx");
        const TWorksheet* sheet = english.FindSheet("Tool Screen");
        QVERIFY(sheet != nullptr);
        std::map<std::string, int> keys;
        // Counting starts at row 2, so the sheet's first row is not taken for a key. Column 1
        // holds the keys.
        for (int row = 2; row <= sheet->GetLastRow(); ++row) {
            ++keys[sheet->GetText(row, 1)];
        }
        for (const char* key : {"BTN_TOOL_DETAILS", "BTN_TOOL_CALIBRATE_SIZE",
                                "BTN_TOOL_CALIBRATE_LENGTH", "BTN_PICK_TOOL", "BTN_SET_ACTIVE",
                                "BTN_OPEN_TOOL_STORE", "LST_CUTTER_STRATUM_BLADE"}) {
            // Indexing the map gives 0 for a key that is absent, so this fails both for a missing
            // key (0) and for one written once per column (7).
            QVERIFY2(keys[key] == 1, key);
        }
        // count() is used here because it looks without inserting. The type and style edits show a
        // choice from the lists, so they have no caption of their own to translate.
        QCOMPARE(keys.count("LST_TOOL_TYPE"), size_t(0));
        QCOMPARE(keys.count("LST_TOOL_STYLE"), size_t(0));
    }

    void TheScreenWithSevenToolsLiesOut() {
        // All seven positions are filled so that each column shows its style, buttons and picture
        // at once; an empty position hides its style and buttons and would leave overlaps among
        // them unseen.
        ToolRig rig({{1, Cutter, 15},
                     {2, Polish, 103},
                     {3, Groove, 3},
                     {4, DrillMill, 1},
                     {5, Mill, 11},
                     {6, SafetyBevel, 1},
                     {7, Cutter, 14}},
                    false, true);
        // The status panels at the widest positions they show.
        for (const char axis : {'X', 'Y', 'Z', 'B', 'C'}) {
            rig.machine.axes.at(axis)->SetPosition(-888.88);
        }
        // The tick is what carries the axis positions into the status panels, so it has to come
        // after they are set and before the layout is checked. The X panel is read back to prove
        // that the wide text is really there.
        rig.screen->StatusTick();
        QCOMPARE(rig.screen->GetStatusBar()->GetPanelText(2), QString("X=-888.88 mm"));
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*rig.screen);
        // The findings are turned into text for the message, so a failure names the controls
        // concerned and not just that there were some.
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        for (int n = 1; n <= 7; ++n) {
            QVERIFY(Shown(rig.screen->Column(n).picture));
        }
        const QString output = TARVO_TEST_OUTPUT_DIR;
        // The folder is made first because saving a pixmap does not create folders. The image is
        // for looking at; no check depends on it.
        std::filesystem::create_directories(output.toStdString());
        rig.screen->grab().save(output + "/tool-screen.png");
    }

    // Every tool the lists offer has its picture among the shipped ones, where the rule names one.
    void EveryListedToolHasAShippedPicture() {
        // Counts styles, not files, so two styles that share one picture add two.
        int pictures = 0;
        for (const NToolChoices::TStyleList& list : NToolChoices::StyleLists()) {
            for (const NToolChoices::TChoice& style : list.styles) {
                const std::string name = NToolPictures::GetToolImageFile(list.type, style.value);
                // Value 0 is the "---" entry, a type with no style chosen yet. It names no tool,
                // so the rule must give no file for it, and it is left out of the count.
                if (style.value == 0) {
                    QVERIFY(name.empty());
                    continue;
                }
                QVERIFY2(!name.empty(), style.key);
                // The rule answers with a path that starts with "images/", while ShippedPictures()
                // is already the folder of the pictures, so only the file name is joined to it.
                const std::filesystem::path file =
                    ShippedPictures() / std::filesystem::path(name).filename();
                QVERIFY2(std::filesystem::is_regular_file(file), name.c_str());
                // Loading the picture catches a file that is there but cannot be decoded, which
                // the check for a regular file would let through.
                QVERIFY(!QImage(QString::fromStdString(file.string())).isNull());
                ++pictures;
            }
        }
        // The total guards the loops themselves: with empty lists they would check nothing and
        // still pass. It has to change along with the lists when a style with a picture is added
        // or removed.
        QCOMPARE(pictures, 20);
    }

    // Each row: what is installed, one key on a position's type or style, and the position
    // table and the catalogue's position of a tool after it.
    void TypeAndStyleRules_data() {
        QTest::addColumn<std::vector<TInstalled>>("installed");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("onType");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("profile");
        QTest::addColumn<std::vector<TInstalled>>("tools");

        // The key column is declared as int, and Qt's data table wants the exact type of the
        // column, so the codes are held as int here. The test casts them back to uint16_t for
        // Press().
        const int plus = NKeyCode::Plus;
        const int minus = NKeyCode::Decrement;
        // Position 2 starts on "---" (0). Plus skips style 1, which position 1 holds, and lands on
        // 4. The last list names both cutters, so the row also proves that position 1 kept its
        // tool.
        QTest::newRow("a style installed elsewhere is passed over")
            << std::vector<TInstalled>{{1, Cutter, 1}, {2, Cutter, 0}} << 2 << false << plus
            << Cutter << 4 << std::vector<TInstalled>{{1, Cutter, 1}, {2, Cutter, 4}};
        // Position 2 holds the only style position 3 could step to, so the search comes round to 0
        // and stops there. Without a resting place a key would have nowhere to end.
        QTest::newRow("with every other style taken the choice rests on ---")
            << std::vector<TInstalled>{{1, Groove, 2}, {2, DrillMill, 1}, {3, DrillMill, 0}} << 3
            << false << plus << DrillMill << 0
            << std::vector<TInstalled>{{1, Groove, 2}, {2, DrillMill, 1}};
        // From Polish the next type would be Groove, but position 1 has one, so the step goes on
        // to DrillMill. The style is 0 because a new type starts without one.
        QTest::newRow("a second groover passes on to the next type")
            << std::vector<TInstalled>{{1, Groove, 2}, {2, Polish, 0}} << 2 << true << plus
            << DrillMill << 0 << std::vector<TInstalled>{{1, Groove, 2}};
        // The same neighbours taken the other way: from DrillMill back over Groove to Polish. The
        // skip has to work in the direction of the key; a skip that always went forward would
        // return to DrillMill.
        QTest::newRow("backwards past a second groover")
            << std::vector<TInstalled>{{1, Groove, 2}, {2, DrillMill, 0}} << 2 << true << minus
            << Polish << 0 << std::vector<TInstalled>{{1, Groove, 2}};
        // Safety bevel follows Mill in the type order and is the last one. Passing over it brings
        // the choice round to 0, no type at all, and so the position ends up empty.
        QTest::newRow("safety bevel passed over while one is installed")
            << std::vector<TInstalled>{{1, SafetyBevel, 1}, {2, Mill, 0}} << 2 << true << plus << 0
            << 0 << std::vector<TInstalled>{{1, SafetyBevel, 1}};
        // A Corvan tool blocks the safety bevel just as another safety bevel does, although the
        // two are different types.
        QTest::newRow("safety bevel passed over while a Corvan tool is installed")
            << std::vector<TInstalled>{{1, Corvan, 1}, {2, Mill, 0}} << 2 << true << plus << 0 << 0
            << std::vector<TInstalled>{{1, Corvan, 1}};
        // Style 3 belonged to the cutter and must not be carried over to Polish. The list of tools
        // is empty because no position names a tool any more; CatalogueMatchesTable() covers the
        // catalogue side.
        QTest::newRow("a type change resets the style")
            << std::vector<TInstalled>{{1, Cutter, 3}} << 1 << true << plus << Polish << 0
            << std::vector<TInstalled>{};
        // The next style after 8 is 11, not 9: a step follows the order of the list and not the
        // numbers of the styles.
        QTest::newRow("style steps in the list's order")
            << std::vector<TInstalled>{{1, Mill, 8}} << 1 << false << plus << Mill << 11
            << std::vector<TInstalled>{{1, Mill, 11}};
    }

    void TypeAndStyleRules() {
        QFETCH(std::vector<TInstalled>, installed);
        QFETCH(int, position);
        QFETCH(bool, onType);
        QFETCH(int, key);
        QFETCH(int, type);
        QFETCH(int, profile);
        QFETCH(std::vector<TInstalled>, tools);
        ToolRig rig(installed);
        rig.Press(position, onType, static_cast<uint16_t>(key));
        // Positions count from 1 and the table from 0, hence the subtraction.
        QCOMPARE(rig.Types()[static_cast<size_t>(position - 1)], type);
        QCOMPARE(rig.Profiles()[static_cast<size_t>(position - 1)], profile);
        for (const TInstalled& tool : tools) {
            QCOMPARE(rig.PositionOf(tool.type, tool.profile), tool.position);
        }
        // Runs for every row, so a key that changed the table without moving the tool in the
        // catalogue, or the reverse, fails even where the row lists no tool.
        QVERIFY(rig.CatalogueMatchesTable());
        const TToolForm::TColumn& column = rig.screen->Column(position);
        // The style field needs only a type, the details button a complete tool. DrillMill with
        // style 0, for example, shows the style field so that a style can be chosen, but no
        // details button.
        QCOMPARE(Shown(column.style), type != 0);
        QCOMPARE(Shown(column.details), type != 0 && profile != 0);
    }

    // The Corvan tool has no type choice: its position shows the catalogue's names, is never
    // edited here, and keeps its tool through loading, keys on other positions and leaving.
    void ACorvanToolKeepsItsPosition() {
        ToolRig rig({{2, Corvan, 1}, {3, Cutter, 1}});
        const TToolForm::TColumn& column = rig.screen->Column(2);
        // The mark that sets this column apart: its tool is shown but is not up for editing.
        QVERIFY(column.kept);
        QCOMPARE(rig.PositionOf(Corvan, 1), 2);
        const NTool* corvan = rig.tools->FindTool(Corvan, 1);
        // The text is compared with the catalogue's own name because the type lists have no entry
        // for a Corvan tool to take it from.
        QCOMPARE(column.type->text(), QString::fromStdString(corvan->mTypeName.GetValue()));
        QVERIFY(!column.style->toPlainText().isEmpty());
        QVERIFY(Shown(column.details));
        // The field keys never stop on it.
        for (int i = 0; i < 20; ++i) {
            rig.screen->HandleKey(NKeyCode::FieldDown);
            QVERIFY(rig.screen->GetCurrentItem() != column.typeItem);
            QVERIFY(rig.screen->GetCurrentItem() != column.styleItem);
        }
        // Three occasions on which the table might be written again: a key on another position,
        // leaving the screen, and loading its values afresh. The tool at position 2 must come
        // through all of them, in the table and in the catalogue.
        rig.Press(3, false, NKeyCode::Plus);
        QVERIFY(rig.screen->CanLeave());
        rig.screen->LeaveScreen();
        rig.screen->RefreshTexts();
        QCOMPARE(rig.Types()[1], Corvan);
        QCOMPARE(rig.Profiles()[1], 1);
        QCOMPARE(rig.PositionOf(Corvan, 1), 2);
    }

    // Two groovers as the tool file may hold them: a key on a groover's style comes to rest.
    void TwoGrooversAndAStyleKey() {
        // The type keys cannot lead to this state, since they pass over a second groover, so the
        // rig installs both directly.
        ToolRig rig({{1, Groove, 2}, {2, Groove, 3}});
        rig.Press(1, false, NKeyCode::Plus);
        // 3 is installed at position 2: passed over, on to "---".
        QCOMPARE(rig.Profiles()[0], 0);
        QCOMPARE(rig.Types()[1], Groove);
        QCOMPARE(rig.PositionOf(Groove, 3), 2);
        // Works only after the first key: position 1 has let go of style 2 by resting on "---", so
        // stepping back from 3 at position 2 finds 2 free and takes it.
        rig.Press(2, false, NKeyCode::Decrement);
        QCOMPARE(rig.Profiles()[1], 2);
        QCOMPARE(rig.PositionOf(Groove, 2), 2);
    }

    void PictureRule_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("description");
        // A number that matches no type or style in these rows. As a cutter's style it still gets
        // the standard bevel picture, as a type it gets none, so the rows pin down what the rule
        // does with a value it does not know.
        const int unset = 0x5A5A5A5A;
        // An empty description stands for "no picture". The other texts are the end of the
        // expected file name, without its extension.
        const struct {
            int type;
            int style;
            const char* description;
        } rows[] = {
            {Cutter, 0, ""},
            {Cutter, 1, "Standard Bevel"},
            {Cutter, 14, "Standard Bevel"},
            {Cutter, unset, "Standard Bevel"},
            {Cutter, 15, "11mm Long Bevel"},
            {Polish, 0, ""},
            {Polish, 3, "polish non-chamfer wheel, 20mm"},
            {Polish, 103, "polish wheel, 20mm, Steep-bend2, SB.M"},
            {Polish, 104, "polish chamfer wheel, 20mm"},
            {Groove, 1, ""},
            {Groove, 3, "8.0 groover"},
            {DrillMill, 0, ""},
            {7, 1, "mill-drill assembly"},
            {Mill, 9, ""},
            {Mill, 10, "mill, 1_4in, 2 Flute"},
            {Mill, 11, "mill, 1_8in, 2 Flute"},
            {Corvan, 1, "0.375in 4 Flute Drill"},
            {SafetyBevel, 0, ""},
            {SafetyBevel, 1, "safety bevel assembly"},
            {4, 1, ""},
            {unset, 1, ""},
        };
        for (const auto& row : rows) {
            // The row's name carries type and style as numbers, so a failing row can be found in
            // the table at once.
            QTest::addRow("%d/%d", row.type, row.style)
                << row.type << row.style << QString(row.description);
        }
    }

    void PictureRule() {
        QFETCH(int, type);
        QFETCH(int, style);
        QFETCH(QString, description);
        const QString file = QString::fromStdString(NToolPictures::GetToolImageFile(type, style));
        // Returns early, since the checks on the start and end of the name below make sense only
        // when there is a name.
        if (description.isEmpty()) {
            QVERIFY(file.isEmpty());
            return;
        }
        // Only the two ends of the name are checked. What stands between "Tool Image " and the
        // description may differ from file to file without breaking a row.
        QVERIFY2(file.startsWith("images/Tool Image "), qPrintable(file));
        QVERIFY2(file.endsWith(" - " + description + ".png"), qPrintable(file));
    }

    // A picture keeps its aspect in the middle of its place, its background (the bottom-left
    // pixel's colour) transparent; a missing file hides the position's picture.
    void PicturesShowAndHide() {
        ToolRig rig({{1, Cutter, 1}, {2, Mill, 8}}, true);
        TToolPicture* picture = rig.screen->Column(1).picture;
        QVERIFY(Shown(picture));
        // The corner belongs to the background and must be clear, while a pixel of the tool itself
        // stays opaque. Both are needed: a picture made wholly transparent would pass the first
        // check alone.
        QCOMPARE(qAlpha(picture->GetImage().pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture->GetImage().pixel(10, 10)), 255);
        const QRect drawn = picture->PictureRect();
        QCOMPARE(drawn.height(), picture->height());
        // The rig's picture is twice as high as it is wide, so it fills the height of its place
        // and takes half of that as its width: 50 wide in a place 100 high. A stretched picture
        // would take the whole width.
        QCOMPARE(drawn.width(), picture->height() / 2);
        // QRect::center() rounds down, hence the 1 for an even width. In a place 100 wide, a
        // picture 50 wide covers x = 25 to 74, and its centre is (25 + 74) / 2 = 49, one less than
        // 100 / 2.
        QCOMPARE(drawn.center().x(), picture->width() / 2 - (picture->width() % 2 == 0 ? 1 : 0));
        // Removed after the rig is built, so the picture of style 8 was loaded while its file was
        // there. The next key has to look for the file again to notice that it is gone.
        std::filesystem::remove(
            NToolPictures::Resolve(rig.dir.Path(), NToolPictures::GetToolImageFile(Mill, 8)));
        rig.Press(2, false, NKeyCode::Plus);  // 1/8" Stratum: the same picture, now missing
        QVERIFY(!Shown(rig.screen->Column(2).picture));
        rig.Press(2, false, NKeyCode::Plus);  // 1/4": its own picture
        // A missing file hides the picture only for that style; the next style with a file brings
        // it back.
        QVERIFY(Shown(rig.screen->Column(2).picture));
    }

    void CurrentToolLabel() {
        ToolRig rig({{4, Cutter, 1}});
        QLabel* label = rig.screen->Status().CurrentToolLabel();
        rig.machine.spindle.SetInstalledTool(rig.tools->FindTool(Cutter, 1), false);
        rig.screen->Status().ShowCurrentTool();
        QCOMPARE(label->text(), QString("Current Tool = 4"));
        // The tool is still recorded in the spindle here. The open clamp outweighs the record, so
        // the label must not go on naming position 4.
        rig.machine.spindle.clampClosed = false;
        rig.screen->Status().ShowCurrentTool();
        QCOMPARE(label->text(), QString("No Tool Installed"));
        // A tool in the clamp that none is recorded for: the countdown's ticks follow it.
        rig.machine.spindle.clampClosed = true;
        rig.machine.calls.FailOn("spindle.CheckToolKnown", 6303, 100);
        rig.screen->Status().StartToolUpdate();
        int ticks = 0;
        // The limit of 100 keeps a countdown that never falls from hanging the test; the count
        // compared below then shows the failure.
        while (rig.screen->Status().GetToolUpdateCount() > 0 && ticks < 100) {
            rig.screen->Status().ToolUpdateTick();
            ++ticks;
        }
        QCOMPARE(ticks, TToolForm::kToolUpdateTicks);
        QCOMPARE(label->text(), QString("Unknown Tool Installed"));
        QVERIFY(label->styleSheet().contains("red"));
        // Leaving asks; No stays.
        rig.boxes->QueueAnswer(7);
        // The answer has to be queued before this call, because CanLeave() puts its question while
        // it runs.
        QVERIFY(!rig.screen->CanLeave());
    }

    void StatusPanelsAndFeedRate() {
        ToolRig rig({});
        rig.screen->StatusTick();
        QCOMPARE(rig.screen->GetStatusBar()->GetPanelText(2).left(2), QString("X="));
        QVERIFY(rig.screen->GetStatusBar()->GetPanelText(6).startsWith("C="));
        QVERIFY(rig.screen->Status().FeedRateLabel()->text().isEmpty());
        // Offline, the panel must be emptied. Keeping the last reading would show a position that
        // nobody measures any more.
        rig.machine.offline = true;
        rig.screen->StatusTick();
        QVERIFY(rig.screen->GetStatusBar()->GetPanelText(2).isEmpty());
    }

    // The tool store's flag and caption follow only a store that got there; leaving closes a
    // store the screen opened.
    void ToolStoreOpensAndCloses() {
        ToolRig rig({{1, Cutter, 1}});
        QPushButton* store = rig.screen->Status().ToolStoreButton();
        // The three clicks below are all attempts to open. That works only because the flag stays
        // false after each failure; had it been set too early, the next click would have been
        // taken for a close.
        rig.machine.store.arrives = false;
        rig.screen->Status().ToolStoreClick();
        QVERIFY(!rig.screen->Status().IsToolStoreOpen());
        QCOMPARE(store->text().simplified(), QString("Open Tool Store"));
        // The other way to fail: here the command itself is refused, while above it was accepted
        // and the store did not arrive. The failure is used up by the next click, so the one after
        // it succeeds.
        rig.machine.calls.FailOn("store.OpenAndExtend", 6401);
        rig.machine.store.arrives = true;
        rig.screen->Status().ToolStoreClick();
        QVERIFY(!rig.screen->Status().IsToolStoreOpen());
        rig.screen->Status().ToolStoreClick();
        QVERIFY(rig.screen->Status().IsToolStoreOpen());
        QCOMPARE(store->text().simplified(), QString("Close Tool Store"));
        QVERIFY(rig.machine.store.IsExtendedAndOpen());
        // The same order as on a real change of screen: the screen is asked first and left
        // afterwards. It is LeaveScreen() that closes the store and puts the caption back.
        QVERIFY(rig.screen->CanLeave());
        rig.screen->LeaveScreen();
        QVERIFY(!rig.screen->Status().IsToolStoreOpen());
        QVERIFY(rig.machine.store.IsRetractedAndClosed());
        QCOMPARE(store->text().simplified(), QString("Open Tool Store"));
    }

    // Opening asks first; neither command is given while the spindle turns. Each forced command
    // given acknowledges the machine's pending errors after it.
    void SpindleChuck() {
        ToolRig rig({{1, Cutter, 1}});
        testsupport::FakeSpindle& spindle = rig.machine.spindle;
        // The first box is answered with 2, which declines, the later ones with 1, which agrees. A
        // declined opening must leave the clamp closed.
        rig.boxes->QueueAnswer(2);
        rig.screen->Status().SpindleChuckOpenClick();
        QVERIFY(spindle.IsClampClosed());
        QCOMPARE(rig.boxes.Shown().back().caption, std::string("Warning"));
        rig.boxes->QueueAnswer(1);
        rig.screen->Status().SpindleChuckOpenClick();
        QVERIFY(spindle.IsClampOpen());
        // A changed clamp can change which tool is held, so opening starts the countdown whose
        // ticks refresh the current-tool label.
        QCOMPARE(rig.screen->Status().GetToolUpdateCount(), TToolForm::kToolUpdateTicks);
        // One acknowledgement, not two: the declined click gave no command and so had nothing to
        // acknowledge.
        QCOMPARE(rig.machine.calls.Count("machine.AcknowledgeErrors"), size_t(1));
        spindle.on = true;
        rig.screen->Status().SpindleChuckCloseClick();
        QVERIFY(spindle.IsClampOpen());
        QCOMPARE(rig.machine.calls.Count("machine.AcknowledgeErrors"), size_t(1));
        spindle.on = false;
        rig.screen->Status().SpindleChuckCloseClick();
        QVERIFY(spindle.IsClampClosed());
        QCOMPARE(rig.machine.calls.Count("machine.AcknowledgeErrors"), size_t(2));
        spindle.on = true;
        // The answer agrees, and the clamp still stays closed, so it is the turning spindle that
        // stops the command and not the question. The counts below stay at one opening and two
        // acknowledgements.
        rig.boxes->QueueAnswer(1);
        rig.screen->Status().SpindleChuckOpenClick();
        QVERIFY(spindle.IsClampClosed());
        QCOMPARE(rig.machine.calls.Count("spindle.OpenClamp"), size_t(1));
        QCOMPARE(rig.machine.calls.Count("machine.AcknowledgeErrors"), size_t(2));
    }

    void SetActiveRecordsTheTool() {
        ToolRig rig({{3, Mill, 2}});
        // The spindle starts without a tool, so the tool found after the click can only have come
        // from the click.
        rig.machine.spindle.SetInstalledTool(nullptr, false);
        rig.screen->Column(3).setActive->click();
        // Compared as pointers: the spindle must hold the catalogue's own tool object, not another
        // one with equal values.
        QVERIFY(rig.machine.spindle.GetInstalledTool() == rig.tools->FindTool(Mill, 2));
        QCOMPARE(rig.screen->Status().CurrentToolLabel()->text(), QString("Current Tool = 3"));
        // Position 5 is empty. Making it active clears the spindle's record instead of leaving the
        // tool of position 3 in it.
        rig.screen->Status().SetActiveTool(5);
        QVERIFY(rig.machine.spindle.GetInstalledTool() == nullptr);
        QCOMPARE(rig.screen->Status().CurrentToolLabel()->text(), QString("No Tool Installed"));
    }

    // Ctrl+C, pressed on the screen, reads the settings file back and follows the spindle's tool
    // for a while; the other keys still reach the keypad and edit the touched item.
    void CtrlCReloadsTheSettingsAndOtherKeysStillEdit() {
        ToolRig rig({{2, Mill, 2}});
        std::filesystem::create_directories(
            std::filesystem::path(NSetup::Program().FilePath()).parent_path());
        // The file is saved with 1 and the value in memory then set to 0, so reading 1 after the
        // key proves that it came from the file.
        NSetup::Program().Automation = 1;
        QVERIFY(NSetup::Program().Save());
        NSetup::Program().Automation = 0;
        rig.screen->activateWindow();
        // Key events and shortcuts need an active window, and activation arrives through the event
        // loop, so the test waits for it before it presses anything.
        QVERIFY(QTest::qWaitForWindowActive(rig.screen));
        // The key goes to a control inside the screen, not to the screen itself, to show that
        // Ctrl+C gets through wherever the focus is.
        QTest::keyClick(rig.screen->Column(1).position, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(NSetup::Program().Automation, 1);
        QCOMPARE(rig.screen->Status().GetToolUpdateCount(), TToolForm::kToolUpdateTicks);
        rig.screen->ControlTouched(rig.screen->Column(2).style);
        QTest::keyClick(rig.screen->Column(2).position, Qt::Key_C);
        QTest::keyClick(rig.screen->Column(2).position, Qt::Key_Left);
        // Delivers the events still queued after the keys, so the checks below see their effect.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rig.Types()[1], Mill);
        // Only that the style changed is checked, not which one it became, so this test does not
        // depend on the order of the mill's styles.
        QVERIFY(rig.Profiles()[1] != 2);
        QVERIFY(rig.CatalogueMatchesTable());
    }

    // The size calibration turns the automation off while its dialog is open, with the screen's
    // controls off, and puts it back as it was, saved, however the dialog ends; without a known
    // tool in the spindle no dialog is made.
    void SizeCalibrationTurnsTheAutomationOffWhileItsDialogIsOpen() {
        const struct {
            const char* name;
            int automation;
            bool throws;
        } cases[] = {{"automation on", 1, false},
                     {"automation off", 0, false},
                     {"a dialog that throws", 1, true}};
        for (const auto& c : cases) {
            ToolRig rig({{2, Mill, 2}});
            TToolForm* screen = rig.screen;
            NSetup::Program().Automation = c.automation;
            std::filesystem::create_directories(
                std::filesystem::path(NSetup::Program().FilePath()).parent_path());
            rig.machine.spindle.SetInstalledTool(rig.tools->FindTool(Mill, 2), false);
            std::vector<int> made;
            // Neither 0 nor 1, so a dialog runner that is never called cannot pass for one that
            // found the automation off.
            int inside = -1;
            bool controlsOff = false;
            screen->SetToolSizeDialog([&made](int position, QWidget* owner) {
                made.push_back(position);
                return std::make_unique<QDialog>(owner);
            });
            // The runner stands in for showing the dialog, which would wait for a user. It runs at
            // the moment the dialog would be open, so what it records is the state during the
            // calibration.
            screen->Cycles().SetDialogRunner([&](QDialog&) {
                inside = NSetup::Program().Automation;
                controlsOff = !screen->Column(2).details->isEnabled() &&
                              !screen->Status().ToolStoreButton()->isEnabled();
                if (c.throws) {
                    throw std::runtime_error("dialog failed");
                }
            });
            try {
                // An exception is not sent through the button's signal.
                if (c.throws) {
                    // Qt does not support exceptions passing through a signal, so the throwing
                    // case calls the method directly; the other cases use the real button and so
                    // cover its connection as well.
                    screen->CalibrateSize(2);
                } else {
                    screen->Column(2).calibrateSize->click();
                }
            } catch (const std::runtime_error&) {
                // Only the third case may end up here. An exception in one of the others fails the
                // test under that case's name.
                QVERIFY2(c.throws, c.name);
            }
            QCOMPARE(made, std::vector<int>{2});
            QCOMPARE(inside, 0);
            QVERIFY2(controlsOff, c.name);
            QVERIFY2(screen->Column(2).details->isEnabled(), c.name);
            // The value must return to what it was and not simply to 1: the case that starts with
            // the automation off has to end with it off.
            QCOMPARE(NSetup::Program().Automation, c.automation);
            // The file as saved: the value the program reads at its next start.
            std::ifstream file(NSetup::Program().FilePath());
            // The extra parentheses around the first argument are needed: without them the line
            // would declare a function instead of reading the file into a string.
            const std::string text((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
            // The line break in front keeps the search from matching a longer key that ends in
            // "Automation". The text searched for is 12 characters long (1 + 10 + 1), so key + 12
            // is where the value begins.
            const size_t key = text.find("\nAutomation=");
            QVERIFY2(key != std::string::npos, c.name);
            QCOMPARE(std::atoi(text.c_str() + key + 12), c.automation);
        }
        ToolRig rig({{2, Mill, 2}});
        NSetup::Program().Automation = 1;
        // The second half of the rule: with no tool recorded in the spindle the calibration stops
        // before the dialog is made, and the automation is left as it was.
        rig.machine.spindle.SetInstalledTool(nullptr, false);
        bool made = false;
        rig.screen->SetToolSizeDialog([&made](int, QWidget* owner) {
            made = true;
            return std::make_unique<QDialog>(owner);
        });
        rig.boxes->QueueAnswer(1);
        rig.screen->CalibrateSize(2);
        QVERIFY(!made);
        QCOMPARE(NSetup::Program().Automation, 1);
    }

    // Shown, its values loaded and left with no edit, the screen changes no byte of the tool
    // file: a tool at no position keeps the 0 a fresh file holds for it.
    void AVisitWithoutAnEditLeavesTheToolFileAsItWas() {
        ToolRig rig({{1, Cutter, 1}, {2, Polish, 1}, {3, Mill, 8}, {4, DrillMill, 1}});
        // Ids may have gaps, for which GetTool() gives null. Tools with a negative position are
        // set to 0, so that the file saved next holds the value a visit must not replace.
        for (int32_t id = 1; id <= rig.tools->GetHighestToolId(); ++id) {
            if (NTool* tool = rig.tools->GetTool(id); tool != nullptr && tool->GetPosition() < 0) {
                tool->mPosition.SetValue(0);
            }
        }
        QVERIFY(rig.setupSystem.SaveFiles(true));
        const std::string path = rig.dir.Path() + "/tools.xml";
        // Reads in binary mode, so that a change of line endings counts as a difference too.
        const auto bytes = [&path] {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        };
        const std::string before = bytes();
        // Makes sure the case under test is really in the file. Without a tool at position 0 the
        // comparison at the end could pass without proving anything.
        QVERIFY(before.find(">0</Position>") != std::string::npos);
        rig.screen->RefreshTexts();
        rig.screen->findChild<QPushButton*>("JobButton")->click();
        QCOMPARE(rig.rig->registry.Current(), rig.rig->registry.Screen(TScreenId::Job));
        // The visit may have changed the catalogue in memory without writing it. Saving again
        // brings any such change into the file, where the comparison finds it.
        QVERIFY(rig.setupSystem.SaveFiles(true));
        QVERIFY(bytes() == before);
    }

    // A type chosen without a style names no tool: leaving is refused with the type's help on
    // the style to choose, and once a style is chosen the position holds its tool. The keypad's
    // keys on the screen ask for the access code while the tool screen is protected.
    void ATypeWithoutAStyleKeepsTheScreenAndTheLockGuardsItsKeys() {
        NSetup& settings = NSetup::Program();
        // The lock and its script are declared outside the inner block, so the rig that holds the
        // lock's address is gone before they are.
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectTool = 1;
        {
            ToolRig rig({{1, Cutter, 1}, {2, Polish, 1}, {3, Mill, 8}, {4, DrillMill, 1}}, &lock);
            const TToolForm::TColumn& column = rig.screen->Column(5);
            // The key is clicked on the keypad itself, and the queued events are delivered
            // afterwards, so the edit has taken place when the checks run.
            const auto increment = [&rig] {
                rig.screen->GetKeypad()->Key(NKeyCode::Increment)->click();
                QCoreApplication::sendPostedEvents();
            };
            rig.screen->ControlTouched(column.type);
            script.Type("<");
            increment();
            QCOMPARE(script.GetShownCount(), 1);
            // The lock did not open, so the key must not have reached the field: position 5 still
            // has no type.
            QCOMPARE(rig.Types()[4], 0);
            // With the protection off the same key goes straight through: the count of prompts
            // stays at 1 and the type steps from none to Cutter, the first of the list.
            settings.ProtectTool = 0;
            increment();
            QCOMPARE(script.GetShownCount(), 1);
            QCOMPARE(rig.Types()[4], int(Cutter));
            QCOMPARE(rig.Profiles()[4], 0);
            rig.screen->findChild<QPushButton*>("JobButton")->click();
            // The job button was refused: the tool screen is still the current one, one box was
            // shown, and the choice has moved to the style field, where the next key is needed.
            QCOMPARE(rig.rig->registry.Current(), static_cast<QWidget*>(rig.screen));
            QCOMPARE(rig.boxes.Shown().size(), size_t(1));
            QCOMPARE(rig.boxes.Shown()[0].caption, std::string("Tool Type"));
            QCOMPARE(rig.screen->GetCurrentItem(), column.styleItem);
            increment();
            // Cutter style 1 is held by position 1, so the step has to find another one. Which one
            // does not matter here; the last check reads it from the table.
            QVERIFY(rig.Profiles()[4] != 0);
            rig.screen->findChild<QPushButton*>("JobButton")->click();
            QCOMPARE(rig.rig->registry.Current(), rig.rig->registry.Screen(TScreenId::Job));
            QCOMPARE(rig.PositionOf(Cutter, rig.Profiles()[4]), 5);
        }
        settings.ProtectTool = 1;
    }

    // With "ProtectTool" on and the lock closed, each button that changes something asks for the
    // code first; answered with Exit it does nothing: no cycle, the tool in the spindle and the
    // spindle's clamp as they were, no box, and no file of the data folder written. A second
    // touch asks again.
    void EveryActingButtonAsksTheClosedLockAndExitChangesNothing_data() {
        QTest::addColumn<QString>("button");
        for (const char* name :
             {"Tool2CalibrateSize", "Tool2CalibrateButton", "PickTool2Button", "Tool2SetActive",
              "ToolAllCalibrateButton", "SpindleChuckOpen", "SpindleChuckClose"}) {
            QTest::newRow(name) << QString(name);
        }
    }
    void EveryActingButtonAsksTheClosedLockAndExitChangesNothing() {
        QFETCH(QString, button);
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectTool = 1;
        {
            ToolRig rig({{1, Cutter, 1}, {2, Polish, 1}, {3, Mill, 8}}, &lock);
            // Dialog and runner are replaced so that a calibration which got past the lock would
            // set a flag instead of opening a window and waiting.
            rig.screen->SetToolSizeDialog(
                [](int, QWidget* owner) { return std::make_unique<QDialog>(owner); });
            bool dialog = false;
            rig.screen->Cycles().SetDialogRunner([&dialog](QDialog&) { dialog = true; });
            // Tools and settings are written before the folder is recorded. Otherwise the saves at
            // the end could differ only because the files had not been brought up to date at the
            // start.
            QVERIFY(rig.setupSystem.SaveFiles(true));
            std::filesystem::create_directories(
                std::filesystem::path(settings.FilePath()).parent_path());
            QVERIFY(settings.Save());
            const auto files = uitest::FolderBytes(rig.dir.Path());
            NSpindlePart* spindle = rig.machine.GetSpindle();
            const NTool* installed = spindle->GetInstalledTool();
            const bool clampOpen = spindle->IsClampOpen();
            auto* control = rig.screen->findChild<QPushButton*>(button);
            // A button whose object name has changed fails here and not by a null pointer at the
            // click.
            QVERIFY(control != nullptr);
            // The second touch shows that leaving the prompt is not remembered as an answer: the
            // count must rise to 2, with nothing changed either time.
            for (int touch = 1; touch <= 2; ++touch) {
                control->click();
                QCoreApplication::sendPostedEvents();
                QCOMPARE(script.GetShownCount(), touch);
                QVERIFY(rig.screen->Cycles().GetCalibrationCycle() == nullptr);
                QVERIFY(rig.screen->Cycles().GetToolChangeCycle() == nullptr);
                QVERIFY(spindle->GetInstalledTool() == installed);
                QCOMPARE(spindle->IsClampOpen(), clampOpen);
                QVERIFY(rig.boxes.Shown().empty());
                QVERIFY(!dialog);
            }
            QVERIFY(!lock.IsUnlocked());
            // What the screen changed in memory would be written now.
            QVERIFY(rig.setupSystem.SaveFiles(true));
            QVERIFY(settings.Save());
            QVERIFY2(uitest::FolderBytes(rig.dir.Path()) == files, "nothing was written");
        }
    }

    // Closing the program from the screen saves the positions unless the question was
    // cancelled.
    void ACloseSavesThePositionsUnlessCancelled() {
        int ended = 0;
        TShutdownAnswer answer = TShutdownAnswer::Cancel;
        // The question holds the answer by reference, so changing the variable later changes what
        // the next close is told, without setting the function again.
        TBlankForm::SetCloseQuestion([&answer](QWidget*) { return answer; });
        TBlankForm::SetTerminate([&ended] { ++ended; });
        ToolRig rig({{2, Mill, 2}});
        const std::filesystem::path file = NSetup::Program().FilePath();
        std::filesystem::create_directories(file.parent_path());
        // The file is removed first, so that its presence after a close can only mean that this
        // close saved it.
        std::filesystem::remove(file);
        rig.screen->close();
        QVERIFY(!std::filesystem::exists(file));
        QCOMPARE(ended, 0);
        answer = TShutdownAnswer::Exit;
        rig.screen->close();
        // Both functions are static and refer to local variables of this test, so they must not
        // stay set after it returns.
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetTerminate(nullptr);
        QCOMPARE(ended, 1);
        QVERIFY(std::filesystem::exists(file));
    }

    // Other screens ask for the texts without the tool screen, in the current language.
    void TypeAndStyleTextsForOtherScreens() {
        // A null language gives the built-in English texts. A type without a choice (Corvan) and a
        // style missing from the list (99) give an empty text, so a caller has to be ready for
        // one.
        QCOMPARE(NToolChoices::TypeText(nullptr, Cutter), QString("Cutter 20mm"));
        QCOMPARE(NToolChoices::StyleText(nullptr, Polish, 103), QString("Steep-Bend 2"));
        QCOMPARE(NToolChoices::StyleText(nullptr, Mill, 8), QString("1/8\" (2 Flute)"));
        QVERIFY(NToolChoices::TypeText(nullptr, Corvan).isEmpty());
        QVERIFY(NToolChoices::StyleText(nullptr, Cutter, 99).isEmpty());
        // Declared before the rig, so the screen is built, and later taken down, while this
        // language is the current one.
        uitest::LanguageScope german(2);
        ToolRig rig({{1, Cutter, 13}});
        // The expected text is read from the screen and not written out here, so the check is that
        // both sources agree and it survives a changed translation.
        QCOMPARE(NToolChoices::TypeText(CLanguage::Current(), Cutter),
                 rig.screen->Column(1).type->text());
        QCOMPARE(NToolChoices::StyleText(CLanguage::Current(), Cutter, 13),
                 rig.screen->Column(1).style->toPlainText());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its meta-object
// code has to come in through the .moc include below, after the class is complete.
TARVO_QT_TEST(ToolScreenTest)

#include "ToolScreenTest.moc"
