#include "platform/plcsim/NcProgram.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace plcsim {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number (optional sign, digits, optional decimals) at text[pos].
bool ReadNumber(const std::string& text, size_t& pos, double& value) {
    const size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    bool digits = false;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
        digits = true;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
            digits = true;
        }
    }
    if (!digits)
        return false;
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, text.data() + pos, value);
    return ec == std::errc() && ptr == text.data() + pos;
}

// A whole number within what the codes and R variables can be (a huge one is no code at all).
bool IsInteger(double value) {
    return std::fabs(value) < 1e9 && value == std::trunc(value);
}

// A word's value as the error names it: whole numbers without a decimal point.
std::string WordValueText(double value) {
    if (IsInteger(value))
        return std::to_string(static_cast<long>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int AxisSlot(char letter) {
    switch (letter) {
        case 'X':
            return 0;
        case 'Y':
            return 1;
        case 'Z':
            return 2;
        case 'A':
        case 'B':
            return 3;
        case 'C':
            return 4;
        default:
            return -1;
    }
}

class LineReader {
public:
    LineReader(const std::string& line, int number) : mLine(line), mNumber(number) {}

    bool Read(NcBlock& block, std::string& why) {
        block = NcBlock{};
        block.line = mNumber;
        if (mLine[0] == '$')
            return ReadLoopWord(block, why);
        size_t pos = 0;
        while (pos < mLine.size()) {
            const char c = mLine[pos];
            if (c == ' ' || c == '\t') {
                ++pos;
                continue;
            }
            if (IsLower(c))
                return Fail(why, std::string("lower-case letter '") + c + "'");
            if (!IsUpper(c))
                return Fail(why, std::string("unexpected character '") + c + "'");
            ++pos;
            if (c == 'R')
                return ReadAssignment(block, pos, why);
            double value = 0.0;
            if (!ReadNumber(mLine, pos, value))
                return Fail(why, std::string("the word ") + c + " has no number");
            if (!Word(block, c, value, why))
                return false;
            if (c == 'G' && (value == 801 || value == 802))
                return true;  // spline words of converted programs: the rest of the line goes
        }
        return true;
    }

private:
    bool Fail(std::string& why, const std::string& text) {
        why = text;
        return false;
    }

    bool ReadLoopWord(NcBlock& block, std::string& why) {
        std::string word;
        size_t pos = 0;
        while (pos < mLine.size() && mLine[pos] != ' ')
            word.push_back(mLine[pos++]);
        while (pos < mLine.size() && mLine[pos] == ' ')
            ++pos;
        const std::string rest = mLine.substr(pos);
        if (word == "$ENDWHILE" && rest.empty()) {
            block.kind = NcBlock::Kind::kEndWhile;
            return true;
        }
        if (word == "$WHILE" && rest.size() == 2 && rest[0] == 'R' && rest[1] >= '1' &&
            rest[1] <= '9') {
            block.kind = NcBlock::Kind::kWhile;
            block.variable = rest[1] - '0';
            return true;
        }
        return Fail(why, "unknown statement '" + mLine + "'");
    }

    bool ReadAssignment(NcBlock& block, size_t pos, std::string& why) {
        if (pos + 1 >= mLine.size() || mLine[pos] < '1' || mLine[pos] > '9' ||
            mLine[pos + 1] != '=')
            return Fail(why, "an R variable is R1..R9 followed by '='");
        block.kind = NcBlock::Kind::kAssign;
        block.variable = mLine[pos] - '0';
        pos += 2;
        double value = 0.0;
        if (!ReadNumber(mLine, pos, value) || !IsInteger(value))
            return Fail(why, "an R variable takes an integer");
        while (pos < mLine.size() && mLine[pos] == ' ')
            ++pos;
        if (pos != mLine.size())
            return Fail(why, "nothing may follow an R assignment");
        block.value = static_cast<int>(value);
        return true;
    }

    bool Word(NcBlock& block, char letter, double value, std::string& why) {
        const int slot = AxisSlot(letter);
        if (slot >= 0) {
            if ((block.axisMask & (1u << slot)) != 0)
                return Fail(why, std::string("the axis ") + letter + " is named twice");
            block.axisMask |= 1u << slot;
            block.axes[slot] = value;
            return true;
        }
        switch (letter) {
            case 'N':
                return IsInteger(value) ? true : Fail(why, "N takes an integer");
            case 'G': {
                if (!IsInteger(value))
                    return Fail(why, "G takes an integer");
                const int g = static_cast<int>(value);
                if (g == 0 || g == 1) {
                    if (block.motion >= 0)
                        return Fail(why, "two motion words in one block");
                    block.motion = g;
                } else if (g == 92) {
                    block.setOffsets = true;
                } else if (g == 93 || g == 94) {
                    block.feedMode = g;
                } else if (g != 801 && g != 802) {
                    return Fail(why, "unsupported G" + std::to_string(g));
                }
                return true;
            }
            case 'F':
                if (block.feed)
                    return Fail(why, "F is named twice");
                block.feed = value;
                return true;
            case 'S':
                if (block.speed)
                    return Fail(why, "S is named twice");
                if (value < 0)
                    return Fail(why, "S is not negative");
                block.speed = value;
                return true;
            case 'M':
                if (!IsInteger(value) || !IsKnownMCode(static_cast<int>(value)))
                    return Fail(why, "unsupported M-code M" + WordValueText(value));
                block.mcodes.push_back(static_cast<int>(value));
                return true;
            default:
                return Fail(why, std::string("unsupported word ") + letter);
        }
    }

    const std::string& mLine;
    int mNumber;
};

}  // namespace

bool IsKnownMCode(int code) {
    return code == 30 || (code >= 200 && code <= 217);
}

bool ParseNcProgram(const std::string& text, NcProgram& program, NcParseError& error) {
    program.blocks.clear();
    program.lines = 0;
    std::vector<size_t> openLoops;
    int feedMode = 94;
    bool motionKnown = false;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (static_cast<size_t>(number) > kMaxNcLines) {
            error = {number, "more than " + std::to_string(kMaxNcLines) + " lines"};
            return false;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxNcLineLength) {
            error = {number,
                     "line longer than " + std::to_string(kMaxNcLineLength) + " characters"};
            return false;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        line.erase(0, line.find_first_not_of(" \t"));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        NcBlock block;
        std::string why;
        if (!LineReader(line, number).Read(block, why)) {
            error = {number, why};
            return false;
        }
        if (block.kind == NcBlock::Kind::kWhile) {
            openLoops.push_back(program.blocks.size());
        } else if (block.kind == NcBlock::Kind::kEndWhile) {
            if (openLoops.empty()) {
                error = {number, "$ENDWHILE without $WHILE"};
                return false;
            }
            block.partner = openLoops.back();
            program.blocks[openLoops.back()].partner = program.blocks.size();
            openLoops.pop_back();
        } else if (block.kind == NcBlock::Kind::kWords) {
            if (block.feedMode > 0)
                feedMode = block.feedMode;
            if (block.motion >= 0)
                motionKnown = true;
            if (block.feed && feedMode == 93 && *block.feed <= 0) {
                error = {number, "F must be above 0 in inverse-time mode (G93)"};
                return false;
            }
            if (block.axisMask != 0 && !block.setOffsets && !motionKnown) {
                error = {number, "axis words without G00 or G01"};
                return false;
            }
            if (block.setOffsets && block.motion >= 0) {
                error = {number, "G92 and a motion in one block"};
                return false;
            }
        }
        program.blocks.push_back(std::move(block));
    }
    if (!openLoops.empty()) {
        error = {program.blocks[openLoops.back()].line, "$WHILE without $ENDWHILE"};
        return false;
    }
    program.lines = static_cast<size_t>(number);
    return true;
}

}  // namespace plcsim
