// The language manager: its languages, the translation of a list, the export to the language
// workbooks, and the focus walks and touches.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <filesystem>

#include "Qt/QtTestMain.h"
#include "UI/Files/Workbook.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NSafeFormat.h"
#include "support/Python.h"
#include "support/TempDir.h"

// These tests run CLanguage over lists of items tied to real widgets: translating them, exporting
// them to workbooks, and walking the focus through them by key or touch. A translation test
// installs tables, sets the callback that names the current language id, gives each item its
// section, translates the list and reads the items back. The translation tables and the C locale
// are shared by the whole process, so they are cleared or set back for the next test. Lists hold
// raw pointers and are freed with DeleteItems, while the widgets belong to the form.
class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }
    // Runs after every test function and data row, also when a check has failed and returned
    // early. Installed tables would otherwise answer in later tests, and some of them hold
    // references to locals of the test that installed them.
    void cleanup() { NTranslationTables::Clear(); }

    void LanguagesAreKeptInTheirOrder() {
        CLanguage language;
        std::vector<std::string> names;
        for (const LanguageStruct& l : language.GetLanguages()) {
            names.push_back(l.name + "=" + std::to_string(l.id));
        }
        // The position in the list is not the id: German with id 2 stands before French with id 1.
        // Code that holds an id must search for it and not use it as an index.
        QCOMPARE(names,
                 (std::vector<std::string>{"English=0", "German=2", "French=1", "Italian=3",
                                           "Spanish=4", "Portuguese=5", "Chinese=6", "Korean=7"}));
        // The flag adds one more language, which goes to the end, so the places of the other eight
        // stay as they are.
        CLanguage translating(true);
        QCOMPARE(translating.GetLanguages().size(), size_t{9});
        QCOMPARE(translating.GetLanguages().back().name, std::string("Greek"));
    }

    void TranslateUsesTheLanguageOfTheSetting_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("shown");
        QTest::newRow("German") << 2 << "Hallo";
        QTest::newRow("French") << 1 << "Salut";
        // Id 7 is a real language and a table is installed for it below, yet the English text must
        // stay: that table is not to be consulted.
        QTest::newRow("Korean holds no texts") << 7 << "Hello";
        // An id outside the list falls back to the text the item was built with, as does the
        // negative id in the next row.
        QTest::newRow("an id no language has") << 9 << "Hello";
        QTest::newRow("a negative id") << -1 << "Hello";
    }
    void TranslateUsesTheLanguageOfTheSetting() {
        QFETCH(int, setting);
        QFETCH(QString, shown);
        // A table is a function from section and key to text. An empty answer means it has no
        // translation.
        NTranslationTables::Install("German", [](const std::string&, const std::string& key) {
            return key == "LBL_HELLO" ? "Hallo" : "";
        });
        NTranslationTables::Install("French", [](const std::string&, const std::string& key) {
            return key == "LBL_HELLO" ? "Salut" : "";
        });
        NTranslationTables::Install(
            "Korean", [](const std::string&, const std::string&) { return "never asked"; });
        CLanguage language(true);
        // The language is given as a callback and not as a value, so that a translation can ask
        // for the setting in force at that moment.
        language.SetLanguageSource([setting] { return setting; });
        auto form = uitest::ShownForm();
        auto* label = new QLabel("Hello", form.get());
        TItemList list = {new CLabelItem("LBL_HELLO", label)};
        // The section is part of every lookup, so it has to be set before the list is translated.
        list[0]->SetSection("Screen");
        language.TranslateItems("Screen", list);
        QCOMPARE(label->text(), shown);
        CLanguage::DeleteItems(list);
        // DeleteItems sets the pointers to null and keeps the length of the list, so the entry can
        // still be read here. A stale list then shows null rather than a dangling pointer.
        QCOMPARE(list[0], static_cast<CTextItem*>(nullptr));
    }

    void ExportKeepsMatchingTranslationsAndCountsThem() {
        testsupport::TempDir dir;
        const std::string folder = dir / "Language";
        std::filesystem::create_directories(folder);
        {
            // An export needs Blank.xlsx in the folder as its template; without it ExportForm
            // throws. The inner block ends the life of both workbooks before the export opens the
            // files.
            TWorkbook blank;
            blank.AddSheet("Statistics");
            blank.Save(folder + "/Blank.xlsx");
            // A German workbook a translator filled in earlier.
            TWorkbook german;
            TWorksheet& sheet = german.AddSheet("Job Screen");
            sheet.SetText(1, 1, "Label");
            // Fills one row in the layout the export reads: the key in column 1, the English text
            // in column 4, the translation in column 5. Row 1 holds the headings.
            auto row = [&](int r, const char* key, const char* english, const char* translation) {
                sheet.SetText(r, 1, key);
                sheet.SetText(r, 4, english);
                sheet.SetText(r, 5, translation);
            };
            row(2, "LBL_A", "Alpha", "Alpha-de");
            // The English text of this key has changed since the translation was made, so
            // "Beta-de" must not be carried over to "Beta".
            row(3, "LBL_B", "Old Beta", "Beta-de");
            // The English text is the same but the key is in lower case. Keys are matched with
            // their case, so this translation is lost too.
            row(4, "lbl_d", "Delta", "Delta-de");
            // A message takes a single cell, with its title and text joined by a line break, in
            // both languages.
            row(5, "MSG_X", "Title\nText", "Titel\nTexte");
            german.AddSheet("Statistics");
            german.Save(folder + "/German.xlsx");
        }
        CLanguage language;
        language.SetWorkbookFolder(folder);
        auto form = uitest::ShownForm();
        auto* a = new QLabel("Alpha", form.get());
        auto* b = new QLabel("Beta", form.get());
        auto* c = new QLabel("Gamma", form.get());
        auto* d = new QLabel("Delta", form.get());
        // This button takes its caption from label a, so it has no text of its own to translate.
        // It gets no row in the sheet and no name in the workbook.
        auto* button = new QPushButton(form.get());
        auto* message = new CMsgBox("MSG_X");
        message->SetTexts("Title", "Text");
        // B stands before A now: A is found by the search's wrap.
        TItemList list = {new CLabelItem("LBL_B", b),
                          new CLabelItem("LBL_A", a),
                          new CLabelItem("LBL_C", c),
                          new CLabelItem("LBL_D", d),
                          new CButtonItem("BTN_COPY", button, a),
                          message};
        for (CTextItem* item : list) {
            item->SetSection("Job Screen");
        }
        language.ExportForm("Job Screen", list);
        // A screen without items still gets a sheet, with the heading row alone, and a line in the
        // statistics.
        TItemList empty;
        language.ExportForm("Empty Screen", empty);
        CLanguage::DeleteItems(list);

        // Every language gets a workbook, including the seven that had none before the export.
        for (const char* name : {"English", "German", "French", "Italian", "Spanish", "Portuguese",
                                 "Chinese", "Korean"}) {
            QVERIFY2(std::filesystem::exists(folder + "/" + name + ".xlsx"), name);
        }
        TWorkbook german = TWorkbook::Load(folder + "/German.xlsx");
        const TWorksheet& sheet = *german.FindSheet("Job Screen");
        auto rowOf = [&](int r) {
            return sheet.GetText(r, 1) + "|" + sheet.GetText(r, 4) + "|" + sheet.GetText(r, 5);
        };
        QCOMPARE(rowOf(1), std::string("Label|English|German"));
        QVERIFY(sheet.Find(1, 5)->bold);
        // The rows follow the order of the list and not that of the old sheet. B and D have lost
        // their translations, C never had one, A and the message keep theirs.
        QCOMPARE(rowOf(2), std::string("LBL_B|Beta|"));
        QCOMPARE(rowOf(3), std::string("LBL_A|Alpha|Alpha-de"));
        QCOMPARE(rowOf(4), std::string("LBL_C|Gamma|"));
        QCOMPARE(rowOf(5), std::string("LBL_D|Delta|"));
        QCOMPARE(rowOf(6), std::string("MSG_X|Title\nText|Titel\nTexte"));
        QCOMPARE(sheet.GetText(2, 2), std::string("0"));
        const TWorksheet& statistics = *german.FindSheet("Statistics");
        // The first screen has its line in row 3 and the next one in row 4, and the formulas must
        // name their own row.
        QCOMPARE(statistics.GetText(3, 1), std::string("Job Screen"));
        // Counting starts at row 2, below the headings. For this sheet the English column holds 5
        // texts and the translation column 2, so the share in column 4 comes to 2/5, shown as
        // 40.0%.
        QCOMPARE(statistics.GetText(3, 2), std::string("=COUNTA('Job Screen'!D2:D65535)"));
        QCOMPARE(statistics.GetText(3, 3), std::string("=COUNTA('Job Screen'!E2:E65535)"));
        QCOMPARE(statistics.GetText(3, 4), std::string("=if(B3=0,\"N/A\",C3/B3)"));
        QCOMPARE(statistics.Find(3, 4)->numberFormat, std::string("0.0%"));
        QCOMPARE(statistics.GetText(4, 1), std::string("Empty Screen"));
        // An empty screen counts 0 strings; the test on B4 gives "N/A" there instead of a division
        // by zero.
        QCOMPARE(statistics.GetText(4, 4), std::string("=if(B4=0,\"N/A\",C4/B4)"));
        QCOMPARE(german.FindSheet("Empty Screen")->GetLastRow(), 1);

        // The checks above need no Python and have already run. Without the module the test is
        // reported as skipped from here on, not as passed.
        if (!testsupport::HasPythonModule("openpyxl")) {
            QSKIP("python3-openpyxl is not installed");
        }
        int status = 0;
        // A second, independent reader opens the file, so an error that TWorkbook makes alike in
        // saving and loading still shows. The path of the workbook reaches the script as its first
        // argument.
        const std::string out = testsupport::RunPython(dir.Path(), R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['Job Screen']
for r in range(1, 7):
    print([ws.cell(r, c).value for c in (1, 4, 5)])
st = wb['Statistics']
for r in (1, 3, 4):
    print([st.cell(r, c).value for c in range(1, 5)], st.cell(r, 1).font.b, st.cell(r, 4).number_format)
print(wb['Empty Screen'].max_row)
print(sorted(n.name for n in wb.defined_names.definedName))
)",
                                                       {folder + "/German.xlsx"}, status);
        QCOMPARE(status, 0);
        // Python prints lists in its own notation: an empty cell is None, a line break inside a
        // text is a backslash and an n, and a text that holds single quotes is put in double
        // quotes. The last line lists the names in the workbook, one for each exported key.
        QCOMPARE(out,
                 std::string("['Label', 'English', 'German']\n"
                             "['LBL_B', 'Beta', None]\n"
                             "['LBL_A', 'Alpha', 'Alpha-de']\n"
                             "['LBL_C', 'Gamma', None]\n"
                             "['LBL_D', 'Delta', None]\n"
                             "['MSG_X', 'Title\\nText', 'Titel\\nTexte']\n"
                             "['Screen', 'Total Strings', 'Translated', 'Percent'] True General\n"
                             "['Job Screen', \"=COUNTA('Job Screen'!D2:D65535)\", \"=COUNTA('Job "
                             "Screen'!E2:E65535)\", '=if(B3=0,\"N/A\",C3/B3)'] False 0.0%\n"
                             "['Empty Screen', \"=COUNTA('Empty Screen'!D2:D65535)\", "
                             "\"=COUNTA('Empty Screen'!E2:E65535)\", '=if(B4=0,\"N/A\",C4/B4)'] "
                             "False 0.0%\n"
                             "1\n"
                             "['LBL_A', 'LBL_B', 'LBL_C', 'LBL_D', 'MSG_X']\n"));
    }

    // Runs the same three exports twice, once with each screen saved as it comes and once held
    // open between BeginExports and EndExports, then compares the workbooks sheet by sheet.
    void ExportsKeptOpenWriteTheSameWorkbooksOnceAndDropAFailedScreen() {
        testsupport::TempDir dir;
        // QVERIFY returns from the function it stands in, so inside this lambda it leaves the
        // lambda alone and requires a void result. The outcome of the bad screen therefore goes
        // out through badFailed and is checked by the caller.
        auto exportTo = [](const std::string& folder, bool keepOpen, bool& badFailed) {
            std::filesystem::create_directories(folder);
            TWorkbook blank;
            blank.AddSheet("Statistics");
            blank.Save(folder + "/Blank.xlsx");
            CLanguage language;
            language.SetWorkbookFolder(folder);
            auto form = uitest::ShownForm();
            auto* label = new QLabel("Alpha", form.get());
            if (keepOpen) {
                language.BeginExports();
            }
            TItemList first = {new CLabelItem("LBL_A", label)};
            language.ExportForm("First Screen", first);
            // A key too long for a workbook's names: the file cannot hold this screen.
            TItemList bad = {new CLabelItem("LBL_" + std::string(130, 'X'), label)};
            try {
                language.ExportForm("Bad Screen", bad);
            } catch (const TWorkbookError&) {
                badFailed = true;
            }
            // Exported after the failure on purpose: an error in one screen must leave the
            // language able to take the next one.
            TItemList second = {new CLabelItem("LBL_B", label)};
            language.ExportForm("Second Screen", second);
            if (keepOpen) {
                // Nothing of the screens is written before the end.
                QVERIFY(TWorkbook::Load(folder + "/German.xlsx").FindSheet("First Screen") ==
                        nullptr);
                language.EndExports();
            }
            // Looping over pointers lets DeleteItems work on the lists themselves. All three items
            // share one label, which belongs to the form and lives on until the lambda ends.
            for (TItemList* list : {&first, &bad, &second}) {
                CLanguage::DeleteItems(*list);
            }
        };
        bool savedFailed = false;
        bool keptFailed = false;
        exportTo(dir / "saved", false, savedFailed);
        exportTo(dir / "kept", true, keptFailed);
        QVERIFY(savedFailed);
        QVERIFY(keptFailed);
        for (const char* name : {"English", "German", "Korean"}) {
            const TWorkbook saved = TWorkbook::Load(dir / ("saved/" + std::string(name) + ".xlsx"));
            TWorkbook kept = TWorkbook::Load(dir / ("kept/" + std::string(name) + ".xlsx"));
            // Sheets are compared by position, so a different order counts as a difference as well
            // as a different number.
            QCOMPARE(kept.GetSheetCount(), saved.GetSheetCount());
            for (int s = 0; s < kept.GetSheetCount(); ++s) {
                const TWorksheet& a = kept.GetSheet(s);
                const TWorksheet& b = saved.GetSheet(s);
                QCOMPARE(a.GetName(), b.GetName());
                QVERIFY2(a.GetColumnWidths() == b.GetColumnWidths(), a.GetName().c_str());
                QCOMPARE(a.GetCells().size(), b.GetCells().size());
                // The cells are keyed by row and column. Their number was compared first, so a
                // cell that exists just in the saved workbook cannot slip through this one-sided
                // loop.
                for (const auto& [at, cell] : a.GetCells()) {
                    QCOMPARE(a.GetText(at.first, at.second), b.GetText(at.first, at.second));
                    QCOMPARE(cell.bold, b.Find(at.first, at.second)->bold);
                }
            }
            // Checked by itself, because a half-written screen left behind in both workbooks would
            // pass the comparison above.
            QVERIFY(kept.FindSheet("Bad Screen") == nullptr);
            QVERIFY(kept.FindSheet("Second Screen") != nullptr);
            // The failing key is to become a workbook name, so the names are counted too: holding
            // the exports open must not leave more or fewer of them.
            QCOMPARE(kept.GetNames().size(), saved.GetNames().size());
        }
    }

    void ExportWithoutTemplateFailsClearly() {
        testsupport::TempDir dir;
        CLanguage language;
        language.SetWorkbookFolder(dir.Path());
        TItemList list;
        // The list is empty and would export without trouble in a folder with a template, so the
        // error comes from the missing Blank.xlsx.
        QVERIFY_THROWS_EXCEPTION(TWorkbookError, language.ExportForm("Screen", list));
    }

    void FieldKeysWalkToTheNextFocusableItem() {
        auto form = uitest::ShownForm();
        double a = 1, b = 2, d = 4;
        // The number items take the address of a pointer to the value, so both the values and
        // these pointers have to outlive the items.
        double *pa = &a, *pb = &b, *pd = &d;
        int32_t flag = 0;
        auto* editA = uitest::Shown(new QLineEdit(form.get()));
        auto* editB = uitest::Shown(new QLineEdit(form.get()));
        auto* editD = uitest::Shown(new QLineEdit(form.get()));
        auto* box = uitest::Shown(new QCheckBox(form.get()));
        // With B hidden, D disabled and the string item having no control, positions 0 and 3 are
        // the only ones that can take the focus.
        editB->hide();
        editD->setEnabled(false);
        TItemList list = {new CDoubleEditItem("EDT_A", editA, &pa, 0, 9, 1, nullptr, nullptr),
                          new CStringItem("STR_X", "x"),
                          new CDoubleEditItem("EDT_B", editB, &pb, 0, 9, 1, nullptr, nullptr),
                          new CCheckEditItem("CHK_C", box, &flag, nullptr, nullptr),
                          new CDoubleEditItem("EDT_D", editD, &pd, 0, 9, 1, nullptr, nullptr)};
        CTextItem* current = nullptr;
        int index = -1;
        CLanguage::FindFocusedItem(list, current, index);
        QCOMPARE(index, 0);
        // Down from 0: position 1 has no control and 2 is hidden, so the walk ends at 3.
        CLanguage::DispatchKey(40, list, index, current);
        QCOMPARE(index, 3);
        // Down from 3: position 4 is disabled, so the walk wraps around the end of the list to 0.
        CLanguage::DispatchKey(40, list, index, current);
        QCOMPARE(index, 0);
        // Up from 0 wraps the other way, passes the disabled item at 4 and lands on 3.
        CLanguage::DispatchKey(38, list, index, current);
        QCOMPARE(index, 3);
        // This key acts on the item and does not walk. The index and the item pointer must go on
        // naming the same entry, which the next two lines check.
        CLanguage::DispatchKey(13, list, index, current);
        QCOMPARE(index, 3);
        QCOMPARE(current, list[3]);

        // Now nothing in the list can take the focus. The walk has to end instead of circling,
        // with a null item and the index set to the list's length, here 5.
        editA->hide();
        box->hide();
        CLanguage::DispatchKey(40, list, index, current);
        QCOMPARE(current, static_cast<CTextItem*>(nullptr));
        QCOMPARE(index, 5);
        // The "nothing focused" state is also valid input: a further key and a new search must
        // accept the null item and the index past the end, and leave them as they are.
        CLanguage::DispatchKey(40, list, index, current);
        CLanguage::FindFocusedItem(list, current, index);
        QCOMPARE(index, 5);
        CLanguage::DeleteItems(list);
    }

    void OutOfRangeItemKeepsTheFocusForKeysAndTouches() {
        // Collects the message boxes that come up, so that their number can be checked at the end.
        uitest::ScriptedBoxes boxes;
        auto form = uitest::ShownForm();
        double a = 50, b = 2;
        double *pa = &a, *pb = &b;
        auto* editA = uitest::Shown(new QLineEdit(form.get()));
        auto* editB = uitest::Shown(new QLineEdit(form.get()));
        CStringItem title("STR_OUT_OF_RANGE", "Out of Range");
        // A text for two passes: the first turns the doubled percent sign into one and fills in
        // the number of decimals, so 2 gives "%0.2f", and the second puts the value in.
        CStringItem text("STR_OUT_OF_RANGE_MSG", "%%0.%df");
        auto* itemA = new CDoubleEditItem("EDT_A", editA, &pa, 10, 90, 1, nullptr, nullptr);
        // The item is given the addresses of two local texts, so it has to be deleted before they
        // go out of scope, as the end of the test does.
        itemA->SetRangeTexts(&title, &text);
        TItemList list = {itemA,
                          new CDoubleEditItem("EDT_B", editB, &pb, 0, 9, 1, nullptr, nullptr)};
        CTextItem* current = nullptr;
        int index = 0;
        CLanguage::FindFocusedItem(list, current, index);
        // Typing needs an open edit. The digit 1 sent next leaves a value outside 10 to 90, so the
        // item refuses to give up the focus.
        current->BeginEdit();
        CLanguage::DispatchKey(49, list, index, current);
        CLanguage::DispatchKey(40, list, index, current);
        QCOMPARE(index, 0);
        CLanguage language;
        // A touch on another field must meet the same refusal as the key. Each attempt shows one
        // box, hence two in all, and the index stays 0.
        language.FindItemOfControl(editB, list, index, current);
        QCOMPARE(index, 0);
        QCOMPARE(boxes.Shown().size(), size_t{2});
        CLanguage::DeleteItems(list);
    }

    void TouchesMoveTheFocusOrBecomeThePlusKey() {
        auto form = uitest::ShownForm();
        uitest::KeyRecorder keys(form.get());
        double a = 1, b = 2;
        double *pa = &a, *pb = &b;
        int32_t flag = 0, choice = 1;
        auto* editA = uitest::Shown(new QLineEdit(form.get()));
        auto* editB = uitest::Shown(new QLineEdit(form.get()));
        auto* box = uitest::Shown(new QCheckBox(form.get()));
        auto* combo = uitest::Shown(new QComboBox(form.get()));
        // The entries and the combo box item point to this group, so it is declared before them
        // and destroyed after them.
        CListGroup group;
        CListEntry one("LST_1", "One", 1, &group, 10, 10);
        CListEntry two("LST_2", "Two", 2, &group, 10, 10);
        auto* comboItem = new CComboBoxItem("CBX_X", combo, &choice, &group, nullptr, nullptr);
        comboItem->SetListGroup(&group);
        TItemList list = {new CDoubleEditItem("EDT_A", editA, &pa, 0, 9, 1, nullptr, nullptr),
                          new CDoubleEditItem("EDT_B", editB, &pb, 0, 9, 1, nullptr, nullptr),
                          new CCheckEditItem("CHK_C", box, &flag, nullptr, nullptr), comboItem};
        CTextItem* current = nullptr;
        int index = 0;
        CLanguage::FindFocusedItem(list, current, index);
        CLanguage language;
        // The first touch on another number field moves the focus there and opens it for editing,
        // but posts no key.
        language.FindItemOfControl(editB, list, index, current);
        QCOMPARE(index, 1);
        QVERIFY(NControls::IsEditing(editB));
        QCOMPARE(keys.Take(), std::vector<int>{});
        // A touch on the field that already has the focus is posted as the plus key, 107.
        language.FindItemOfControl(editB, list, index, current);
        QCOMPARE(keys.Take(), std::vector<int>{107});
        // A check box needs no first touch to select it: this one touch both moves the focus and
        // posts 107.
        language.FindItemOfControl(box, list, index, current);
        QCOMPARE(index, 2);
        QCOMPARE(keys.Take(), std::vector<int>{107});
        language.FindItemOfControl(combo, list, index, current);
        QCOMPARE(index, 3);
        // Stands for the user's choice in the open list. Position 1 is the second entry, whose
        // value is 2, so choice must end up as 2 and not as the position.
        combo->setCurrentIndex(1);
        language.FindItemOfControl(combo, list, index, current);
        QCOMPARE(choice, 2);
        // Covers both touches on the combo box: neither the one that moved the focus nor the one
        // that took the choice posts a key.
        QCOMPARE(keys.Take(), std::vector<int>{});
        CLanguage::DeleteItems(list);
    }

    // The built-in tables through the manager: each language's id picks its table, and a
    // section's texts are its own.
    void BuiltInTablesAnswerThroughTheManager_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("shown");
        // The same key and English text as in the next row, but another section and another
        // translation. A lookup by key alone would mix the two up.
        QTest::newRow("zh feed, calibration") << 6 << "Calibration Screen"
                                              << "STR_FEED_RATE"
                                              << "Feed: %d%%"
                                              << "输送：%d%%";
        QTest::newRow("zh feed, tool") << 6 << "Tool Screen"
                                       << "STR_FEED_RATE"
                                       << "Feed: %d%%"
                                       << "进给：%d%%";
        // The key is given in upper case here and must still find its text in the built-in table.
        QTest::newRow("zh drilling, asked in upper case") << 6 << "Material Screen"
                                                          << "GBX_DRILLING"
                                                          << "Drilling/Milling"
                                                          << "钻孔/研磨";
        // This row and the three after it take two keys through the same two sections, and every
        // pair of key and section has a text of its own.
        QTest::newRow("zh job, tool") << 6 << "Tool Screen"
                                      << "BTN_JOB"
                                      << "Job"
                                      << "工件";
        QTest::newRow("zh job, calibration") << 6 << "Calibration Screen"
                                             << "BTN_JOB"
                                             << "Job"
                                             << "作业";
        QTest::newRow("zh calibration, tool") << 6 << "Tool Screen"
                                              << "BTN_CALIBRATION"
                                              << "Calib."
                                              << "校正";
        QTest::newRow("zh calibration, calibration") << 6 << "Calibration Screen"
                                                     << "BTN_CALIBRATION"
                                                     << "Calib."
                                                     << "校准";
        // A single blank is a real translation and is shown as it is; falling back to English is
        // for an empty answer.
        QTest::newRow("zh one blank is a text") << 6 << "Job Screen"
                                                << "LST_DRILL_TYPE_NONE"
                                                << "None"
                                                << " ";
        QTest::newRow("fr") << 1 << "Setup Screen"
                            << "LST_LANG_FRENCH"
                            << "French"
                            << "Français";
        // A format must come out with its conversions intact, because the numbers are filled in
        // after the translation.
        QTest::newRow("de") << 2 << "Job Screen"
                            << "STR_CYCLE_TIME"
                            << "Cycle Time: %d:%02d"
                            << "Zykluszeit: %d:%02d";
        // A missing pair of section and key leaves the English text, without an error and without
        // trying another section.
        QTest::newRow("de, a pair no table holds") << 2 << "Job Screen"
                                                   << "BTN_TOOL"
                                                   << "Tool"
                                                   << "Tool";
        QTest::newRow("it") << 3 << "Keypad"
                            << "BTN_ENTER"
                            << "Enter"
                            << "Inserisci";
        QTest::newRow("es") << 4 << "Keypad"
                            << "BTN_ENTER"
                            << "Enter"
                            << "Intro";
        QTest::newRow("pt") << 5 << "Communications Log"
                            << "BTN_CLEAR"
                            << "Clear"
                            << "Limpar";
        // The Italian setting keeps this start-up text in English, although Italian has texts
        // elsewhere, as the "it" row shows.
        QTest::newRow("it, a start-up step") << 3 << "Splash Screen"
                                             << "STR_INIT_MACHINE"
                                             << "Initializing Machine"
                                             << "Initializing Machine";
        QTest::newRow("Korean") << 7 << "Keypad"
                                << "BTN_ENTER"
                                << "Enter"
                                << "Enter";
        QTest::newRow("English") << 0 << "Tool Screen"
                                 << "FRM_TOOL_SCREEN"
                                 << "Tool Screen"
                                 << "Tool Screen";
        QTest::newRow("an id no language has") << 9 << "Tool Screen"
                                               << "FRM_TOOL_SCREEN"
                                               << "Tool Screen"
                                               << "Tool Screen";
    }
    void BuiltInTablesAnswerThroughTheManager() {
        QFETCH(int, setting);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, shown);
        // Without arguments Install puts in the built-in tables; the overload used in other tests
        // sets a function for one language.
        NTranslationTables::Install();
        CLanguage language;
        language.SetLanguageSource([setting] { return setting; });
        TItemList list = {new CStringItem(key.toStdString(), english)};
        list[0]->SetSection(section.toStdString());
        language.TranslateItems(section.toStdString(), list);
        // The list holds base pointers. The cast is valid because this test put a CStringItem in
        // that place.
        QCOMPARE(static_cast<CStringItem*>(list[0])->GetText(), shown);
        CLanguage::DeleteItems(list);
    }

    // The translated formats filled by the screens' formatter: numbers with a point in any
    // locale, the seconds with two digits, the range message in two passes.
    void TranslatedFormatsFillWithTheirValues() {
        // The returned pointer refers to storage that the next setlocale call may overwrite, so
        // the name is copied into a string before the locale changes.
        const char* const saved = std::setlocale(LC_ALL, nullptr);
        const std::string before = saved != nullptr ? saved : "C";
        std::setlocale(LC_ALL, "de_DE.UTF-8");  // where present: the point must stay
        NTranslationTables::Install();
        CLanguage language;
        int setting = 2;
        // Captures the setting by reference, so the assignment further down switches the same
        // manager to French without setting a new source.
        language.SetLanguageSource([&setting] { return setting; });
        TItemList list = {new CStringItem("STR_CYCLE_TIME", "Cycle Time: %d:%02d"),
                          new CStringItem("STR_OUT_OF_RANGE_MSG",
                                          "The value is outside the allowed range.\r\nCurrent "
                                          "Value:  %%0.%df\r\nMinimum Value:  %%0.%df\r\n"
                                          "Maximum Value:  %%0.%df\r\nPlease verify the "
                                          "entered value.\r\n"),
                          new CStringItem("STR_C_POSITION", "C=%0.2f\u00ba")};
        // Three items of three different sections go through one TranslateItems call, so each
        // item's own section has to pick its text.
        list[0]->SetSection("Job Screen");
        list[1]->SetSection("Material Screen");
        list[2]->SetSection("Calibration Screen");
        const auto text = [&list](int i) {
            return static_cast<CStringItem*>(list[i])->GetText().toStdString();
        };
        language.TranslateItems("", list);
        // The second number is padded to two digits, so 2 and 5 give 2:05. Whole numbers are
        // passed as int64_t, matching the integer conversions.
        QCOMPARE(NUtils::SafeFormatText(text(0), {int64_t{2}, int64_t{5}}).text,
                 std::string("Zykluszeit: 2:05"));
        // First pass: each 2 goes in as a number of decimals, which leaves "%0.2f" in three places
        // for the values of the second pass.
        const auto decimals = NUtils::SafeFormatText(text(1), {int64_t{2}, int64_t{2}, int64_t{2}});
        QVERIFY(decimals.Ok());
        const auto filled = NUtils::SafeFormatText(decimals.text, {12.5, 0.0, 10.0});
        QVERIFY(filled.Ok());
        // The German text has its own spacing and line ends, which need not match the English; the
        // conversions do. The numbers keep their point even where the locale writes a comma.
        QCOMPARE(filled.text, std::string("Der Wert liegt außerhalb des zulässigen Bereichs.\n"
                                          "Aktueller Wert: 12.50\nMindestwert: 0.00\n"
                                          "Höchstwert: 10.00\nBitte überprüfen Sie den "
                                          "eingegebenen Wert."));
        setting = 1;
        // Translating an already translated list again must work from the English text and the new
        // setting, not from the German result.
        language.TranslateItems("", list);
        QCOMPARE(NUtils::SafeFormatText(text(2), {90.0}).text, std::string("C=90.00\u00ba"));
        CLanguage::DeleteItems(list);
        // The locale belongs to the whole process, so it is set back for the tests that follow.
        std::setlocale(LC_ALL, before.c_str());
    }

    // A translated format whose conversions differ from the English one's would be filled
    // with the wrong values: the English text stands in.
    void AFormatWithOtherConversionsFallsBackToEnglish() {
        // The time text has %s where the English has %02d, so a number would be read as a text.
        // The feed text just lacks the doubled percent sign, which takes no value, so it counts as
        // a match and is used.
        NTranslationTables::Install("German", [](const std::string&, const std::string& key) {
            return key == "STR_CYCLE_TIME" ? "Zykluszeit: %d:%s" : "Vorschub: %d";
        });
        CLanguage language;
        language.SetLanguageSource([] { return 2; });
        TItemList list = {new CStringItem("STR_CYCLE_TIME", "Cycle Time: %d:%02d"),
                          new CStringItem("STR_FEED_RATE", "Feed: %d%%")};
        for (CTextItem* item : list) {
            item->SetSection("Job Screen");
        }
        language.TranslateItems("", list);
        QCOMPARE(static_cast<CStringItem*>(list[0])->GetText(), QString("Cycle Time: %d:%02d"));
        QCOMPARE(static_cast<CStringItem*>(list[1])->GetText(), QString("Vorschub: %d"));
        CLanguage::DeleteItems(list);
    }

    // The Italian, Portuguese and Spanish texts as the screens use them, under a locale with a
    // decimal comma: formats filled with their values (the range message in two passes), list
    // entries as they are, and a message text split into its title and body.
    void ItalianPortugueseAndSpanishTextsInUse() {
        const char* const saved = std::setlocale(LC_ALL, nullptr);
        const std::string before = saved != nullptr ? saved : "C";
        // Unlike the German test, this one insists on its locale: without a decimal comma in
        // force, the points in the expected texts would prove nothing.
        QVERIFY2(std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr,
                 "the locale it_IT.UTF-8 is missing (scripts/setup.sh generates it)");
        NTranslationTables::Install();
        constexpr int kItalian = 3;
        constexpr int kSpanish = 4;
        constexpr int kPortuguese = 5;
        const std::string rangeEnglish =
            "The value is outside the allowed range.\r\nCurrent Value:  %%0.%df\r\nMinimum "
            "Value:  %%0.%df\r\nMaximum Value:  %%0.%df\r\nPlease verify the entered value.\r\n";
        // One text to look up and its way to the screen. An empty first list means the text is
        // shown without formatting; a second list is used for the range message, whose first pass
        // just sets the decimals.
        struct Case {
            int language;
            const char* section;
            const char* key;
            std::string english;
            std::vector<NReportArg> first;   // the values; none for a text shown as it is
            std::vector<NReportArg> second;  // a second pass's values
            std::string shown;
        };
        // The time rows round up to whole minutes: 130 s is 2.17 min and shows 3, while 120 s is
        // exactly 2 and stays 2. In "Ojo 54" the number stands after the word, so a translation
        // may move its conversion.
        const std::vector<Case> cases = {
            {kItalian, "Keypad", "BTN_ENTER", "Enter", {}, {}, "Inserisci"},
            {kPortuguese, "Keypad", "BTN_ENTER", "Enter", {}, {}, "Enter"},
            {kSpanish, "Keypad", "BTN_ENTER", "Enter", {}, {}, "Intro"},
            {kPortuguese,
             "Calibration Screen",
             "STR_ESTIMATED_TIME",
             "Estimated Time: < %0.0f min.",
             {std::ceil(130.0 / 60.0)},
             {},
             "Tempo estimado: < 3 min."},
            {kPortuguese,
             "Calibration Screen",
             "STR_ESTIMATED_TIME",
             "Estimated Time: < %0.0f min.",
             {std::ceil(120.0 / 60.0)},
             {},
             "Tempo estimado: < 2 min."},
            {kSpanish, "Job Screen", "STR_FRAME_SIZE", "%d Eye", {int64_t{54}}, {}, "Ojo 54"},
            {kItalian, "Job Screen", "STR_FRAME_SIZE", "%d Eye", {int64_t{54}}, {}, "54 Occhio"},
            {kPortuguese,
             "Job Screen",
             "STR_CYCLE_TIME",
             "Cycle Time: %d:%02d",
             {int64_t{2}, int64_t{5}},
             {},
             "Tempo de ciclo: 2:05"},
            {kItalian,
             "Material Screen",
             "STR_OUT_OF_RANGE_MSG",
             rangeEnglish,
             {int64_t{1}, int64_t{1}, int64_t{1}},
             {25.0, 0.1, 20.0},
             "Il valore è fuori dal range consentito.\r\nValore attuale:  25.0\r\nValore "
             "minimo:  0.1\r\nValore massimo:  20.0\r\nVerificare il valore inserito.\r\n"},
            {kItalian,
             "Material Screen",
             "LST_SPIRAL_METHOD_STEPPING",
             "Stepping",
             {},
             {},
             "Livello"},
            {kPortuguese,
             "Material Screen",
             "LST_SPIRAL_METHOD_STEPPING",
             "Stepping",
             {},
             {},
             "Escalonamento"},
            {kSpanish,
             "Material Screen",
             "LST_SPIRAL_METHOD_STEPPING",
             "Stepping",
             {},
             {},
             "Aprox. pasos"},
            {kItalian,
             "Tool Screen",
             "STR_B_POSITION",
             "B=%0.2f\u00ba",
             {90.0},
             {},
             "B=90.00\u00ba"},
        };
        for (const Case& c : cases) {
            // The cases run in a loop and not as data rows, so this label is what tells which one
            // failed.
            const std::string row =
                std::string(c.section) + " / " + c.key + " in " + std::to_string(c.language);
            CLanguage language;
            language.SetLanguageSource([&c] { return c.language; });
            TItemList list = {new CStringItem(c.key, QString::fromStdString(c.english))};
            list[0]->SetSection(c.section);
            language.TranslateItems("", list);
            const auto* item = static_cast<CStringItem*>(list[0]);
            std::string shown = item->GetText().toStdString();
            if (!c.first.empty()) {
                const NUtils::NSafeFormatResult filled = NUtils::SafeFormatText(shown, c.first);
                QVERIFY2(filled.Ok(), (row + ": " + filled.error).c_str());
                shown = filled.text;
            }
            // Works on the result of the first pass: for the range message it now holds "%0.1f",
            // and 25.0, 0.1 and 20.0 go in with one decimal.
            if (!c.second.empty()) {
                const NUtils::NSafeFormatResult filled = NUtils::SafeFormatText(shown, c.second);
                QVERIFY2(filled.Ok(), (row + ": " + filled.error).c_str());
                shown = filled.text;
            }
            QVERIFY2(shown == c.shown, (row + ": " + shown).c_str());
            CLanguage::DeleteItems(list);
        }

        CLanguage language;
        // kItalian is a constexpr constant whose value alone is used, so the lambda needs no
        // capture.
        language.SetLanguageSource([] { return kItalian; });
        TItemList boxes = {new CMsgBox("MSG_INVALID_PASSWORD")};
        static_cast<CMsgBox*>(boxes[0])->SetTexts("Invalid Password",
                                                  "Invalid password entered.\nPlease reenter "
                                                  "password.");
        boxes[0]->SetSection("Password Form");
        language.TranslateItems("", boxes);
        // The translation is one text; its first line becomes the title. The later line break
        // belongs to the body and must stay there, as the next check shows.
        QCOMPARE(static_cast<CMsgBox*>(boxes[0])->GetTitle(), QString("Pwd non valida."));
        QCOMPARE(static_cast<CMsgBox*>(boxes[0])->GetText(),
                 QString("Inserita pwd non valida.\nReinserire password."));
        CLanguage::DeleteItems(boxes);
        std::setlocale(LC_ALL, before.c_str());
    }

    // A string item fills its shown text through the checked formatter: a text value goes in as
    // text (UTF-8, its percent signs never read as conversions), nothing is cut, and a
    // translation that cannot take the values gives way to the English text.
    void StringItemsFormatTheirShownText() {
        // 300 characters, to prove that the result isn't held in a buffer of fixed size.
        const std::string longer(300, 'x');
        struct Case {
            const char* key;
            std::string english;
            std::string translation;
            std::vector<NReportArg> args;
            std::string shown;
        };
        // In the second case the value itself holds %d and %s, which must appear unchanged. "Zeit:
        // %d:%d" is refused for the missing 02, which would show 2:5 instead of 2:05, and
        // "Utensile %s" because its value is a number. The feed text may add a space before the
        // percent sign, and an empty translation gives the English text.
        const std::vector<Case> cases = {
            {"STR_CODE", "Code: %s", "代码：%s", {std::string("482913")}, "代码：482913"},
            {"STR_CODE",
             "Code: %s",
             "Codice: %s",
             {std::string("%d%s\u00e9")},
             "Codice: %d%s\u00e9"},
            {"STR_SOFTWARE_VERSIONS",
             "Software Versions (%s)",
             "Versão do Software (%s)",
             {std::string("= Vérsion 1.2")},
             "Versão do Software (= Vérsion 1.2)"},
            {"STR_CYCLE_TIME",
             "Cycle Time: %d:%02d",
             longer + " %d:%02d",
             {int64_t{2}, int64_t{5}},
             longer + " 2:05"},
            {"STR_CYCLE_TIME",
             "Cycle Time: %d:%02d",
             "Zeit: %d:%d",
             {int64_t{2}, int64_t{5}},
             "Cycle Time: 2:05"},
            {"STR_REPLACE_TOOL",
             "Replace Tool # %d",
             "Utensile %s",
             {int64_t{3}},
             "Replace Tool # 3"},
            {"STR_FEED", "Feed: %d%%", "Vorschub: %d %%", {int64_t{80}}, "Vorschub: 80 %"},
            {"STR_FEED", "Feed: %d%%", "", {int64_t{80}}, "Feed: 80%"},
        };
        for (const Case& c : cases) {
            // Each round replaces the German table of the round before. The function refers to an
            // element of cases, which lives to the end of the test, and cleanup removes the table
            // afterwards.
            NTranslationTables::Install(
                "German", [&c](const std::string&, const std::string&) { return c.translation; });
            CLanguage language;
            language.SetLanguageSource([] { return 2; });
            TItemList list = {new CStringItem(c.key, QString::fromStdString(c.english))};
            list[0]->SetSection("Job Screen");
            language.TranslateItems("", list);
            // Format fills the text that the item shows now, so it has to come after the
            // translation.
            QCOMPARE(static_cast<CStringItem*>(list[0])->Format(c.args).toStdString(), c.shown);
            CLanguage::DeleteItems(list);
        }
    }
};

TARVO_QT_TEST(LanguageTest)

#include "LanguageTest.moc"
