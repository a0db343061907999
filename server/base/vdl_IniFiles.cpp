/*
 * Keeps an ini file in memory as its leading lines plus an ordered list of sections, and reads and
 * writes typed values in it. LoadValues cuts the file into lines and SetStrings sorts them into
 * sections; from then on the Write methods alter memory, and UpdateFile brings it to disk through
 * GetStrings and WriteFileAtomically. Typed values are text underneath: readers parse what
 * ReadString gives, writers format for WriteString. Names are matched without regard to ASCII case
 * and the first match counts. The comment variant must fetch a value's ';' comment before writing,
 * because a write replaces the whole line.
 */
#include "server/base/vdl_IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace Corvan {

namespace {

// The UTF-8 signature (U+FEFF) a file may begin with.
const char* const kSignature = "\xEF\xBB\xBF";

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " \"" + path + "\": " + std::strerror(errno);
}

// Blanks around headers, keys and values are not part of them (a file edited by hand).
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A header line ("[name]", blanks around it and its name allowed, a comment starting with ';' or
// '#' after it), its section name and what follows the "]" (the blanks and the comment). The
// program's reader (Misc/IntlIniFile) takes the same lines as headers.
bool IsHeader(const std::string& line, std::string* name = nullptr,
              std::string* comment = nullptr) {
    // "[Axis] ; x" gives the name "Axis" and the comment " ; x". The comment keeps its leading
    // blanks, so GetStrings can put it straight behind the "]".
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    std::string_view header = trimmed;
    if (header.back() != ']') {
        // "[name] ; comment": the header ends before the first ';' or '#' that follows a "]".
        header = std::string_view();
        // A ';' or '#' can belong to the name, so each one is tried until a "]" stands before it:
        // "[a;b] # n" fails at the ';' and is cut at the '#', giving "a;b".
        for (size_t at = trimmed.find_first_of(";#"); at != std::string_view::npos;
             at = trimmed.find_first_of(";#", at + 1)) {
            const std::string_view before = TrimBlanks(trimmed.substr(0, at));
            if (before.size() >= 2 && before.back() == ']') {
                header = before;
                break;
            }
        }
        if (header.empty())
            return false;
    }
    if (name != nullptr)
        *name = std::string(TrimBlanks(header.substr(1, header.size() - 2)));
    if (comment != nullptr)
        *comment = std::string(trimmed.substr(header.size()));
    return true;
}

// Why the text cannot be read as an ini file (UTF-16, a NUL), with its line; empty when it can.
// The program's reader refuses the same files with the same words.
std::string Unreadable(std::string_view text) {
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return "line 1: the file is written in UTF-16; save it as UTF-8";
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos)
        return std::string();
    // Lines end at LF, CR or CR LF: the NUL's line is one more than the line ends before it.
    size_t line = 1;
    for (size_t i = 0; i < nul; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= nul || text[i + 1] != '\n')))
            ++line;
    }
    return "line " + std::to_string(line) + ": a NUL character (is the file written in UTF-16?)";
}

// The key of a value line ("key=value", blanks around the key allowed) and where its value
// starts; false for a comment (';' or '#' first), a line without '=' and an empty key.
bool LineKey(std::string_view line, std::string_view& key, size_t& valueAt) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return false;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    // key points into line, and valueAt counts from the start of the untrimmed line: " Speed = 12"
    // gives "Speed" and 8. The first '=' divides, so a value may hold further ones.
    key = TrimBlanks(line.substr(0, eq));
    valueAt = eq + 1;
    return !key.empty();
}

bool HasKey(std::string_view line, std::string_view ident) {
    std::string_view key;
    size_t valueAt = 0;
    // A commented-out line such as ";Speed=1" does not match, so WriteString and DeleteKey pass it
    // by.
    return LineKey(line, key, valueAt) && SameText(key, ident);
}

bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// Writes a temporary file beside the target, brings it to disk and renames it over the target, so
// a reader finds either the old content or the new, not a part. On failure the temporary file is
// removed, the old file stays and std::runtime_error is thrown.
void WriteFileAtomically(const std::string& path, const std::string& content) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // In the same folder because rename cannot move a file to another file system.
    std::string tempPath = path + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // NUL.
    std::vector<char> templ(tempPath.begin(), tempPath.end());
    templ.push_back('\0');
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) {
        throw std::runtime_error(ErrnoText("Cannot create a temporary file for", path));
    }
    tempPath = templ.data();
    bool ok = WriteAllBytes(fd, content.data(), content.size());
    // mkstemp makes the file readable and writable for its owner only; without the fchmod below
    // the target would end up with those rights.
    struct stat old {};
    if (ok && ::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);  // keep the old file's permissions
    } else if (ok) {
        ::fchmod(fd, 0644);
    }
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // close and unlink may change errno, so the cause is saved here; if all went well so far, a
    // failing rename sets its own.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int e = ok ? errno : savedErrno;
        ::unlink(tempPath.c_str());
        errno = e;
        throw std::runtime_error(ErrnoText("Cannot write", path));
    }
    // Syncing the folder makes the rename itself last through a crash. The new content is already
    // in place, so a failure here is not reported.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

TVdlMemIniFile::TVdlMemIniFile(const std::string& fileName, bool doTrim)
    : fFileName(fileName), fDoTrim(doTrim) {
    LoadValues();
}

void TVdlMemIniFile::LoadValues() {
    fSignatures = 0;
    // A missing file is no error: the object is empty and reads give their defaults, which lets
    // UpdateFile create the file later.
    if (fFileName.empty() || ::access(fFileName.c_str(), F_OK) != 0) {
        Clear();
        return;
    }
    std::ifstream in(fFileName, std::ios::binary);
    if (!in) {
        Clear();
        throw std::runtime_error(ErrnoText("Cannot read", fFileName));
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Read as empty, a save would replace the file with defaults: refused instead.
    if (const std::string why = Unreadable(text); !why.empty()) {
        Clear();
        throw std::runtime_error(fFileName + ": " + why);
    }
    // The signatures editors put before the first line are read over (a save writes them
    // back), so that the first line is read as what it is.
    size_t start = 0;
    while (text.compare(start, 3, kSignature) == 0) {
        start += 3;
        ++fSignatures;
    }
    // A line ends at LF, CR or CR LF.
    std::vector<std::string> lines;
    // A line end at the very end of the file adds no empty line: "a\r\nb\r\n" gives "a" and "b",
    // while "a\n\nb" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    SetStrings(lines);
}

void TVdlMemIniFile::ReLoad() {
    Clear();
    LoadValues();
}

void TVdlMemIniFile::Clear() {
    fPreamble.clear();
    fSections.clear();
}

// Replaces the whole content. Lines before the first header go to the preamble, each later line to
// the section opened last, and a repeated section name opens a section of its own.
void TVdlMemIniFile::SetStrings(const std::vector<std::string>& lines) {
    Clear();
    Section* open = nullptr;
    for (const std::string& raw : lines) {
        const std::string line = raw.empty() ? std::string(" ") : raw;
        std::string name;
        std::string comment;
        if (IsHeader(line, &name, &comment)) {
            // A new header closes the section before it: its trailing blank lines shrink to one "
            // ", so "x=1", "", "" becomes "x=1", " ". The last section keeps all its blank lines.
            if (open != nullptr) {
                while (!open->lines.empty() && IsBlank(open->lines.back())) {
                    open->lines.pop_back();
                }
                open->lines.emplace_back(" ");
            }
            fSections.push_back({name, {}, comment});
            open = &fSections.back();
        } else if (open != nullptr) {
            open->lines.push_back(line);
        } else {
            // Kept as they stand, so that notes at the top of a file survive a save.
            fPreamble.push_back(raw);
        }
    }
}

// Adds to list without clearing it. Blank lines inside the preamble stay, those at its end become
// one, and inside sections they are left out; each section is followed by one empty line.
void TVdlMemIniFile::GetStrings(std::vector<std::string>& list) const {
    size_t preambleEnd = fPreamble.size();
    while (preambleEnd > 0 && IsBlank(fPreamble[preambleEnd - 1])) {
        --preambleEnd;
    }
    for (size_t i = 0; i < preambleEnd; ++i) {
        list.push_back(fPreamble[i]);
    }
    if (preambleEnd > 0) {
        list.emplace_back();
    }
    for (const Section& s : fSections) {
        list.push_back("[" + s.name + "]" + s.comment);
        for (const std::string& line : s.lines) {
            // Blank lines are separators; every other line is kept, however short (a one-letter
            // key with an empty value is a setting too).
            if (!IsBlank(line)) {
                list.push_back(line);
            }
        }
        list.emplace_back();
    }
}

// Lines are ended with CR LF whatever the loaded file used, and the signatures counted by
// LoadValues go back in front. Memory is left unchanged, so a save that threw can be tried again.
void TVdlMemIniFile::UpdateFile() {
    std::vector<std::string> lines;
    GetStrings(lines);
    std::string content;
    for (int i = 0; i < fSignatures; ++i)
        content += kSignature;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    WriteFileAtomically(fFileName, content);
}

std::string TVdlMemIniFile::KeyOf(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : std::string(TrimBlanks(line.substr(0, eq)));
}

// The first section of that name is taken. A second one with the same name is kept and saved, but
// reads and writes by name do not reach it. The pointer is good until sections are added or
// removed.
const TVdlMemIniFile::Section* TVdlMemIniFile::FindSection(const std::string& name) const {
    for (const Section& s : fSections) {
        if (SameText(s.name, name))
            return &s;
    }
    return nullptr;
}

TVdlMemIniFile::Section* TVdlMemIniFile::FindSection(const std::string& name) {
    for (Section& s : fSections) {
        if (SameText(s.name, name))
            return &s;
    }
    return nullptr;
}

std::string TVdlMemIniFile::RawValue(const std::string& section, const std::string& ident,
                                     const std::string& defaultValue) const {
    const Section* s = FindSection(section);
    if (s == nullptr)
        return defaultValue;
    // Ends at the first line with the key, so a repeated key further down has no effect. "key=" is
    // found and gives an empty text, not the default.
    for (const std::string& line : s->lines) {
        std::string_view key;
        size_t valueAt = 0;
        if (LineKey(line, key, valueAt) && SameText(key, ident)) {
            return std::string(TrimBlanks(std::string_view(line).substr(valueAt)));
        }
    }
    return defaultValue;
}

std::string TVdlMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                       const std::string& defaultValue) const {
    const std::string value = RawValue(section, ident, defaultValue);
    return fDoTrim ? Trim(value) : value;
}

// Replaces the whole line of an existing key or adds one, creating the section when needed.
// Spacing, the old spelling of the key and any comment behind the value are lost: "speed = 10 ;
// mm" written as "Speed" with 12 becomes "Speed=12".
void TVdlMemIniFile::WriteString(const std::string& section, const std::string& ident,
                                 const std::string& value) {
    Section* s = FindSection(section);
    if (s == nullptr) {
        fSections.push_back({section, {}, {}});
        s = &fSections.back();
    }
    const std::string line = ident + "=" + value;
    for (std::string& existing : s->lines) {
        if (HasKey(existing, ident)) {
            existing = line;
            return;
        }
    }
    s->lines.push_back(line);
}

// One entry for each line, blank and comment lines included, so the positions match those of
// ReadSectionValues.
void TVdlMemIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const {
    keys.clear();
    if (const Section* s = FindSection(section)) {
        for (const std::string& line : s->lines)
            keys.push_back(KeyOf(line));
    }
}

void TVdlMemIniFile::ReadSections(std::vector<std::string>& sections) const {
    sections.clear();
    for (const Section& s : fSections)
        sections.push_back(s.name);
}

void TVdlMemIniFile::ReadSectionValues(const std::string& section,
                                       std::vector<std::string>& lines) const {
    lines.clear();
    if (const Section* s = FindSection(section))
        lines = s->lines;
}

void TVdlMemIniFile::WriteSectionValues(const std::string& section,
                                        const std::vector<std::string>* lines) {
    if (lines == nullptr)
        return;
    // Merges rather than replaces: keys that lines does not name stay. What follows the first '='
    // is passed on untrimmed.
    for (const std::string& line : *lines) {
        const size_t eq = line.find('=');
        WriteString(section, KeyOf(line), eq == std::string::npos ? "" : line.substr(eq + 1));
    }
}

void TVdlMemIniFile::EraseSection(const std::string& section) {
    for (auto it = fSections.begin(); it != fSections.end(); ++it) {
        if (SameText(it->name, section)) {
            fSections.erase(it);
            return;
        }
    }
}

void TVdlMemIniFile::ClearSection(const std::string& section) {
    if (Section* s = FindSection(section))
        s->lines.clear();
}

void TVdlMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    Section* s = FindSection(section);
    if (s == nullptr)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (HasKey(*it, ident)) {
            // Erasing ends the use of the iterator, hence the return. A later line with the same
            // key stays and is what reads find from now on: of "A=1" and "A=2" the second remains.
            s->lines.erase(it);
            return;
        }
    }
}

void TVdlMemIniFile::AddEmptyLine(const std::string& section) {
    if (Section* s = FindSection(section))
        s->lines.emplace_back();
}

bool TVdlMemIniFile::ExistSection(const std::string& section) const {
    return FindSection(section) != nullptr;
}

bool TVdlMemIniFile::ValueExists(const std::string& section, const std::string& ident) const {
    std::vector<std::string> keys;
    ReadSection(section, keys);
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return SameText(k, ident); });
}

void TVdlMemIniFile::CustomSortSection(const std::string& section,
                                       const TStringListSortCompare& compare) {
    Section* s = FindSection(section);
    if (s == nullptr || !compare)
        return;
    // compare takes positions in the section's lines, so an index list is sorted and the lines
    // stay put until the end; moving them during the sort would make the positions wrong. Blank
    // and comment lines are sorted too, and equal ones keep their order.
    std::vector<size_t> order(s->lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(s->lines, a, b) < 0; });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(s->lines[i]);
    s->lines = std::move(sorted);
}

void TVdlMemIniFile::CustomSortAllSections(const TStringListSortCompare& compare) {
    for (const Section& s : fSections)
        CustomSortSection(s.name, compare);
}

int32_t TVdlMemIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                    int32_t defaultValue) const {
    const std::string text = ReadString(section, ident, "");
    // Hexadecimal text is read as a 32-bit pattern, so "0xFFFFFFFF" gives -1; nine significant
    // digits overflow and give the default, as does "0x" with a wrong character.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t v = 0;
        auto [ptr, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
        if (ec == std::errc() && ptr == text.data() + text.size()) {
            return static_cast<int32_t>(v);
        }
        return defaultValue;
    }
    int64_t v = 0;
    // Read as 64 bits first, so that "3000000000" is seen to be out of range and gives the default
    // instead of wrapping. An empty or missing value fails in TryStrToInt.
    if (TryStrToInt(text, v) && v >= INT32_MIN && v <= INT32_MAX) {
        return static_cast<int32_t>(v);
    }
    return defaultValue;
}

void TVdlMemIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                  int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TVdlMemIniFile::ReadBool(const std::string& section, const std::string& ident,
                              bool defaultValue) const {
    // Any number but 0 is true, "2" and "-1" included; words such as "true" do not convert and
    // give the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TVdlMemIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TVdlMemIniFile::ReadFloat(const std::string& section, const std::string& ident,
                                 double defaultValue) const {
    const std::string text = ReadString(section, ident, "");
    if (text.empty())
        return defaultValue;
    return StrToFloatDef(text, defaultValue);
}

void TVdlMemIniFile::WriteFloat(const std::string& section, const std::string& ident,
                                double value) {
    WriteString(section, ident, FormatDoublePlain(value));
}

// Up to 15 significant digits without trailing zeros: 0.1 + 0.2 becomes "0.3", 5 becomes "5" and
// 1e20 becomes "1e+20". A double that needs 17 digits does not come back bit for bit.
std::string TVdlMemIniFile::FormatDoublePlain(double value) {
    char buffer[64];
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, ptr);
}

std::string TVdlMemIniFile::FormatDouble(double value) {
    std::string text = FormatDoublePlain(value);
    // Marks the text as a fraction: 5 becomes "5.0". A text with an exponent is left alone, since
    // ".0" behind "1e+20" would make it unreadable.
    if (text.find(GetDecimalSeparator()) == std::string::npos &&
        text.find_first_of("eE") == std::string::npos) {
        text += GetDecimalSeparator();
        text += '0';
    }
    return text;
}

double TVdlMemIniFile::ReadDouble(const std::string& section, const std::string& ident,
                                  double defValue) const {
    // For a missing key the default itself goes through text and comes back with at most 15
    // digits; ReadFloat returns it untouched.
    return StrToFloatDef(ReadString(section, ident, FormatDoublePlain(defValue)), defValue);
}

void TVdlMemIniFile::WriteDouble(const std::string& section, const std::string& ident,
                                 double value) {
    WriteString(section, ident, FormatDouble(value));
}

int64_t TVdlMemIniFile::ReadInt64(const std::string& section, const std::string& ident,
                                  int64_t defValue) const {
    int64_t v = 0;
    return TryStrToInt(ReadString(section, ident, ""), v) ? v : defValue;
}

void TVdlMemIniFile::WriteInt64(const std::string& section, const std::string& ident,
                                int64_t value) {
    WriteString(section, ident, std::to_string(value));
}

// Writes the lowest bitCount bits, highest first, with a closing "b": 5 in 8 bits and blocks of 4
// gives "0000 0101b". A count of 0 or less gives just "b".
std::string TVdlMemIniFile::BinaerText(int32_t value, int bitCount, int blockSize) {
    std::string text;
    if (bitCount > 32)
        bitCount = 32;
    if (blockSize < 1)
        blockSize = 1;
    const auto bits = static_cast<uint32_t>(value);
    for (int i = bitCount - 1; i >= 0; --i) {
        text += ((bits >> i) & 1U) ? '1' : '0';
        // Groups count from bit 0; a lone top bit joins the group below it.
        if (i > 0 && i % blockSize == 0 && i != bitCount - 1) {
            text += ' ';
        }
    }
    return text + "b";
}

int32_t TVdlMemIniFile::ReadBinaer(const std::string& section, const std::string& ident,
                                   int32_t defValue, int& bitCount) const {
    bitCount = 0;
    uint32_t result = 0;
    std::string text = ReadString(section, ident, std::to_string(defValue));
    const size_t semicolon = text.find(';');
    if (semicolon != std::string::npos)
        text = Trim(text.substr(0, semicolon));
    // Stops at the first character that is neither 0, 1 nor a blank: "0000 0101b" gives 5 and a
    // bitCount of 8, the width to hand back to WriteBinaer. Beyond 32 digits the upper bits drop
    // out of result while bitCount goes on counting.
    for (char c : text) {
        if (c == ' ')
            continue;
        if (c != '0' && c != '1')
            break;
        result = result * 2 + static_cast<uint32_t>(c - '0');
        ++bitCount;
    }
    return static_cast<int32_t>(result);
}

void TVdlMemIniFile::WriteBinaer(const std::string& section, const std::string& ident,
                                 int32_t value, int bitCount) {
    // One block as wide as the value: no blanks.
    WriteString(section, ident, BinaerText(value, bitCount, 64));
}

void TVdlMemIniFile::WriteBinaerBl(const std::string& section, const std::string& ident,
                                   int32_t value, int bitCount, int blockSize) {
    WriteString(section, ident, BinaerText(value, bitCount, blockSize));
}

// A closing ';' adds no field, but an empty one in between counts: "1;2;" gives "1", "2" and
// "1;;2" gives "1", "", "2".
std::vector<std::string> TVdlMemIniFile::SplitFields(const std::string& value) {
    std::vector<std::string> fields;
    if (value.empty())
        return fields;
    size_t start = 0;
    while (start < value.size()) {
        const size_t semicolon = value.find(';', start);
        if (semicolon == std::string::npos) {
            fields.push_back(value.substr(start));
            break;
        }
        fields.push_back(value.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    return fields;
}

namespace {

template <typename T, typename Fmt>
std::string ArrayText(const std::vector<T>& values, Fmt fmt) {
    std::string text;
    for (const auto& v : values) {
        text += fmt(v);
        text += ';';
    }
    return text;
}

}  // namespace

TdoubleArr TVdlMemIniFile::ReadDoubleArr(const std::string& section, const std::string& ident,
                                         const TdoubleArr& defValue) const {
    const std::string text = ReadString(section, ident, ArrayText(defValue, FormatDouble));
    TdoubleArr result;
    const auto fields = SplitFields(text);
    // The text sets the length, the default only fills fields that do not convert: with a default
    // of 1, 2, 3 the text "7;x" gives 7, 2. An existing key with no value gives an empty array.
    for (size_t j = 0; j < fields.size(); ++j) {
        const double fallback = j < defValue.size() ? defValue[j] : 0.0;
        result.push_back(StrToFloatDef(Trim(fields[j]), fallback));
    }
    return result;
}

void TVdlMemIniFile::WriteDoubleArr(const std::string& section, const std::string& ident,
                                    const TdoubleArr& value) {
    WriteString(section, ident, ArrayText(value, FormatDouble));
}

TIntArray TVdlMemIniFile::ReadIntArr(const std::string& section, const std::string& ident,
                                     const TIntArray& defValue) const {
    const std::string text = ReadString(
        section, ident, ArrayText(defValue, [](int32_t v) { return std::to_string(v); }));
    // Unlike ReadDoubleArr this starts from the default, so the result is never shorter: with 1,
    // 2, 3 the text "7" gives 7, 2, 3 and "7;x;9;4" gives 7, 2, 9, 4.
    TIntArray result = defValue;
    const auto fields = SplitFields(text);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= result.size())
            result.push_back(0);
        int64_t v = 0;
        if (TryStrToInt(fields[i], v) && v >= INT32_MIN && v <= INT32_MAX) {
            result[i] = static_cast<int32_t>(v);
        }
    }
    return result;
}

void TVdlMemIniFile::WriteIntArr(const std::string& section, const std::string& ident,
                                 const TIntArray& value) {
    WriteString(section, ident, ArrayText(value, [](int32_t v) { return std::to_string(v); }));
}

TBoolArr TVdlMemIniFile::ReadBoolArr(const std::string& section, const std::string& ident,
                                     const TBoolArr& defValue) const {
    std::string defText;
    for (bool b : defValue)
        defText += b ? "1;" : "0;";
    const std::string text = ReadString(section, ident, defText);
    TBoolArr result = defValue;
    const auto fields = SplitFields(text);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= result.size())
            result.push_back(false);
        int64_t v = 0;
        if (TryStrToInt(fields[i], v)) {
            // Only the low byte counts: 256 gives false, -1 gives true.
            result[i] = (static_cast<uint64_t>(v) & 0xFFU) != 0;
        }
    }
    return result;
}

void TVdlMemIniFile::WriteBoolArr(const std::string& section, const std::string& ident,
                                  const TBoolArr& value) {
    std::string text;
    for (bool b : value)
        text += b ? "1;" : "0;";
    WriteString(section, ident, text);
}

TVec2Kar TVdlMemIniFile::ReadVec2Kar(const std::string& section, const std::string& ident,
                                     const TVec2Kar& defValue) const {
    const TdoubleArr values = ReadDoubleArr(section, ident, {defValue.x, defValue.y});
    // Exactly two fields are wanted, otherwise the whole default is taken. "3;x" still has two and
    // gives 3 with the default's y.
    if (values.size() != 2)
        return defValue;
    return {values[0], values[1]};
}

void TVdlMemIniFile::WriteVec2Kar(const std::string& section, const std::string& ident,
                                  const TVec2Kar& value) {
    WriteDoubleArr(section, ident, {value.x, value.y});
}

TVec2KarArr TVdlMemIniFile::ReadVec2KarArr(const std::string& section, const std::string& ident,
                                           const TVec2KarArr& defValue) const {
    const int32_t count = ReadInteger(section, ident + "_Count", 0);
    // The longer of stored count and default wins, and a negative count is taken as 0. With a
    // count of 3 and one default element, elements 1 and 2 fall back to (0, 0).
    const size_t n = std::max<size_t>(count > 0 ? static_cast<size_t>(count) : 0, defValue.size());
    TVec2KarArr result(n);
    for (size_t i = 0; i < n; ++i) {
        if (i < defValue.size())
            result[i] = defValue[i];
        result[i] = ReadVec2Kar(section, ident + "_" + std::to_string(i), result[i]);
    }
    return result;
}

void TVdlMemIniFile::WriteVec2KarArr(const std::string& section, const std::string& ident,
                                     const TVec2KarArr& value) {
    WriteInteger(section, ident + "_Count", static_cast<int32_t>(value.size()));
    for (size_t i = 0; i < value.size(); ++i) {
        WriteVec2Kar(section, ident + "_" + std::to_string(i), value[i]);
    }
}

// ---- comment variant

std::string TVdlMemCommentIniFile::ReadString(const std::string& section, const std::string& ident,
                                              const std::string& defaultValue) const {
    std::string value = TVdlMemIniFile::ReadString(section, ident, defaultValue);
    // The value ends at the first ';', so "10 ; mm" gives "10" and a value in this variant cannot
    // hold a ';' itself.
    const size_t semicolon = value.find(';');
    if (semicolon != std::string::npos)
        value.erase(semicolon);
    return Trim(value);
}

// Goes to RawValue because ReadString has already cut the comment off. The blanks before the ';'
// belong to the result, "10 ; mm" giving " ; mm", so the comment keeps its distance from a new
// value.
std::string TVdlMemCommentIniFile::GetComment(const std::string& section,
                                              const std::string& ident) const {
    const std::string raw = RawValue(section, ident, "");
    const size_t semicolon = raw.find(';');
    if (semicolon == std::string::npos)
        return "";
    size_t start = semicolon;
    while (start > 0 && (raw[start - 1] == ' ' || raw[start - 1] == '\t'))
        --start;
    return raw.substr(start);
}

void TVdlMemCommentIniFile::WriteKeepingComment(const std::string& section,
                                                const std::string& ident,
                                                const std::string& comment) {
    // Runs after the new value has been written without its comment: ReadString fetches that value
    // and the line is written again with the comment behind it.
    const std::string value = ReadString(section, ident, "");
    TVdlMemIniFile::WriteString(section, ident, value + comment);
}

void TVdlMemCommentIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                         int32_t value) {
    // Fetched first, as the write replaces the line: "10 ; mm" with 12 becomes "12 ; mm".
    const std::string comment = GetComment(section, ident);
    WriteString(section, ident, std::to_string(value) + comment);
}

void TVdlMemCommentIniFile::WriteBool(const std::string& section, const std::string& ident,
                                      bool value) {
    const std::string comment = GetComment(section, ident);
    WriteString(section, ident, (value ? "1" : "0") + comment);
}

void TVdlMemCommentIniFile::WriteFloat(const std::string& section, const std::string& ident,
                                       double value) {
    const std::string comment = GetComment(section, ident);
    WriteString(section, ident, FormatDoublePlain(value) + comment);
}

void TVdlMemCommentIniFile::WriteDouble(const std::string& section, const std::string& ident,
                                        double value) {
    // Three steps in fixed order: fetch the comment, let the base class write its format, put the
    // comment back. "0.5 ; mm" with 2.5 goes through "2.5" to "2.5 ; mm".
    const std::string comment = GetComment(section, ident);
    TVdlMemIniFile::WriteDouble(section, ident, value);
    WriteKeepingComment(section, ident, comment);
}

void TVdlMemCommentIniFile::WriteBinaer(const std::string& section, const std::string& ident,
                                        int32_t value, int bitCount) {
    const std::string comment = GetComment(section, ident);
    TVdlMemIniFile::WriteBinaer(section, ident, value, bitCount);
    WriteKeepingComment(section, ident, comment);
}

void TVdlMemCommentIniFile::WriteBinaerBl(const std::string& section, const std::string& ident,
                                          int32_t value, int bitCount, int blockSize) {
    // The blanks between the blocks survive the second write, since ReadString trims the ends
    // only: "0000 0101b" comes back whole before the comment is added.
    const std::string comment = GetComment(section, ident);
    TVdlMemIniFile::WriteBinaerBl(section, ident, value, bitCount, blockSize);
    WriteKeepingComment(section, ident, comment);
}

}  // namespace Corvan
