#pragma once
// plcsim's diagnostic lines (connections, refused frames) on standard error.

#include <string>

namespace plcsim {

void LogLine(const std::string& text);

}  // namespace plcsim
