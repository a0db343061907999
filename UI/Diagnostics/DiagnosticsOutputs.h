#pragma once
// The output buttons of the diagnostics screen's I/O, Probe and Automation pages as one table:
// each row names the button, its caption, the part operation it calls, the wait it passes, the
// check asked without "Bypass Logic Mode" and the rule for a forced call, and the refresh group
// that enables it. The click of every row runs the same steps (TDiagnosticsForm::ClickOutput);
// the rows that deviate carry their deviation's number.

#include <cstdint>
#include <vector>

class TDiagnosticsMachine;

// How a row's operation waits for the part's new state.
enum class TOutputWait : uint8_t {
    None,  // the operation has no wait
    Yes,
    No,
    UnlessBypassed,  // waits only when not bypassed
};

// When a bypassed click forces the operation.
enum class TOutputForce : uint8_t {
    Bypass,            // exactly when "Bypass Logic Mode" is checked
    BypassDoorClosed,  // only with the front door closed, else the unbypassed path
    BypassTechnician,  // only with a technician type above 0, else the unbypassed path
};

// The click's deviations from the standard steps.
enum class TOutputDeviation : uint8_t {
    None,
    CloseDoor,       // arms the door watchdog when a close was sent; its own failure steps
    OpenDoor,        // stops the watchdog first
    SpindleClamp,    // asks before opening a closed spindle clamp
    ProbeMove,       // collision pre-check of the probe's new position
    Barcode,         // no check and no guard
    Slide,           // only on a loader with a slide (type 0)
    GripperRefresh,  // the loader arm's refresh follows at once
    NoAcknowledge,   // the automation door: no acknowledge after a bypassed click
    PositionToggle,  // the C and spindle position toggles
};

struct TOutputCall {
    bool wait = false;
    bool force = false;
    int32_t chuckForce = 0;
    int32_t index = 0;
};

struct TDiagnosticsOutput {
    const char* control;
    const char* key;
    const char* caption;
    int32_t page;
    int32_t group;
    bool loader;
    TOutputWait wait;
    // Asked without bypass (null: none, the operation runs at once).
    bool (*check)(TDiagnosticsMachine&);
    // The button's enabling without bypass when it differs from the check (null: the check).
    bool (*enabled)(TDiagnosticsMachine&);
    // The button's enabling with bypass (null: always).
    bool (*enabledBypassed)(TDiagnosticsMachine&);
    void (*operate)(TDiagnosticsMachine&, const TOutputCall&);
    TOutputForce force;
    TOutputDeviation deviation;
    // The stopper or gripper the row drives.
    int32_t index;
};

// The rows, in the order of the pages.
const std::vector<TDiagnosticsOutput>& DiagnosticsOutputs();
const TDiagnosticsOutput* FindDiagnosticsOutput(const char* control);
