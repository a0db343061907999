/*
 * Builds workbooks in memory, saves them as .xlsx files in temporary folders and checks what a
 * load returns, down to widths, formats, names and odd texts. Sample supplies the common content
 * and Reloaded the round trip through a file. Where Python's openpyxl is installed, it reads one
 * file and writes another, so that a mistake shared by Save and Load still shows. Python's zipfile
 * builds packages by hand for column ranges and for a load past the size limit. Refusals are
 * checked by the text of the TWorkbookError, and for refused saves also by the absence of a file.
 */
#include "UI/Files/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/Python.h"
#include "support/TempDir.h"

namespace {

// Two sheets that between them hold plain, bold and multi-line text, a UTF-8 character, a number,
// a fitted column, a name and formulas. Rows and columns count from 1. The tests compare against
// these exact cells, so a change here has to be followed there.
TWorkbook Sample() {
    TWorkbook book;
    TWorksheet& screen = book.AddSheet("Job Screen");
    screen.SetText(1, 1, "Label");
    screen.SetBold(1, 1, true);
    screen.SetText(2, 1, "BTN_START");
    screen.SetNumber(2, 2, 120);
    screen.SetText(2, 4, "Start\nnow");
    screen.SetText(2, 5, "D\xc3\xa9marrer");
    // Called after the text is set, since the fit goes by what the column holds.
    screen.AutoFitColumn(4);
    // The name belongs to the sheet given, not to the whole workbook: row 2, column 5 is read back
    // as sheet 0 and 'Job Screen'!$E$2.
    book.NameCell("Job Screen", 2, 5, "BTN_START");
    TWorksheet& stats = book.AddSheet("Statistics");
    // A formula is marked by its leading "=", which GetText also returns.
    stats.SetFormula(3, 2, "=COUNTA('Job Screen'!D2:D65535)");
    stats.SetFormula(3, 4, "=IF(B3=0,\"N/A\",C3/B3)");
    stats.SetNumberFormat(3, 4, "0.0%");
    return book;
}

TEST(Workbook, WhatIsWrittenIsReadBackWithItsFormatting) {
    testsupport::TempDir dir;
    Sample().Save(dir / "German.xlsx");
    TWorkbook book = TWorkbook::Load(dir / "German.xlsx");
    // ASSERT rather than EXPECT, because the lines below index both sheets.
    ASSERT_EQ(book.GetSheetCount(), 2);
    TWorksheet& screen = book.GetSheet(0);
    EXPECT_EQ(screen.GetName(), "Job Screen");
    EXPECT_EQ(screen.GetText(1, 1), "Label");
    EXPECT_TRUE(screen.Find(1, 1)->bold);
    EXPECT_EQ(screen.GetText(2, 1), "BTN_START");
    // GetText gives a number as text, and a whole one without decimals.
    EXPECT_EQ(screen.GetText(2, 2), "120");
    EXPECT_EQ(screen.GetText(2, 4), "Start\nnow");
    EXPECT_EQ(screen.GetText(2, 5), "D\xc3\xa9marrer");
    // A cell that was not written reads as an empty text, not as an error.
    EXPECT_EQ(screen.GetText(3, 1), "");
    EXPECT_GT(screen.GetColumnWidths().at(4), 8.0);
    const TWorksheet& stats = book.GetSheet(1);
    EXPECT_EQ(stats.GetText(3, 2), "=COUNTA('Job Screen'!D2:D65535)");
    EXPECT_EQ(stats.Find(3, 4)->numberFormat, "0.0%");
    ASSERT_EQ(book.GetNames().size(), 1u);
    EXPECT_EQ(book.GetNames()[0].name, "BTN_START");
    EXPECT_EQ(book.GetNames()[0].sheet, 0);
    EXPECT_EQ(book.GetNames()[0].reference, "'Job Screen'!$E$2");
    // Written again, it reads the same.
    book.Save(dir / "German.xlsx");
    EXPECT_EQ(TWorkbook::Load(dir / "German.xlsx").GetSheet(0).GetText(2, 5), "D\xc3\xa9marrer");
}

TEST(Workbook, AnIndependentReaderSeesTheSameWorkbook) {
    if (!testsupport::HasPythonModule("openpyxl")) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    testsupport::TempDir dir;
    Sample().Save(dir / "German.xlsx");
    int status = 0;
    // The script takes the file's path as its first argument, and what it prints is compared as a
    // whole. The text of D2 goes through repr so that its line break shows as \n and stays on one
    // line.
    const std::string out = testsupport::RunPython(dir.Path(), R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
ws = wb['Job Screen']
print(ws['A1'].value, ws['A1'].font.b, ws['B2'].value, repr(ws['D2'].value), ws['E2'].value)
st = wb['Statistics']
print(st['B3'].value, st['D3'].value, st['D3'].number_format)
names = [(n.name, n.localSheetId, n.attr_text) for n in wb.defined_names.definedName]
print(names)
)",
                                                   {dir / "German.xlsx"}, status);
    // A script that fails ends the test here with its output, which tells more than a mismatch of
    // the expected lines.
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "['Job Screen', 'Statistics']\n"
              "Label True 120 'Start\\nnow' D\xc3\xa9marrer\n"
              "=COUNTA('Job Screen'!D2:D65535) =IF(B3=0,\"N/A\",C3/B3) 0.0%\n"
              "[('BTN_START', 0, \"'Job Screen'!$E$2\")]\n");
}

TEST(Workbook, ReadsAWorkbookAnotherProgramWrote) {
    if (!testsupport::HasPythonModule("openpyxl")) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    testsupport::TempDir dir;
    int status = 0;
    const std::string out = testsupport::RunPython(dir.Path(), R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Keypad'
ws['A1'] = 'Label'; ws['A1'].font = Font(bold=True)
ws['A2'] = 'BTN_0'; ws['B2'] = 60; ws['D2'] = '0'; ws['E2'] = 'null'
ws['D3'] = 2.5; ws['E3'] = '=1+2'
wb.create_sheet('Statistics')
wb.save(sys.argv[1])
)",
                                                   {dir / "Other.xlsx"}, status);
    ASSERT_EQ(status, 0) << out;
    TWorkbook book = TWorkbook::Load(dir / "Other.xlsx");
    ASSERT_EQ(book.GetSheetCount(), 2);
    TWorksheet& keypad = *book.FindSheet("Keypad");
    EXPECT_TRUE(keypad.Find(1, 1)->bold);
    EXPECT_EQ(keypad.GetText(2, 1), "BTN_0");
    // The whole number 60 reads without decimals and 2.5 with its one. The word null in E2 is
    // ordinary text and not an empty cell.
    EXPECT_EQ(keypad.GetText(2, 2), "60");
    EXPECT_EQ(keypad.GetText(2, 5), "null");
    EXPECT_EQ(keypad.GetText(3, 4), "2.5");
    // Kept as a formula; it is not replaced by its result 3.
    EXPECT_EQ(keypad.GetText(3, 5), "=1+2");
    EXPECT_NE(book.FindSheet("Statistics"), nullptr);
}

TEST(Workbook, BadFilesAndNamesAreRefusedWithAReason) {
    testsupport::TempDir dir;
    EXPECT_THROW(TWorkbook::Load(dir / "missing.xlsx"), TWorkbookError);
    // This file exists but is no zip archive, so it takes another way to fail than the missing
    // one; both must end in the same exception type.
    testsupport::WriteFile(dir / "text.xlsx", "not a workbook");
    EXPECT_THROW(TWorkbook::Load(dir / "text.xlsx"), TWorkbookError);
    TWorkbook book;
    book.AddSheet("Setup");
    // In turn: empty, already taken by the sheet above, a forbidden character, one character more
    // than the 31 a sheet name may have, and apostrophes at the ends.
    for (const std::string& name : {std::string(""), std::string("Setup"), std::string("a/b"),
                                    std::string(32, 'x'), std::string("'quoted'")}) {
        EXPECT_THROW(book.AddSheet(name), TWorkbookError) << name;
    }
    EXPECT_THROW(book.Save(dir / "no/such/folder/book.xlsx"), TWorkbookError);
    // Save does not create missing folders, not even the first of them.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// Saved and loaded again: what the second load reads.
TWorkbook Reloaded(const TWorkbook& book, const std::string& path) {
    book.Save(path);
    return TWorkbook::Load(path);
}

TEST(Workbook, ColumnWidthsStayAsTheyWereThroughLoadsAndSaves) {
    testsupport::TempDir dir;
    TWorkbook book;
    TWorksheet& sheet = book.AddSheet("Widths");
    // Entry i goes to column i + 1, so 20.0 is in column 4 and 255.0 in column 8, which the exact
    // checks below rely on.
    const double widths[] = {0.0, 0.5, 1.0, 20.0, 8.43, 17.3, 100.0, 255.0};
    for (size_t i = 0; i < std::size(widths); ++i) {
        sheet.SetColumnWidth(static_cast<int>(i) + 1, widths[i]);
    }
    // 240 characters in a column away from the widths above, to drive the automatic fit to its
    // upper limit.
    sheet.SetText(1, 12, std::string(240, 'x'));
    sheet.AutoFitColumn(12);
    TWorkbook first = Reloaded(book, dir / "w.xlsx");
    const TWorkbook second = Reloaded(first, dir / "w.xlsx");
    const TWorkbook third = Reloaded(second, dir / "w.xlsx");
    // The first save may round a width to a pixel; from then on it must not move. Comparing the
    // first load with the third shows a drift that one round would hide in the tolerance.
    EXPECT_EQ(first.GetSheet(0).GetColumnWidths(), third.GetSheet(0).GetColumnWidths())
        << "no creep from one load and save to the next";
    const auto& read = first.GetSheet(0).GetColumnWidths();
    // Widths of whole pixels come back as set; others to the nearest pixel (1/7 character).
    for (size_t i = 0; i < std::size(widths); ++i) {
        // 1/14 is half a pixel, the most that rounding to the nearest can cost. For 17.3: 17.3 * 7
        // = 121.1, so 121 pixels, which is 17.286 and about 0.014 off.
        EXPECT_NEAR(read.at(static_cast<int>(i) + 1), widths[i], 1.0 / 14) << widths[i];
    }
    // 20 * 7 = 140 and 255 * 7 = 1785 are whole pixels, so these two must be exact.
    EXPECT_EQ(read.at(4), 20.0);
    EXPECT_EQ(read.at(8), 255.0);
    EXPECT_EQ(read.at(12), TWorksheet::kMaxColumnWidth) << "a long text fits to the widest";
    // One above the widest that can be saved. The setter takes it; Save is what refuses, naming
    // the column and the sheet.
    sheet.SetColumnWidth(2, 256.0);
    try {
        book.Save(dir / "wide.xlsx");
        FAIL() << "a width of 256 is saved";
    } catch (const TWorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("column 2 of \"Widths\" is 256 characters wide"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "wide.xlsx"));
}

// Settle has to do in memory what writing and reading do to a workbook. The unsettled book goes
// through a file, the copy is settled, and the two are compared cell by cell. A change to what
// Save or Load rounds or leaves out therefore has to be made in Settle as well.
TEST(Workbook, ASettledCopyHoldsWhatTheWorkbookWrittenAndReadAgainHolds) {
    testsupport::TempDir dir;
    TWorkbook book = Sample();
    TWorksheet& sheet = book.GetSheet(0);
    const double widths[] = {0.0, 0.5, 0.99, 8.43, 17.3, 255.0};
    for (size_t i = 0; i < std::size(widths); ++i) {
        // Columns 6 to 11, clear of column 4, which Sample has fitted; the 8.43 lands in column 9.
        sheet.SetColumnWidth(static_cast<int>(i) + 6, widths[i]);
    }
    sheet.SetText(7, 1, "");  // not written
    sheet.SetText(8, 1, "");
    sheet.SetBold(8, 1, true);  // written blank, with its format
    // Settle changes the workbook it is called on, so it runs on a copy and the original is what
    // gets saved.
    TWorkbook copy = book.Copy();
    copy.Settle();
    const TWorkbook reloaded = Reloaded(book, dir / "s.xlsx");
    ASSERT_EQ(copy.GetSheetCount(), reloaded.GetSheetCount());
    for (int s = 0; s < copy.GetSheetCount(); ++s) {
        const TWorksheet& settled = copy.GetSheet(s);
        const TWorksheet& read = reloaded.GetSheet(s);
        EXPECT_EQ(settled.GetName(), read.GetName());
        EXPECT_EQ(settled.GetColumnWidths(), read.GetColumnWidths()) << settled.GetName();
        // The loop below walks only the settled cells. With equal sizes and each of them found on
        // the other side, the read sheet cannot hold one more.
        ASSERT_EQ(settled.GetCells().size(), read.GetCells().size()) << settled.GetName();
        for (const auto& [at, cell] : settled.GetCells()) {
            const TCell* other = read.Find(at.first, at.second);
            ASSERT_NE(other, nullptr) << TWorkbook::CellReference(at.first, at.second);
            EXPECT_TRUE(cell.kind == other->kind && cell.text == other->text &&
                        cell.number == other->number && cell.bold == other->bold &&
                        cell.numberFormat == other->numberFormat)
                << TWorkbook::CellReference(at.first, at.second);
        }
    }
    EXPECT_EQ(copy.GetNames().size(), reloaded.GetNames().size());
    // The copy is a workbook of its own.
    copy.GetSheet(0).SetText(2, 1, "changed");
    EXPECT_EQ(book.GetSheet(0).GetText(2, 1), "BTN_START");
    // Still exactly 8.43 and not the nearest pixel, 59/7: settling the copy has not reached the
    // original.
    EXPECT_EQ(book.GetSheet(0).GetColumnWidths().at(9), 8.43);
}

TEST(Workbook, ANameOfASheetWithAnApostropheIsKept) {
    testsupport::TempDir dir;
    TWorkbook book;
    book.AddSheet("O'Brien").SetText(1, 1, "x");
    book.NameCell("O'Brien", 1, 1, "FIRST");
    const TWorkbook again = Reloaded(book, dir / "n.xlsx");
    ASSERT_EQ(again.GetNames().size(), 1u);
    EXPECT_EQ(again.GetNames()[0].name, "FIRST");
    EXPECT_EQ(again.GetNames()[0].sheet, 0);
    // Inside a quoted sheet name an apostrophe is doubled, and the reading must keep it that way
    // in the reference.
    EXPECT_EQ(again.GetNames()[0].reference, "'O''Brien'!$A$1");
}

TEST(Workbook, TextsWithEscapesNulBlanksAndFormattedEmptyCellsReadBackAsWritten) {
    testsupport::TempDir dir;
    TWorkbook book;
    TWorksheet& sheet = book.AddSheet("Texts");
    // In .xlsx text, _xHHHH_ stands for a character, so a literal "_x0041_" left as it is would
    // come back as "A". A control character is escaped in the same form: "_x0041" followed by \x01
    // would become "_x0041_x0001_", whose first seven characters again read as "A". The underscore
    // must therefore be escaped even where the text itself holds no complete escape. The texts
    // with a NUL give their length, since a literal alone would end at it.
    const std::string texts[] = {
        "_x0041_", "a_x005F_b", std::string("a\0b", 3), "_x00e9_ _xZZ_", "tab\tline\ncontrol\x01",
        "__x0041__",
        // Shaped like an escape, then a character the writer escapes itself.
        "_x0041\x01", std::string("_x0041\0", 7), "_x0041\x1F_", "_x0041", "_x004\x01",
        // Blanks alone: a one-blank list entry, and a text of three.
        " ", "   "};
    for (size_t i = 0; i < std::size(texts); ++i) {
        sheet.SetText(static_cast<int>(i) + 1, 1, texts[i]);
    }
    sheet.SetBold(1, 3, true);  // formatted, and empty
    sheet.SetNumberFormat(2, 3, "0.00");
    const TWorkbook again = Reloaded(book, dir / "t.xlsx");
    const TWorksheet& read = again.GetSheet(0);
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(read.GetText(static_cast<int>(i) + 1, 1), texts[i]);
    }
    // Asserted before the pointer is used. A cell with a format but no value must still be an
    // entry of its own, while its text reads as empty.
    ASSERT_NE(read.Find(1, 3), nullptr) << "a formatted empty cell stays";
    EXPECT_TRUE(read.Find(1, 3)->bold);
    ASSERT_NE(read.Find(2, 3), nullptr);
    EXPECT_EQ(read.Find(2, 3)->numberFormat, "0.00");
    EXPECT_EQ(read.GetText(1, 3), "");
}

TEST(Workbook, WhatTheFileCannotHoldIsRefusedWithAReason) {
    testsupport::TempDir dir;
    // 126 letters and a two-byte character: 128 bytes, cut at 127 in the middle of it.
    const std::string longName = std::string(126, 'N') + "\xc3\xa9";
    // One workbook that cannot be saved: what names it in a failure, make fills an empty workbook,
    // and reason is a part of the message Save must give. make is a std::function because one of
    // the cases captures longName.
    struct Case {
        const char* what;
        std::function<void(TWorkbook&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"no sheet", [](TWorkbook& b) { (void)b; }, "at least one sheet"},
        {"a long name",
         [&](TWorkbook& b) {
             b.AddSheet("S");
             b.NameCell("S", 1, 1, longName);
         },
         "longer than 127 bytes"},
        {"a long number format",
         [](TWorkbook& b) {
             b.AddSheet("S").SetNumber(1, 1, 1.0);
             // 126 zeros and a two-byte character are 128 bytes, one over the limit, which counts
             // bytes and not characters.
             b.GetSheet(0).SetNumberFormat(1, 1, std::string(126, '0') + "\xc3\xa9");
         },
         "the number format of cell A1 of \"S\" is longer than 127 bytes"},
        {"a sheet's own name too long with its sheet's name",
         [](TWorkbook& b) {
             // 31 characters, the longest sheet name allowed, so that the name's own 100 bytes are
             // within the limit and only the sum of 134 is not.
             const std::string sheet(31, 'S');
             b.AddSheet(sheet);
             // 100 bytes, and 34 more as "'sheet'!": cut at 127, half a character would be left.
             b.NameCell(sheet, 1, 1, std::string(98, 'N') + "\xc3\xa9");
         },
         "is longer than 127 bytes with its sheet's name"},
        {"a sheet's own name on a sheet named with \"!\"",
         [](TWorkbook& b) {
             // The sheet name itself is accepted, with its "!"; only a name kept on that sheet is
             // refused.
             b.AddSheet("Job!Screen").SetText(1, 1, "x");
             b.NameCell("Job!Screen", 1, 1, "FIRST");
         },
         "the name \"FIRST\" of sheet \"Job!Screen\" cannot be written: a sheet whose name "
         "holds \"!\" keeps no names of its own"},
        {"a name the writer refuses",
         [](TWorkbook& b) {
             b.AddSheet("S");
             // AddName takes the name, the sheet's index and the reference as given. An index of
             // -1 makes the name workbook-wide, and 0, as in the last case, ties it to the first
             // sheet.
             b.AddName({"x!y", -1, "'S'!$A$1"});
         },
         "the name \"x!y\""},
        // A "!" in a name would make the writer take what stands before it for a sheet.
        {"a workbook-wide name that looks like a sheet's",
         [](TWorkbook& b) {
             b.AddSheet("Statistics").SetNumber(1, 1, 1.0);
             b.AddName({"Statistics!Total", -1, "'Statistics'!$A$1"});
         },
         "the name \"Statistics!Total\" holds \"!\""},
        {"a name that starts with \"!\"",
         [](TWorkbook& b) {
             b.AddSheet("S");
             b.AddName({"!otal", -1, "'S'!$A$1"});
         },
         "the name \"!otal\" holds \"!\""},
        {"a sheet's own name holding \"!\"",
         [](TWorkbook& b) {
             b.AddSheet("S");
             b.AddName({"a!b", 0, "'S'!$A$1"});
         },
         "the name \"a!b\" holds \"!\""},
    };
    for (const Case& c : cases) {
        TWorkbook book;
        // Outside the try block on purpose for the check: building must succeed, and the refusal
        // has to come from Save.
        c.make(book);
        try {
            book.Save(dir / "refused.xlsx");
            // ADD_FAILURE lets the loop go on, so one run shows each case that fails.
            ADD_FAILURE() << c.what << " is saved";
        } catch (const TWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The cases share one path, so a file left by one would also be reported by those after
        // it.
        EXPECT_FALSE(std::filesystem::exists(dir / "refused.xlsx")) << c.what;
    }
}

// A file whose <col> ranges reach past the sheet's columns, as another program may write it.
TWorkbook LoadWithColumns(const testsupport::TempDir& dir, const std::string& cols) {
    int status = 0;
    const std::string out = testsupport::RunPython(dir.Path(), R"(
import sys, zipfile
ns = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook %s><sheets><sheet name="C" sheetId="1" '
               'r:id="rId1"/></sheets></workbook>' % ns)
    z.writestr('xl/_rels/workbook.xml.rels',
               '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
               'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
               'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
               '</Relationships>')
    z.writestr('xl/worksheets/sheet1.xml',
               '<worksheet %s>%s<sheetData/></worksheet>' % (ns, sys.argv[2]))
)",
                                                   {dir / "cols.xlsx", cols}, status);
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a workbook.
    EXPECT_EQ(status, 0) << out;
    return TWorkbook::Load(dir / "cols.xlsx");
}

// 200 sheets naming one part of 1 MiB: what a load reads is bounded, however often a part is
// named.
TEST(Workbook, AWorkbookWhosePartsHoldMoreThanALoadReadsIsRefused) {
    testsupport::TempDir dir;
    int status = 0;
    // All 200 sheets point to rId1, so the package holds the part once, and compressed it is
    // small. Read once per sheet it comes to 200 MiB, more than the 128 MiB a load accepts, so a
    // check of the file's size or of each part alone would not stop it.
    const std::string out = testsupport::RunPython(dir.Path(), R"(
import sys, zipfile
ns = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
sheets = ''.join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i + 1) for i in range(200))
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/workbook.xml', '<workbook %s><sheets>%s</sheets></workbook>' % (ns, sheets))
    z.writestr('xl/_rels/workbook.xml.rels',
               '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
               'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
               'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
               '</Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><!--%s--><sheetData/></worksheet>'
               % (ns, 'x' * (1 << 20)))
)",
                                                   {dir / "many.xlsx"}, status);
    ASSERT_EQ(status, 0) << out;
    try {
        const TWorkbook book = TWorkbook::Load(dir / "many.xlsx");
        ADD_FAILURE() << "read " << book.GetSheetCount() << " sheets";
    } catch (const TWorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("its parts hold more than 128 MiB"), std::string::npos)
            << e.what();
    }
}

TEST(Workbook, ColumnRangesKeepWhatASheetHoldsAndRefuseWhatItCannot) {
    testsupport::TempDir dir;
    const TWorkbook wide =
        LoadWithColumns(dir,
                        "<cols><col min=\"250\" max=\"300\" width=\"12.7109375\"/>"
                        "<col min=\"16380\" max=\"2147483647\" width=\"3.7109375\"/></cols>");
    const auto& widths = wide.GetSheet(0).GetColumnWidths();
    // 300 - 250 + 1 = 51 columns, and 16384 - 16380 + 1 = 5 after the second range is cut at the
    // last column. Going on to its stated end of 2147483647 would mean over two billion entries.
    EXPECT_EQ(widths.size(), 51u + 5u) << "250 to 300, and 16380 to the last column";
    // The width in the file includes the column's padding, so 12.7109375 there is 12 characters
    // here, and 3.7109375 is 3.
    EXPECT_DOUBLE_EQ(widths.at(250), 12.0);
    EXPECT_EQ(widths.at(300), widths.at(250)) << "the width past column 256 too";
    EXPECT_DOUBLE_EQ(widths.at(TWorksheet::kMaxColumn), 3.0);
    EXPECT_EQ(widths.count(TWorksheet::kMaxColumn + 1), 0u);
    const TWorkbook again = Reloaded(wide, dir / "again.xlsx");
    EXPECT_EQ(again.GetSheet(0).GetColumnWidths(), widths);

    // A range that starts within the sheet is cut, as above; these are refused instead. The first
    // starts past the last column, the second at 0, though columns count from 1, and the third
    // ends before it starts.
    for (const char* cols :
         {"<cols><col min=\"2147483647\" max=\"2147483647\" width=\"10\"/></cols>",
          "<cols><col min=\"0\" max=\"3\" width=\"10\"/></cols>",
          "<cols><col min=\"5\" max=\"4\" width=\"10\"/></cols>"}) {
        try {
            LoadWithColumns(dir, cols);
            ADD_FAILURE() << cols << " is read";
        } catch (const TWorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find("is not one of columns 1 to 16384"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(Workbook, CellReferencesReadAndWrite) {
    struct Case {
        int row;
        int column;
        const char* text;
    };
    // The columns lie where the letters roll over: 26 is Z and 27 is AA; 702 = 26 * 26 + 26 is ZZ,
    // the last with two letters, and 703 is AAA.
    for (const Case& c : {Case{1, 1, "A1"}, Case{12, 26, "Z12"}, Case{3, 27, "AA3"},
                          Case{65535, 702, "ZZ65535"}, Case{7, 703, "AAA7"}}) {
        EXPECT_EQ(TWorkbook::CellReference(c.row, c.column), c.text);
        int row = 0;
        int column = 0;
        EXPECT_TRUE(TWorkbook::ParseCellReference(c.text, row, column));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    // The third argument asks for the absolute form, with a $ before the column and the row.
    EXPECT_EQ(TWorkbook::CellReference(5, 5, true), "$E$5");
    int row = 0;
    int column = 0;
    // Refused are the empty text, a missing row or column, a small letter, row 0, a column of four
    // letters, and anything left over after the row.
    for (const char* bad : {"", "A", "1", "a1", "A0", "AAAA1", "A1x"}) {
        EXPECT_FALSE(TWorkbook::ParseCellReference(bad, row, column)) << bad;
    }
}

}  // namespace
