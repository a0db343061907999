/*
 * Sends each machine error along one path: Guarded runs an action, and a caught NException is
 * logged first and then reported by its number under the screen's error source.
 */
#include "UI/Diagnostics/DiagnosticsReport.h"

#include "Misc/ProgramErrors.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace NDiagnostics {

const NLogSource& Log() {
    static const NLogSource source("DiagnosticsScreen");
    return source;
}

int ReportError(int32_t code, uint32_t buttons) {
    return NProgramErrors::Report(code, buttons, TDiagnosticsForm::kErrorSource, __LINE__);
}

// Exceptions of other types pass through to the caller.
void Guarded(const char* what, const std::function<void()>& action) {
    try {
        action();
    } catch (const NException& e) {
        NLog::Write(Log(), NLogCategory::Ui, 2, "%s failed: %d", what, e.GetNumber());
        ReportError(e.GetNumber());
    }
}

}  // namespace NDiagnostics
