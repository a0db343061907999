/*
 * Turns the raw text of a host record into lines, labels, fields and numbers, and computes and
 * compares its CRC. DcsLineScanner cuts the text into lines and remembers the format of the last
 * trace header, since that format decides whether an R line is binary. The CRC functions run the
 * scanner to its end to find the RS that closes the data, so they share its reading of binary
 * lines. The tokenizer splits one line into a DcsTokens that can be used again for the next, and
 * the number readers then take single fields.
 */
#include "Comm/DCSParse/DcsLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Comm/DCSParse/DcsRecord.h"

// Passing the result of one call as crc continues the sum over the next block. One byte 0x01
// enters as 0x0100, is shifted seven times to 0x8000, and the eighth shift drops the top bit and
// leaves 0x1021.
uint16_t DcsCrc16(const void* bytes, size_t length, uint16_t crc) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ (static_cast<uint16_t>(p[i]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

const std::string& DcsTokens::Field(size_t number) const {
    static const std::string empty;
    if (number == 0 || number > FieldCount)
        return empty;
    return Fields[number - 1];
}

// Empties just the fields in use, so FieldCount must be right. DcsTokenizeLine appends character
// by character and counts on finding every field empty.
void DcsTokens::Clear() {
    Label.clear();
    for (size_t i = 0; i < FieldCount; ++i)
        Fields[i].clear();
    FieldCount = 0;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsSeparator(char c) {
    return c == ';' || c == '=';
}

void TrimRight(std::string& text) {
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

}  // namespace

std::string_view DcsLineLabel(std::string_view line, size_t& separator) {
    const size_t n = line.size();
    size_t start = 0;
    while (start < n && IsBlank(line[start]))
        ++start;
    // The label ends at its separator or at the end of the line; what lies beyond the bound is
    // passed over, and only then are the blanks at its end trimmed.
    size_t pos = start;
    while (pos < n && !IsSeparator(line[pos]))
        ++pos;
    separator = pos;
    // For "  SPH =1" start is 2 and pos is 6; the blank before the separator is trimmed, which
    // leaves end at 5 and the label "SPH".
    size_t end = std::min(pos, start + kDcsMaxLabelLength);
    while (end > start && IsBlank(line[end - 1]))
        --end;
    return line.substr(start, end - start);
}

void DcsTokenizeLine(std::string_view line, DcsTokens& tokens) {
    tokens.Clear();
    const size_t n = line.size();
    size_t pos = 0;
    tokens.Label.assign(DcsLineLabel(line, pos));
    if (pos >= n)
        return;
    ++pos;  // the separator
    // Quoted fields may hold separators: REM="a;b" c;d gives the fields a;b and d. In R and _S
    // lines a quote is an ordinary character.
    const bool quotesAllowed = tokens.Label != "R" && tokens.Label != "_S";
    while (tokens.FieldCount < kDcsMaxFields) {
        std::string& field = tokens.Fields[tokens.FieldCount++];
        while (pos < n && IsBlank(line[pos]))
            ++pos;
        if (quotesAllowed && pos < n && line[pos] == '"') {
            ++pos;
            while (pos < n && line[pos] != '"') {
                // Characters past the limit are dropped but still stepped over, so the fields
                // behind an overlong one keep their numbers.
                if (field.size() < kDcsMaxFieldLength)
                    field.push_back(line[pos]);
                ++pos;
            }
            if (pos < n)
                ++pos;  // the closing quote
            while (pos < n && !IsSeparator(line[pos]))
                ++pos;
        } else {
            while (pos < n && !IsSeparator(line[pos])) {
                if (field.size() < kDcsMaxFieldLength)
                    field.push_back(line[pos]);
                ++pos;
            }
            TrimRight(field);
        }
        if (pos >= n)
            break;
        // A separator at the line's end opens one more, empty field: "SPH=1;" has two fields and
        // "SPH=" has one.
        ++pos;  // the separator
    }
}

bool DcsEqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool DcsFieldUsable(const std::string& field) {
    return !field.empty() && field[0] != '?';
}

namespace {

// std::from_chars accepts neither leading blanks nor a plus sign, so both are passed over here.
// The loop stops at the string's NUL at the latest.
const char* SkipToNumber(const std::string& field) {
    const char* p = field.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    return p;
}

}  // namespace

// Text after the number is ignored, so "12.7" reads as 12. A number too large for 32 bits fails,
// and value is then left untouched.
bool DcsReadInt(const std::string& field, int32_t& value) {
    const char* p = SkipToNumber(field);
    const char* end = field.c_str() + field.size();
    int32_t parsed = 0;
    auto result = std::from_chars(p, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

bool DcsReadFloat(const std::string& field, double& value) {
    const char* p = SkipToNumber(field);
    const char* end = field.c_str() + field.size();
    // Only decimal numbers: no hexadecimal, infinity or not-a-number from the host.
    const char* q = p;
    if (q < end && *q == '-')
        ++q;
    if (q >= end || !((*q >= '0' && *q <= '9') || *q == '.'))
        return false;
    double parsed = 0;
    auto result = std::from_chars(p, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

DcsLineScanner::DcsLineScanner(std::string_view text) : mText(text) {
    if (!mText.empty() && mText[0] == DcsBytes::FS)
        mPos = 1;
}

bool DcsLineScanner::Next(DcsLineView& line) {
    const size_t n = mText.size();
    if (mEnded || mPos >= n) {
        mEnded = true;
        return false;
    }
    const char first = mText[mPos];
    if (first == DcsBytes::RS) {
        mDataEnd = mPos;
        mEnded = true;
        return false;
    }
    if (first == '\0') {
        mEnded = true;
        return false;
    }
    line = DcsLineView();
    line.Start = mPos;
    // Find the label to tell a binary radius line.
    size_t p = mPos;
    while (p < n && IsBlank(mText[p]))
        ++p;
    size_t labelStart = p;
    while (p < n && !IsSeparator(mText[p]) && mText[p] != '\r' && mText[p] != '\n' &&
           mText[p] != DcsBytes::RS && mText[p] != '\0')
        ++p;
    size_t labelEnd = p;
    while (labelEnd > labelStart && IsBlank(mText[labelEnd - 1]))
        --labelEnd;
    // The format must come from a header already passed, so a record's lines have to be scanned in
    // order from the start.
    const bool binary = p < n && IsSeparator(mText[p]) && mFormat >= 2 && mFormat <= 4 &&
                        mText.substr(labelStart, labelEnd - labelStart) == "R";
    if (binary) {
        line.Binary = true;
        line.DataStart = p + 1;
        size_t q = p + 1;
        // An ESC takes the next byte with it, so an escaped CR or LF does not end the line. The
        // step may land beyond n, hence the bound below.
        while (q < n && mText[q] != '\r' && mText[q] != '\n')
            q += mText[q] == DcsBytes::ESC ? 2 : 1;
        line.End = q < n ? q : n;
    } else {
        size_t q = p;
        while (q < n && mText[q] != '\r' && mText[q] != '\n' && mText[q] != DcsBytes::RS &&
               mText[q] != '\0')
            ++q;
        line.End = q;
        std::string_view label = mText.substr(labelStart, labelEnd - labelStart);
        if (label == "TRCFMT" || label == "SHLFFMT" || label == "_SHLFFMT") {
            DcsTokenizeLine(mText.substr(line.Start, line.End - line.Start), mTokens);
            const std::string& eye = mTokens.Field(4);
            // A header naming an eye sets the format, an unreadable one none (as the parser
            // does), so its radius lines are not taken for binary data of an earlier format.
            int32_t format = 0;
            if (!eye.empty() && (eye[0] == 'R' || eye[0] == 'L'))
                mFormat = DcsFieldUsable(mTokens.Field(1)) && DcsReadInt(mTokens.Field(1), format)
                              ? format
                              : 0;
        }
    }
    mPos = line.End;
    // A run of CR and LF counts as one line end. Every line returned moves mPos on, which keeps a
    // loop over Next finite.
    while (mPos < n && (mText[mPos] == '\r' || mText[mPos] == '\n'))
        ++mPos;
    return true;
}

// A plain search for RS would stop at an RS byte inside binary radii, so the lines are walked
// instead.
size_t DcsFindDataEnd(std::string_view record) {
    DcsLineScanner scanner(record);
    DcsLineView line;
    while (scanner.Next(line)) {
    }
    return scanner.GetDataEnd();
}

int32_t DcsRecordCrc(std::string_view record) {
    const size_t end = DcsFindDataEnd(record);
    if (end == std::string_view::npos)
        return -1;
    // For FS, "A=1", CR, LF, RS the RS is at offset 6; start is 1 and the sum covers six bytes.
    const size_t start = !record.empty() && record[0] == DcsBytes::FS ? 1 : 0;
    return DcsCrc16(record.data() + start, end + 1 - start);
}

bool DcsCheckRecordCrc(std::string_view record) {
    const size_t end = DcsFindDataEnd(record);
    if (end == std::string_view::npos)
        return false;
    const size_t start = !record.empty() && record[0] == DcsBytes::FS ? 1 : 0;
    const uint16_t crc = DcsCrc16(record.data() + start, end + 1 - start);
    size_t p = end + 1;
    // Any mix of these characters is passed, so "CRC=123" and a bare "123" both read as 123.
    while (p < record.size() &&
           (record[p] == '=' || record[p] == 'C' || record[p] == 'R' || record[p] == ' '))
        ++p;
    uint32_t sent = 0;
    auto result = std::from_chars(record.data() + p, record.data() + record.size(), sent);
    if (result.ec != std::errc() || result.ptr == record.data() + p)
        return false;
    return sent == crc;
}

size_t DcsAppendCrcLine(std::string& destination, std::string_view record) {
    // The sum is taken before destination grows, so record may be a view into destination.
    const int32_t crc = DcsRecordCrc(record);
    if (crc < 0)
        return 0;
    char text[24];
    auto result = std::to_chars(text, text + sizeof(text), crc);
    std::string line = "CRC=";
    line.append(text, result.ptr);
    line += "\r\n";
    destination += line;
    return line.size();
}
