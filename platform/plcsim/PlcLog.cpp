/*
 * Passes each line on to the shared wire logger, labelled "plcsim".
 */
#include "platform/plcsim/PlcLog.h"

#include "platform/pvi/wire/SimProgram.h"

namespace plcsim {

void LogLine(const std::string& text) {
    wire::LogLine("plcsim", text);
}

}  // namespace plcsim
