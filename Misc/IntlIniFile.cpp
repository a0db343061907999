/*
 * Settings pass through memory here: ReadWhole fetches the text, TMemIniFile splits it into a
 * preamble and sections of raw lines, and TIntlIniFile reads or edits those lines until UpdateFile
 * joins them again and writes the file. A null mFile marks a failed or refused open, and the
 * methods that use the copy test it, directly or through one another, before touching it. mRead
 * and mReadText remember what the file held when last read or written, so that an unchanged copy
 * is not written again. Number reads go through ReadString and number writes through WriteString,
 * so they follow the same line rules as strings.
 */
#include "Misc/IntlIniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "Misc/ProgramErrors.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NXml.h"

namespace {

// Opens still to be failed on purpose, set by InjectLockedOpens and counted down in ReadWhole. It
// is shared by all wrappers of the process, hence atomic.
std::atomic<int> gLockedOpens{0};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result points into the caller's text, which must outlive it. A text of blanks alone gives an
// empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Section and key names are matched without regard to ASCII letter case, as XML names are.
bool SameName(std::string_view a, std::string_view b) {
    return NUtils::XmlNamesEqual(a, b);
}

// The section name of a header line ("[name]", blanks around it and its name allowed, a comment
// starting with ';' or '#' after it), or false for any other line. CorvanServer's reader takes
// the same lines as headers, so both read the same sections of a file.
bool HeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return false;
    }
    if (line.back() != ']') {
        // "[name] ; comment": the header ends before the first ';' or '#' that follows a "]".
        std::string_view header;
        // A ';' or '#' inside the brackets belongs to the name. For "[a;b] # note" the first try
        // leaves "[a", which does not end in "]", so the search goes on to '#', finds "[a;b]" and
        // the name is "a;b".
        for (size_t at = line.find_first_of(";#"); at != std::string_view::npos;
             at = line.find_first_of(";#", at + 1)) {
            const std::string_view before = Trim(line.substr(0, at));
            if (before.size() >= 2 && before.back() == ']') {
                header = before;
                break;
            }
        }
        if (header.empty()) {
            return false;
        }
        line = header;
    }
    name = Trim(line.substr(1, line.size() - 2));
    return true;
}

// The UTF-8 signature (U+FEFF) an editor may put at the start of a file.
constexpr std::string_view kSignature = "\xEF\xBB\xBF";

// The lines of the text: a line ends at LF, CR or CR LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one line end: in "a\r\nb" the break is at 1 and the next line starts at
        // 3, not at 2 with an empty line between. A line end at the very end of the text adds no
        // empty last line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Why the text cannot be read as an ini file (UTF-16, a NUL), with its line; empty when it can.
std::string Unreadable(std::string_view text) {
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        return "line 1: the file is written in UTF-16; save it as UTF-8";
    }
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) {
        return std::string();
    }
    // The NUL itself is kept in the part that is counted. Without the + 1, a NUL right after a
    // line end would be reported one line too early, as SplitLines gives no line for an empty
    // rest.
    const size_t line = SplitLines(text.substr(0, nul + 1)).size();
    return "line " + std::to_string(line) + ": a NUL character (is the file written in UTF-16?)";
}

// The key and value of a value line ("key=value"); comments and other lines are none.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return false;
    }
    // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c". A ';' after
    // the '=' is part of the value, unlike one after a section header.
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return !key.empty();
}

// Missing and Locked must stay apart: the constructor takes a missing file as an empty one, but
// tries a locked one again and finally gives up.
enum class OpenResult { Read, Missing, Locked };

// Reads the whole file. A file another process holds an exclusive lock on counts as locked, as
// does a file that exists but cannot be opened or read.
OpenResult ReadWhole(const std::string& path, std::string& text) {
    // fetch_sub answers the count before the subtraction, so a count of 2 fails exactly two opens.
    // The second test matters when two threads both see the last 1: just one of them gets it.
    if (gLockedOpens.load() > 0 && gLockedOpens.fetch_sub(1) > 0) {
        return OpenResult::Locked;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT alone means that there is no file. Another failure, such as a denied permission,
        // must not pass for an empty file, or a later save could replace settings that were never
        // read.
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Locked;
    }
    // LOCK_NB makes the call return at once when the lock is taken, leaving the waiting to the
    // constructor's loop. The shared lock lets several readers in together and ends when the
    // descriptor is closed.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return OpenResult::Locked;
    }
    text.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return OpenResult::Locked;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return OpenResult::Read;
}

}  // namespace

// The in-memory ini file: the file's lines, grouped by section, kept as they were read. Only
// the lines of values that are written change; new keys go to the end of their section and new
// sections to the end of the file.
class TIntlIniFile::TMemIniFile {
public:
    explicit TMemIniFile(std::string_view text) {
        // The signatures editors put before the first line are read over (and written back),
        // so that the first line is read as what it is.
        while (text.substr(0, kSignature.size()) == kSignature) {
            text.remove_prefix(kSignature.size());
            ++mSignatures;
        }
        Section* current = nullptr;
        for (const std::string_view line : SplitLines(text)) {
            std::string_view name;
            if (HeaderName(line, name)) {
                mSections.push_back({std::string(line), std::string(name), {}});
                // Set anew after each push_back, because a growing vector may move its sections
                // and leave the earlier pointer dangling.
                current = &mSections.back();
            } else if (current != nullptr) {
                current->lines.emplace_back(line);
            } else {
                mPreamble.emplace_back(line);
            }
        }
    }

    // Each line is ended with LF, whatever ended it in the file, and the last one gets an LF too.
    // Everything else in the lines comes back as it was read.
    std::string Text() const {
        std::string text;
        for (int i = 0; i < mSignatures; ++i) {
            text += kSignature;
        }
        for (const std::string& line : mPreamble) {
            text += line;
            text += '\n';
        }
        for (const Section& section : mSections) {
            text += section.header;
            text += '\n';
            for (const std::string& line : section.lines) {
                text += line;
                text += '\n';
            }
        }
        return text;
    }

    bool SectionExists(std::string_view name) const { return FindSection(name) != nullptr; }

    // Removes each section of that name, where Read and Write use just the first. Going from the
    // back keeps the indexes still to be visited valid after an erase.
    void EraseSection(std::string_view name) {
        for (size_t i = mSections.size(); i-- > 0;) {
            if (SameName(mSections[i].name, name)) {
                mSections.erase(mSections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    // The first matching key of the first matching section wins. `value` is left untouched when
    // the answer is false.
    bool Read(std::string_view section, std::string_view key, std::string& value) const {
        const Section* found = FindSection(section);
        if (found == nullptr) {
            return false;
        }
        for (const std::string& line : found->lines) {
            std::string_view k, v;
            if (KeyValue(line, k, v) && SameName(k, key)) {
                value.assign(v);
                return true;
            }
        }
        return false;
    }

    void Write(std::string_view section, std::string_view key, std::string_view value) {
        Section* found = FindSection(section);
        if (found == nullptr) {
            // A new section starts after one empty line.
            std::vector<std::string>& before =
                mSections.empty() ? mPreamble : mSections.back().lines;
            // No empty line is added to a wholly empty file or after a line that is already blank.
            // A preamble of just "; note" gets one, so the text becomes "; note", an empty line,
            // then the new header.
            if (!(mSections.empty() && mPreamble.empty()) &&
                (before.empty() || !Trim(before.back()).empty())) {
                before.emplace_back();
            }
            mSections.push_back({"[" + std::string(section) + "]", std::string(section), {}});
            found = &mSections.back();
        }
        for (std::string& line : found->lines) {
            std::string_view k, v;
            if (KeyValue(line, k, v) && SameName(k, key)) {
                // The key keeps the file's spelling, but blanks around it and the '=' go: writing
                // 7 to "width" turns " Width = 5" into "Width=7". `k` points into `line`, so the
                // new text must be complete before it is assigned.
                line = std::string(k) + "=" + std::string(value);
                return;
            }
        }
        // After the section's last line that is not empty.
        size_t at = found->lines.size();
        // Keeps the empty lines before the next header where they are: with "a=1" and two empty
        // lines, `at` drops from 3 to 1 and the new key lands directly below "a=1".
        while (at > 0 && Trim(found->lines[at - 1]).empty()) {
            --at;
        }
        found->lines.insert(found->lines.begin() + static_cast<std::ptrdiff_t>(at),
                            std::string(key) + "=" + std::string(value));
    }

private:
    struct Section {
        // The header line as read, so that its spacing and comment are written back; `name` is the
        // trimmed form used for matching.
        std::string header;
        std::string name;
        std::vector<std::string> lines;
    };

    // The pointer holds only until a section is added or erased.
    const Section* FindSection(std::string_view name) const {
        for (const Section& section : mSections) {
            if (SameName(section.name, name)) {
                return &section;
            }
        }
        return nullptr;
    }
    Section* FindSection(std::string_view name) {
        return const_cast<Section*>(std::as_const(*this).FindSection(name));
    }

    int mSignatures = 0;
    // Lines before the first header. They are written back, but a "key=value" among them is not
    // found by Read, which searches sections only.
    std::vector<std::string> mPreamble;
    std::vector<Section> mSections;
};

TIntlIniFile::TIntlIniFile(const std::string& path) : mPath(path) {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::string text;
        const OpenResult result = ReadWhole(path, text);
        if (result != OpenResult::Locked) {
            if (const std::string why = Unreadable(text); !why.empty()) {
                // Read as empty, a save would replace the file with defaults: refused instead.
                mError = path + ": " + why;
                NLog::Write(kSource, NLogCategory::Sys, 1, "Settings file not read: %s",
                            mError.c_str());
                return;
            }
            mFile = std::make_unique<TMemIniFile>(result == OpenResult::Read ? text : "");
            // Stays false for a missing file, so the first UpdateFile writes the copy even when
            // nothing was set in it.
            mRead = result == OpenResult::Read;
            if (mRead) {
                // The copy's own rendering is kept, not the raw text. Otherwise a file with CR LF
                // line ends would differ from Text() at once and be rewritten without any value
                // having changed.
                mReadText = mFile->Text();
            }
            return;
        }
        // No wait follows the last attempt, so five attempts sleep four times, 400 ms in all, on
        // the calling thread.
        if (attempt < kAttempts) {
            NUtils::NClock::Sleep(kRetryMs);
        }
    }
    mError = path + ": locked or not readable";
    NProgramErrors::Report(kOpenError, 0, kSource, __LINE__);
}

// Defined here because deleting mFile needs the complete TMemIniFile, which the header only
// declares.
TIntlIniFile::~TIntlIniFile() = default;

bool TIntlIniFile::SectionExists(const std::string& section) const {
    return mFile != nullptr && mFile->SectionExists(section);
}

void TIntlIniFile::EraseSection(const std::string& section) {
    if (mFile != nullptr) {
        mFile->EraseSection(section);
    }
}

bool TIntlIniFile::UpdateFile() {
    if (mFile == nullptr) {
        return false;
    }
    const std::string text = mFile->Text();
    if (mRead && text == mReadText) {
        return true;
    }
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (NUtils::WriteFileAtomically(mPath, text)) {
            // The text just written becomes the new basis of comparison, so a second call without
            // further edits writes nothing. After a failed write the old basis stays, and a later
            // call tries again.
            mReadText = text;
            mRead = true;
            return true;
        }
        if (attempt < kAttempts) {
            NUtils::NClock::Sleep(kRetryMs);
        }
    }
    NProgramErrors::Report(kUpdateError, 0, kSource, __LINE__);
    return false;
}

// A key that is present with an empty value answers the empty string, not the fallback;
// ReadInteger and ReadFloat do fall back then.
std::string TIntlIniFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
    std::string value;
    if (mFile == nullptr || !mFile->Read(section, key, value)) {
        return fallback;
    }
    return value;
}

int32_t TIntlIniFile::ReadInteger(const std::string& section, const std::string& key,
                                  int32_t fallback) const {
    const std::string text = ReadString(section, key, "");
    std::string_view digits = Trim(text);
    if (digits.empty()) {
        return fallback;
    }
    // Hexadecimal is read as unsigned to allow all 32 bits: "0xFFFFFFFF" gives -1. A bare "0x" is
    // too short for this branch and fails below, where the decimal read stops at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        uint32_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, ec] = std::from_chars(digits.data() + 2, end, value, 16);
        if (ec != std::errc() || ptr != end) {
            return NotANumber(section, key, text, std::to_string(fallback), fallback);
        }
        return static_cast<int32_t>(value);
    }
    // from_chars takes a leading '-' but no '+', so the plus is removed first.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // The whole text must be used up: "12abc" stops at 'a' and falls back, as does 2147483648,
    // which is out of range.
    if (ec != std::errc() || ptr != end) {
        return NotANumber(section, key, text, std::to_string(fallback), fallback);
    }
    return value;
}

int32_t TIntlIniFile::NotANumber(const std::string& section, const std::string& key,
                                 const std::string& value, const std::string& shown,
                                 int32_t fallback) const {
    NLog::Write(kSource, NLogCategory::Sys, 2,
                "%s: [%s] %s=%s is not a whole number; the default %s is used", mPath.c_str(),
                section.c_str(), key.c_str(), value.c_str(), shown.c_str());
    return fallback;
}

double TIntlIniFile::ReadFloat(const std::string& section, const std::string& key,
                               double fallback) const {
    if (mFile == nullptr) {
        return fallback;
    }
    const std::string stored = ReadString(section, key, "");
    if (stored.empty()) {
        return fallback;
    }
    // Blanks inside the number go too, so "1 234,5" becomes "1234,5", then "1234.5". Only the
    // first comma is replaced: "1,234.5" turns into "1.234.5", where from_chars stops at the
    // second point and the value is refused.
    std::string text;
    for (char c : stored) {
        if (!IsBlank(c)) {
            text += c;
        }
    }
    if (text.empty()) {
        return fallback;
    }
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        text[comma] = '.';
    }
    std::string_view number = text;
    if (number.front() == '+') {
        number.remove_prefix(1);
    }
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    // from_chars also accepts "inf" and "nan", which are no usable settings, hence the test for a
    // finite value. The test for an empty text comes before the calls of front(), which need at
    // least one character; a lone "+" ends up there.
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) ||
        number.front() == '+' || number.front() == 'i' || number.front() == 'n') {
        throw TIniConvertError("'" + stored + "' is not a valid floating point value (" + section +
                               "/" + key + ")");
    }
    return value;
}

// Changes the copy only; the file keeps its old value until UpdateFile is called.
void TIntlIniFile::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
    if (mFile != nullptr) {
        mFile->Write(section, key, value);
    }
}

void TIntlIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIntlIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    WriteString(section, key, FormatFloat(value));
}

// Fifteen digits hide binary rounding, so the sum of 0.1 and 0.2 is written as 0.3. A value that
// needs more digits does not read back exactly.
std::string TIntlIniFile::FormatFloat(double value) {
    return NUtils::FormatC("%.15g", value);
}

// Replaces a count still pending. With 2, the next constructor succeeds at its third attempt; with
// 5 (kAttempts) it gives up and reports kOpenError.
void TIntlIniFile::InjectLockedOpens(int count) {
    gLockedOpens.store(count);
}
