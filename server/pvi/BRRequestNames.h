#pragma once
// The names of the PLC request codes, for the server log and the monitor.

#include <string>
#include <utility>
#include <vector>

namespace Corvan {

// The name of the code from the table of 87, or "Request<code>" for a code not in it.
std::string RequestName(int code);
// The 87 (code, name) pairs in table order (rising codes), for lists of every request.
const std::vector<std::pair<int, const char*>>& RequestTable();

}  // namespace Corvan
