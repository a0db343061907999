/*
 * Rebuilds the three lists from the tool catalogue and decides which tool rows show. The two tool
 * lists may put a tool of their own into the setting; TListDefault remembers the stored value
 * before that and the shown value after it, and the KeepStored methods use both to undo a choice
 * the operator did not make. Each Fill therefore needs a KeepStored call before the settings are
 * saved.
 */
#include "UI/Setup/SetupLists.h"

#include <QLabel>
#include <QWidget>

#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Settings/Setup.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"

TSetupLists::TSetupLists(NSetup& settings, const NSettingRows::TRowBuilder& rows)
    : mSettings(settings), mRows(rows) {}

TSetupLists::~TSetupLists() = default;

// The order matters: the carving row is placed by whether the safety-bevel row was hidden just
// before.
void TSetupLists::Fill() {
    FillDefaultMaterialList();
    FillSafetyBevelToolList();
    FillCarvingToolList();
}

// With 7 stored and 3 put in by the list, a setting still at 3 goes back to 7, while one the
// operator changed to 5 stays 5. Keep then disarms, so the next Fill records the stored value
// afresh.
void TSetupLists::KeepStoredTools() {
    mListDefaults[0].Keep(mSettings.DefaultSBTool);
    mListDefaults[1].Keep(mSettings.CarvingTool);
}

// Stays armed with the same stored and shown values. The setting is back at 7 while the row still
// shows 3, and when the row later stores that 3, the next Keep turns it into 7 again.
void TSetupLists::KeepStoredToolsShown() {
    mListDefaults[0].Keep(mSettings.DefaultSBTool, true);
    mListDefaults[1].Keep(mSettings.CarvingTool, true);
}

void TSetupLists::FillDefaultMaterialList() {
    const NSettingRows::TBuiltRow* row = Row("LST_DEFAULT_MATERIAL");
    NListOfTools* tools = mSettings.GetToolCatalogue();
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    if (row == nullptr) {
        return;
    }
    // Without a catalogue there is nothing to choose from, and the setting stays as it is.
    auto* item = static_cast<CListEditItem*>(row->item);
    if (materials == nullptr) {
        item->SetActive(false);
        return;
    }
    // The entries of the last showing go: a name must stand for the material it names now.
    row->group->Clear();
    // The vector owns the entries, so this destroys those of the last showing; the group is
    // emptied before.
    mMaterialEntries.clear();
    const auto count = static_cast<int32_t>(materials->GetMaterialCount());
    // Material ids start at 1 but the setting counts from 0, hence `id - 1`. A skipped material
    // leaves a gap: with material 2 unnamed, materials 1 and 3 keep the values 0 and 2.
    for (int32_t id = 1; id <= count; ++id) {
        const NMaterial* material = materials->FindMaterial(id);
        if (material == nullptr || material->mName.GetValue().empty()) {
            continue;
        }
        mMaterialEntries.push_back(
            std::make_unique<CListEntry>("", QString::fromStdString(material->mName.GetValue()),
                                         id - 1, row->group, row->control));
    }
    // Made active only now: an active row loads its setting at once, and one loaded against
    // the entries not yet made would take the setting for a value the list lacks.
    item->SetActive(true);
}

void TSetupLists::FillSafetyBevelToolList() {
    const NSettingRows::TBuiltRow* row = Row("LST_DEFAULT_SB_TOOL");
    NListOfTools* tools = mSettings.GetToolCatalogue();
    if (row == nullptr) {
        return;
    }
    if (tools == nullptr) {
        static_cast<CListEditItem*>(row->item)->SetActive(false);
        return;
    }
    // The installed tool of each kind at the lowest position: polish wheel, the combined bevel
    // and safety-bevel tool, the safety-bevel tool (of the catalogue's tools, also one that
    // shares its position with a tool of another kind).
    const NTool* kinds[] = {tools->GetInstalledPolishTool(), tools->GetInstalledCorvanTool(),
                            tools->GetInstalledSafetyBevelTool()};
    // In the same order as `kinds`; the index ties name, tool and position together.
    const char* names[] = {"Polish 20MM", "Bevel & SB Combined Tool", "Safety Bevel Tool"};
    // Position 0 means no such tool, and the entry is left out.
    int32_t found[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        found[k] = kinds[k] != nullptr ? kinds[k]->GetPosition() : 0;
    }
    row->group->Clear();
    mSafetyBevelEntries.clear();
    for (int k = 0; k < 3; ++k) {
        if (found[k] != 0) {
            mSafetyBevelEntries.push_back(std::make_unique<CListEntry>(
                "", QString::fromUtf8(names[k]), found[k], row->group, row->control));
        }
    }
    // Has to come before the setting is changed below, or the list's own choice would be recorded
    // as the stored value. While still armed it changes nothing, so filling twice in a row keeps
    // the first record.
    mListDefaults[0].Found(mSettings.DefaultSBTool);
    // A single tool leaves nothing to choose, so the row needs two.
    const bool choice = mSafetyBevelEntries.size() >= 2;
    row->label->setVisible(choice);
    row->control->setVisible(choice);
    // A hidden row leaves its setting alone.
    static_cast<CListEditItem*>(row->item)->SetActive(choice);
    if (choice) {
        // Only an unset setting is filled in, and only with the polish wheel: with the wheel at 4
        // and a safety-bevel tool at 9, unset becomes 4.
        if (mSettings.DefaultSBTool == NSetup::kUnsetProfile && found[0] != 0) {
            mSettings.DefaultSBTool = found[0];
        }
    } else if (found[0] == 0) {
        mSettings.DefaultSBTool = NSetup::kUnsetProfile;
    }
    row->item->LoadValue();
    // Comes after the last change to the setting, because Keep takes any difference from this
    // value for the operator's choice.
    mListDefaults[0].Shown(mSettings.DefaultSBTool);
}

void TSetupLists::FillCarvingToolList() {
    const NSettingRows::TBuiltRow* row = Row("LST_CARVING_TOOL");
    const NSettingRows::TBuiltRow* safetyBevel = Row("LST_DEFAULT_SB_TOOL");
    NListOfTools* tools = mSettings.GetToolCatalogue();
    if (row == nullptr || safetyBevel == nullptr) {
        return;
    }
    if (tools == nullptr) {
        static_cast<CListEditItem*>(row->item)->SetActive(false);
        return;
    }
    constexpr int32_t kMill = 8;
    row->group->Clear();
    mCarvingEntries.clear();
    mListDefaults[1].Found(mSettings.CarvingTool);
    // A setting that names an empty position or a tool that is no mill is unset here, so the loop
    // below can fill it in. Found has already kept the old value.
    const NTool* named = tools->GetToolAtPosition(mSettings.CarvingTool);
    if (named == nullptr || named->GetType() != kMill) {
        mSettings.CarvingTool = NSetup::kUnsetProfile;
    }
    // Runs upward, so the mill taken for an unset setting is the one at the lowest position. With
    // mills at 3 and 6 and a setting of 5, the setting becomes 3 and 5 stays the stored value.
    for (int32_t position = 1; position <= NSetup::kPositions; ++position) {
        const NTool* tool = tools->GetToolAtPosition(position);
        if (tool == nullptr || tool->GetType() != kMill) {
            continue;
        }
        const char* text = "";
        switch (tool->GetProfile()) {
            case 2:
                text = "1/4\" (2 Flute)";
                break;
            case 8:
                text = "1/8\" (2 Flute)";
                break;
            case 10:
                text = "1/4\" Stratum (2-Flute)";
                break;
            case 11:
                text = "1/8\" Stratum (2-Flute)";
                break;
            default:
                break;
        }
        mCarvingEntries.push_back(std::make_unique<CListEntry>("", QString::fromUtf8(text),
                                                               position, row->group, row->control));
        if (mSettings.CarvingTool == NSetup::kUnsetProfile) {
            mSettings.CarvingTool = position;
        }
    }
    // One mill is enough to show this row, unlike the safety-bevel row with its two.
    const bool any = !mCarvingEntries.empty();
    row->label->setVisible(any);
    row->control->setVisible(any);
    static_cast<CListEditItem*>(row->item)->SetActive(any);
    if (!any) {
        mSettings.CarvingTool = NSetup::kUnsetProfile;
    }
    // In the hidden safety-bevel row's place, or below it.
    const int top =
        safetyBevel->control->isHidden()
            ? safetyBevel->control->y()
            : safetyBevel->control->y() + NSettingRows::SlotTop(1) - NSettingRows::SlotTop(0);
    // `top` is worked out from isHidden, which tells whether the control itself was hidden;
    // isVisible would also be false while the page is not on screen. Taking it from the
    // safety-bevel row each time keeps the row from drifting over repeated fills.
    row->label->move(row->label->x(), top);
    row->control->move(row->control->x(), top);
    row->item->LoadValue();
    mListDefaults[1].Shown(mSettings.CarvingTool);
}
