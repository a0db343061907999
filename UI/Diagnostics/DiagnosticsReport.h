#pragma once
// What the diagnostics screen's parts share to tell a failure: the screen's log source, the
// report of a machine or program error by its number (under the screen's source), and a hand
// action whose machine error is logged and reported instead of thrown past the screen.

#include <cstdint>
#include <functional>

class NLogSource;

namespace NDiagnostics {

const NLogSource& Log();
// Reports the error of the number; answers the button the operator pressed.
int ReportError(int32_t code, uint32_t buttons = 0);
void Guarded(const char* what, const std::function<void()>& action);

}  // namespace NDiagnostics
