#pragma once
// What the base library and the PLC layer hand to the server runtime above them: log lines for
// the server log and boxes for the host's message-box callback. The runtime installs its
// handlers when the library starts; until then log lines go nowhere and a box is only logged.
// Handlers may be called from any thread.

#include <functional>
#include <string>

namespace Corvan {

// (log option, code, text)
using TServerLogHandler = std::function<void(int, int, const std::string&)>;
// (code, text, flags) -> the answer of the box
using TServerMessageBoxHandler = std::function<int(int, const std::string&, int)>;

void SetServerLogHandler(TServerLogHandler handler);
void SetServerMessageBoxHandler(TServerMessageBoxHandler handler);

// One line for the server log (the PLC layer uses option 2 and code 0).
void LogServerMessage(int logOption, int code, const std::string& text);
// A box for the operator; answers 0 when no handler is installed.
int ServerMessageBox(int code, const std::string& text, int flags);

}  // namespace Corvan
