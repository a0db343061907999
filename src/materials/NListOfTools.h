#pragma once
// The catalogue of every tool the machine knows: a fixed, built-in list of tools whose stored
// values come from "tools.xml" and "counters.xml". It answers which tool has an identity, which
// sits in a holder position, which installed tool is the cutter, the mill or the polish wheel,
// which installed tool fits a requested size and which installed polish wheel polishes a
// material. It creates and owns the material catalogue.
//
// The set of tools never changes after construction, so the searches of other threads only read
// the map; the tools' parameters guard themselves.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "src/materials/NTool.h"
#include "src/utils/core/NLog.h"

class NListOfMaterials;
class NSetupSystem;

class NListOfTools {
public:
    // The error number of a mill search that finds no installed mill.
    static constexpr int32_t kNoMillInstalled = 6408;
    // The value of an unset selection (a tool position, a tool size).
    static constexpr int32_t kUnset = 1515870810;

    // Builds the built-in tools, reading "tools.xml", then the material catalogue, which reads
    // "materials.xml" and "counters.xml". The tool store passes 7 positions.
    explicit NListOfTools(uint32_t positionCount, NSetupSystem* setup);
    ~NListOfTools();
    NListOfTools(const NListOfTools&) = delete;
    NListOfTools& operator=(const NListOfTools&) = delete;

    // Files the tool under its "ToolID", registers it and draws its outline. A tool filed under
    // the same identity before is replaced.
    void AddTool(std::unique_ptr<NTool> tool);
    void DeleteAllTools();

    uint32_t GetPositionCount() const { return mPositionCount; }
    NListOfMaterials* GetMaterials() const { return mMaterials.get(); }
    NSetupSystem& GetSetupSystem() const { return *mSetup; }

    NTool* GetTool(int32_t toolId) const;
    NTool* FindTool(int32_t type, int32_t profile) const;
    NTool* FindToolByNames(const std::string& typeName, const std::string& profileName) const;
    NTool* GetToolAtPosition(int32_t position) const;
    bool IsPositionUsed(int32_t position) const { return GetToolAtPosition(position) != nullptr; }
    int32_t GetHighestToolId() const;
    NTool* GetFirstInstalledTool() const;
    NTool* GetInstalledCutter() const { return GetInstalledOfType(NToolType::Cutter); }
    NTool* GetInstalledCorvanTool() const { return GetInstalledOfType(NToolType::Corvan); }
    NTool* GetInstalledPolishTool() const { return GetInstalledOfType(NToolType::Polish); }
    NTool* GetInstalledSafetyBevelTool() const {
        return GetInstalledOfType(NToolType::SafetyBevel);
    }
    NTool* GetInstalledDrillMill() const;
    // Throws NException 6408 when no mill is installed.
    NTool* GetInstalledMill() const;

    // The installed cutting tool whose size is nearest to the request without exceeding it.
    // Only tools that cut to a size answer (cutters, Corvan tools, mills): a polish wheel,
    // groover, drill or safety-bevel tool never does.
    NTool* FindToolForSize(int32_t size) const;
    NTool* FindToolForSizeByBevel(int32_t size, bool byBevel) const;
    NTool* FindCutterOrMillForSize(int32_t size) const;

    // The installed polish wheel whose dry-polish settings for the material are switched on.
    void FindSettingsForTool(bool pairedOnly, const NTool* tool, int32_t materialId,
                             NTool*& out) const;
    void FindSettingsForToolWithFallback(bool pairedOnly, const NTool* tool, int32_t materialId,
                                         NTool*& out) const;
    bool HasSettingsForTool(bool pairedOnly, const NTool* tool, int32_t materialId) const;

private:
    enum class SizeRule { Front, Bevel, CutterOrMill };
    NTool* FindForSize(int32_t size, SizeRule rule, bool millNeedsFlag) const;
    NTool* GetInstalledOfType(int32_t type) const;
    bool PolishUseIsOn(const NTool* wheel, int32_t materialId) const;
    void BuildCatalogue();

    std::map<int32_t, std::unique_ptr<NTool>> mTools;
    NLogSource mLog{"ListOfTools"};
    uint32_t mPositionCount;
    NSetupSystem* mSetup;
    std::unique_ptr<NListOfMaterials> mMaterials;
};
