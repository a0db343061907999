/*
 * Fills a map of tools keyed by identity from a fixed table, builds the material catalogue on top
 * of it, and answers searches over both. Scans of the map run in ascending identity, so that order
 * settles ties, and a tool counts as installed when its position is above 0. The size requests
 * share one search that takes a rule and a flag, while the polish-wheel searches go position by
 * position and ask the material catalogue whether dry polishing is on. The tools must exist before
 * the materials and outlive them. Returned pointers stay owned by the map.
 */
#include "src/materials/NListOfTools.h"
#include "src/materials/NRequiredSetup.h"

#include <limits>

#include "src/materials/NListOfMaterials.h"
#include "src/materials/NMaterialSettings.h"
#include "src/utils/core/NException.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// The label goes in whole, so "7401 - Cutter Wheel" gives "Tool Image 7401 - Cutter Wheel.bmp";
// changing a label therefore changes which bitmap is asked for.
std::string Image(const char* part) {
    return std::string("Tool Image ") + part + ".bmp";
}
std::string Detail(const char* part) {
    return std::string("Tool Detail ") + part + ".bmp";
}

}  // namespace

NListOfTools::NListOfTools(uint32_t positionCount, NSetupSystem* setup)
    : mPositionCount(positionCount), mSetup(RequiredSetup(setup, "NListOfTools")) {
    // Every tool loads its part of "tools.xml": it is read from the disk once.
    const auto keep = mSetup->KeepDocuments();
    // `keep` lives to the end of the constructor, so it covers the tools and the material
    // catalogue alike. The tools come first because the catalogue is handed `this` and needs them
    // all in the map.
    BuildCatalogue();
    // `mMaterials` stays null until the new catalogue is completely built, so GetMaterials answers
    // null to a call made during its construction.
    mMaterials = std::make_unique<NListOfMaterials>(this);
}

NListOfTools::~NListOfTools() {
    // The materials look tools up; they go first.
    mMaterials.reset();
    DeleteAllTools();
}

// The identity is the map key, so a row that repeats one would replace the earlier tool. Only tool
// 14 starts in a holder position (1); the others are built with position 0, which means not
// installed.
void NListOfTools::BuildCatalogue() {
    // Pictures are shared by tools of one make; the part numbers name the bitmaps.
    const char* drill = "7101 - Drill-Mill 1.0mm";
    const char* polish = "7201 - Polish Wheel";
    const char* mill = "7301 - Mill 2 Flute";
    const char* cutter = "7401 - Cutter Wheel";
    const char* corvan = "7501 - Corvan Wheel";
    const char* groove = "7601 - Groove Wheel";
    const char* safety = "7701 - Safety Bevel";

    // The columns follow this lambda's parameters, not the constructor's: `life` stands early in a
    // row but is passed after `sd`. Check both orders before adding a column, since the numbers
    // are nearly all doubles and a swap would still compile.
    auto cut = [&](int32_t id, int32_t profile, int32_t pairing, const char* name, int32_t position,
                   double life, double fr, double br, double rr, double bz, double fbw, double bbw,
                   double rw, double sd) {
        AddTool(std::make_unique<NCutterTool>(id, NToolType::Cutter, profile, pairing, "Cutter20mm",
                                              name, Image(cutter), Detail(cutter), position, fr, br,
                                              rr, bz, fbw, bbw, rw, sd, life, 0.0, 0.0));
    };
    // Here too the order changes on the way: `sd` sits in the middle of a row but is passed after
    // `inner`, just before `life`. Wheels take no position column and start at 0.
    auto pol = [&](int32_t id, int32_t profile, int32_t pairing, const char* name, double life,
                   double fr, double br, double rr, double bz, double fbw, double bbw, double rw,
                   double sd, double sba, double sbz, double lensRpm, double motorRpm, double fd,
                   double bd, double outer, double inner) {
        AddTool(std::make_unique<NPolishTool>(id, NToolType::Polish, profile, pairing, "Polish20mm",
                                              name, Image(polish), Detail(polish), 0, fr, br, rr,
                                              bz, fbw, bbw, rw, sba, sbz, lensRpm, motorRpm, fd, bd,
                                              outer, inner, sd, life, 0.0, 0.0));
    };
    auto mil = [&](int32_t id, int32_t profile, const char* name, double life, double diameter,
                   double flute, double shaft, double rimlessPosition, bool selectable) {
        AddTool(std::make_unique<NMillTool>(id, NToolType::Mill, profile, "Mill", name, Image(mill),
                                            Detail(mill), 0, diameter, flute, shaft, life, 0.0, 0.0,
                                            rimlessPosition, selectable));
    };
    auto grv = [&](int32_t id, int32_t profile, const char* name, double life) {
        AddTool(std::make_unique<NGrooveTool>(id, NToolType::Groove, profile, "Groove", name,
                                              Image(groove), Detail(groove), 0, 8, 0.55, 0.275,
                                              6.35, 4.5, life, 0.0, 0.0));
    };

    AddTool(std::make_unique<NDrillTool>(4, NToolType::DrillMill, 1, "Drill-Mill", "_1.0mm",
                                         Image(drill), Detail(drill), 0, 1, 10, 7.95, 1000, 0.0,
                                         0.0));
    pol(8, 1, 1, "SB.F", 10000, 10.287, 9.411, 10.287, 8.484, 1.518, 1.518, 9, 10, 60, 3.175, 3, 15,
        0.5, 0.5, 1, 4);
    mil(9, 2, "_1-4in_2Flute", 200, 6.35, 25.4, 6.35, 3, true);
    pol(11, 2, 1, "SB.M", 10000, 10.287, 9.411, 10.287, 8.484, 1.518, 1.518, 9, 9.5, 60, 3.175, 3,
        15, 0.1, 0.1, 1, 4);
    cut(14, 1, 1, "Bevel", 1, 250, 10.28904, 9.4384, 10.28904, 6.604, 1.4919, 1.4919, 17.2025,
        17.4752);
    cut(15, 2, 2, "Steep-Bend_1", 0, 300, 10.33, 9.557, 11.268, 6.604, 1.302, 1.329, 17.365,
        17.475);
    cut(18, 3, 3, "Steep-Bend_2", 0, 300, 10.33, 9.619, 11.268, 6.604, 0.951, 1.672, 17.022,
        17.475);
    cut(19, 4, 4, "Shallow", 0, 300, 10.289, 9.566, 10.289, 6.604, 0.979, 0.849, 17.845, 17.475);
    AddTool(std::make_unique<NCorvanTool>(
        27, NToolType::Corvan, 1, 1, "Corvan", "Bevel", Image(corvan), Detail(corvan), 0, 4.762,
        3.798, 4.763, 7.798, 1.49, 1.49, 47.625, 60, 2.75, 0.1, 0.1, 1, 2, 9.53, 300, 0.0, 0.0));
    cut(29, 13, 13, "T-Bevel", 0, 300, 10.289, 9.457, 10.289, 6.604, 0.44, 0.44, 0, 17.475);
    grv(30, 2, "_8.0mm", 500);
    mil(33, 8, "_1-8in_2Flute", 200, 3.175, 15.87, 6.35, 1, false);
    // The pairing numbers link up across the rows: wheel 34 and cutter 18 both carry 3, wheel 35
    // and cutter 19 both carry 4, and wheels 8 and 11 share 1 with cutters 14 and 42.
    pol(34, 103, 3, "Steep-Bend_2", 10000, 10.287, 9.462, 11.303, 8.502, 1.075, 1.948, 8.578, 10,
        60, 3.96, 8, 10, 0.5, 0.5, 1, 4);
    pol(35, 104, 4, "Shallow", 10000, 10.287, 9.5, 10.287, 8.484, 1.05, 0.928, 9.57, 10, 60, 3.96,
        8, 10, 0.5, 0.5, 1, 4);
    mil(38, 10, "_1-4in_2Flute_Stratum", 1000, 6.4, 27, 6.4, 3, true);
    grv(39, 3, "_8.0mm_Stratum", 1500);
    AddTool(std::make_unique<NSafetyBevelTool>(40, NToolType::SafetyBevel, 1, "SafetyBevel",
                                               "SB_Stratum", Image(safety), Detail(safety), 0, 6.35,
                                               2.5, 45, 45, 0.5, 0.5, 1, 1, 8, 3500, 0.0, 0.0));
    mil(41, 11, "_1-8in_2Flute_Stratum", 200, 3.175, 15.87, 6.35, 1, false);
    cut(42, 14, 1, "Stratum_Cutter_Blade", 0, 4000, 10.28904, 9.4384, 10.28904, 6.604, 1.4919,
        1.4919, 17.2025, 17.4752);
    cut(43, 15, 15, "BevelLong11mm", 0, 250, 10.28904, 9.4384, 10.28904, 12.52, 1.52, 1.52, 17.7,
        17.4752);
}

// `raw` is taken first because the move empties `tool`. If the identity was already filed, the
// assignment destroys the old tool, and pointers to it obtained earlier become invalid.
void NListOfTools::AddTool(std::unique_ptr<NTool> tool) {
    NTool* raw = tool.get();
    mTools[raw->GetToolId()] = std::move(tool);
    raw->SetSetupSystem(mSetup);
    raw->Register();
    raw->BuildLayout();
}

// Invalidates each tool pointer handed out so far. The material catalogue is left standing, which
// is why the destructor resets it beforehand.
void NListOfTools::DeleteAllTools() {
    mTools.clear();
}

NTool* NListOfTools::GetTool(int32_t toolId) const {
    const auto it = mTools.find(toolId);
    return it != mTools.end() ? it->second.get() : nullptr;
}

// If several tools share type and profile, the one with the lowest identity is returned, whether
// or not it is installed.
NTool* NListOfTools::FindTool(int32_t type, int32_t profile) const {
    for (const auto& [id, tool] : mTools) {
        if (tool->GetType() == type && tool->GetProfile() == profile) {
            return tool.get();
        }
    }
    return nullptr;
}

NTool* NListOfTools::FindToolByNames(const std::string& typeName,
                                     const std::string& profileName) const {
    for (const auto& [id, tool] : mTools) {
        if (tool->mTypeName.GetValue() == typeName &&
            tool->mProfileName.GetValue() == profileName) {
            return tool.get();
        }
    }
    return nullptr;
}

NTool* NListOfTools::GetToolAtPosition(int32_t position) const {
    // Uninstalled tools share position 0, so without this test a request for 0 would return the
    // first of them as if it sat in a holder.
    if (position <= 0) {
        return nullptr;
    }
    for (const auto& [id, tool] : mTools) {
        if (tool->GetPosition() == position) {
            return tool.get();
        }
    }
    return nullptr;
}

// An empty catalogue gives 0.
int32_t NListOfTools::GetHighestToolId() const {
    int32_t highest = 0;
    for (const auto& [id, tool] : mTools) {
        highest = std::max(highest, tool->GetToolId());
    }
    return highest;
}

// Goes by position, not identity: with tool 9 at position 4 and tool 33 at position 2, tool 33 is
// returned. A tool placed beyond `mPositionCount` is not seen here, though GetInstalledOfType
// would still accept it.
NTool* NListOfTools::GetFirstInstalledTool() const {
    for (uint32_t p = 1; p <= mPositionCount; ++p) {
        if (NTool* tool = GetToolAtPosition(static_cast<int32_t>(p))) {
            return tool;
        }
    }
    return nullptr;
}

NTool* NListOfTools::GetInstalledOfType(int32_t type) const {
    NTool* best = nullptr;
    for (const auto& [id, tool] : mTools) {
        if (tool->GetType() != type || tool->GetPosition() <= 0) {
            continue;
        }
        // Strictly lower positions win; on equal positions the lower identity stays.
        if (best == nullptr || tool->GetPosition() < best->GetPosition()) {
            best = tool.get();
        }
    }
    return best;
}

NTool* NListOfTools::GetInstalledDrillMill() const {
    for (const auto& [id, tool] : mTools) {
        if (tool->GetType() == NToolType::DrillMill && tool->GetProfile() == 1 &&
            tool->GetPosition() > 0) {
            return tool.get();
        }
    }
    return nullptr;
}

// An installed mill of profile 8 is preferred. Otherwise the installed mill with the highest
// identity is taken, because the second loop keeps overwriting `last`: with mills 9 and 38
// installed the answer is 38, but adding mill 33, built with profile 8, makes it 33.
NTool* NListOfTools::GetInstalledMill() const {
    for (const auto& [id, tool] : mTools) {
        if (tool->GetType() == NToolType::Mill && tool->GetProfile() == 8 &&
            tool->GetPosition() > 0) {
            return tool.get();
        }
    }
    NTool* last = nullptr;
    for (const auto& [id, tool] : mTools) {
        if (tool->GetType() == NToolType::Mill && tool->GetPosition() > 0) {
            last = tool.get();
        }
    }
    if (last == nullptr) {
        throw NException(kNoMillInstalled, "");
    }
    return last;
}

NTool* NListOfTools::FindForSize(int32_t size, SizeRule rule, bool millNeedsFlag) const {
    // `kUnset` is a large positive number, so the first test alone would let it through and the
    // largest installed candidate would be returned for a selection nobody made.
    if (size <= 0 || size == kUnset) {
        return nullptr;
    }
    NTool* best = nullptr;
    // Any difference an int32_t size can produce is far below this start value, so the first
    // acceptable tool is always taken.
    double bestDifference = std::numeric_limits<float>::max();
    for (const auto& [id, tool] : mTools) {
        const int32_t type = tool->GetType();
        double toolSize = 0.0;
        bool cuts = false;
        // Corvan tools take part under the Front and Bevel rules only. Radii are doubled to
        // compare with the requested size, while a mill is measured by its diameter under every
        // rule.
        if (type == NToolType::Cutter ||
            (type == NToolType::Corvan && rule != SizeRule::CutterOrMill)) {
            toolSize =
                2.0 * (rule == SizeRule::Bevel ? tool->GetBevelRadius() : tool->GetFrontRadius());
            cuts = true;
        } else if (type == NToolType::Mill) {
            toolSize = tool->GetToolDiameter();
            cuts = true;
        }
        // A tool that does not cut to a size (polish wheel, groover, drill, safety-bevel tool)
        // never answers a size request.
        if (!cuts || size < toolSize) {
            continue;
        }
        // A cutter with front radius 10.289 measures 20.578: a request for 20 skips it, and a
        // request for 21 leaves 0.422, which beats the 14.65 of a 6.35 mill. Equal differences
        // keep the lower identity, since the comparison below is strict.
        const double difference = size - toolSize;
        const bool selectable =
            type != NToolType::Mill || !millNeedsFlag || tool->IsSizeSelectable();
        if (difference < bestDifference && tool->GetPosition() > 0 && selectable) {
            best = tool.get();
            bestDifference = difference;
        }
    }
    return best;
}

NTool* NListOfTools::FindToolForSize(int32_t size) const {
    return FindForSize(size, SizeRule::Front, true);
}

// Passing false for the flag lets mills that are not size-selectable answer as well, unlike
// FindToolForSize. `byBevel` changes the measure of cutters and Corvan tools only.
NTool* NListOfTools::FindToolForSizeByBevel(int32_t size, bool byBevel) const {
    return FindForSize(size, byBevel ? SizeRule::Bevel : SizeRule::Front, false);
}

NTool* NListOfTools::FindCutterOrMillForSize(int32_t size) const {
    return FindForSize(size, SizeRule::CutterOrMill, false);
}

bool NListOfTools::PolishUseIsOn(const NTool* wheel, int32_t materialId) const {
    // Covers calls that arrive while the material catalogue is still being built or already gone.
    if (!mMaterials) {
        return false;
    }
    // The cast gives null both for a null record and for one of another class, so either case
    // counts as switched off.
    const auto* settings = dynamic_cast<const NPolishingMaterialSettings*>(
        mMaterials->FindSettings(materialId, wheel->mTypeName.GetValue(),
                                 wheel->mProfileName.GetValue(), NSettingsType::DryPolish));
    return settings != nullptr && settings->mPolishUse.GetValue() != 0;
}

void NListOfTools::FindSettingsForTool(bool pairedOnly, const NTool* tool, int32_t materialId,
                                       NTool*& out) const {
    out = nullptr;
    // A cutter is always matched by pairing, even when `pairedOnly` is false. Any wheel may serve
    // only when `pairedOnly` is false and the tool is null or not a cutter.
    const bool anyWheel = !pairedOnly && (tool == nullptr || tool->GetType() != NToolType::Cutter);
    // A paired search compares against the tool's polish profile, so without a tool there is
    // nothing to match and `out` stays null.
    if (!anyWheel && tool == nullptr) {
        return;
    }
    for (uint32_t p = 1; p <= mPositionCount; ++p) {
        NTool* wheel = GetToolAtPosition(static_cast<int32_t>(p));
        if (wheel == nullptr || wheel->GetType() != NToolType::Polish) {
            continue;
        }
        // The scan does not stop at a hit, so a later position overrides an earlier one: with
        // wheels switched on at 2 and 5, the wheel at 5 is returned. A wheel of cutter profile 9
        // ends the scan, even if it is switched off itself, and keeps what was found so far.
        if (anyWheel) {
            if (PolishUseIsOn(wheel, materialId)) {
                out = wheel;
            }
            if (wheel->mCutterProfile.GetValue() == 9) {
                return;
            }
        } else if (wheel->mCutterProfile.GetValue() == tool->mPolishProfile.GetValue() &&
                   PolishUseIsOn(wheel, materialId)) {
            out = wheel;
        }
    }
}

// The second pass widens the search only for a null tool or one that is not a cutter. For a cutter
// it pairs again, so `out` remains null.
void NListOfTools::FindSettingsForToolWithFallback(bool pairedOnly, const NTool* tool,
                                                   int32_t materialId, NTool*& out) const {
    FindSettingsForTool(pairedOnly, tool, materialId, out);
    if (out == nullptr) {
        FindSettingsForTool(false, tool, materialId, out);
    }
}

bool NListOfTools::HasSettingsForTool(bool pairedOnly, const NTool* tool,
                                      int32_t materialId) const {
    NTool* out = nullptr;
    FindSettingsForTool(pairedOnly, tool, materialId, out);
    return out != nullptr;
}
