/*
 * Walks every material, tool id and page in nested loops and asks the setup system to restore each
 * combination, counting the requests.
 */
#include "UI/Diagnostics/DiagnosticsRestore.h"

#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NLog.h"

int64_t RestoreAllProcessDefaults(NSetup& settings, int32_t pages) {
    static const NLogSource log("DiagnosticsScreen");
    NListOfTools* tools = settings.GetToolCatalogue();
    // A missing tool catalogue also leaves materials null, so the one check below covers both.
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    if (materials == nullptr) {
        return 0;
    }
    const int32_t highest = tools->GetHighestToolId();
    const auto count = static_cast<int32_t>(materials->GetMaterialCount());
    NLog::Write(log, NLogCategory::Ui, 3, "Restore All: %d tools, %d materials, %d pages", highest,
                count, pages);
    // The defaults file is read once for the whole run, not once per restore.
    const NListOfMaterials::TDefaultsHold defaults(*materials);
    int64_t restored = 0;
    for (int32_t m = 0; m < count; ++m) {
        // Ids start at 1 and run to the highest one, so gaps in the numbering are visited and
        // counted too: 2 materials, highest id 3 and 4 pages give 24 restores.
        for (int32_t t = 1; t <= highest; ++t) {
            for (int32_t p = 0; p < pages; ++p) {
                NRestoreRequest request;
                request.toolSelector = -t;
                request.materialIndex = m;
                request.page = p;
                settings.RestoreMaterialDefaults(request);
                ++restored;
            }
        }
    }
    return restored;
}
