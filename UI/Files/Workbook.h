#pragma once
// A spreadsheet workbook held in memory: ordered sheets of cells addressed by row and column
// (both from 1), each cell a text, a number or a formula with a bold flag and a number format,
// the column widths, and the names given to cells. It is read from an .xlsx file with libzip
// and pugixml and written with libxlsxwriter, so a workbook read and written again keeps every
// sheet, cell, formula, name and the formatting above; other formatting is not kept.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TWorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCell {
    enum class Kind { Text, Number, Formula };
    Kind kind = Kind::Text;
    // The text, or the formula without its leading "=".
    std::string text;
    double number = 0.0;
    bool bold = false;
    std::string numberFormat;
};

class TWorksheet {
public:
    // The largest row and column the program writes or reads.
    static constexpr int kMaxRow = 1048576;
    static constexpr int kMaxColumn = 16384;
    // The widest column a workbook stores, in characters.
    static constexpr double kMaxColumnWidth = 255.0;

    explicit TWorksheet(std::string name) : mName(std::move(name)) {}

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }

    // The cell's value as text: a text as it is, a number in its shortest form, a formula with
    // its "="; empty for a cell that holds nothing.
    std::string GetText(int row, int column) const;
    const TCell* Find(int row, int column) const;

    void SetText(int row, int column, const std::string& text);
    void SetNumber(int row, int column, double value);
    // `formula` with or without its leading "=".
    void SetFormula(int row, int column, const std::string& formula);
    void SetBold(int row, int column, bool bold);
    void SetNumberFormat(int row, int column, const std::string& format);
    // Widens the column to its longest text (at least the standard width, at most the widest a
    // workbook stores).
    void AutoFitColumn(int column);

    const std::map<std::pair<int, int>, TCell>& GetCells() const { return mCells; }
    const std::map<int, double>& GetColumnWidths() const { return mWidths; }
    void SetColumnWidth(int column, double width) { mWidths[column] = width; }
    // The last row that holds a cell (0 for an empty sheet).
    int GetLastRow() const;
    // Makes the sheet what writing it and reading it back gives (TWorkbook::Settle).
    void Settle();

private:
    TCell& At(int row, int column);

    std::string mName;
    std::map<std::pair<int, int>, TCell> mCells;
    std::map<int, double> mWidths;
};

// A name given to a cell or range: global, or local to one sheet.
struct TDefinedName {
    std::string name;
    // The index of the sheet it belongs to, or -1 for a name of the whole workbook.
    int sheet = -1;
    // What it stands for, such as "'Job Screen'!$E$5".
    std::string reference;
};

class TWorkbook {
public:
    // The largest part of an .xlsx file that is read (files come from translators).
    static constexpr uint64_t kMaxPartBytes = 64ull * 1024 * 1024;
    // The most a load reads of all parts together, a part named twice counted twice.
    static constexpr uint64_t kMaxReadBytes = 128ull * 1024 * 1024;

    TWorkbook();
    ~TWorkbook();
    TWorkbook(TWorkbook&&) noexcept;
    TWorkbook& operator=(TWorkbook&&) noexcept;
    // A workbook of its own with the same sheets, cells, widths and names.
    TWorkbook Copy() const;

    // Reads an .xlsx file; throws TWorkbookError with the reason (also for a column range that
    // starts outside the sheet's columns; one that reaches past the last column is cut there).
    static TWorkbook Load(const std::string& path);
    // Writes the workbook atomically (a temporary file beside it, then renamed); throws
    // TWorkbookError and leaves the old file when it cannot, or when the file cannot hold what
    // the workbook holds (no sheet, a column wider than a workbook stores, a name or number
    // format longer than 127 bytes, a sheet's own name longer than that with "'sheet'!" before
    // it, a name the writer refuses): it never writes something else.
    void Save(const std::string& path) const;
    // Throws the TWorkbookError that Save throws for a workbook the file cannot hold.
    void CheckStorable(const std::string& path) const;
    // Makes the workbook what Save and Load give back for it, so that a workbook kept in
    // memory goes on as one written and read again would: each column width becomes the one its
    // file width stands for, and an empty cell without formatting, which is not written, goes.
    void Settle();

    int GetSheetCount() const { return static_cast<int>(mSheets.size()); }
    TWorksheet& GetSheet(int index) { return *mSheets.at(static_cast<size_t>(index)); }
    const TWorksheet& GetSheet(int index) const { return *mSheets.at(static_cast<size_t>(index)); }
    // The sheet with exactly that name, or none.
    TWorksheet* FindSheet(const std::string& name);
    int IndexOf(const std::string& name) const;
    // Appends a sheet; throws TWorkbookError for a name a workbook cannot hold (empty, longer
    // than 31 characters, with one of []:*?/\ or taken).
    TWorksheet& AddSheet(const std::string& name);

    // Names a cell within its sheet (a name the sheet already has moves to this cell).
    void NameCell(const std::string& sheet, int row, int column, const std::string& name);
    const std::vector<TDefinedName>& GetNames() const { return mNames; }
    void AddName(const TDefinedName& name) { mNames.push_back(name); }

    // "A1"-style reference of a cell, with "$" before column and row when absolute.
    static std::string CellReference(int row, int column, bool absolute = false);
    // Reads "B12" (with or without "$"); false for anything else.
    static bool ParseCellReference(const std::string& text, int& row, int& column);

private:
    // Why the file cannot hold the workbook as it is, or empty.
    std::string Unstorable() const;
    // A sheet's own name as it is written: "'sheet'!name".
    std::string LocalName(const TDefinedName& name) const;

    std::vector<std::unique_ptr<TWorksheet>> mSheets;
    std::vector<TDefinedName> mNames;
};
