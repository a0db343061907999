#pragma once
// The program's settings object: every value of "setup/optoparams.ini" as a plain public field
// (integers 32-bit, reals held as 32-bit floats, texts in fixed arrays), the table of the tool
// kind and profile at each of the seven holder positions, the version texts, and the queries
// the screens ask about the installed tools and the material defaults. One instance lives for
// the whole program (Program()); the screens read and change its fields directly and call Save.
//
// All file access goes through the culture-safe ini file. Used on the UI thread only; the
// host link gets the values it needs as a copy through its own services.

#include <cstdint>
#include <string>

#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/SetupKeys.h"

class NListOfMaterials;
class NListOfTools;
class NMaterialSettings;
class NTool;
class TIntlIniFile;

// One frame type's group ("Frame1" to "Frame4").
struct NSetupFrameGroup {
    char Name[12] = {};
    float SizeOffset = 0.0f;
    int32_t Polish = 0;
    int32_t FrontSafetyBevel = 0;
    int32_t BackSafetyBevel = 0;
};

// What the material screen's and the diagnostics screen's restore buttons ask for.
struct NRestoreRequest {
    // 0: no tool (whole materials); negative: the tool with that "ToolID"; positive: the tool
    // at that holder position.
    int32_t toolSelector = 0;
    // As the material catalogue counts, or -1 for every material.
    int32_t materialIndex = -1;
    std::string settingsKind;
    // Empty for every value of the kind.
    std::string valueName;
    // The material screen's page 0-9; it names the settings kind.
    int32_t page = 0;
    // The defaults set restored from (its index in the defaults file); -1: the catalogue's
    // chosen set.
    int32_t defaultsType = -1;
};

// One legacy "Tool%d" group as read from the file.
struct NLegacyToolRecord {
    int32_t ToolType = 0;
    int32_t ToolProfile = 0;
    int32_t Position = -1;
    double SafetyBevelAngle = 0, SafetyBevelWidth = 0, SBLensRPM = 0, SBMotorRPM = 0,
           SafetyBevelFrontDepth = 0, SafetyBevelBackDepth = 0, SBOuterCuttingPosition = 1.0,
           SBInnerCuttingPosition = 4.0;
    double ShelfRadius = 0, BevelRadius = 0, CalibrationToBevel = 0, RimlessShelfRadius = 0,
           FrontWidth = 0, BackWidth = 0, RimlessShelf = 0;
    double Diameter = 0, Width = 0, CalibrationToGrooveCenter = 0, SmallShaftDiameter = 0,
           FluteLength = 0;
    double ShaftDiameter = 0, ToolLife = 0, Count = -1.0, Length = 0;
};

class NSetup {
public:
    static constexpr int kPositions = 7;
    static constexpr int32_t kUnsetProfile = 0x5A5A5A5A;
    static constexpr const char* kVersion = "V4.02";
    static constexpr const char* kVersionNumber = "4.02";
    static constexpr const char* kFileName = "setup/optoparams.ini";
    static constexpr const char* kVersionFileName = "setup/CorvanVer.dat";
    // The highest "ToolID" the legacy import reads, and the range it always erases.
    static constexpr int kLegacyToolLimit = 100;
    static constexpr int kLegacyToolErase = 40;
    static constexpr int kLegacyMaterials = 10;

    // The program's instance.
    static NSetup& Program();

    NSetup();

    // The host link formats it into its requests; the settings object never sets it.
    float SerialNumber = 0.0f;

#define TARVO_SETUP_INT_FIELD(name, fallback) int32_t name = 0;
#define TARVO_SETUP_REAL_FIELD(name, fallback) float name = 0.0f;
#define TARVO_SETUP_TEXT_FIELD(name, capacity, fallback) char name[capacity] = {};
    TARVO_SETUP_KEYS(TARVO_SETUP_INT_FIELD, TARVO_SETUP_REAL_FIELD, TARVO_SETUP_TEXT_FIELD)
    TARVO_TIMER_KEYS(TARVO_SETUP_REAL_FIELD)
    NSetupFrameGroup Frame[4];
    TARVO_ACCESS_KEYS(TARVO_SETUP_INT_FIELD, TARVO_SETUP_TEXT_FIELD)
#undef TARVO_SETUP_INT_FIELD
#undef TARVO_SETUP_REAL_FIELD
#undef TARVO_SETUP_TEXT_FIELD

    // The tool kind and profile installed at holder positions 1-7 (element 0 is position 1);
    // 0 means none. Filled by LoadAll, edited by the tool screen.
    int32_t ToolTypes[kPositions] = {};
    int32_t ToolProfiles[kPositions] = {};

    // The machine software version, the first token of the version file ("V0.00" without it).
    char MachineSoftwareVersion[129] = {};
    // "= V4.02"
    std::string UserInterfaceVersion;

    // --- Loading and saving ------------------------------------------------------------------
    // The folder "setup" lies in (the data folder, "." unless set).
    void SetDataFolder(const std::string& folder) {
        mDataFolder = folder;
    }
    std::string FilePath() const;
    // The catalogue of the machine's tool store, which owns the material catalogue. Set by
    // start-up once the machine exists; without it the tool and material operations do nothing.
    void SetToolCatalogue(NListOfTools* tools) {
        mTools = tools;
    }
    NListOfTools* GetToolCatalogue() const {
        return mTools;
    }

    // Reads every key (its default when missing), the version file, then applies the fix-ups.
    // A real that is not a number throws TIniConvertError.
    void Load();
    // Writes every field and "UIVersion" and updates the file; false when it was not written.
    bool Save();
    // Start-up: Load, Save, ResolveDryPolishActive.
    void LoadAndNormalize();
    // Start-up, once the tool catalogue exists: imports and removes the legacy groups and fills
    // the position table.
    void LoadAll();

    // --- Counters ----------------------------------------------------------------------------
    void ResetCounter(int32_t counter);
    int32_t RecountCycleTotal();
    int32_t GetUsageAtPosition(int32_t position) const;
    int32_t GetUsageOfTool(int32_t toolId) const;

    // --- Tool positions ----------------------------------------------------------------------
    int32_t FindCutterPosition() const;
    bool IsToolType9At(int32_t position) const;
    bool HasToolType9Profile(int32_t profile) const;
    int32_t FindToolType9Profile(int32_t profile) const;
    bool HasToolType3or12or13() const;
    int32_t FindToolType12() const;
    int32_t GetToolProfile(int32_t position) const;
    static bool IsPolishProfile(int32_t kind, int32_t profile);
    int32_t GetToolIdAtPosition(int32_t position) const;
    static bool IsBevelProfileTool(const NTool& tool);
    void ApplyToolPositions();

    // --- Material and frame defaults ---------------------------------------------------------
    bool WantsPolish(int32_t materialIndex, int32_t frameType, bool coated, bool thick) const;
    bool WantsBackSafetyBevel(int32_t materialIndex, int32_t frameType, bool coated,
                              bool thick) const;
    bool WantsFrontSafetyBevel(int32_t materialIndex, int32_t frameType, bool coated,
                               bool thick) const;
    void RestoreMaterialDefaults(const NRestoreRequest& request);
    void ResolveDryPolishActive();

    // --- Access lock -------------------------------------------------------------------------
    // The service values from their settings, or the built-in ones when the settings are not
    // usable (which is logged).
    NAccessCodes::NServiceValues ServiceValues() const;

    // --- Legacy import -----------------------------------------------------------------------
    void LoadMaterials();
    static bool ReadToolSection(const TIntlIniFile& ini, int32_t toolId, NLegacyToolRecord& record);
    void LoadToolMaterialSections(TIntlIniFile& ini, int32_t toolId);
    NMaterialSettings* FindOrAddSettings(NListOfMaterials& materials, int32_t materialId,
                                         const std::string& toolType,
                                         const std::string& toolProfile, int32_t kind);

    // Copies a text into a fixed field, cut to the field (never inside a UTF-8 character).
    static void CopyText(char* field, size_t capacity, const std::string& text);

private:
    bool WantsFlag(int32_t materialIndex, int32_t frameType, bool coated, bool thick,
                   int which) const;
    void ReadVersionFile();
    void ApplyFixUps();
    void HashClearPasswords();
    // Writes the catalogues' changed setup files; the legacy groups leave the settings file
    // only once what was imported from them is on disk.
    bool SaveCatalogues();

    std::string mDataFolder = ".";
    NListOfTools* mTools = nullptr;
};
