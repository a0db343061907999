#pragma once
// The material catalogue: the ordered list of materials and the ordered list of every settings
// record of every material, with "MaterialCount" and "MaterialDefaultsType". It owns
// "materials.xml" as a whole, builds it from "MaterialDefaults.xml" when it is missing, and
// loads the materials' part of "counters.xml". Used on the UI thread only; the setup system's
// own thread reads the registered parameters under the setup lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupAddress.h"

class NListOfTools;
class NSetupSystem;
class NTool;
namespace NUtils {
class NXmlDocument;
}

class NListOfMaterials {
public:
    // The most materials the catalogue holds (the limit of "MaterialCount").
    static constexpr int32_t kMaxMaterials = 250;
    // The error number of a refused 251st material.
    static constexpr int32_t kCatalogueFull = 6450;

    // Builds the catalogue and loads its files; the tool catalogue must hold all its tools.
    explicit NListOfMaterials(NListOfTools* tools);
    // Deletes the materials and records, withdrawing their parameters from the setup system
    // first; saves nothing.
    ~NListOfMaterials();
    NListOfMaterials(const NListOfMaterials&) = delete;
    NListOfMaterials& operator=(const NListOfMaterials&) = delete;

    // Appends the material and sets "MaterialCount" silently. A material beyond the 250th is
    // refused: it is withdrawn and destroyed, and NException kCatalogueFull is thrown, since a
    // count above the limit would make the next start read no material at all.
    NMaterial* AddMaterial(std::unique_ptr<NMaterial> material);
    NMaterialSettings* AddSettings(std::unique_ptr<NMaterialSettings> settings);

    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(mMaterials.size()); }
    NMaterial* GetMaterialAt(uint32_t index) const { return mMaterials[index].get(); }
    NMaterial* FindMaterial(int32_t number) const;
    NMaterialSettings* FindSettings(int32_t materialNumber, const std::string& toolType,
                                    const std::string& toolProfile, int32_t settingsType) const;
    bool IsNameUsed(const std::string& name, uint32_t index) const;
    const std::vector<std::unique_ptr<NMaterialSettings>>& GetSettings() const { return mSettings; }

    // Adds a copy of material `model`: a fresh material (`number` -1) with a new name and new
    // LMATID codes, or a renumbered copy keeping every value. Throws kCatalogueFull when the
    // catalogue is full. Saves nothing.
    void CreateMaterial(int32_t number, int32_t model);
    // Removes the material and copies each following one a number down, then writes every setup
    // file once, so the files on disk show either the old or the new numbering.
    void RemoveMaterial(int32_t number);
    void ResetStatistics();

    double GetUsageAtPosition(int32_t position) const;
    double GetUsageOfTool(int32_t toolId) const;

    void ReadDefaultTypes(std::vector<std::string>& names) const;
    // Keeps "MaterialDefaults.xml" read while it lives, so that a batch of BuildFromDefaults
    // (Restore All) reads the file once instead of once per call. Holds nest; the file is read
    // afresh by the first call after the outermost one ends.
    class TDefaultsHold {
    public:
        explicit TDefaultsHold(NListOfMaterials& list);
        ~TDefaultsHold();
        TDefaultsHold(const TDefaultsHold&) = delete;
        TDefaultsHold& operator=(const TDefaultsHold&) = delete;

    private:
        NListOfMaterials& mList;
    };
    // Without a hold each call reads the file.
    // Takes values back from a defaults set: `defaultsType` is its index in the defaults file,
    // -1 for the set "MaterialDefaultsType" chooses.
    void BuildFromDefaults(const std::string& toolTypeName, const std::string& toolProfileName,
                           int32_t index, const std::string& settingsTypeName,
                           const std::string& key, int32_t defaultsType = -1);

    // The first code from `start` up that no material uses as any of its three LMATID codes and
    // that is not among `alsoTaken` (codes just given to a material not yet in the list).
    double NextFreeLmatid(double start, const std::vector<double>& alsoTaken = {}) const;
    std::string MakeNewName() const;
    void CreateToolSettings(int32_t materialNumber, const NTool& tool);

    NIntParam mMaterialCount;
    NIntParam mMaterialDefaultsType;

private:
    bool BuildFromDefaultsFile();
    // Takes every material and record out again, and the count and defaults type back to their
    // built-in values, without marking anything for saving.
    void DropAllUnsaved();
    // Withdraws every record and material from the setup system and lets them go.
    void UnregisterEntries();
    std::string SetupPath(const std::string& name) const;
    void DeleteWithoutSaving(int32_t number);
    double UsageOf(const NTool* tool) const;

    std::vector<std::unique_ptr<NMaterial>> mMaterials;
    std::vector<std::unique_ptr<NMaterialSettings>> mSettings;
    NLogSource mLog{"ListOfMaterials"};
    NSetupAddress mMaterialsAddress{"materials.xml:/"};
    NSetupAddress mCountersAddress{"counters.xml:/"};
    NListOfTools* mTools;
    NSetupSystem* mSetup;
    // The defaults file as read when the outermost hold began; null while none is held.
    std::unique_ptr<NUtils::NXmlDocument> mHeldDefaults;
    int32_t mDefaultsHolds = 0;
};
