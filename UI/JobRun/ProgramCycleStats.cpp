/*
 * Adds the results of a finished cycle to the program's live settings object and to the tool
 * catalogue. The settings counters are changed on the object first and stored by SaveSettings, so
 * that call belongs after the last AddToSetting. The catalogue is fetched through the callback on
 * each call, and a missing catalogue, tool or statistics record means that nothing is counted.
 */
#include "UI/JobRun/ProgramCycleStats.h"

#include <cstring>
#include <utility>

#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"

TProgramCycleStatsBook::TProgramCycleStatsBook(NSetup& setup, std::function<NListOfTools*()> tools)
    : mSetup(setup), mTools(std::move(tools)) {}

void TProgramCycleStatsBook::AddToSetting(const char* key) {
    // Keys are matched by their full text, and an unknown key changes nothing.
    if (std::strcmp(key, "VacuumCount") == 0) {
        mSetup.VacuumCount += 1.0;
    } else if (std::strcmp(key, "VacuumTotalCount") == 0) {
        mSetup.VacuumTotalCount += 1.0;
    } else if (std::strcmp(key, "ProbeTipCount") == 0) {
        mSetup.ProbeTipCount += 1.0;
    } else if (std::strcmp(key, "CycleTotalCount") == 0) {
        mSetup.CycleTotalCount += 1;
    }
}

bool TProgramCycleStatsBook::ToolAt(int32_t position, TTool& tool) const {
    // An empty callback and a null catalogue both end as "no tool here".
    NListOfTools* tools = mTools ? mTools() : nullptr;
    const NTool* found = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    if (found == nullptr) {
        // The caller's tool is left untouched on this path.
        return false;
    }
    tool.type = found->GetType();
    tool.typeName = found->mTypeName.GetValue();
    tool.profileName = found->mProfileName.GetValue();
    return true;
}

void TProgramCycleStatsBook::AddToToolCount(int32_t position, int32_t amount) {
    NListOfTools* tools = mTools ? mTools() : nullptr;
    if (NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr) {
        tool->mCount.SetValue(tool->mCount.GetValue() + amount);
    }
}

bool TProgramCycleStatsBook::AddToMaterialStatistics(int32_t materialId,
                                                     const std::string& typeName,
                                                     const std::string& profileName,
                                                     int32_t amount) {
    NListOfTools* tools = mTools ? mTools() : nullptr;
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    if (materials == nullptr) {
        return false;
    }
    // The cast also gives null for a settings record of another class, so false covers both a
    // missing and an unsuitable record.
    auto* record = dynamic_cast<NMaterialStatistics*>(
        materials->FindSettings(materialId, typeName, profileName, NSettingsType::Statistics));
    if (record == nullptr) {
        return false;
    }
    // Both counters are raised by the same amount.
    record->mCount.SetValue(record->mCount.GetValue() + amount);
    record->mTotalCount.SetValue(record->mTotalCount.GetValue() + amount);
    return true;
}

void TProgramCycleStatsBook::SaveSettings() {
    mSetup.Save();
}
