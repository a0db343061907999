#pragma once
// racsim's diagnostic lines (connections, refused frames and values) on standard error.

#include <string>

namespace racsim {

void LogLine(const std::string& text);

}  // namespace racsim
