#pragma once
// The NC programs the CNC runs: the reader of the G-code subset that the server and Tarvo write
// (G00, G01, G92, G93, G94, G801/G802, F, S, X Y Z A B C, M-codes, the R1=1 / $WHILE R1 /
// $ENDWHILE warm-up loop). A program is read whole when it is selected; a syntax error names
// the file and the line.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plcsim {

// Axis slots of a block: X, Y, Z, the B axis (written A or B), C.
constexpr int kNcAxes = 5;

struct NcBlock {
    enum class Kind { kWords, kWhile, kEndWhile, kAssign };
    Kind kind = Kind::kWords;
    int line = 0;  // 1-based line of the file

    // kWhile, kEndWhile: the matching block; kWhile, kAssign: the R variable (1..9).
    size_t partner = 0;
    int variable = 0;
    int value = 0;

    int motion = -1;          // 0 or 1 when the block names G00 or G01
    int feedMode = -1;        // 93 or 94 when named
    bool setOffsets = false;  // G92
    unsigned axisMask = 0;    // bit i: axis slot i named
    std::array<double, kNcAxes> axes{};
    std::optional<double> feed;
    std::optional<double> speed;
    std::vector<int> mcodes;
};

struct NcProgram {
    std::string name;
    std::vector<NcBlock> blocks;
    size_t lines = 0;
};

struct NcParseError {
    int line = 0;
    std::string text;
};

constexpr size_t kMaxNcLineLength = 255;
constexpr size_t kMaxNcLines = 1000000;

// The M-codes the CNC knows.
bool IsKnownMCode(int code);

// Reads a program's text. On failure the error names the line and what is wrong.
bool ParseNcProgram(const std::string& text, NcProgram& program, NcParseError& error);

}  // namespace plcsim
