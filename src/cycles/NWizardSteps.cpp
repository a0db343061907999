/*
 * Checks a wizard's step table once, at construction, and afterwards only reads it: the estimate
 * and the step runner look a row up by its number, so a gap in the numbering is a valid step that
 * does nothing.
 */
#include "src/cycles/NWizardSteps.h"

#include <stdexcept>
#include <utility>

NWizardSteps::NWizardSteps(std::vector<NWizardStep> rows) : mRows(std::move(rows)) {
    for (size_t i = 0; i < mRows.size(); ++i) {
        // Strictly rising, so duplicates are refused too: 0, 2, 2 throws at the third row.
        if (mRows[i].step < 0 || (i > 0 && mRows[i].step <= mRows[i - 1].step)) {
            throw std::invalid_argument("wizard steps out of order");
        }
    }
}

int32_t NWizardSteps::GetLastStep() const {
    return mRows.empty() ? 0 : mRows.back().step;
}

int32_t NWizardSteps::GetSeconds(int32_t step) const {
    const NWizardStep* row = Find(step);
    return row == nullptr ? 0 : row->seconds;
}

void NWizardSteps::Run(int32_t step, const NLogSource& log) const {
    const NWizardStep* row = Find(step);
    if (row == nullptr) {
        return;
    }
    if (row->text != nullptr) {
        NLog::Write(log, NLogCategory::Cycle, 4, "%s", row->text);
    }
    if (row->action) {
        row->action();
    }
}

const NWizardStep* NWizardSteps::Find(int32_t step) const {
    for (const NWizardStep& row : mRows) {
        if (row.step == step) {
            return &row;
        }
    }
    return nullptr;
}
