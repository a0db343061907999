/*
 * Answers the job screen's questions about tools and materials from the settings object passed in,
 * whose tool table says what is set up and whose catalogue describes the tools themselves. The
 * catalogue pointer is fetched again on every call and may be null, in which case lookups give 0,
 * false or an empty list. The two base-class searches go through the virtual methods, so they work
 * for any implementation. The operation mode lives in the run settings once these are attached,
 * otherwise in a member here.
 */
#include "UI/JobScreen/JobEnvironment.h"

#include "UI/Screens/RunSettings.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"

// The lowest matching position wins. A negative profile matches on type alone. Since an empty
// position reports type 0, asking for type 0 finds the first empty one.
int32_t TJobEnvironment::FindPosition(int32_t type, int32_t profile) const {
    for (int32_t position = 1; position <= 7; ++position) {
        if (ToolType(position) == type && (profile < 0 || ToolProfile(position) == profile)) {
            return position;
        }
    }
    return 0;
}

std::string TJobEnvironment::MaterialName(int32_t id) const {
    // Ids can have gaps, so the id is compared with each entry's number and not used as an index.
    for (const auto& [number, name] : Materials()) {
        if (number == id) {
            return name;
        }
    }
    return std::string();
}

TProgramJobEnvironment::TProgramJobEnvironment(NSetup& setup) : mSetup(setup) {}

int32_t TProgramJobEnvironment::OperationMode() const {
    return mRunSettings != nullptr ? mRunSettings->operationMode.load() : mOperationMode.load();
}

void TProgramJobEnvironment::SetOperationMode(int32_t mode) {
    if (mRunSettings != nullptr) {
        mRunSettings->operationMode.store(mode);
        // Loop mode follows the operation mode: 1 turns it on, any other mode turns it off.
        mRunSettings->cycleLoopMode.store(mode == 1);
    } else {
        mOperationMode.store(mode);
    }
}

int32_t TProgramJobEnvironment::ToolType(int32_t position) const {
    // Positions count from 1 but the table from 0, so position 3 reads index 2. Out of range gives
    // 0, the same as an empty position.
    return position >= 1 && position <= NSetup::kPositions ? mSetup.ToolTypes[position - 1] : 0;
}

int32_t TProgramJobEnvironment::ToolProfile(int32_t position) const {
    return position >= 1 && position <= NSetup::kPositions ? mSetup.ToolProfiles[position - 1] : 0;
}

bool TProgramJobEnvironment::IsToolInstalledAt(int32_t position) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    return tools != nullptr && position >= 1 && tools->GetToolAtPosition(position) != nullptr;
}

double TProgramJobEnvironment::ToolCutRadius(int32_t position) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    return tool != nullptr ? tool->GetCutRadius() : 0.0;
}

double TProgramJobEnvironment::ToolFluteLength(int32_t position) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    return tool != nullptr ? tool->GetFluteLength() : 0.0;
}

bool TProgramJobEnvironment::CatalogueHasToolAt(int32_t type, int32_t profile,
                                                int32_t position) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->FindTool(type, profile) : nullptr;
    return tool != nullptr && tool->GetPosition() == position;
}

std::vector<std::pair<int32_t, std::string>> TProgramJobEnvironment::Materials() const {
    std::vector<std::pair<int32_t, std::string>> list;
    NListOfTools* tools = mSetup.GetToolCatalogue();
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    if (materials == nullptr) {
        return list;
    }
    const int32_t count = static_cast<int32_t>(materials->GetMaterialCount());
    for (int32_t id = 1; id <= count; ++id) {
        // A missing id is skipped without renumbering: with a count of 3 and nothing at 2, the
        // list holds 1 and 3.
        if (const NMaterial* material = materials->FindMaterial(id)) {
            list.emplace_back(id, material->mName.GetValue());
        }
    }
    return list;
}

bool TProgramJobEnvironment::HasMaterial(int32_t id) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    return materials != nullptr && materials->FindMaterial(id) != nullptr;
}

bool TProgramJobEnvironment::HasSettingsForTool(int32_t position, int32_t materialId,
                                                bool fullRim) const {
    NListOfTools* tools = mSetup.GetToolCatalogue();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    // A non-null tool implies a non-null catalogue, so this one test guards the call.
    return tool != nullptr && tools->HasSettingsForTool(fullRim, tool, materialId);
}

NListOfTools* TProgramJobEnvironment::ToolCatalogue() const {
    return mSetup.GetToolCatalogue();
}
