#pragma once
// The diagnostics screen's outputs by hand: the click of a row of the output table (the same
// steps for every row, with the row's deviation), the lens clamp's close and open, the chuck's
// vacuum and air, the front door's close watchdog and the C-axis and spindle position toggles.
// Without "Bypass Logic Mode" a row runs only when its check allows it; with it the operation is
// forced and the PLC's errors are acknowledged after it. GUI thread only.

#include <cstdint>

class CMsgBox;
class TDiagnosticsForm;
class TDiagnosticsMachine;
struct TDiagnosticsOutput;

namespace NShell {
class TFormTimer;
}

class TOutputCommands {
public:
    // `machine` may be null (the clicks do nothing). The watchdog is the screen's timer.
    TOutputCommands(TDiagnosticsForm& form, TDiagnosticsMachine* machine);
    TOutputCommands(const TOutputCommands&) = delete;
    TOutputCommands& operator=(const TOutputCommands&) = delete;

    // The messages the clicks show (with the screen's texts, where the frame makes them).
    void CreateMessages();

    // One click of an output button (the table's row); also what each button's click runs.
    void ClickOutput(const TDiagnosticsOutput& output);
    void CloseClamp();
    void OpenClamp();
    // 0 vacuum on, 1 vacuum off, 2 air on, 3 air off.
    void ChuckVacuumOrAir(int32_t which);
    // The front door did not report closed within the watchdog's time: it is opened again.
    void DoorCloseTimeout();

    NShell::TFormTimer* GetDoorWatchdog() const { return mDoorWatchdog; }
    // Which way the position toggles move next: true to the loading position.
    bool GetCAxisToggle() const { return mCAxisToggle; }
    bool GetSpindleToggle() const { return mSpindleToggle; }

private:
    void TogglePosition(const TDiagnosticsOutput& output);
    // Runs the row's operation (or skips it), with its watchdog and its failure steps.
    void Operate(const TDiagnosticsOutput& output, bool bypass);
    // Acknowledges the PLC's errors after a forced click, and logs it.
    void AcknowledgeForced(const char* control);
    void FocusStatusBar();

    TDiagnosticsForm& mForm;
    TDiagnosticsMachine* mMachine;
    NShell::TFormTimer* mDoorWatchdog = nullptr;
    CMsgBox* mProbeCollide = nullptr;
    CMsgBox* mSpindleChuck = nullptr;
    bool mCAxisToggle = true;
    bool mSpindleToggle = true;
};
