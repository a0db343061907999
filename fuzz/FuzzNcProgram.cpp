// The CNC's NC program reader: the input is read as a program. A refused program names a line
// of the input and says what is wrong; a read program pairs every loop start with its end.

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/plcsim/NcProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzzsupport::Text(data, size);
    plcsim::NcProgram program;
    plcsim::NcParseError error;
    if (!plcsim::ParseNcProgram(text, program, error)) {
        fuzzsupport::Check(!error.text.empty(), "a refused program says why");
        fuzzsupport::Check(error.line >= 0 && static_cast<size_t>(error.line) <= text.size() + 1,
                           "a refused program names a line of its text");
        return 0;
    }
    using Kind = plcsim::NcBlock::Kind;
    for (size_t i = 0; i < program.blocks.size(); ++i) {
        const plcsim::NcBlock& block = program.blocks[i];
        fuzzsupport::Check(block.line >= 1 && static_cast<size_t>(block.line) <= program.lines,
                           "every block names a line of the program");
        if (block.kind == Kind::kWhile || block.kind == Kind::kEndWhile) {
            fuzzsupport::Check(block.partner < program.blocks.size(), "a loop's partner exists");
            const plcsim::NcBlock& partner = program.blocks[block.partner];
            const Kind expected = block.kind == Kind::kWhile ? Kind::kEndWhile : Kind::kWhile;
            fuzzsupport::Check(partner.kind == expected && partner.partner == i,
                               "a loop's start and end name each other");
        }
    }
    return 0;
}
