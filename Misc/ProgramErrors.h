#pragma once
// The program-wide error handler as every screen and helper reaches it. Start-up installs the
// handler once it has built it and takes it out again before deleting it. A report made while
// no handler is installed (the settings are read before the error handler exists) is written
// to the log with its code and source instead of calling a handler that is not there.

#include <cstdint>
#include <vector>

#include "src/utils/core/NErrorHandlerBase.h"

namespace NProgramErrors {

// Installs the handler (nullptr takes it out). Waits until no report is running through the
// previous one, so the previous handler may be deleted as soon as this returns; it must
// therefore not be called from inside a report.
void SetHandler(NErrorHandlerBase* handler);

// Reports through the installed handler and answers the operator's choice; without a handler
// logs the report and answers 1 (OK). Safe from any thread.
int Report(int32_t code, uint32_t buttons, const char* file, int32_t line,
           const std::vector<NReportArg>& args = {});

}  // namespace NProgramErrors
