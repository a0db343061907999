// The remote terminal's text commands: each line of the input is run as one command line.

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTerminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataFolder();
    fuzzsupport::TerminalSession session;
    const std::string input = fuzzsupport::Text(data, size);
    size_t start = 0;
    while (start <= input.size() && !session.connection.IsCloseRequested()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::string line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        session.connection.ExecuteLine(line);
        session.output.Clear();
        start = end + 1;
    }
    return 0;
}
