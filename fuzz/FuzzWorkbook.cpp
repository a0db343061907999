// Translation workbooks: the input holds the parts of an .xlsx file, separated by lines
// "====": xl/workbook.xml, the two sheets' parts, xl/sharedStrings.xml and xl/styles.xml (a part
// left empty is not in the file). The target zips them with the fixed relationships, reads the
// file, saves it and reads it again. A workbook read and saved keeps what it read: the second
// read holds the same sheets, column widths, cells with their formatting and names. A save may
// instead refuse with a reason what the file cannot hold, and never leaves a file then.

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Files/Workbook.h"
#include "fuzz/FuzzSupport.h"
#include "src/utils/core/NFormat.h"

namespace {

const char* const kParts[] = {"xl/workbook.xml", "xl/worksheets/sheet1.xml",
                              "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/styles.xml"};

const char* const kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
    "</Relationships>";

std::vector<std::string> SplitParts(const std::string& input) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < std::size(kParts)) {
        const size_t mark = input.find("\n====\n", start);
        if (mark == std::string::npos)
            break;
        parts.push_back(input.substr(start, mark - start));
        start = mark + 6;
    }
    parts.push_back(input.substr(start));
    return parts;
}

void WriteZip(const std::string& path, const std::vector<std::string>& parts) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    fuzzsupport::Check(zip != nullptr, "the target makes its zip");
    // The bytes must outlive zip_close, which reads them.
    auto add = [&](const char* name, std::string_view bytes) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        fuzzsupport::Check(source != nullptr && zip_file_add(zip, name, source, 0) >= 0,
                           "the target adds a part");
    };
    add("xl/_rels/workbook.xml.rels", kRelationships);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].empty())
            add(kParts[i], parts[i]);
    }
    fuzzsupport::Check(zip_close(zip) == 0, "the target writes its zip");
}

std::string Hex(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        out += NUtils::FormatC("%02x", c);
    return out;
}

// Everything a workbook holds, as text. An empty text cell without formatting holds nothing.
// Numbers count to 15 significant digits, as many as a spreadsheet keeps.
std::string Contents(const TWorkbook& book) {
    std::string out;
    for (int s = 0; s < book.GetSheetCount(); ++s) {
        const TWorksheet& sheet = book.GetSheet(s);
        out += "sheet " + Hex(sheet.GetName()) + "\n";
        for (const auto& [column, width] : sheet.GetColumnWidths())
            out += NUtils::FormatC(" width %d %.17g\n", column, width);
        for (const auto& [at, cell] : sheet.GetCells()) {
            if (cell.kind == TCell::Kind::Text && cell.text.empty() && !cell.bold &&
                cell.numberFormat.empty())
                continue;
            out += NUtils::FormatC(" cell %d %d kind %d bold %d format %s ", at.first, at.second,
                                   static_cast<int>(cell.kind), cell.bold ? 1 : 0,
                                   Hex(cell.numberFormat).c_str());
            out += cell.kind == TCell::Kind::Number ? NUtils::FormatC("%.15g", cell.number)
                                                    : Hex(cell.text);
            out += "\n";
        }
    }
    std::vector<std::string> names;
    for (const TDefinedName& name : book.GetNames())
        names.push_back(NUtils::FormatC("name %s %d %s\n", Hex(name.name).c_str(), name.sheet,
                                        Hex(name.reference).c_str()));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        out += name;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string read = fuzzsupport::PathIn("temp/read.xlsx");
    const std::string saved = fuzzsupport::PathIn("temp/saved.xlsx");
    std::error_code ec;
    std::filesystem::remove(saved, ec);
    WriteZip(read, SplitParts(fuzzsupport::Text(data, size)));
    TWorkbook book;
    try {
        book = TWorkbook::Load(read);
    } catch (const TWorkbookError& e) {
        fuzzsupport::Check(e.what()[0] != '\0', "a refused file says why");
        return 0;
    }
    try {
        book.Save(saved);
    } catch (const TWorkbookError& e) {
        fuzzsupport::Check(e.what()[0] != '\0', "a refused save says why");
        fuzzsupport::Check(!std::filesystem::exists(saved, ec), "a refused save leaves no file");
        return 0;
    }
    TWorkbook again;
    try {
        again = TWorkbook::Load(saved);
    } catch (const TWorkbookError& e) {
        fuzzsupport::Check(false, "a saved workbook reads back");
    }
    fuzzsupport::CheckEqual(Contents(book), Contents(again), "a load and save keep what was read");
    return 0;
}
