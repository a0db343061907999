#pragma once
// The controls of the diagnostics screen's I/O, Probe and Automation pages, placed as designed:
// the output rows with their state check boxes, the machine's states, the probe values, the
// loader's buttons. Their clicks go to the screen's parts (outputs, service, cycles, loader
// tests); the Burn-In, Cycle, Timing and Error Log pages are built by their parts.

class QWidget;
class TDiagnosticsForm;

namespace NDiagnosticsPages {

void CreateIoPage(TDiagnosticsForm& form, QWidget* page);
void CreateProbePage(TDiagnosticsForm& form, QWidget* page);
void CreateAutomationPage(TDiagnosticsForm& form, QWidget* page);

}  // namespace NDiagnosticsPages
