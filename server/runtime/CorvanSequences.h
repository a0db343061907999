#pragma once
// The multi-step machine operations: the reset (the machine's way back to a safe, known state),
// the stop, the start of a lens process, tool change and tool preset, probe calibration and
// probe reset, the clean position, the loader steps and the home-switch test. Each constructor
// looks at the machine once, when the command is prepared, and builds its list of children from
// what it sees; the sequence then steps like any action (on the command thread).

#include <memory>
#include <string>

#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

class TCorvanNCProgram;

class TCorvanActionSequenceReset : public TCorvanActionSequence {
public:
    TCorvanActionSequenceReset(bool openDoor, bool lensClamped, bool vacuumOn,
                               bool acknowledgeStrategy, bool resetLoader,
                               bool prepareNCProgramFile);
    ~TCorvanActionSequenceReset() override;
    void Execute() override;
    // Whether the machine differs from the targets of this reset (the reason is logged).
    bool ResetNeeded() const;

private:
    std::unique_ptr<TCorvanNCProgram> FResetProgram;  // until a child takes it over
    bool FResetLoader;
    bool FOpenDoor;
    bool FLensClamped;
    bool FVacuumOn;
};

class TCorvanActionSequenceStop : public TCorvanActionSequence {
public:
    TCorvanActionSequenceStop();
};

class TCorvanActionSequenceStartLensProcess : public TCorvanActionSequence {
public:
    TCorvanActionSequenceStartLensProcess(bool vacuumOn, const std::string& msg);
    void Execute() override;
};
// The pressure of a text "CHUCK=<integer>" (prefix without regard to case); false otherwise.
bool ParseChuckPressure(const std::string& msg, int32_t& pressure);

class TCorvanActionSequenceChangeTool : public TCorvanActionSequence {
public:
    explicit TCorvanActionSequenceChangeTool(int32_t tool);
};

class TCorvanActionSequencePresetAllTools : public TCorvanActionSequence {
public:
    // Tool t (1..7) is selected by bit 7 - t (tool 1 = 64, tool 7 = 1); 0 means all.
    explicit TCorvanActionSequencePresetAllTools(int32_t toolsMask);
};

class TCorvanActionSequencePresetSingleTool : public TCorvanActionSequence {
public:
    explicit TCorvanActionSequencePresetSingleTool(int32_t tool);
};

class TCorvanActionSequenceCalibrateProbes : public TCorvanActionSequence {
public:
    TCorvanActionSequenceCalibrateProbes();
};

class TCorvanActionSequenceResetProbes : public TCorvanActionSequence {
public:
    TCorvanActionSequenceResetProbes();
};

class TCorvanActionSequenceMoveToCleanPosition : public TCorvanActionSequence {
public:
    TCorvanActionSequenceMoveToCleanPosition();
};

class TCorvanActionSequenceAutomationLoadUnload : public TCorvanActionSequence {
public:
    explicit TCorvanActionSequenceAutomationLoadUnload(
        const TCorvanAutomationLoadUnloadParameters& parameters);
};

class TCorvanActionSequenceAutomationLoadPosition : public TCorvanActionSequence {
public:
    TCorvanActionSequenceAutomationLoadPosition();
};

class TCorvanActionSequenceAutomationCommandStart : public TCorvanActionSequence {
public:
    TCorvanActionSequenceAutomationCommandStart();
};

class TCorvanActionSequenceUnclampLens : public TCorvanActionSequence {
public:
    TCorvanActionSequenceUnclampLens();
};

class TCorvanActionOpenToolStorageSequence : public TCorvanActionSequence {
public:
    TCorvanActionOpenToolStorageSequence();
};

class TCorvanActionCloseToolStorageSequence : public TCorvanActionSequence {
public:
    TCorvanActionCloseToolStorageSequence();
};

class TCorvanActionSequenceTestHomeSwitch : public TCorvanActionSequence {
public:
    explicit TCorvanActionSequenceTestHomeSwitch(int axis);
};

}  // namespace Corvan
