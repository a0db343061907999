#pragma once
// Reading a record's text: the CRC, the tokenizer of one label line, and the scanner that walks
// the lines of a record up to the RS that ends its data. Binary radius lines (trace formats 2
// to 4) run to their CR or LF: RS, FS, GS and NUL bytes inside them are data, and an ESC pair
// never ends them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kDcsMaxFields = 16;
inline constexpr size_t kDcsMaxFieldLength = 79;
inline constexpr size_t kDcsMaxLabelLength = 127;

// CRC-16, polynomial 0x1021, start 0, most significant bit first, no final XOR.
uint16_t DcsCrc16(const void* bytes, size_t length, uint16_t crc = 0);

struct DcsTokens {
    std::string Label;
    std::array<std::string, kDcsMaxFields> Fields;
    size_t FieldCount = 0;

    const std::string& Field(size_t number) const;  // 1-based; empty beyond the last
    void Clear();
};

// The label of one line (without its line end) as the tokenizer reads it: blanks before it
// skipped, up to the separator or the line's end, at most kDcsMaxLabelLength characters, blanks
// after it trimmed. `separator` is set to the separator's offset (the line's size when it has
// none). A view into the line.
std::string_view DcsLineLabel(std::string_view line, size_t& separator);

// Splits one line (without its line end) into label and fields.
void DcsTokenizeLine(std::string_view line, DcsTokens& tokens);

// Texts equal but for ASCII letter case.
bool DcsEqualsIgnoringCase(std::string_view a, std::string_view b);

// A field is usable when it is neither empty nor starts with "?".
bool DcsFieldUsable(const std::string& field);

// "%d" / "%f": blanks skipped, the longest numeric prefix taken; false when there is none.
bool DcsReadInt(const std::string& field, int32_t& value);
bool DcsReadFloat(const std::string& field, double& value);

struct DcsLineView {
    size_t Start = 0;  // first byte of the line
    size_t End = 0;    // one past its last byte (before CR, LF, RS or NUL)
    bool Binary = false;
    // For binary lines: where the data after "R=" starts.
    size_t DataStart = 0;
};

class DcsLineScanner {
public:
    // The text may start with FS (skipped). The scanner never reads past text.size().
    explicit DcsLineScanner(std::string_view text);

    // The next line; false at the RS that ends the data, at a NUL outside binary data, or at
    // the end of the text.
    bool Next(DcsLineView& line);
    // Offset of the RS that ends the data once reached, npos otherwise.
    size_t GetDataEnd() const { return mDataEnd; }
    // The trace format in force (from the last trace header naming an eye).
    int32_t GetFormat() const { return mFormat; }
    std::string_view Text() const { return mText; }

private:
    std::string_view mText;
    size_t mPos = 0;
    size_t mDataEnd = std::string_view::npos;
    int32_t mFormat = 0;
    bool mEnded = false;
    DcsTokens mTokens;
};

// Offset of the RS that ends the record's data, npos when it has none.
size_t DcsFindDataEnd(std::string_view record);

// CRC over the bytes after FS through the RS that ends the data; -1 when there is no RS.
int32_t DcsRecordCrc(std::string_view record);

// Whether the record's CRC line (after the RS that ends its data) matches its data.
bool DcsCheckRecordCrc(std::string_view record);

// Appends "CRC=%d\r\n" for the record; answers the characters added (none when the record has
// no RS). The record already ends with its RS. Whether a record carries the line is the host-link
// context's CRC flag (DcsContext::WriteCrc).
size_t DcsAppendCrcLine(std::string& destination, std::string_view record);
