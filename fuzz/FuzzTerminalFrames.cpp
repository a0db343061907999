// The remote terminal's binary packets: the input arrives as received bytes, first whole, then
// again split in two, as a transport hands over what it read.

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTerminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataFolder();
    const std::string input = fuzzsupport::Text(data, size);
    {
        fuzzsupport::TerminalSession session;
        session.connection.SetBinaryMode();
        NUtils::NIoStream received;
        received.WriteText(input);
        session.connection.ReceiveBinary(received);
    }
    fuzzsupport::TerminalSession session;
    session.connection.SetBinaryMode();
    NUtils::NIoStream received;
    const size_t half = input.size() / 2;
    received.WriteText(input.substr(0, half));
    session.connection.ReceiveBinary(received);
    session.output.Clear();
    received.WriteText(input.substr(half));
    session.connection.ReceiveBinary(received);
    return 0;
}
