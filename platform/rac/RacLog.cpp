/*
 * Passes each diagnostic line to the shared wire logger as racsim's.
 */
#include "platform/rac/RacLog.h"

#include "platform/pvi/wire/SimProgram.h"

namespace racsim {

void LogLine(const std::string& text) {
    wire::LogLine("racsim", text);
}

}  // namespace racsim
