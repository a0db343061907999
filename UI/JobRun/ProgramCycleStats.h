#pragma once
// The book of a finished cycle over the program's own objects: the settings (saved) and the tool
// catalogue (tool counters and material statistics). GUI thread of the job screen.

#include <cstdint>
#include <functional>
#include <string>

#include "UI/JobRun/CycleStats.h"

class NListOfTools;
class NSetup;

// A finished cycle's book over the settings (saved) and the tool catalogue (tool counters and
// material statistics).
class TProgramCycleStatsBook : public TCycleStatsBook {
public:
    TProgramCycleStatsBook(NSetup& setup, std::function<NListOfTools*()> tools);
    void AddToSetting(const char* key) override;
    bool ToolAt(int32_t position, TTool& tool) const override;
    void AddToToolCount(int32_t position, int32_t amount) override;
    bool AddToMaterialStatistics(int32_t materialId, const std::string& typeName,
                                 const std::string& profileName, int32_t amount) override;
    void SaveSettings() override;

private:
    NSetup& mSetup;
    std::function<NListOfTools*()> mTools;
};
