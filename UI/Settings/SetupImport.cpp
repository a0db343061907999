// The import of the tool, tool-and-material and material groups that older settings files hold
// into the tool and material catalogues. The groups leave the settings file only after the
// catalogues holding what was taken from them have been written, so a failure or a crash at
// any moment leaves the values in one of the two places.

#include <memory>

#include "Misc/IntlIniFile.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

const NLogSource& ImportLog() {
    static const NLogSource source("Setup");
    return source;
}

std::string ToolSection(int32_t toolId) {
    return "Tool" + std::to_string(toolId);
}

std::string ToolMaterialSection(int32_t toolId, int32_t material) {
    return ToolSection(toolId) + "Material" + std::to_string(material);
}

// Reads the named reals of a group into parameters of a settings record.
struct RealKey {
    const char* key;
    NDoubleParam* param;
};

void SetReals(const TIntlIniFile& ini, const std::string& section,
              std::initializer_list<RealKey> keys) {
    for (const RealKey& k : keys) {
        k.param->SetValue(ini.ReadFloat(section, k.key, 0.0));
    }
}

}  // namespace

bool NSetup::SaveCatalogues() {
    if (mTools->GetSetupSystem().SaveFiles(true)) {
        return true;
    }
    NLog::Write(ImportLog(), NLogCategory::Ui, 1,
                "The tool and material catalogues could not be saved; the older tool and "
                "material groups stay in %s for the next start",
                kFileName);
    return false;
}

void NSetup::LoadMaterials() {
    if (mTools == nullptr || mTools->GetMaterials() == nullptr) {
        return;
    }
    NListOfMaterials& materials = *mTools->GetMaterials();
    TIntlIniFile ini(FilePath());
    bool imported = false;
    for (int32_t m = 1; m <= kLegacyMaterials; ++m) {
        const std::string section = "Material" + std::to_string(m);
        if (!ini.SectionExists(section)) {
            continue;
        }
        const std::string name = ini.ReadString(section, "Name", "");
        NMaterial* material = materials.FindMaterial(m);
        if (material == nullptr) {
            try {
                material = materials.AddMaterial(std::make_unique<NMaterial>(
                    m, name, NMaterial::LoaderValues(), &mTools->GetSetupSystem()));
            } catch (const NException& e) {
                NLog::Write(ImportLog(), NLogCategory::Ui, 1, "Material %d not imported: %s", m,
                            e.what());
                continue;
            }
        }
        material->mName.SetValue(name);
        material->mRoughChuck.SetValue(ini.ReadFloat(section, "RoughChuck", 0.0));
        material->mFinishChuck.SetValue(ini.ReadFloat(section, "FinishChuck", 0.0));
        material->mPolish.SetValue(ini.ReadInteger(section, "Polish", 0));
        material->mBackSB.SetValue(ini.ReadInteger(section, "BackSB", 0));
        material->mFrontSB.SetValue(ini.ReadInteger(section, "FrontSB", 0));
        material->mPolishMethod.SetValue(ini.ReadInteger(section, "PolishMethod", 0));
        material->mLmatid.SetValue(ini.ReadInteger(section, "Lmatid", 0));
        ini.EraseSection(section);
        imported = true;
    }
    if (imported && SaveCatalogues()) {
        ini.UpdateFile();
    }
}

bool NSetup::ReadToolSection(const TIntlIniFile& ini, int32_t toolId, NLegacyToolRecord& record) {
    if (toolId > kLegacyToolLimit) {
        return false;
    }
    const std::string s = ToolSection(toolId);
    record = NLegacyToolRecord();
    record.ToolType = ini.ReadInteger(s, "ToolType", 0);
    record.ToolProfile = ini.ReadInteger(s, "ToolProfile", 0);
    record.Position = ini.ReadInteger(s, "Position", -1);
    if (record.Position == 0) {
        record.Position = -1;
    }
    auto real = [&](const char* key, double fallback = 0.0) {
        return ini.ReadFloat(s, key, fallback);
    };
    const int32_t kind = record.ToolType;
    if (kind == NToolType::Polish || kind == NToolType::Corvan) {
        record.SafetyBevelAngle = real("SafetyBevelAngle");
        record.SafetyBevelWidth = real("SafetyBevelWidth");
        record.SBLensRPM = real("SBLensRPM");
        record.SBMotorRPM = real("SBMotorRPM");
        record.SafetyBevelFrontDepth = real("SafetyBevelFrontDepth");
        record.SafetyBevelBackDepth = real("SafetyBevelBackDepth");
        record.SBOuterCuttingPosition = real("SBOuterCuttingPosition", 1.0);
        record.SBInnerCuttingPosition = real("SBInnerCuttingPosition", 4.0);
    }
    if (kind == NToolType::Polish || kind == NToolType::Cutter || kind == NToolType::Corvan) {
        const bool rimlessProfile = record.ToolProfile == 1 || record.ToolProfile == 4;
        record.ShelfRadius = real(rimlessProfile ? "RimlessShelfRadius" : "FrontShelfRadius");
        record.BevelRadius = real("BevelRadius");
        record.CalibrationToBevel = real("CalibrationToBevel");
        record.RimlessShelfRadius = real("RimlessShelfRadius");
        record.FrontWidth = real("FrontWidth");
        record.BackWidth = real("BackWidth");
        record.RimlessShelf = real("RimlessShelf");
    } else if (kind == NToolType::Groove) {
        record.Diameter = real("Diameter");
        record.Width = real("Width");
        record.CalibrationToGrooveCenter = real("CalibrationToGrooveCenter");
        record.SmallShaftDiameter = real("SmallShaftDiameter");
    } else if (kind == NToolType::DrillMill || kind == NToolType::Drill ||
               kind == NToolType::Mill) {
        record.Diameter = real("Diameter");
        record.FluteLength = real("FluteLength");
    }
    record.ShaftDiameter = real("ShaftDiameter");
    record.ToolLife = real("ToolLife");
    record.Count = real("Count", -1.0);
    record.Length = real("Length");
    return true;
}

NMaterialSettings* NSetup::FindOrAddSettings(NListOfMaterials& materials, int32_t materialId,
                                             const std::string& toolType,
                                             const std::string& toolProfile, int32_t kind) {
    if (NMaterialSettings* found =
            materials.FindSettings(materialId, toolType, toolProfile, kind)) {
        return found;
    }
    NSetupSystem* setup = &mTools->GetSetupSystem();
    std::unique_ptr<NMaterialSettings> made;
    switch (kind) {
        case NSettingsType::Roughing:
        case NSettingsType::Finishing:
        case NSettingsType::Shelving:
        case NSettingsType::Grooving:
            made = std::make_unique<NEdgingMaterialSettings>(materialId, toolType, toolProfile,
                                                             kind, nullptr, setup);
            break;
        case NSettingsType::DryPolish:
        case NSettingsType::WetPolish:
        case NSettingsType::SafetyBevel:
            made = std::make_unique<NPolishingMaterialSettings>(materialId, toolType, toolProfile,
                                                                kind, nullptr, setup);
            break;
        case NSettingsType::DrillingMilling:
            made = std::make_unique<NDrillMillMaterialSettings>(materialId, toolType, toolProfile,
                                                                kind, nullptr, setup);
            break;
        case NSettingsType::Drilling:
            made = std::make_unique<NDrillMaterialSettings>(materialId, toolType, toolProfile, kind,
                                                            nullptr, setup);
            break;
        case NSettingsType::Statistics:
            made = std::make_unique<NMaterialStatistics>(materialId, toolType, toolProfile, kind,
                                                         nullptr, setup);
            break;
        default:
            return nullptr;
    }
    return materials.AddSettings(std::move(made));
}

void NSetup::LoadToolMaterialSections(TIntlIniFile& ini, int32_t toolId) {
    NTool* tool = mTools != nullptr ? mTools->GetTool(toolId) : nullptr;
    NListOfMaterials* materials = mTools != nullptr ? mTools->GetMaterials() : nullptr;
    for (int32_t m = 1; m <= kLegacyMaterials; ++m) {
        const std::string s = ToolMaterialSection(toolId, m);
        if (!ini.SectionExists(s)) {
            continue;
        }
        if (tool == nullptr || materials == nullptr) {
            ini.EraseSection(s);
            continue;
        }
        const std::string type = tool->mTypeName.GetValue();
        const std::string profile = tool->mProfileName.GetValue();
        auto settings = [&](int32_t kind) {
            return FindOrAddSettings(*materials, m, type, profile, kind);
        };
        auto edging = [&](int32_t kind) {
            return dynamic_cast<NEdgingMaterialSettings*>(settings(kind));
        };
        auto polishing = [&](int32_t kind) {
            return dynamic_cast<NPolishingMaterialSettings*>(settings(kind));
        };
        switch (tool->GetType()) {
            case NToolType::Cutter:
            case NToolType::Mill:
            case NToolType::Corvan: {
                const bool mill = tool->GetType() == NToolType::Mill;
                if (auto* r = edging(NSettingsType::Roughing)) {
                    SetReals(ini, s,
                             {{mill ? "RoughDepth" : "RoughFeed", &r->mFeed},
                              {"RoughLensRPM", &r->mFeedRate},
                              {"RoughMotorRPM", &r->mMotorRPM}});
                }
                if (auto* f = edging(NSettingsType::Finishing)) {
                    SetReals(ini, s,
                             {{"FinishFeed", &f->mFeed},
                              {"FinishLensRPM", &f->mFeedRate},
                              {"FinishMotorRPM", &f->mMotorRPM}});
                }
                if (tool->GetType() != NToolType::Corvan) {
                    if (auto* sh = edging(NSettingsType::Shelving)) {
                        SetReals(ini, s,
                                 {{"ShelfFeed", &sh->mFeed},
                                  {"ShelfLensRPM", &sh->mFeedRate},
                                  {"ShelfMotorRPM", &sh->mMotorRPM}});
                        sh->mNeedMister.SetValue(ini.ReadInteger(s, "ShelvingMist", 0));
                    }
                }
                break;
            }
            case NToolType::Polish: {
                if (auto* d = polishing(NSettingsType::DryPolish)) {
                    d->mPolishUse.SetValue(ini.ReadInteger(s, "Active", 0));
                    SetReals(ini, s,
                             {{"DryTakeOff", &d->mTakeOff},
                              {"DryFeed", &d->mFeed},
                              {"DryLensRPM", &d->mFeedRate},
                              {"DryMotorRPM", &d->mMotorRPM}});
                }
                if (auto* w = polishing(NSettingsType::WetPolish)) {
                    SetReals(ini, s,
                             {{"WetTakeOff", &w->mTakeOff},
                              {"WetFeed", &w->mFeed},
                              {"WetLensRPM", &w->mFeedRate},
                              {"WetMotorRPM", &w->mMotorRPM}});
                }
                if (auto* sb = polishing(NSettingsType::SafetyBevel)) {
                    sb->mFeedRate.SetValue(tool->mSafetyBevelLensRPM.GetValue());
                    sb->mMotorRPM.SetValue(tool->mSafetyBevelMotorRPM.GetValue());
                }
                break;
            }
            case NToolType::Groove:
                if (auto* g = edging(NSettingsType::Grooving)) {
                    SetReals(ini, s,
                             {{"Feed", &g->mFeed},
                              {"LensRPM", &g->mFeedRate},
                              {"MotorRPM", &g->mMotorRPM}});
                }
                break;
            case NToolType::DrillMill:
                if (auto* dm = dynamic_cast<NDrillMillMaterialSettings*>(
                        settings(NSettingsType::DrillingMilling))) {
                    SetReals(ini, s,
                             {{"PlungeFeed", &dm->mPlungeFeed}, {"EndmillRPM", &dm->mMotorRPM}});
                }
                break;
            case NToolType::Drill:
                if (auto* dr =
                        dynamic_cast<NDrillMaterialSettings*>(settings(NSettingsType::Drilling))) {
                    SetReals(ini, s,
                             {{"BiteDepth", &dr->mBiteDepth},
                              {"PlungeFeed", &dr->mPlungeFeed},
                              {"PlungeRPM", &dr->mMotorRPM}});
                }
                break;
            default:
                break;
        }
        if (auto* st = dynamic_cast<NMaterialStatistics*>(settings(NSettingsType::Statistics))) {
            SetReals(ini, s, {{"Count", &st->mCount}, {"TotalCount", &st->mTotalCount}});
        }
        ini.EraseSection(s);
    }
}

void NSetup::LoadAll() {
    if (mTools == nullptr) {
        return;
    }
    LoadMaterials();
    TIntlIniFile ini(FilePath());
    bool changed = false;
    NLegacyToolRecord record;
    for (int32_t id = 1; ReadToolSection(ini, id, record); ++id) {
        NTool* tool = mTools->GetTool(id);
        const std::string section = ToolSection(id);
        if (ini.SectionExists(section)) {
            changed = true;
            if (tool != nullptr) {
                const int32_t p = record.Position;
                switch (record.ToolType) {
                    case NToolType::Polish:
                        tool->SetPolishGeometry(
                            p, record.ShelfRadius, record.BevelRadius, record.RimlessShelfRadius,
                            record.CalibrationToBevel, record.FrontWidth, record.BackWidth,
                            record.RimlessShelf, record.SafetyBevelAngle, record.SafetyBevelWidth,
                            record.SBLensRPM, record.SBMotorRPM, record.SafetyBevelFrontDepth,
                            record.SafetyBevelBackDepth, record.SBOuterCuttingPosition,
                            record.SBInnerCuttingPosition, record.ShaftDiameter, record.ToolLife,
                            record.Length);
                        break;
                    case NToolType::Groove:
                        tool->SetGrooveGeometry(p, record.Diameter, record.Width,
                                                record.CalibrationToGrooveCenter,
                                                record.ShaftDiameter, record.SmallShaftDiameter,
                                                record.ToolLife, record.Length);
                        break;
                    case NToolType::DrillMill:
                    case NToolType::Drill:
                        tool->SetDrillGeometry(p, record.Diameter, record.FluteLength,
                                               record.ShaftDiameter, record.ToolLife,
                                               record.Length);
                        break;
                    case NToolType::Mill:
                        tool->SetMillGeometry(p, record.Diameter, record.FluteLength,
                                              record.ShaftDiameter, record.ToolLife, record.Length);
                        break;
                    case NToolType::Cutter:
                        tool->SetCutterGeometry(
                            p, record.ShelfRadius, record.BevelRadius, record.RimlessShelfRadius,
                            record.CalibrationToBevel, record.FrontWidth, record.BackWidth,
                            record.RimlessShelf, record.ShaftDiameter, record.ToolLife,
                            record.Length);
                        break;
                    case NToolType::Corvan:
                        tool->SetCorvanGeometry(
                            p, record.ShelfRadius, record.BevelRadius, record.RimlessShelfRadius,
                            record.CalibrationToBevel, record.FrontWidth, record.BackWidth,
                            record.RimlessShelf, record.SafetyBevelAngle, record.SafetyBevelWidth,
                            record.SafetyBevelFrontDepth, record.SafetyBevelBackDepth,
                            record.SBOuterCuttingPosition, record.SBInnerCuttingPosition,
                            record.ShaftDiameter, record.ToolLife, record.Length);
                        break;
                    default:
                        break;
                }
                if (p >= 1 && p <= kPositions) {
                    ToolTypes[p - 1] = record.ToolType;
                    ToolProfiles[p - 1] = record.ToolProfile;
                }
                LoadToolMaterialSections(ini, id);
                tool->mCount.SetValue(record.Count != -1.0 ? record.Count : GetUsageOfTool(id));
            }
        } else if (tool != nullptr) {
            // Every catalogue tool takes its material groups, installed or not: the groups are
            // erased below, and an uninstalled tool's values would be lost with them.
            for (int32_t m = 1; m <= kLegacyMaterials && !changed; ++m) {
                changed = ini.SectionExists(ToolMaterialSection(id, m));
            }
            LoadToolMaterialSections(ini, id);
            const int32_t p = tool->GetPosition();
            if (p >= 1 && p <= kPositions) {
                ToolTypes[p - 1] = tool->GetType();
                ToolProfiles[p - 1] = tool->GetProfile();
            }
        }
        ini.EraseSection(section);
    }
    for (int32_t id = 1; id <= kLegacyToolErase; ++id) {
        changed = changed || ini.SectionExists(ToolSection(id));
        ini.EraseSection(ToolSection(id));
        for (int32_t m = 1; m <= kLegacyMaterials; ++m) {
            changed = changed || ini.SectionExists(ToolMaterialSection(id, m));
            ini.EraseSection(ToolMaterialSection(id, m));
        }
    }
    if (changed) {
        NLog::Write(ImportLog(), NLogCategory::Ui, 4,
                    "Older tool groups imported into the tool and material catalogues");
        if (SaveCatalogues()) {
            ini.UpdateFile();
        }
    }
}
