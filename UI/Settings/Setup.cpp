#include "UI/Settings/Setup.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "Misc/IntlIniFile.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr const char* kSetup = "Setup";
constexpr const char* kTimer = "Timer";
constexpr const char* kAccess = "AccessLock";
const char* const kFrameNames[4] = {"Plastic", "Metal", "Rimless", "Groove"};

const NLogSource& Log() {
    static const NLogSource source("Setup");
    return source;
}

// One key of the file and the field that holds it.
struct KeyEntry {
    enum class Kind { Int, Real, Text };
    const char* section;
    const char* key;
    Kind kind;
    int32_t NSetup::*integer;
    float NSetup::*real;
    char* (*text)(NSetup&);
    size_t capacity;
    double number;
    const char* textDefault;
};

#define TARVO_KEY_INT(section, name, fallback) \
    {section, #name, KeyEntry::Kind::Int, &NSetup::name, nullptr, nullptr, 0, fallback, nullptr},
#define TARVO_KEY_REAL(section, name, fallback) \
    {section, #name, KeyEntry::Kind::Real, nullptr, &NSetup::name, nullptr, 0, fallback, nullptr},
#define TARVO_KEY_TEXT(section, name, capacity, fallback) \
    {section,  #name,   KeyEntry::Kind::Text,             \
     nullptr,  nullptr, [](NSetup& s) { return s.name; },                \
     capacity, 0.0,     fallback},
#define TARVO_SETUP_INT(name, fallback) TARVO_KEY_INT(kSetup, name, fallback)
#define TARVO_SETUP_REAL(name, fallback) TARVO_KEY_REAL(kSetup, name, fallback)
#define TARVO_SETUP_TEXT(name, capacity, fallback) TARVO_KEY_TEXT(kSetup, name, capacity, fallback)
#define TARVO_TIMER_REAL(name, fallback) TARVO_KEY_REAL(kTimer, name, fallback)
#define TARVO_ACCESS_INT(name, fallback) TARVO_KEY_INT(kAccess, name, fallback)
#define TARVO_ACCESS_TEXT(name, capacity, fallback) \
    TARVO_KEY_TEXT(kAccess, name, capacity, fallback)

const std::vector<KeyEntry>& SetupKeys() {
    static const std::vector<KeyEntry> keys = {
        TARVO_SETUP_KEYS(TARVO_SETUP_INT, TARVO_SETUP_REAL, TARVO_SETUP_TEXT)};
    return keys;
}

const std::vector<KeyEntry>& TimerKeys() {
    static const std::vector<KeyEntry> keys = {TARVO_TIMER_KEYS(TARVO_TIMER_REAL)};
    return keys;
}

const std::vector<KeyEntry>& AccessKeys() {
    static const std::vector<KeyEntry> keys = {
        TARVO_ACCESS_KEYS(TARVO_ACCESS_INT, TARVO_ACCESS_TEXT)};
    return keys;
}

#undef TARVO_KEY_INT
#undef TARVO_KEY_REAL
#undef TARVO_KEY_TEXT
#undef TARVO_SETUP_INT
#undef TARVO_SETUP_REAL
#undef TARVO_SETUP_TEXT
#undef TARVO_TIMER_REAL
#undef TARVO_ACCESS_INT
#undef TARVO_ACCESS_TEXT

// The built-in service values.
#define TARVO_DEFAULT_INT(name, fallback) constexpr int32_t kDefault##name = fallback;
#define TARVO_DEFAULT_TEXT(name, capacity, fallback) \
    constexpr const char* kDefault##name = fallback;
TARVO_ACCESS_KEYS(TARVO_DEFAULT_INT, TARVO_DEFAULT_TEXT)
#undef TARVO_DEFAULT_INT
#undef TARVO_DEFAULT_TEXT

void ReadKey(const TIntlIniFile& ini, const KeyEntry& e, NSetup& setup) {
    switch (e.kind) {
        case KeyEntry::Kind::Int:
            setup.*e.integer = ini.ReadInteger(e.section, e.key, static_cast<int32_t>(e.number));
            break;
        case KeyEntry::Kind::Real:
            setup.*e.real = static_cast<float>(ini.ReadFloat(e.section, e.key, e.number));
            break;
        case KeyEntry::Kind::Text:
            NSetup::CopyText(e.text(setup), e.capacity,
                             ini.ReadString(e.section, e.key, e.textDefault));
            break;
    }
}

void WriteKey(TIntlIniFile& ini, const KeyEntry& e, NSetup& setup) {
    switch (e.kind) {
        case KeyEntry::Kind::Int:
            ini.WriteInteger(e.section, e.key, setup.*e.integer);
            break;
        case KeyEntry::Kind::Real:
            ini.WriteFloat(e.section, e.key, static_cast<double>(setup.*e.real));
            break;
        case KeyEntry::Kind::Text:
            ini.WriteString(e.section, e.key, e.text(setup));
            break;
    }
}

std::string FrameSection(int group) {
    return "Frame" + std::to_string(group + 1);
}

// A stored path with the separators of the system that wrote it read as "/".
void SlashSeparators(char* text) {
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
}

}  // namespace

NSetup& NSetup::Program() {
    static NSetup setup;
    return setup;
}

NSetup::NSetup() = default;

std::string NSetup::FilePath() const {
    return mDataFolder + "/" + kFileName;
}

void NSetup::CopyText(char* field, size_t capacity, const std::string& text) {
    if (capacity == 0) {
        return;
    }
    size_t length = std::min(text.size(), capacity - 1);
    if (length < text.size()) {
        // Not inside a character: step back over continuation bytes (10xxxxxx) to the lead byte.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

void NSetup::Load() {
    {
        TIntlIniFile ini(FilePath());
        for (const KeyEntry& e : SetupKeys()) {
            ReadKey(ini, e, *this);
        }
        for (const KeyEntry& e : TimerKeys()) {
            ReadKey(ini, e, *this);
        }
        for (int g = 0; g < 4; ++g) {
            const std::string section = FrameSection(g);
            NSetupFrameGroup& f = Frame[g];
            CopyText(f.Name, sizeof f.Name, ini.ReadString(section, "Name", kFrameNames[g]));
            f.SizeOffset = static_cast<float>(ini.ReadFloat(section, "SizeOffset", 0.0));
            f.Polish = ini.ReadInteger(section, "Polish", 0);
            f.FrontSafetyBevel = ini.ReadInteger(section, "FrontSafetyBevel", 0);
            f.BackSafetyBevel = ini.ReadInteger(section, "BackSafetyBevel", 0);
        }
        for (const KeyEntry& e : AccessKeys()) {
            ReadKey(ini, e, *this);
        }
    }
    for (char* folder : {JobsFolder, PreviousJobsFolder, FramesFolder, SurfaceMapFolder}) {
        SlashSeparators(folder);
    }
    UserInterfaceVersion = NUtils::FormatC("= %s", kVersion);
    ReadVersionFile();
    ApplyFixUps();
    HashClearPasswords();
}

bool NSetup::Save() {
    TIntlIniFile ini(FilePath());
    for (const KeyEntry& e : SetupKeys()) {
        WriteKey(ini, e, *this);
    }
    ini.WriteString(kSetup, "UIVersion", kVersionNumber);
    for (const KeyEntry& e : TimerKeys()) {
        WriteKey(ini, e, *this);
    }
    for (int g = 0; g < 4; ++g) {
        const std::string section = FrameSection(g);
        const NSetupFrameGroup& f = Frame[g];
        ini.WriteString(section, "Name", f.Name);
        ini.WriteFloat(section, "SizeOffset", static_cast<double>(f.SizeOffset));
        ini.WriteInteger(section, "Polish", f.Polish);
        ini.WriteInteger(section, "FrontSafetyBevel", f.FrontSafetyBevel);
        ini.WriteInteger(section, "BackSafetyBevel", f.BackSafetyBevel);
    }
    for (const KeyEntry& e : AccessKeys()) {
        WriteKey(ini, e, *this);
    }
    return ini.UpdateFile();
}

void NSetup::LoadAndNormalize() {
    Load();
    Save();
    ResolveDryPolishActive();
}

void NSetup::ReadVersionFile() {
    char text[sizeof MachineSoftwareVersion] = {};
    std::ifstream in(mDataFolder + "/" + kVersionFileName, std::ios::binary);
    if (in) {
        in.read(text, static_cast<std::streamsize>(sizeof text - 1));
        text[in.gcount()] = '\0';
    } else {
        std::strcpy(text, "V0.00");
    }
    const size_t end = std::strcspn(text, "\r\n ");
    text[end] = '\0';
    std::memcpy(MachineSoftwareVersion, text, sizeof MachineSoftwareVersion);
}

void NSetup::ApplyFixUps() {
    if (CycleTotalCount == 0) {
        RecountCycleTotal();
    }
    if (CycleOrder < 0 || CycleOrder > 2) {
        CycleOrder = 0;
    }
    if (ChangeProbeTipsLowerProbe == 1 && ChangeProbeTipsX == 210.0f &&
        ChangeProbeTipsY == 190.0f && ChangeProbeTipsZ == 0.0f) {
        ChangeProbeTipsX = 300.0f;
    }
    MaxFeedRate = 15.0f;
    AutoBevelMethod = 7;
    CopyText(PreviousJobsFolder, sizeof PreviousJobsFolder,
             std::string("./") + NFolders::kPreviousJobs);
}

void NSetup::HashClearPasswords() {
    static_assert(sizeof Password == sizeof DefaultPassword);
    // The built-in default is hashed at every load of a file without it; one salted hash per
    // process serves, as hashing is made slow on purpose.
    static std::string lastClear;
    static std::string lastHash;
    for (char* password : {Password, DefaultPassword}) {
        if (NAccessCodes::IsSixDigits(password)) {
            if (lastHash.empty() || lastClear != password) {
                lastClear = password;
                lastHash = NAccessCodes::HashPassword(password);
            }
            CopyText(password, sizeof Password, lastHash);
        }
    }
}

NAccessCodes::NServiceValues NSetup::ServiceValues() const {
    NAccessCodes::NServiceValues values;
    std::string error;
    if (NAccessCodes::ParseServiceValues(ServicePermutation, ServiceChangedPosition, ServiceChange,
                                         ServiceTable, ServiceRotation, ServiceOffsets, values,
                                         error)) {
        return values;
    }
    NLog::Write(Log(), NLogCategory::Ui, 2,
                "The service settings are not usable (%s); the built-in values apply",
                error.c_str());
    NAccessCodes::ParseServiceValues(
        kDefaultServicePermutation, kDefaultServiceChangedPosition, kDefaultServiceChange,
        kDefaultServiceTable, kDefaultServiceRotation, kDefaultServiceOffsets, values, error);
    return values;
}

// --- Counters ----------------------------------------------------------------------------------

void NSetup::ResetCounter(int32_t counter) {
    if (counter >= 1 && counter <= kPositions) {
        if (mTools != nullptr) {
            if (NTool* tool = mTools->GetToolAtPosition(counter)) {
                tool->mCount.SetValue(0.0);
            }
        }
    } else if (counter == 8) {
        VacuumCount = 0.0f;
    } else if (counter == 9) {
        ProbeTipCount = 0.0f;
    }
    Save();
}

int32_t NSetup::RecountCycleTotal() {
    int32_t sum = 0;
    {
        TIntlIniFile ini(FilePath());
        for (int n = 0;; ++n) {
            const std::string section = "Tool" + std::to_string(n);
            if (n > 0 && !ini.SectionExists(section)) {
                break;
            }
            const int32_t kind = ini.ReadInteger(section, "ToolType", 0);
            if (kind == NToolType::Cutter || kind == NToolType::Corvan) {
                for (int m = 1; m <= kLegacyMaterials; ++m) {
                    sum +=
                        ini.ReadInteger(section + "Material" + std::to_string(m), "TotalCount", 0);
                }
            }
        }
    }
    CycleTotalCount = sum;
    if (static_cast<float>(CycleTotalCount) < VacuumCount) {
        CycleTotalCount = static_cast<int32_t>(VacuumCount);
    }
    if (static_cast<float>(CycleTotalCount) < VacuumTotalCount) {
        CycleTotalCount = static_cast<int32_t>(VacuumTotalCount);
    }
    return sum;
}

int32_t NSetup::GetUsageAtPosition(int32_t position) const {
    if (mTools == nullptr || mTools->GetMaterials() == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(mTools->GetMaterials()->GetUsageAtPosition(position));
}

int32_t NSetup::GetUsageOfTool(int32_t toolId) const {
    if (mTools == nullptr || mTools->GetMaterials() == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(mTools->GetMaterials()->GetUsageOfTool(toolId));
}

// --- Tool positions ------------------------------------------------------------------------------

int32_t NSetup::FindCutterPosition() const {
    for (int p = 0; p < kPositions; ++p) {
        if (ToolTypes[p] == NToolType::Cutter && ToolProfiles[p] == 1) {
            return p + 1;
        }
    }
    for (int p = 0; p < kPositions; ++p) {
        if (ToolTypes[p] == NToolType::Cutter && ToolProfiles[p] > 0) {
            return p + 1;
        }
    }
    return 0;
}

bool NSetup::IsToolType9At(int32_t position) const {
    return position >= 1 && position <= kPositions && ToolTypes[position - 1] == NToolType::Cutter;
}

bool NSetup::HasToolType9Profile(int32_t profile) const {
    return FindToolType9Profile(profile) != -1;
}

int32_t NSetup::FindToolType9Profile(int32_t profile) const {
    for (int p = 0; p < kPositions; ++p) {
        if (ToolTypes[p] == NToolType::Cutter && ToolProfiles[p] == profile) {
            return p + 1;
        }
    }
    return -1;
}

bool NSetup::HasToolType3or12or13() const {
    for (int p = 0; p < kPositions; ++p) {
        if (ToolTypes[p] == NToolType::Polish || ToolTypes[p] == NToolType::Corvan ||
            ToolTypes[p] == NToolType::SafetyBevel) {
            return true;
        }
    }
    return false;
}

int32_t NSetup::FindToolType12() const {
    for (int p = 0; p < kPositions; ++p) {
        if (ToolTypes[p] == NToolType::Corvan) {
            return p + 1;
        }
    }
    return 0;
}

int32_t NSetup::GetToolProfile(int32_t position) const {
    if (position < 1 || position > kPositions) {
        return kUnsetProfile;
    }
    return ToolProfiles[position - 1];
}

bool NSetup::IsPolishProfile(int32_t kind, int32_t profile) {
    return kind == NToolType::Polish && (profile == 1 || profile == 2 || profile == 4);
}

int32_t NSetup::GetToolIdAtPosition(int32_t position) const {
    if (mTools == nullptr) {
        return -1;
    }
    const NTool* tool = mTools->GetToolAtPosition(position);
    return tool != nullptr ? tool->GetToolId() : -1;
}

bool NSetup::IsBevelProfileTool(const NTool& tool) {
    const int32_t profile = tool.GetProfile();
    if (tool.GetType() == NToolType::Cutter) {
        return profile == 1 || profile == 4;
    }
    return tool.GetType() == NToolType::Polish && profile >= 1 && profile <= 4;
}

void NSetup::ApplyToolPositions() {
    if (mTools == nullptr) {
        return;
    }
    // Each tool's position is set only where it changes, so that the catalogue's file is written
    // only for a change: a tool in no holder becomes -1 (not installed), unless its position
    // already says so (the shipped catalogue's 0 among them).
    std::map<NTool*, int32_t> positions;
    for (int32_t id = 1; id <= mTools->GetHighestToolId(); ++id) {
        if (NTool* tool = mTools->GetTool(id)) {
            const int32_t stored = tool->mPosition.GetValue();
            positions[tool] = stored < 1 ? stored : -1;
        }
    }
    for (int p = 0; p < kPositions; ++p) {
        if (NTool* tool = mTools->FindTool(ToolTypes[p], ToolProfiles[p])) {
            positions[tool] = p + 1;
        }
    }
    for (const auto& [tool, position] : positions) {
        if (tool->mPosition.GetValue() != position) {
            tool->mPosition.SetValue(position);
        }
    }
}

// --- Material and frame defaults -----------------------------------------------------------------

bool NSetup::WantsFlag(int32_t materialIndex, int32_t frameType, bool coated, bool thick,
                       int which) const {
    bool asks = false;
    if (mTools != nullptr && mTools->GetMaterials() != nullptr) {
        if (const NMaterial* m = mTools->GetMaterials()->FindMaterial(materialIndex + 1)) {
            const NIntParam* const values[3][3] = {
                {&m->mARPolish, &m->mThickPolish, &m->mPolish},
                {&m->mARBackSB, &m->mThickBackSB, &m->mBackSB},
                {&m->mARFrontSB, &m->mThickFrontSB, &m->mFrontSB}};
            const NIntParam* value = values[which][coated ? 0 : thick ? 1 : 2];
            asks = value->GetValue() != 0;
        }
    }
    if (frameType >= 0 && frameType <= 3) {
        const NSetupFrameGroup& f = Frame[frameType];
        const int32_t flags[3] = {f.Polish, f.BackSafetyBevel, f.FrontSafetyBevel};
        asks = asks || flags[which] != 0;
    }
    return asks;
}

bool NSetup::WantsPolish(int32_t materialIndex, int32_t frameType, bool coated, bool thick) const {
    return WantsFlag(materialIndex, frameType, coated, thick, 0);
}

bool NSetup::WantsBackSafetyBevel(int32_t materialIndex, int32_t frameType, bool coated,
                                  bool thick) const {
    return WantsFlag(materialIndex, frameType, coated, thick, 1);
}

bool NSetup::WantsFrontSafetyBevel(int32_t materialIndex, int32_t frameType, bool coated,
                                   bool thick) const {
    return WantsFlag(materialIndex, frameType, coated, thick, 2);
}

void NSetup::RestoreMaterialDefaults(const NRestoreRequest& request) {
    std::string kind = request.settingsKind;
    std::string value = request.valueName;
    int32_t selector = request.toolSelector;
    switch (request.page) {
        case 0:
            kind.clear();
            selector = 0;
            break;
        case 1:
        case 2:
            kind = "Roughing";
            break;
        case 3:
            kind = "Finishing";
            if (value == "TakeOff") {
                value = "RoughDifferential";
            }
            break;
        case 4:
            kind = "Grooving";
            break;
        case 5:
            kind = "Shelving";
            break;
        case 6:
            kind = "DrillingMilling";
            break;
        case 7:
            kind = "DryPolish";
            break;
        case 8:
            kind = "WetPolish";
            break;
        case 9:
            kind = "SafetyBevel";
            break;
        default:
            break;
    }
    if (mTools == nullptr || mTools->GetMaterials() == nullptr) {
        return;
    }
    NListOfMaterials& materials = *mTools->GetMaterials();
    if (selector == 0) {
        materials.BuildFromDefaults("", "", request.materialIndex, kind, value,
                                    request.defaultsType);
        return;
    }
    const NTool* tool =
        selector < 0 ? mTools->GetTool(-selector) : mTools->GetToolAtPosition(selector);
    if (tool == nullptr) {
        return;
    }
    materials.BuildFromDefaults(tool->mTypeName.GetValue(), tool->mProfileName.GetValue(),
                                request.materialIndex, kind, value, request.defaultsType);
}

void NSetup::ResolveDryPolishActive() {
    if (mTools == nullptr || mTools->GetMaterials() == nullptr) {
        return;
    }
    NListOfMaterials& materials = *mTools->GetMaterials();
    for (int32_t m = 1; m <= kLegacyMaterials; ++m) {
        bool found = false;
        for (int p = 0; p < kPositions; ++p) {
            if (!IsPolishProfile(ToolTypes[p], ToolProfiles[p])) {
                continue;
            }
            const NTool* tool = mTools->GetToolAtPosition(p + 1);
            if (tool == nullptr) {
                continue;
            }
            auto* settings = dynamic_cast<NPolishingMaterialSettings*>(
                materials.FindSettings(m, tool->mTypeName.GetValue(), tool->mProfileName.GetValue(),
                                       NSettingsType::DryPolish));
            if (settings == nullptr) {
                continue;
            }
            if (found) {
                settings->mPolishUse.SetValue(0);
            } else if (settings->mPolishUse.GetValue() != 0) {
                found = true;
            }
        }
    }
}
