#pragma once
// A calibration or maintenance wizard's steps, stated once as a table: each row names its step,
// the line the cycle log shows as the step begins, the seconds the screens' estimate counts for
// it and what it does. One stepper runs every wizard's table: the calibration cycle asks the
// wizard for its next step, the wizard hands it to its table.
//
//   SetSteps({{0, "Calibrating C Axis", 0, [this] { PrepareOnDisk(); }},
//             {1, nullptr, 20, [this] { mDiskAngle = FindDiskAngle(); }},
//             {2, nullptr, 40, [this] { MeasureCAxis(); }},
//             {3}});
//
// The rows stand in rising step order. A step without a row does nothing and takes no time; the
// last row's step is the wizard's last step (the one that ends it, often a row of its own that
// does nothing). A table that is not in rising order is refused (std::invalid_argument).
//
// Threads: built in the wizard's constructor, read-only afterwards; steps run on the cycle's
// thread, the seconds are read from the screens' threads too.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "src/utils/core/NLog.h"

struct NWizardStep {
    // A row as the tables write it: `{step}`, `{step, text, seconds}` or with its action.
    NWizardStep(int32_t rowStep, const char* rowText = nullptr, int32_t rowSeconds = 0,
                std::function<void()> rowAction = {})
        : step(rowStep), text(rowText), seconds(rowSeconds), action(std::move(rowAction)) {}

    int32_t step = 0;
    // Logged in the cycle log (level 4) as the step begins; none when null.
    const char* text = nullptr;
    // The step's expected duration, seconds.
    int32_t seconds = 0;
    // What the step does; a step without one only logs its text.
    std::function<void()> action;
};

class NWizardSteps {
public:
    NWizardSteps() = default;
    explicit NWizardSteps(std::vector<NWizardStep> rows);

    // The last row's step; 0 for an empty table.
    int32_t GetLastStep() const;
    // The step's seconds, 0 for a step without a row.
    int32_t GetSeconds(int32_t step) const;
    // Logs the step's text as `log`, then runs its action; a step without a row does nothing.
    // The action's exceptions pass to the caller.
    void Run(int32_t step, const NLogSource& log) const;

private:
    const NWizardStep* Find(int32_t step) const;

    std::vector<NWizardStep> mRows;
};
