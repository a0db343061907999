/*
 * Builds and keeps the catalogue of materials and, for each pair of material and tool, a
 * statistics record plus the working records that the tool's type calls for. The constructor takes
 * the number of materials from materials.xml, or from MaterialDefaults.xml when there is no such
 * file, makes the objects and only then has the setup system load their values. Materials and
 * records sit in two vectors joined by the material number, which runs from 1 without gaps, so a
 * removal renumbers the materials above it. The setup system keeps pointers to the registered
 * parameters, so an entry is unregistered before it is destroyed, and changes of several steps run
 * with saves held.
 */
#include "src/materials/NListOfMaterials.h"

#include <fstream>

#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialText.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// A copy of a settings record of any kind with a new material number.
std::unique_ptr<NMaterialSettings> CopyRecord(const NMaterialSettings& source, int32_t number,
                                              NSetupSystem* setup, bool keepCounters) {
    const std::string type = source.mToolType.GetValue();
    const std::string profile = source.mToolProfile.GetValue();
    // The stored type name picks the class to build. Should the source be of another class than
    // its name says, the dynamic_cast hands over a null source, the same as CreateToolSettings
    // does for a record made from nothing.
    const int32_t code = NMaterialSettings::TypeFromName(source.mSettingsType.GetValue());
    switch (code) {
        case NSettingsType::Statistics:
            // Only statistics take keepCounters, since the use count is history and not a setting.
            return std::make_unique<NMaterialStatistics>(
                number, type, profile, code, dynamic_cast<const NMaterialStatistics*>(&source),
                setup, keepCounters);
        case NSettingsType::Drilling:
            return std::make_unique<NDrillMaterialSettings>(
                number, type, profile, code, dynamic_cast<const NDrillMaterialSettings*>(&source),
                setup);
        case NSettingsType::DrillingMilling:
            return std::make_unique<NDrillMillMaterialSettings>(
                number, type, profile, code,
                dynamic_cast<const NDrillMillMaterialSettings*>(&source), setup);
        case NSettingsType::Grooving:
        case NSettingsType::Roughing:
        case NSettingsType::Finishing:
        case NSettingsType::Shelving:
            return std::make_unique<NEdgingMaterialSettings>(
                number, type, profile, code, dynamic_cast<const NEdgingMaterialSettings*>(&source),
                setup);
        case NSettingsType::DryPolish:
        case NSettingsType::WetPolish:
        case NSettingsType::SafetyBevel:
            return std::make_unique<NPolishingMaterialSettings>(
                number, type, profile, code,
                dynamic_cast<const NPolishingMaterialSettings*>(&source), setup);
        default:
            // A settings type outside the cases gives null, and CreateMaterial then adds no record
            // for it.
            return nullptr;
    }
}

}  // namespace

NListOfMaterials::NListOfMaterials(NListOfTools* tools)
    : mTools(tools), mSetup(&tools->GetSetupSystem()) {
    // The materials are made with their construction values and only then read from the file: no
    // save of another thread may come between, or it writes those values over the stored ones.
    auto hold = mSetup->HoldSaves();
    mMaterialCount.Init(0, 0, kMaxMaterials, "MaterialCount", true);
    mMaterialDefaultsType.Init(0, 0, 100, "MaterialDefaultsType", true);
    mSetup->RegisterParam(mMaterialsAddress, &mMaterialCount);
    mSetup->RegisterParam(mMaterialsAddress, &mMaterialDefaultsType);
    const bool exists = std::ifstream(SetupPath("materials.xml")).is_open();
    if (!exists) {
        // False means that the defaults file gave no root element. A root without a Type element
        // returns true and leaves the count at 0, so the loops below make nothing.
        if (!BuildFromDefaultsFile()) {
            // No materials, but the tools' use counters live in "counters.xml" too: read them,
            // or the next save of that file would write every tool back as unused.
            mSetup->Load(mCountersAddress);
            return;
        }
    } else {
        // The count stands at the head of the file: only that is read before the materials are
        // made, and the whole file once they are.
        mSetup->LoadHead(mMaterialsAddress);
    }

    // The count is copied before the loop because AddMaterial writes the current size back into
    // mMaterialCount. With 5 materials stored, the parameter already holds 1 after the first pass,
    // and a loop that tested it would end there.
    const int32_t count = mMaterialCount.GetValue();
    const int32_t highest = mTools->GetHighestToolId();
    for (int32_t i = 1; i <= count; ++i) {
        AddMaterial(std::make_unique<NMaterial>(i, "", NMaterial::LoaderValues(), mSetup));
        for (int32_t j = 1; j <= highest; ++j) {
            // Tool ids may have gaps below the highest one; an id without a tool gets no records.
            if (const NTool* tool = mTools->GetTool(j)) {
                CreateToolSettings(i, *tool);
            }
        }
    }
    mSetup->Load(mMaterialsAddress);
    const NSetupFile* file = mSetup->FindFile("materials.xml");
    // The damage check applies only to a file that was there at the start, not to one just written
    // from the defaults.
    if (exists && file != nullptr && file->IsDamaged()) {
        // The file is broken past its head: as with a file broken anywhere, the catalogue starts
        // empty and the file stays as it is (nothing is marked for saving).
        DropAllUnsaved();
    }
    mSetup->Load(mCountersAddress);
}

// Empties the catalogue in memory without letting the empty state reach the file. The hold keeps a
// save from running between the removal of the entries and the clearing of the changed marks.
void NListOfMaterials::DropAllUnsaved() {
    auto hold = mSetup->HoldSaves();
    UnregisterEntries();
    mMaterialCount.SetValue(0, true);
    mMaterialDefaultsType.SetValue(0, true);
    // The marks are cleared after the values are set: a parameter still marked as changed could
    // have the next save replace the stored file with an empty catalogue.
    mMaterialCount.SetChanged(false);
    mMaterialDefaultsType.SetChanged(false);
}

NListOfMaterials::~NListOfMaterials() {
    // The setup system keeps pointers to the registered parameters (its own thread may be about
    // to save them); withdraw them before they go.
    auto hold = mSetup->HoldSaves();
    // The hold is a local of this body, so it is released only after the entries and both
    // parameters are withdrawn, and the members themselves are destroyed after that.
    UnregisterEntries();
    mSetup->UnregisterParam(mMaterialsAddress, &mMaterialDefaultsType);
    mSetup->UnregisterParam(mMaterialsAddress, &mMaterialCount);
}

// Withdraws every entry before the vectors destroy any of them. The destructor and DropAllUnsaved
// both call it with saves held, so no save meets a catalogue that is half withdrawn.
void NListOfMaterials::UnregisterEntries() {
    for (auto& s : mSettings) {
        s->Unregister();
    }
    for (auto& m : mMaterials) {
        m->Unregister();
    }
    mSettings.clear();
    mMaterials.clear();
}

std::string NListOfMaterials::SetupPath(const std::string& name) const {
    // The name is appended as it is, so the base folder has to end with its separator.
    return mSetup->GetBaseFolder() + name;
}

// Writes a first materials.xml from the defaults and sets the count that the constructor loops
// over. The values themselves are not kept here; they reach the materials when the constructor
// loads the file afterwards.
bool NListOfMaterials::BuildFromDefaultsFile() {
    NUtils::NXmlDocument doc;
    doc.LoadFile(SetupPath("MaterialDefaults.xml"));
    const NUtils::NXmlElement root = doc.GetRoot("root");
    if (root.IsNull()) {
        return false;
    }
    NUtils::NXmlElement type = root.FindChild("Type");
    if (type.IsNull()) {
        return true;
    }
    // The file starts with its count, as a save writes it: a file without it would read as an
    // empty catalogue at the next start if the program ended before its first save.
    const int32_t count = type.GetChildCount();
    NUtils::NXmlDocument written;
    written.SetDeclaration();
    NUtils::NXmlElement top = written.CreateRoot("root");
    // Writes one parameter element with its validity marks and range. The maxima passed below,
    // kMaxMaterials and 100, are the ones the constructor gave to Init for the same two
    // parameters.
    const auto param = [&top](const char* name, int32_t value, int32_t max) {
        NUtils::NXmlElement e = top.AppendChild(name);
        e.AppendAttribute("valid", "yes");
        e.AppendAttribute("empty", "no");
        e.AppendAttribute("min", "0");
        e.AppendAttribute("max", std::to_string(max));
        e.SetText(std::to_string(value));
    };
    param("MaterialCount", count, kMaxMaterials);
    param("MaterialDefaultsType", 0, 100);
    for (NUtils::NXmlElement m = type.GetFirstChild(); !m.IsNull(); m = m.GetNextSibling()) {
        // Each child of the Type element is copied whole, so for a Type with 3 children the file
        // holds a MaterialCount of 3, the defaults type and then those 3 elements.
        top.AppendCopy(m);
    }
    std::string error;
    if (!written.SaveFile(SetupPath("materials.xml"), &error)) {
        NLog::Write(mLog, NLogCategory::Params, 1,
                    "materials.xml could not be written from the defaults: %s", error.c_str());
    }
    // The constructor reads the head of the file only when the file was already there, so on this
    // path the count has to be set directly.
    mMaterialCount.SetValue(count);
    return true;
}

// Takes ownership and returns a pointer that stays good while the vector grows, because the
// material itself lives on the heap. It ends when the material is deleted, which renumbering also
// does.
NMaterial* NListOfMaterials::AddMaterial(std::unique_ptr<NMaterial> material) {
    if (mMaterials.size() >= static_cast<size_t>(kMaxMaterials)) {
        // The refused material is destroyed as the exception leaves, so it withdraws its
        // parameters first; otherwise the setup system would be left with pointers to them.
        material->Unregister();
        throw NException(kCatalogueFull,
                         "The material catalogue already holds 250 materials, the most it can "
                         "hold; no material was added.");
    }
    mMaterials.push_back(std::move(material));
    // The stored count follows the vector's size after every addition, so the two cannot drift
    // apart.
    mMaterialCount.SetValue(static_cast<int32_t>(mMaterials.size()), true);
    return mMaterials.back().get();
}

NMaterialSettings* NListOfMaterials::AddSettings(std::unique_ptr<NMaterialSettings> settings) {
    mSettings.push_back(std::move(settings));
    return mSettings.back().get();
}

NMaterial* NListOfMaterials::FindMaterial(int32_t number) const {
    // The search compares the id text that MaterialId makes from the number, not the numeric mID
    // that CreateMaterial and DeleteWithoutSaving compare.
    const std::string id = NMaterialText::MaterialId(number);
    for (const auto& m : mMaterials) {
        if (m->mMaterialID.GetValue() == id) {
            return m.get();
        }
    }
    return nullptr;
}

// A record is identified by four values together: material, tool type, tool profile and settings
// type. The number and the type code are first turned into their stored text forms, and the result
// is null when no record matches all four.
NMaterialSettings* NListOfMaterials::FindSettings(int32_t materialNumber,
                                                  const std::string& toolType,
                                                  const std::string& toolProfile,
                                                  int32_t settingsType) const {
    const std::string id = NMaterialText::MaterialId(materialNumber);
    const std::string typeName = NMaterialSettings::TypeName(settingsType);
    for (const auto& s : mSettings) {
        if (s->mMaterialID.GetValue() == id && s->mToolType.GetValue() == toolType &&
            s->mToolProfile.GetValue() == toolProfile && s->mSettingsType.GetValue() == typeName) {
            return s.get();
        }
    }
    return nullptr;
}

bool NListOfMaterials::IsNameUsed(const std::string& name, uint32_t index) const {
    for (size_t k = 0; k < mMaterials.size(); ++k) {
        // The index is the place in the vector, from 0, of the material to leave out, so that a
        // material keeping its own name does not count as a clash. An index past the end leaves
        // out none. Upper and lower case count as different.
        if (k != index && mMaterials[k]->mName.GetValue() == name) {
            return true;
        }
    }
    return false;
}

// Makes the records of one material for one tool, with a null source because there is nothing to
// copy from. Each tool gets statistics, and its type decides the rest: a cutter adds roughing,
// finishing and shelving, so one cutter and 3 materials make 3 x 4 = 12 records. BuildFromDefaults
// chooses among the same kinds by type name, so a new tool type concerns both.
void NListOfMaterials::CreateToolSettings(int32_t materialNumber, const NTool& tool) {
    const std::string type = tool.mTypeName.GetValue();
    const std::string profile = tool.mProfileName.GetValue();
    auto edging = [&](int32_t code) {
        AddSettings(std::make_unique<NEdgingMaterialSettings>(materialNumber, type, profile, code,
                                                              nullptr, mSetup));
    };
    auto polishing = [&](int32_t code) {
        AddSettings(std::make_unique<NPolishingMaterialSettings>(materialNumber, type, profile,
                                                                 code, nullptr, mSetup));
    };
    AddSettings(std::make_unique<NMaterialStatistics>(materialNumber, type, profile,
                                                      NSettingsType::Statistics, nullptr, mSetup));
    switch (tool.GetType()) {
        case NToolType::Cutter:
        case NToolType::Mill:
            edging(NSettingsType::Roughing);
            edging(NSettingsType::Finishing);
            edging(NSettingsType::Shelving);
            break;
        case NToolType::Groove:
            edging(NSettingsType::Grooving);
            break;
        case NToolType::DrillMill:
            AddSettings(std::make_unique<NDrillMillMaterialSettings>(
                materialNumber, type, profile, NSettingsType::DrillingMilling, nullptr, mSetup));
            break;
        case NToolType::Drill:
            AddSettings(std::make_unique<NDrillMaterialSettings>(
                materialNumber, type, profile, NSettingsType::Drilling, nullptr, mSetup));
            break;
        case NToolType::Polish:
            polishing(NSettingsType::DryPolish);
            polishing(NSettingsType::WetPolish);
            polishing(NSettingsType::SafetyBevel);
            break;
        case NToolType::Corvan:
            edging(NSettingsType::Roughing);
            edging(NSettingsType::Finishing);
            polishing(NSettingsType::SafetyBevel);
            break;
        case NToolType::SafetyBevel:
            polishing(NSettingsType::SafetyBevel);
            break;
        // A tool of another type is left with its statistics record alone.
        default:
            break;
    }
}

// Counts up from start in steps of 1 until no material uses the value for any of its three codes
// and it is not in alsoTaken. The second list is for codes already chosen for a material that is
// not in the catalogue yet.
double NListOfMaterials::NextFreeLmatid(double start, const std::vector<double>& alsoTaken) const {
    double candidate = start;
    bool found = true;
    while (found) {
        found = false;
        for (double taken : alsoTaken) {
            if (taken == candidate) {
                found = true;
            }
        }
        for (const auto& m : mMaterials) {
            if (m->mLmatid.GetValue() == candidate || m->mARLmatid.GetValue() == candidate ||
                m->mThickLmatid.GetValue() == candidate) {
                found = true;
                break;
            }
        }
        if (found) {
            // The whole search runs again after each step, since the next value may be taken by a
            // material already passed.
            candidate += 1.0;
        }
    }
    return candidate;
}

// Tries New, then New1, New2 and so on. Each clash starts the scan from the first material again,
// because the new candidate may belong to one already passed; with New and New1 in use the result
// is New2.
std::string NListOfMaterials::MakeNewName() const {
    std::string candidate = "New";
    int counter = 0;
    bool found = true;
    while (found) {
        found = false;
        for (const auto& m : mMaterials) {
            if (m->mName.GetValue() == candidate) {
                found = true;
                ++counter;
                candidate = "New" + std::to_string(counter);
                break;
            }
        }
    }
    return candidate;
}

// Adds a copy of the material numbered model together with its records. With number -1 the copy is
// a new material with the next number, a name of its own and fresh codes; any other number is
// given to the copy as it stands, which RemoveMaterial uses to move a material down by one.
void NListOfMaterials::CreateMaterial(int32_t number, int32_t model) {
    // The material and its records appear in the files together or not at all.
    auto hold = mSetup->HoldSaves();
    const bool fresh = number == -1;
    const int32_t newNumber = fresh ? static_cast<int32_t>(GetMaterialCount()) + 1 : number;
    NMaterial* source = nullptr;
    for (const auto& m : mMaterials) {
        if (m->mID.GetValue() == model) {
            source = m.get();
            break;
        }
    }
    if (source == nullptr) {
        // Without a material of that number to copy from, nothing is added and the caller is not
        // told.
        return;
    }
    // Tested before the material is made, so that a full catalogue is refused while there is
    // nothing to withdraw yet.
    if (mMaterials.size() >= static_cast<size_t>(kMaxMaterials)) {
        throw NException(kCatalogueFull,
                         "The material catalogue already holds 250 materials, the most it can "
                         "hold; no material was added.");
    }
    std::unique_ptr<NMaterial> material;
    if (fresh) {
        material = std::make_unique<NMaterial>(newNumber, MakeNewName(), *source, mSetup);
        // The three codes must differ from every code in use and from one another.
        const double lmatid = NextFreeLmatid(11.0);
        // Example: with 11 free and 12 in use, the first code is 11 and this one becomes 13. The
        // third search also starts at 13, finds it in the list passed along and ends at 14.
        const double arLmatid = NextFreeLmatid(lmatid + 1.0, {lmatid});
        const double thickLmatid = NextFreeLmatid(lmatid + 2.0, {lmatid, arLmatid});
        // These assignments replace what the new material was given from its source, so they have
        // to follow the construction.
        material->mLmatid.SetValue(lmatid);
        material->mARLmatid.SetValue(arLmatid);
        material->mThickLmatid.SetValue(thickLmatid);
        material->mLmattype.SetValue(0);
        material->mCpid.SetValue(0);
        material->mCanDelete.SetValue(true);
    } else {
        material =
            std::make_unique<NMaterial>(newNumber, source->mName.GetValue(), *source, mSetup);
    }
    AddMaterial(std::move(material));

    // Records appended meanwhile belong to the new number and are skipped by the test.
    for (size_t k = 0; k < mSettings.size(); ++k) {
        // The loop goes by index because AddSettings may reallocate the vector, which would
        // invalidate an iterator. The reference stays good, as the record itself does not move.
        const NMaterialSettings& record = *mSettings[k];
        if (record.GetMaterialNumber() != model) {
            continue;
        }
        // Records of a tool that is no longer in the tool list are not carried over.
        if (mTools->FindToolByNames(record.mToolType.GetValue(), record.mToolProfile.GetValue()) ==
            nullptr) {
            continue;
        }
        // A renumbered material keeps its usage history; a new one starts unused.
        if (auto copy = CopyRecord(record, newNumber, mSetup, !fresh)) {
            AddSettings(std::move(copy));
        }
    }
}

// Removes a material and every record with its number and brings the count up to date. It leaves a
// gap in the numbering, which RemoveMaterial closes, and it takes no hold of its own, so the
// caller has to.
void NListOfMaterials::DeleteWithoutSaving(int32_t number) {
    for (auto it = mMaterials.begin(); it != mMaterials.end(); ++it) {
        if ((*it)->mID.GetValue() == number) {
            (*it)->Unregister();
            mMaterials.erase(it);
            break;
        }
    }
    for (auto it = mSettings.begin(); it != mSettings.end();) {
        if ((*it)->GetMaterialNumber() == number) {
            (*it)->Unregister();
            // erase returns the element after the removed one, so the iterator is advanced only
            // when nothing was erased.
            it = mSettings.erase(it);
        } else {
            ++it;
        }
    }
    mMaterialCount.SetValue(static_cast<int32_t>(mMaterials.size()));
}

// Deletes a material and moves each one above it down by one number. Removing 3 of 5: 3 is
// deleted, 4 is copied to 3, the old 4 is deleted, 5 is copied to 4 and the old 5 is deleted,
// leaving 1 to 4.
void NListOfMaterials::RemoveMaterial(int32_t number) {
    // No save of the setup system's own thread may show the renumbering half done; the files
    // are written once, atomically each, when it is complete.
    {
        auto hold = mSetup->HoldSaves();
        // Read once, because each deletion and each copy changes the parameter, while the loop
        // needs the highest number from before the removal.
        const int32_t count = mMaterialCount.GetValue();
        int32_t a = number;
        if (a < count) {
            while (true) {
                // The number has to be vacated before the next material is copied to it, or two
                // materials would share it. This also keeps a full catalogue within its limit,
                // since a place is free before each copy.
                DeleteWithoutSaving(a);
                // At the old highest number there is nothing above left to copy, and the deletion
                // just done removed the last leftover.
                if (a >= count) {
                    break;
                }
                CreateMaterial(a, a + 1);
                ++a;
            }
        } else {
            // The last material needs no renumbering.
            DeleteWithoutSaving(a);
        }
    }
    // The inner block has ended, so the hold is released before the files are written.
    mSetup->SaveFiles(false);
}

void NListOfMaterials::ResetStatistics() {
    for (const auto& s : mSettings) {
        if (auto* stats = dynamic_cast<NMaterialStatistics*>(s.get());
            stats != nullptr && s->mSettingsType.GetValue() == "Statistics") {
            stats->mCount.SetValue(0.0);
        }
    }
}

// Adds up the use counts of a tool over all materials; a null tool gives 0. Tools are matched by
// type and profile name, so two tools with the same names share one total.
double NListOfMaterials::UsageOf(const NTool* tool) const {
    if (tool == nullptr) {
        return 0.0;
    }
    const std::string type = tool->mTypeName.GetValue();
    const std::string profile = tool->mProfileName.GetValue();
    double sum = 0.0;
    for (const auto& s : mSettings) {
        if (s->mSettingsType.GetValue() != "Statistics" || s->mToolType.GetValue() != type ||
            s->mToolProfile.GetValue() != profile) {
            continue;
        }
        if (const auto* stats = dynamic_cast<const NMaterialStatistics*>(s.get())) {
            sum += stats->mCount.GetValue();
        }
    }
    return sum;
}

double NListOfMaterials::GetUsageAtPosition(int32_t position) const {
    return UsageOf(mTools->GetToolAtPosition(position));
}

double NListOfMaterials::GetUsageOfTool(int32_t toolId) const {
    return UsageOf(mTools->GetTool(toolId));
}

// A name's place in the list is the index of its Type element, the number that BuildFromDefaults
// takes as defaultsType.
void NListOfMaterials::ReadDefaultTypes(std::vector<std::string>& names) const {
    names.clear();
    NUtils::NXmlDocument doc;
    doc.LoadFile(SetupPath("MaterialDefaults.xml"));
    const NUtils::NXmlElement root = doc.GetRoot("root");
    for (int n = 0;; ++n) {
        const NUtils::NXmlElement type = root.FindChild("Type", n);
        if (type.IsNull()) {
            return;
        }
        const std::optional<std::string> name = type.GetAttribute("name");
        if (!name) {
            // Reading ends at a Type without a name. Skipping it would shift the later names, so
            // that they no longer matched their Type index.
            return;
        }
        names.push_back(*name);
    }
}

NListOfMaterials::TDefaultsHold::TDefaultsHold(NListOfMaterials& list) : mList(list) {
    // Holds may be nested: the first one loads the defaults, a second only raises the count from 1
    // to 2, and the document goes when the last one ends. In between, BuildFromDefaults uses it
    // instead of reading the file at each call.
    if (mList.mDefaultsHolds++ == 0) {
        auto doc = std::make_unique<NUtils::NXmlDocument>();
        doc->LoadFile(mList.SetupPath("MaterialDefaults.xml"));
        mList.mHeldDefaults = std::move(doc);
    }
}

NListOfMaterials::TDefaultsHold::~TDefaultsHold() {
    if (--mList.mDefaultsHolds == 0) {
        mList.mHeldDefaults.reset();
    }
}

// Sets values back to the defaults, for one material by its place in the vector or for all with
// index -1. An empty tool type name means the material's own values, otherwise those of its
// records for that tool. A negative defaultsType stands for the one stored in the catalogue.
void NListOfMaterials::BuildFromDefaults(const std::string& toolTypeName,
                                         const std::string& toolProfileName, int32_t index,
                                         const std::string& settingsTypeName,
                                         const std::string& key, int32_t defaultsType) {
    // Declared outside the branch below, because doc may point to it until the end of the method.
    NUtils::NXmlDocument read;
    const NUtils::NXmlDocument* doc = mHeldDefaults.get();
    if (doc == nullptr) {
        read.LoadFile(SetupPath("MaterialDefaults.xml"));
        doc = &read;
    }
    const NUtils::NXmlElement root = doc->GetRoot("root");
    if (root.IsNull()) {
        return;
    }
    const NUtils::NXmlElement type =
        root.FindChild("Type", defaultsType >= 0 ? defaultsType : mMaterialDefaultsType.GetValue());
    if (type.IsNull()) {
        return;
    }
    int32_t first = index;
    int32_t last = index;
    // With 3 materials, -1 becomes the range 0 to 2; an empty catalogue gives 0 to -1, and the
    // loop does not run.
    if (index == -1) {
        first = 0;
        last = static_cast<int32_t>(GetMaterialCount()) - 1;
    }
    for (int32_t k = first; k <= last; ++k) {
        if (k < 0 || static_cast<size_t>(k) >= mMaterials.size()) {
            // An index outside the catalogue is passed over without an error.
            continue;
        }
        NMaterial* m = mMaterials[k].get();
        if (toolTypeName.empty()) {
            m->ApplyDefaults(type, key);
            continue;
        }
        // k counts from 0, but the records are keyed by the material's number, which starts at 1.
        const int32_t id = m->mID.GetValue();
        auto find = [&](int32_t code) {
            return FindSettings(id, toolTypeName, toolProfileName, code);
        };
        auto edging = [&](int32_t code) {
            NEdgingMaterialSettings::ApplyDefaults(
                dynamic_cast<NEdgingMaterialSettings*>(find(code)), m, settingsTypeName, type, key);
        };
        auto polishing = [&](int32_t code) {
            NPolishingMaterialSettings::ApplyDefaults(
                dynamic_cast<NPolishingMaterialSettings*>(find(code)), m, settingsTypeName, type,
                key);
        };
        // The name picks the records to reset, and a name not listed here changes nothing.
        // Statistics are in no branch, so the use counts stay as they are.
        if (toolTypeName == "Groove") {
            edging(NSettingsType::Grooving);
        } else if (toolTypeName == "Drill-Mill") {
            NDrillMillMaterialSettings::ApplyDefaults(
                dynamic_cast<NDrillMillMaterialSettings*>(find(NSettingsType::DrillingMilling)), m,
                settingsTypeName, type, key);
        } else if (toolTypeName == "Drill") {
            NDrillMaterialSettings::ApplyDefaults(
                dynamic_cast<NDrillMaterialSettings*>(find(NSettingsType::Drilling)), m,
                settingsTypeName, type, key);
        } else if (toolTypeName == "Polish20mm") {
            polishing(NSettingsType::DryPolish);
            polishing(NSettingsType::WetPolish);
            polishing(NSettingsType::SafetyBevel);
        } else if (toolTypeName == "SafetyBevel") {
            polishing(NSettingsType::SafetyBevel);
        } else if (toolTypeName == "Cutter20mm" || toolTypeName == "Mill") {
            edging(NSettingsType::Roughing);
            edging(NSettingsType::Finishing);
            edging(NSettingsType::Shelving);
        } else if (toolTypeName == "Finish_Mill") {
            edging(NSettingsType::Finishing);
        } else if (toolTypeName == "Corvan") {
            edging(NSettingsType::Roughing);
            edging(NSettingsType::Finishing);
            polishing(NSettingsType::SafetyBevel);
        }
    }
}
