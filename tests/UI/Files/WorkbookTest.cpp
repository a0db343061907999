#include "UI/Files/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Python.h"
#include "support/TempDir.h"

namespace {

TWorkbook Sample() {
    TWorkbook book;
    TWorksheet& screen = book.AddSheet("Job Screen");
    screen.SetText(1, 1, "Label");
    screen.SetBold(1, 1, true);
    screen.SetText(2, 1, "BTN_START");
    screen.SetNumber(2, 2, 120);
    screen.SetText(2, 4, "Start\nnow");
    screen.SetText(2, 5, "D\xc3\xa9marrer");
    screen.AutoFitColumn(4);
    book.NameCell("Job Screen", 2, 5, "BTN_START");
    TWorksheet& stats = book.AddSheet("Statistics");
    stats.SetFormula(3, 2, "=COUNTA('Job Screen'!D2:D65535)");
    stats.SetFormula(3, 4, "=IF(B3=0,\"N/A\",C3/B3)");
    stats.SetNumberFormat(3, 4, "0.0%");
    return book;
}

TEST(Workbook, WhatIsWrittenIsReadBackWithItsFormatting) {
    testsupport::TempDir dir;
    Sample().Save(dir / "German.xlsx");
    TWorkbook book = TWorkbook::Load(dir / "German.xlsx");
    ASSERT_EQ(book.GetSheetCount(), 2);
    TWorksheet& screen = book.GetSheet(0);
    EXPECT_EQ(screen.GetName(), "Job Screen");
    EXPECT_EQ(screen.GetText(1, 1), "Label");
    EXPECT_TRUE(screen.Find(1, 1)->bold);
    EXPECT_EQ(screen.GetText(2, 1), "BTN_START");
    EXPECT_EQ(screen.GetText(2, 2), "120");
    EXPECT_EQ(screen.GetText(2, 4), "Start\nnow");
    EXPECT_EQ(screen.GetText(2, 5), "D\xc3\xa9marrer");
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
    EXPECT_EQ(keypad.GetText(2, 2), "60");
    EXPECT_EQ(keypad.GetText(2, 5), "null");
    EXPECT_EQ(keypad.GetText(3, 4), "2.5");
    EXPECT_EQ(keypad.GetText(3, 5), "=1+2");
    EXPECT_NE(book.FindSheet("Statistics"), nullptr);
}

TEST(Workbook, BadFilesAndNamesAreRefusedWithAReason) {
    testsupport::TempDir dir;
    EXPECT_THROW(TWorkbook::Load(dir / "missing.xlsx"), TWorkbookError);
    testsupport::WriteFile(dir / "text.xlsx", "not a workbook");
    EXPECT_THROW(TWorkbook::Load(dir / "text.xlsx"), TWorkbookError);
    TWorkbook book;
    book.AddSheet("Setup");
    for (const std::string& name : {std::string(""), std::string("Setup"), std::string("a/b"),
                                    std::string(32, 'x'), std::string("'quoted'")}) {
        EXPECT_THROW(book.AddSheet(name), TWorkbookError) << name;
    }
    EXPECT_THROW(book.Save(dir / "no/such/folder/book.xlsx"), TWorkbookError);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(Workbook, CellReferencesReadAndWrite) {
    struct Case {
        int row;
        int column;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, "A1"}, Case{12, 26, "Z12"}, Case{3, 27, "AA3"},
                          Case{65535, 702, "ZZ65535"}, Case{7, 703, "AAA7"}}) {
        EXPECT_EQ(TWorkbook::CellReference(c.row, c.column), c.text);
        int row = 0;
        int column = 0;
        EXPECT_TRUE(TWorkbook::ParseCellReference(c.text, row, column));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    EXPECT_EQ(TWorkbook::CellReference(5, 5, true), "$E$5");
    int row = 0;
    int column = 0;
    for (const char* bad : {"", "A", "1", "a1", "A0", "AAAA1", "A1x"}) {
        EXPECT_FALSE(TWorkbook::ParseCellReference(bad, row, column)) << bad;
    }
}

}  // namespace
