/*
 * Keeps a workbook of sheets, cells, column widths and defined names in memory, reads it from an
 * .xlsx archive and writes it back. Load opens the zip through ZipReader, gathers the shared
 * strings, styles and part names first, then fills one TWorksheet per sheet and lastly the names,
 * because each step looks up what the earlier ones collected. Save first asks Unstorable whether
 * libxlsxwriter would cut or change something, then writes a temporary file and renames it over
 * the target. Rows and columns count from 1 in memory and are shifted to 0 for the writer. Settle
 * brings a workbook in memory to the form it would have after being saved and loaded.
 */
#include "UI/Files/Workbook.h"

#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>

#include "src/utils/core/NFormat.h"

namespace {

// --- Reading ---------------------------------------------------------------------------------

// The name of an element without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node) {
    // The view points into the document's own memory, so it must not outlive the document. "x:row"
    // gives "row", which lets files that prefix their elements read like those that do not.
    std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Gives the first direct child of that name, or a null node. pugixml lets a null node be searched
// like an empty one, so callers chain lookups without testing each step.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node child : node.children()) {
        if (LocalName(child) == name) {
            return child;
        }
    }
    return pugi::xml_node();
}

// Visits direct children only, in document order. On a null node f is not called at all, which is
// how an absent section reads as an empty one.
template <typename F>
void EachChild(const pugi::xml_node& node, std::string_view name, F f) {
    for (pugi::xml_node child : node.children()) {
        if (LocalName(child) == name) {
            f(child);
        }
    }
}

// An attribute by its name without namespace prefix ("id" finds "r:id").
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view name) {
    // The whole local name has to match, so "id" does not find "sheetId". Without a match the
    // result is a null attribute, whose value() is an empty string.
    for (pugi::xml_attribute a : node.attributes()) {
        std::string_view n = a.name();
        const size_t colon = n.find(':');
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == name) {
            return a;
        }
    }
    return pugi::xml_attribute();
}

// Three bytes are enough because the one caller passes a number of four hexadecimal digits, at
// most 0xFFFF. 0xE9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Spreadsheet texts write characters XML cannot hold as "_xHHHH_"; an underscore that would
// start such a sequence is itself written escaped ("_x005F_"), so every text reads back as it
// was written. True when the text holds such a sequence at i.
bool IsEscape(std::string_view text, size_t i) {
    // A sequence is seven characters long, so text[i + 6] has to exist before it is read. The size
    // test must stay first in the condition.
    if (i + 6 >= text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') {
        return false;
    }
    // isxdigit is undefined for negative values other than EOF, and a char of a UTF-8 text may be
    // negative, hence the cast.
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i + 2),
                       text.begin() + static_cast<std::ptrdiff_t>(i + 6),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Works in one pass and does not look at its own output again. "_x005F_x0041_" becomes "_"
// followed by the plain characters "x0041_", so the text "_x0041_" comes back and is not turned
// into "A".
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscape(text, i)) {
            uint32_t code = 0;
            std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            AppendUtf8(out, code);
            // Six here and one from the loop step over the seven characters of the sequence.
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

// True when the text holds "_x" and four hexadecimal digits at i, whatever follows: written as
// it is, the escape libxlsxwriter writes for a control character after it would complete it.
bool IsEscapeShaped(std::string_view text, size_t i) {
    // One character less than IsEscape asks for: the closing underscore is not part of the shape,
    // so a text that ends right after the digits counts too.
    if (i + 5 >= text.size() || text[i] != '_' || text[i + 1] != 'x') {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i + 2),
                       text.begin() + static_cast<std::ptrdiff_t>(i + 6),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A text as libxlsxwriter is to write it: the underscores that start something shaped like an
// escape escaped, and NUL, which it cannot take in a C string, as its escape. It escapes the
// other control characters itself.
std::string EscapeForWriter(std::string_view text) {
    // Only the underscore is replaced; the "x" and the digits after it are copied by the following
    // rounds. "_x0041" is written as "_x005F_x0041", which Unescape turns back into "_x0041".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscapeShaped(text, i)) {
            out += "_x005F_";
        } else if (text[i] == '\0') {
            out += "_x0000_";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Column widths. The workbook holds them in characters, as libxlsxwriter takes them; the file
// holds what it writes for them: the width in whole pixels of a 7-pixel digit, plus 5 pixels
// of padding (widths below 1: 12 pixels a character, no padding), in 256ths of a character,
// which it keeps in 16 bits. WidthOfFile is the exact inverse of that on the values it
// writes, so a width read and written again stays as it was.
constexpr double kDigitPixels = 7.0;
constexpr double kPaddingPixels = 5.0;
// Also the pixel width of a column exactly one character wide, 7 + 5 = 12, so the rules for narrow
// and for wider columns meet at this value.
constexpr double kNarrowPixels = kDigitPixels + kPaddingPixels;
// The widest column whose file width fits 16 bits: (1786 + 5) / 7 * 256 < 65536.
constexpr double kMaxWidthPixels = 1786;

// Zero is allowed by itself. Negative widths, infinity and NaN fail the comparisons. A width of
// 255 gives 1785 pixels and passes; 256 gives 1792 and does not.
bool WidthStorable(double width) {
    return width == 0.0 || (width > 0.0 && width < 1e6 &&
                            std::floor(width * kDigitPixels + 0.5) <= kMaxWidthPixels);
}

// Example: the file width 9.140625 times 7 is 63.98, rounded 64 pixels; less the padding, 59 / 7
// gives 8.43 characters. A file width of 0.85546875 is 6 pixels, below 12, and gives 6 / 12 = 0.5.
double WidthOfFile(double fileWidth) {
    // Written as a negated comparison so that NaN is caught here as well as zero and negative
    // widths.
    if (!(fileWidth > 0.0) || fileWidth > 1e6) {
        return fileWidth;  // nothing libxlsxwriter writes; kept, and refused when saved
    }
    const double pixels = std::floor(fileWidth * kDigitPixels + 0.5);
    return pixels >= kNarrowPixels ? (pixels - kPaddingPixels) / kDigitPixels
                                   : pixels / kNarrowPixels;
}

// The width read back for a storable width: the file width libxlsxwriter writes for it (its
// pixels as above, in whole 256ths of a character), read as Load reads it.
double WidthAsStored(double width) {
    // Widths Save would refuse come back unchanged, so that Unstorable can still report them as
    // they were set.
    if (!(width > 0.0) || !WidthStorable(width)) {
        return width;
    }
    const double pixels = width < 1.0 ? std::floor(width * kNarrowPixels + 0.5)
                                      : std::floor(width * kDigitPixels + 0.5) + kPaddingPixels;
    // Cutting to whole 256ths loses less than 7 / 256 of a pixel, which the rounding in
    // WidthOfFile restores. A width of 10.2 is 71 + 5 = 76 pixels, stored as 2779 / 256, and reads
    // back as 71 / 7, about 10.143. Applying this again to that result changes nothing.
    return WidthOfFile(std::floor(pixels / kDigitPixels * 256.0) / 256.0);
}

// The text of a rich or plain string item (<si> or <is>): its <t> and the <t> of its runs.
std::string ItemText(const pugi::xml_node& item) {
    // Looks only at direct <t> children and at the <t> inside each <r>, so phonetic hints (<rPh>)
    // do not end up in the text. Formatting of the runs is dropped.
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (LocalName(child) == "t") {
            text += child.text().get();
        } else if (LocalName(child) == "r") {
            if (pugi::xml_node t = Child(child, "t")) {
                text += t.text().get();
            }
        }
    }
    return Unescape(text);
}

// Number formats a file may refer to by id without defining them. Any id not listed, 0 included,
// gives an empty string, which the rest of the code takes as no number format.
std::string BuiltInFormat(int id) {
    switch (id) {
        case 1:
            return "0";
        case 2:
            return "0.00";
        case 3:
            return "#,##0";
        case 4:
            return "#,##0.00";
        case 9:
            return "0%";
        case 10:
            return "0.00%";
        case 11:
            return "0.00E+00";
        case 49:
            return "@";
        default:
            return std::string();
    }
}

// Owns the open archive for the length of one Load and limits how many unpacked bytes are taken
// from it. It is not copyable, since two owners would both discard the same handle.
class ZipReader {
public:
    // The error text belongs to the zip_error_t, so it is copied into a string before
    // zip_error_fini releases it.
    explicit ZipReader(const std::string& path) : mPath(path) {
        int error = 0;
        mZip = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (mZip == nullptr) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw TWorkbookError("cannot open workbook " + path + ": " + text);
        }
    }
    // zip_discard closes the archive without writing anything, which is all that reading needs.
    ~ZipReader() { zip_discard(mZip); }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The part's bytes; false when the part is missing.
    bool Read(const std::string& name, std::string& bytes) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A missing part is no error at this level; Xml decides whether the workbook can do
        // without it.
        if (zip_stat(mZip, name.c_str(), 0, &stat) != 0) {
            return false;
        }
        // The size comes from the archive's directory and is checked before memory is set aside
        // for it. An entry that does not state its size is refused too.
        if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > TWorkbook::kMaxPartBytes) {
            throw TWorkbookError("workbook " + mPath + ": part " + name + " is too large");
        }
        // Parts named again and again (by many sheets) are counted each time they are read.
        if (stat.size > TWorkbook::kMaxReadBytes - mRead) {
            throw TWorkbookError("workbook " + mPath + ": its parts hold more than " +
                                 std::to_string(TWorkbook::kMaxReadBytes >> 20) + " MiB (at part " +
                                 name + ")");
        }
        // The check above keeps mRead at or below kMaxReadBytes, so the unsigned subtraction there
        // cannot wrap around.
        mRead += stat.size;
        zip_file_t* file = zip_fopen(mZip, name.c_str(), 0);
        if (file == nullptr) {
            throw TWorkbookError("workbook " + mPath + ": cannot read part " + name);
        }
        bytes.assign(static_cast<size_t>(stat.size), '\0');
        const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // zip_fread gives a negative count on an error and fewer bytes when the data ends early;
        // both count as damage. The file is closed before the test, so throwing leaves nothing
        // open.
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
            throw TWorkbookError("workbook " + mPath + ": part " + name + " is damaged");
        }
        return true;
    }

    // For a missing optional part the result is an empty document, whose first_child() is null, so
    // callers simply find no entries. load_buffer keeps its own copy of the text, so bytes may go
    // away on return.
    pugi::xml_document Xml(const std::string& name, bool required) {
        pugi::xml_document doc;
        std::string bytes;
        if (!Read(name, bytes)) {
            if (required) {
                throw TWorkbookError("workbook " + mPath + " has no part " + name);
            }
            return doc;
        }
        // A text of blanks alone (a one-blank list entry) is a cell's whole text: kept.
        const pugi::xml_parse_result result = doc.load_buffer(
            bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!result) {
            throw TWorkbookError("workbook " + mPath + ": part " + name + " is not XML (" +
                                 result.description() + ")");
        }
        return doc;
    }

private:
    std::string mPath;
    zip_t* mZip = nullptr;
    // The bytes of the parts read so far.
    uint64_t mRead = 0;
};

// One entry of cellXfs with its font and number format already looked up. A cell's "s" attribute
// is the index into the vector of these.
struct Style {
    bool bold = false;
    std::string format;
};

// Number formats and fonts are collected before the cell styles that point at them: formats by
// their id, fonts by their position in the list. Without a styles part the vector is empty and
// cells load unformatted.
std::vector<Style> ReadStyles(ZipReader& zip) {
    std::vector<Style> styles;
    const pugi::xml_document doc = zip.Xml("xl/styles.xml", false);
    const pugi::xml_node sheet = doc.first_child();
    std::map<int, std::string> formats;
    EachChild(Child(sheet, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        formats[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
    });
    std::vector<bool> bold;
    EachChild(Child(sheet, "fonts"), "font", [&](const pugi::xml_node& font) {
        // A bare <b/> turns bold on; only val="0" or val="false" turns it off again. Every font
        // adds an entry, bold or not, because fontId counts positions.
        const pugi::xml_node b = Child(font, "b");
        const std::string val = b.attribute("val").value();
        bold.push_back(b && val != "0" && val != "false");
    });
    EachChild(Child(sheet, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
        Style style;
        const size_t font = xf.attribute("fontId").as_uint();
        // A font index past the end of the list reads as not bold.
        style.bold = font < bold.size() && bold[font];
        const int id = xf.attribute("numFmtId").as_int();
        const auto own = formats.find(id);
        // A format the file defines itself wins over the built-in one of the same id.
        style.format = own != formats.end() ? own->second : BuiltInFormat(id);
        styles.push_back(style);
    });
    return styles;
}

// Counts widths set, not distinct columns: a column covered by three ranges counts three times.
constexpr int64_t kMaxColumnWidthsSet = 4 * int64_t{TWorksheet::kMaxColumn};

// Sets the column widths first, then the cells, and throws when the part is missing. Cells go in
// through the sheet's own setters, so its range checks apply here too.
void ReadSheet(const std::string& path, ZipReader& zip, const std::string& part,
               const std::vector<std::string>& strings, const std::vector<Style>& styles,
               TWorksheet& sheet) {
    const pugi::xml_document doc = zip.Xml(part, true);
    const pugi::xml_node root = doc.first_child();
    // A range reaching past the last column keeps the widths of the columns there are; a range
    // that starts outside them, or ends before it starts, is refused. Overlapping ranges may
    // together set a few times as many widths as there are columns, no more.
    int64_t widthsSet = 0;
    EachChild(Child(root, "cols"), "col", [&](const pugi::xml_node& col) {
        // A <col> that sets no width is passed over before its range is looked at, so a bad range
        // there is not refused.
        if (!col.attribute("width")) {
            return;
        }
        // Read as long long so that a huge "max" still holds its value until it is cut to
        // kMaxColumn. A missing "min" reads as 0 and is refused below.
        const long long first = col.attribute("min").as_llong();
        const long long last =
            std::min<long long>(col.attribute("max").as_llong(), TWorksheet::kMaxColumn);
        if (first < 1 || first > TWorksheet::kMaxColumn || last < first) {
            throw TWorkbookError("workbook " + path + ": sheet \"" + sheet.GetName() +
                                 "\": the column range " + col.attribute("min").value() + " to " +
                                 col.attribute("max").value() + " is not one of columns 1 to " +
                                 std::to_string(TWorksheet::kMaxColumn));
        }
        // Both ends belong to the range: 3 to 5 counts three. The count is checked before the loop
        // runs, so the work is bounded as well.
        widthsSet += last - first + 1;
        if (widthsSet > kMaxColumnWidthsSet) {
            throw TWorkbookError("workbook " + path + ": sheet \"" + sheet.GetName() +
                                 "\": its column ranges overlap more than a sheet's columns "
                                 "four times over");
        }
        const double width = WidthOfFile(col.attribute("width").as_double());
        for (auto c = static_cast<int>(first); c <= static_cast<int>(last); ++c) {
            sheet.SetColumnWidth(c, width);
        }
    });
    EachChild(Child(root, "sheetData"), "row", [&](const pugi::xml_node& row) {
        EachChild(row, "c", [&](const pugi::xml_node& c) {
            int r = 0;
            int column = 0;
            // A cell without a usable reference is left out whole; its place is not worked out
            // from its neighbours.
            if (!TWorkbook::ParseCellReference(c.attribute("r").value(), r, column)) {
                return;
            }
            const std::string type = c.attribute("t").value();
            const pugi::xml_node f = Child(c, "f");
            const pugi::xml_node v = Child(c, "v");
            // A formula with text takes precedence, and its cached value is ignored. An <f>
            // without text, as the later cells of a shared formula have, falls through to the
            // cached value and is kept as a plain text or number.
            const std::string formula = f.text().get();
            if (!formula.empty()) {
                sheet.SetFormula(r, column, formula);
            } else if (type == "s") {
                // For this type <v> holds an index into the shared strings, not the text. An index
                // past the end sets nothing.
                const size_t index = v.text().as_uint();
                if (index < strings.size()) {
                    sheet.SetText(r, column, strings[index]);
                }
            } else if (type == "inlineStr") {
                sheet.SetText(r, column, ItemText(Child(c, "is")));
            } else if (type == "str" || type == "e") {
                // "str" is the text result of a formula and "e" an error value such as "#N/A";
                // both are kept as text.
                sheet.SetText(r, column, Unescape(v.text().get()));
            } else if (type == "b") {
                // TCell has no kind for booleans, so they become the texts the spreadsheet shows.
                // Saving writes them as texts too.
                sheet.SetText(r, column, v.text().as_int() != 0 ? "TRUE" : "FALSE");
            } else if (v) {
                // Cells of no listed type are numbers. Without a <v> nothing is set, so an empty
                // cell does not appear in the sheet at this point.
                sheet.SetNumber(r, column, v.text().as_double());
            }
            // A missing "s" reads as 0 and so takes the first style. An empty cell is created only
            // if its style is bold or has a number format; other empty cells stay out of the
            // sheet, which keeps GetLastRow and the cell map to what matters.
            const size_t s = c.attribute("s").as_uint();
            if (s < styles.size() && (styles[s].bold || !styles[s].format.empty()) &&
                sheet.Find(r, column) == nullptr) {
                sheet.SetText(r, column, std::string());  // a formatted empty cell
            }
            // The setters would create a missing cell, so the Find comes first to keep plain empty
            // cells from appearing here.
            if (s < styles.size() && sheet.Find(r, column) != nullptr) {
                sheet.SetBold(r, column, styles[s].bold);
                sheet.SetNumberFormat(r, column, styles[s].format);
            }
        });
    });
}

// An apostrophe inside the name is doubled: It's becomes 'It''s'.
std::string QuotedSheet(const std::string& name) {
    std::string quoted = "'";
    for (char c : name) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// Numbers the temporary files of this process. Atomic, so two threads saving at once get different
// names; the process id in the name keeps other processes apart.
std::atomic<unsigned> gTempCounter{0};

}  // namespace

// --- TWorksheet ----------------------------------------------------------------------------------

TCell& TWorksheet::At(int row, int column) {
    // Creates the cell when there is none, and the setters below go through here, so even setting
    // a cell to not bold adds it. The range is checked before the map is touched, so a refused
    // position leaves no entry behind.
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
        throw TWorkbookError("cell row " + std::to_string(row) + " column " +
                             std::to_string(column) + " lies outside a sheet");
    }
    return mCells[{row, column}];
}

// Looks without creating. A position outside the sheet is not an error here; it just finds nothing
// and gives null.
const TCell* TWorksheet::Find(int row, int column) const {
    const auto found = mCells.find({row, column});
    return found != mCells.end() ? &found->second : nullptr;
}

// Numbers are shown with up to 15 significant digits, which hides the noise of binary fractions:
// 0.1 + 0.2 gives "0.3". A formula gets back the "=" that SetFormula took off; its result is not
// known here.
std::string TWorksheet::GetText(int row, int column) const {
    const TCell* cell = Find(row, column);
    if (cell == nullptr) {
        return std::string();
    }
    switch (cell->kind) {
        case TCell::Kind::Text:
            return cell->text;
        case TCell::Kind::Number:
            return NUtils::FormatC("%.15g", cell->number);
        case TCell::Kind::Formula:
            return "=" + cell->text;
    }
    return std::string();
}

// Bold and number format stay as they were. The cell's old number stays too, but it is read only
// when the kind is Number.
void TWorksheet::SetText(int row, int column, const std::string& text) {
    TCell& cell = At(row, column);
    cell.kind = TCell::Kind::Text;
    cell.text = text;
}

void TWorksheet::SetNumber(int row, int column, double value) {
    TCell& cell = At(row, column);
    cell.kind = TCell::Kind::Number;
    cell.text.clear();
    cell.number = value;
}

void TWorksheet::SetFormula(int row, int column, const std::string& formula) {
    TCell& cell = At(row, column);
    cell.kind = TCell::Kind::Formula;
    // The text is kept without its leading "=", so "=A1" and "A1" store the same formula. One "="
    // is removed, not several.
    cell.text = !formula.empty() && formula.front() == '=' ? formula.substr(1) : formula;
}

void TWorksheet::SetBold(int row, int column, bool bold) {
    At(row, column).bold = bold;
}

void TWorksheet::SetNumberFormat(int row, int column, const std::string& format) {
    At(row, column).numberFormat = format;
}

// Replaces the column's width. With a longest text of 20 characters the width is 20 * 1.1 + 1 =
// 23; with 5 it would be 6.5 and is raised to 8.43, which is also what an empty column gets. For a
// formula, the length of the formula counts, not of its result.
void TWorksheet::AutoFitColumn(int column) {
    size_t longest = 0;
    for (const auto& [at, cell] : mCells) {
        if (at.second == column) {
            // Characters, not bytes: UTF-8 continuation bytes do not count.
            const std::string text = GetText(at.first, at.second);
            const size_t characters = static_cast<size_t>(
                std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
            longest = std::max(longest, characters);
        }
    }
    mWidths[column] = std::clamp(static_cast<double>(longest) * 1.1 + 1.0, 8.43, kMaxColumnWidth);
}

// Gives 0 for a sheet without cells. Empty cells that are in the map count as well, so a formatted
// blank at the bottom sets the last row.
int TWorksheet::GetLastRow() const {
    int last = 0;
    for (const auto& [at, cell] : mCells) {
        last = std::max(last, at.first);
    }
    return last;
}

// Widths become what the file can hold, and unformatted empty texts are erased because Save writes
// nothing for them. After that, comparing with a reloaded workbook shows no differences from these
// two causes.
void TWorksheet::Settle() {
    for (auto& [column, width] : mWidths) {
        width = WidthAsStored(width);
    }
    std::erase_if(mCells, [](const auto& entry) {
        const TCell& cell = entry.second;
        return cell.kind == TCell::Kind::Text && cell.text.empty() && !cell.bold &&
               cell.numberFormat.empty();
    });
}

// --- TWorkbook -----------------------------------------------------------------------------------

TWorkbook::TWorkbook() = default;
TWorkbook::~TWorkbook() = default;
TWorkbook::TWorkbook(TWorkbook&&) noexcept = default;
TWorkbook& TWorkbook::operator=(TWorkbook&&) noexcept = default;

// Copies the sheets themselves, not the pointers, so changing the copy leaves this workbook alone.
// The names refer to sheets by index and stay right because the order is kept.
TWorkbook TWorkbook::Copy() const {
    TWorkbook copy;
    copy.mSheets.reserve(mSheets.size());
    for (const auto& sheet : mSheets) {
        copy.mSheets.push_back(std::make_unique<TWorksheet>(*sheet));
    }
    copy.mNames = mNames;
    return copy;
}

std::string TWorkbook::CellReference(int row, int column, bool absolute) {
    std::string letters;
    // Letters come out last first and there is no letter for zero, hence the c - 1 in both places.
    // Column 28: 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A, so "AB". Column 26 gives Z and
    // stops, as 25 / 26 is 0.
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    const std::string dollar = absolute ? "$" : "";
    return dollar + letters + dollar + std::to_string(row);
}

// Takes capital letters and a row number, each with an optional "$". For "AB7" the column is 1 *
// 26 + 2 = 28. The outputs may be changed even when the result is false, so callers must not use
// them then.
bool TWorkbook::ParseCellReference(const std::string& text, int& row, int& column) {
    size_t i = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    column = 0;
    const size_t lettersStart = i;
    // At most three letters are read, which keeps column far from overflow. A fourth letter is
    // left for from_chars, which fails on it.
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z' && i - lettersStart < 3) {
        column = column * 26 + (text[i] - 'A' + 1);
        ++i;
    }
    if (i == lettersStart) {
        return false;
    }
    if (i < text.size() && text[i] == '$') {
        ++i;
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + i, end, row);
    // The number has to reach the end of the text, so a range such as "A1:B2" is refused.
    // from_chars accepts a minus sign; the test for row >= 1 turns such rows away.
    return ec == std::errc() && ptr == end && row >= 1 && row <= TWorksheet::kMaxRow &&
           column >= 1 && column <= TWorksheet::kMaxColumn;
}

TWorksheet* TWorkbook::FindSheet(const std::string& name) {
    const int index = IndexOf(name);
    return index >= 0 ? mSheets[static_cast<size_t>(index)].get() : nullptr;
}

// Compares names exactly, capitals included. The index is also what TDefinedName::sheet holds, so
// the order of mSheets must not change while names refer to it.
int TWorkbook::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < mSheets.size(); ++i) {
        if (mSheets[i]->GetName() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TWorksheet& TWorkbook::AddSheet(const std::string& name) {
    // The length is counted in bytes, so a name with characters beyond ASCII reaches the limit
    // sooner. The empty test must come first: front() and back() need at least one character.
    if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
        name.front() == '\'' || name.back() == '\'') {
        throw TWorkbookError("\"" + name + "\" cannot name a sheet");
    }
    if (IndexOf(name) >= 0) {
        throw TWorkbookError("the workbook already has a sheet \"" + name + "\"");
    }
    mSheets.push_back(std::make_unique<TWorksheet>(name));
    // The sheets are held by pointer, so this reference stays good when later sheets make the
    // vector grow.
    return *mSheets.back();
}

// The name belongs to the sheet, so two sheets may each have their own cell of the same name.
// Naming again on the same sheet moves the name to the new cell. Row 3, column 2 of Data is kept
// as 'Data'!$B$3, without the "=" that Save adds.
void TWorkbook::NameCell(const std::string& sheet, int row, int column, const std::string& name) {
    const int index = IndexOf(sheet);
    if (index < 0) {
        throw TWorkbookError("the workbook has no sheet \"" + sheet + "\"");
    }
    const std::string reference = QuotedSheet(sheet) + "!" + CellReference(row, column, true);
    for (TDefinedName& existing : mNames) {
        if (existing.sheet == index && existing.name == name) {
            existing.reference = reference;
            return;
        }
    }
    mNames.push_back({name, index, reference});
}

// Nothing is handed out until the whole file has been read: a missing required part, broken XML or
// a limit passed throws, and the half-filled book is dropped.
TWorkbook TWorkbook::Load(const std::string& path) {
    ZipReader zip(path);
    TWorkbook book;
    std::vector<std::string> strings;
    {
        // The block ends the life of the parsed document once its texts are copied, so it does not
        // take up memory while the sheets are read.
        const pugi::xml_document doc = zip.Xml("xl/sharedStrings.xml", false);
        EachChild(doc.first_child(), "si",
                  [&](const pugi::xml_node& si) { strings.push_back(ItemText(si)); });
    }
    const std::vector<Style> styles = ReadStyles(zip);
    std::map<std::string, std::string> targets;
    {
        const pugi::xml_document doc = zip.Xml("xl/_rels/workbook.xml.rels", true);
        EachChild(doc.first_child(), "Relationship", [&](const pugi::xml_node& r) {
            std::string target = r.attribute("Target").value();
            // A target with a leading "/" counts from the root of the archive, others from the xl
            // folder. "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both become
            // "xl/worksheets/sheet1.xml", the form zip entries are named in.
            target = !target.empty() && target.front() == '/' ? target.substr(1) : "xl/" + target;
            targets[r.attribute("Id").value()] = target;
        });
    }
    const pugi::xml_document doc = zip.Xml("xl/workbook.xml", true);
    const pugi::xml_node root = doc.first_child();
    EachChild(Child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        const auto target = targets.find(Attribute(s, "id").value());
        if (target == targets.end()) {
            throw TWorkbookError("workbook " + path + ": sheet \"" + s.attribute("name").value() +
                                 "\" has no part");
        }
        // Sheets are added in the order workbook.xml lists them, which is the order localSheetId
        // counts in below. The names are therefore read after this loop, when GetSheetCount is
        // final.
        book.mSheets.push_back(std::make_unique<TWorksheet>(s.attribute("name").value()));
        ReadSheet(path, zip, target->second, strings, styles, *book.mSheets.back());
    });
    EachChild(Child(root, "definedNames"), "definedName", [&](const pugi::xml_node& n) {
        // A name without localSheetId holds for the whole workbook and gets -1; negative ids are
        // brought to -1 as well. A name whose sheet index is past the last sheet is left out.
        TDefinedName name;
        name.name = n.attribute("name").value();
        name.sheet =
            n.attribute("localSheetId") ? std::max(-1, n.attribute("localSheetId").as_int()) : -1;
        name.reference = n.text().get();
        // Names the spreadsheet program keeps for itself are made again when it needs them.
        if (name.name.rfind("_xlnm.", 0) != 0 && name.sheet < book.GetSheetCount()) {
            book.mNames.push_back(name);
        }
    });
    return book;
}

namespace {

// The longest name and number format libxlsxwriter keeps (a longer one it cuts).
constexpr size_t kMaxFieldBytes = 127;

}  // namespace

// name.sheet must be a valid index, which Unstorable and Save test before calling. This is the
// form for the writer only, such as 'Data'!total; it is not the LocalName above, which works on
// XML elements.
std::string TWorkbook::LocalName(const TDefinedName& name) const {
    // libxlsxwriter finds the sheet of a local name between plain quotes (no doubling).
    return "'" + mSheets[static_cast<size_t>(name.sheet)]->GetName() + "'!" + name.name;
}

// Gives the first reason why the workbook cannot be saved as it stands, or an empty string when
// there is none. It changes nothing and touches no file.
std::string TWorkbook::Unstorable() const {
    if (mSheets.empty()) {
        return "a workbook file holds at least one sheet";
    }
    for (const auto& sheet : mSheets) {
        const std::string of = " of \"" + sheet->GetName() + "\"";
        for (const auto& [column, width] : sheet->GetColumnWidths()) {
            if (!WidthStorable(width)) {
                return "column " + std::to_string(column) + of + " is " +
                       NUtils::FormatC("%g", width) + " characters wide; a workbook stores 0 to " +
                       NUtils::FormatC("%g", TWorksheet::kMaxColumnWidth);
            }
        }
        for (const auto& [at, cell] : sheet->GetCells()) {
            const std::string where = "cell " + CellReference(at.first, at.second) + of;
            if (cell.numberFormat.size() > kMaxFieldBytes) {
                return "the number format of " + where + " is longer than 127 bytes";
            }
            // These texts go to the writer as C strings, which would end at the NUL. Text cells
            // are not refused, because EscapeForWriter writes a NUL as an escape.
            if (cell.numberFormat.find('\0') != std::string::npos ||
                (cell.kind == TCell::Kind::Formula && cell.text.find('\0') != std::string::npos)) {
                return where + " holds a NUL character";
            }
        }
    }
    for (const TDefinedName& name : mNames) {
        if (name.name.size() > kMaxFieldBytes) {
            return "the name \"" + name.name + "\" is longer than 127 bytes";
        }
        // The writer takes what stands before a "!" for a sheet's name: the name would come back
        // as another sheet's, or not be written at all.
        if (name.name.find('!') != std::string::npos) {
            return "the name \"" + name.name +
                   "\" holds \"!\", which separates a sheet from its names; no name may hold it";
        }
        // A sheet's own name is written with its sheet ("'sheet'!name"), and the whole is held
        // in 127 bytes; the writer cannot find a sheet whose name holds "!" in it.
        if (name.sheet >= 0 && name.sheet < GetSheetCount() &&
            mSheets[static_cast<size_t>(name.sheet)]->GetName().find('!') != std::string::npos) {
            return "the name \"" + name.name + "\" of sheet \"" +
                   mSheets[static_cast<size_t>(name.sheet)]->GetName() +
                   "\" cannot be written: a sheet whose name holds \"!\" keeps no names of its "
                   "own";
        }
        // The limit is for the combined form: the sheet Data and the name total make 'Data'!total,
        // 12 bytes. A name that fits by itself may thus be too long together with its sheet.
        if (name.sheet >= 0 && name.sheet < GetSheetCount() &&
            LocalName(name).size() > kMaxFieldBytes) {
            return "the name \"" + name.name + "\" of sheet \"" +
                   mSheets[static_cast<size_t>(name.sheet)]->GetName() +
                   "\" is longer than 127 bytes with its sheet's name";
        }
        if (name.reference.size() > kMaxFieldBytes) {
            return "what the name \"" + name.name + "\" stands for is longer than 127 bytes";
        }
        if (name.name.find('\0') != std::string::npos ||
            name.reference.find('\0') != std::string::npos) {
            return "the name \"" + name.name + "\" holds a NUL character";
        }
    }
    return std::string();
}

// Turns the reason into an exception. Save calls this before it creates anything, so a refused
// workbook leaves the disk as it was.
void TWorkbook::CheckStorable(const std::string& path) const {
    if (const std::string why = Unstorable(); !why.empty()) {
        throw TWorkbookError("cannot write workbook " + path + ": " + why);
    }
}

void TWorkbook::Settle() {
    for (const auto& sheet : mSheets) {
        sheet->Settle();
    }
}

// The target is touched only by the rename at the end, so a failure before that leaves an existing
// file as it was. The workbook itself is not changed; Settle is a separate step for the caller.
void TWorkbook::Save(const std::string& path) const {
    namespace fs = std::filesystem;
    CheckStorable(path);
    const fs::path target(path);
    // A path without a folder has an empty parent, so the current folder is named instead. The
    // writer puts its own temporary files there too.
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Stands next to the target because a rename replaces a file in one step only within one file
    // system. For book.xlsx, process 4711 and a first save this is book.xlsx.tmp4711-0.
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" +
                             std::to_string(gTempCounter.fetch_add(1));
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(folder.c_str());
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    if (book == nullptr) {
        throw TWorkbookError("cannot create workbook " + path);
    }
    // Holds the first thing that went wrong. Errors do not throw straight away, because
    // workbook_close has to run to free what the writer holds.
    std::string failure;
    // Cells with the same pair of bold and number format share one writer format, so the file does
    // not get a format per cell. The formats belong to the book and are freed with it.
    std::map<std::pair<bool, std::string>, lxw_format*> formats;
    auto format = [&](const TCell& cell) -> lxw_format* {
        if (!cell.bold && cell.numberFormat.empty()) {
            return nullptr;
        }
        // A reference to the map's slot: a new pair starts as null, and assigning to made stores
        // the new format for the next cell.
        lxw_format*& made = formats[{cell.bold, cell.numberFormat}];
        if (made == nullptr) {
            made = workbook_add_format(book);
            if (cell.bold) {
                format_set_bold(made);
            }
            if (!cell.numberFormat.empty()) {
                format_set_num_format(made, cell.numberFormat.c_str());
            }
        }
        return made;
    };
    for (const auto& sheet : mSheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet->GetName().c_str());
        // Sheets that came from Load did not pass through the name checks of AddSheet, so the
        // writer may still refuse a name here. Leaving the loop goes on to the close and the
        // clean-up below.
        if (ws == nullptr) {
            failure = "the sheet \"" + sheet->GetName() + "\" cannot be written";
            break;
        }
        for (const auto& [column, width] : sheet->GetColumnWidths()) {
            // The writer counts rows and columns from 0. Each column is set as a range of one.
            worksheet_set_column(ws, static_cast<lxw_col_t>(column - 1),
                                 static_cast<lxw_col_t>(column - 1), width, nullptr);
        }
        for (const auto& [at, cell] : sheet->GetCells()) {
            const auto row = static_cast<lxw_row_t>(at.first - 1);
            const auto col = static_cast<lxw_col_t>(at.second - 1);
            lxw_error error = LXW_NO_ERROR;
            switch (cell.kind) {
                case TCell::Kind::Text:
                    // An empty text is written as a blank cell when it carries a format and is
                    // skipped otherwise. Load creates formatted empty cells again, and Settle
                    // drops the ones skipped here.
                    error =
                        cell.text.empty()
                            ? (format(cell) != nullptr
                                   ? worksheet_write_blank(ws, row, col, format(cell))
                                   : LXW_NO_ERROR)
                            : worksheet_write_string(
                                  ws, row, col, EscapeForWriter(cell.text).c_str(), format(cell));
                    break;
                case TCell::Kind::Number:
                    error = worksheet_write_number(ws, row, col, cell.number, format(cell));
                    break;
                case TCell::Kind::Formula:
                    error = worksheet_write_formula(ws, row, col, cell.text.c_str(), format(cell));
                    break;
            }
            if (error != LXW_NO_ERROR && failure.empty()) {
                failure = "cell " + CellReference(at.first, at.second) + " of \"" +
                          sheet->GetName() + "\": " + lxw_strerror(error);
            }
        }
    }
    for (const TDefinedName& name : mNames) {
        // Names of a sheet go out with the sheet in front, which is how the writer tells them from
        // names of the whole workbook. Their reference is kept without "=", so it is added in the
        // call below.
        const std::string full =
            name.sheet >= 0 && name.sheet < GetSheetCount() ? LocalName(name) : name.name;
        const lxw_error error =
            workbook_define_name(book, full.c_str(), ("=" + name.reference).c_str());
        if (error != LXW_NO_ERROR && failure.empty()) {
            failure = "the name \"" + full + "\": " + lxw_strerror(error);
        }
    }
    // Writes the file and frees the book, whether or not it succeeds, so neither book nor the
    // sheets and formats made from it may be used after this line.
    const lxw_error closed = workbook_close(book);
    std::error_code ec;
    if (!failure.empty() || closed != LXW_NO_ERROR) {
        fs::remove(temp, ec);
        // An earlier failure is reported ahead of the one from closing, since it names the cell,
        // sheet or name concerned.
        throw TWorkbookError("cannot write workbook " + path + ": " +
                             (failure.empty() ? std::string(lxw_strerror(closed)) : failure));
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is taken first, because the remove on the next line reuses ec and would
        // overwrite the reason.
        const std::string reason = ec.message();
        fs::remove(temp, ec);
        throw TWorkbookError("cannot write workbook " + path + ": " + reason);
    }
}
