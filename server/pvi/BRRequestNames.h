#pragma once
// The names of the PLC request codes, for the server log and the monitor.

#include <string>

namespace Corvan {

// The name of the code from the table of 87, or "Request<code>" for a code not in it.
std::string RequestName(int code);

}  // namespace Corvan
