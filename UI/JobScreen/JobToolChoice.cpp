// The job screen's tool choice: which holder position each operation of the active eye uses,
// the cutter bevel data that follow from the chosen tools, and the material lookups and tool
// candidates the host-record conversion asks for. Tools are named by their holder position
// (1-7); the unset value stands for no choice.

#include "UI/JobScreen/JobToolChoice.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTextEdit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "UI/Items/CheckItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/JobControls.h"
#include "UI/JobScreen/JobCycleInput.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"

namespace {

constexpr int32_t kPolishType = 3;
constexpr int32_t kGroovingToolType = 5;
constexpr int32_t kCutterType = 9;
// The combined tool. DefaultRoughingTool can pick it for roughing, and
// ChoosePolishAndSafetyBevelTools accepts it, beside type 13, as the preset safety-bevel tool.
constexpr int32_t kCorvanType = 12;
constexpr int32_t kSafetyBevelType = 13;

bool IsSet(int32_t value) {
    return !NUtils::IsUnset(value);
}

// A real code of the catalogue as a map key: truncated towards zero, like the host's whole
// numbers; a value no int holds gives no key.
bool CodeKey(double value, int32_t& key) {
    // The bounds are tested before the cast because casting a double outside the int range is
    // undefined. They sit one past each end of the range, so a fraction that truncates back into
    // it still passes: 2147483647.5 gives 2147483647, while 2147483648.0 gives no key. In the same
    // way 12.9 gives 12 and -12.9 gives -12. On failure the key is left as it was, so callers must
    // test the result before they use it.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) {
        return false;
    }
    key = static_cast<int32_t>(value);
    return true;
}

// Turns a catalogue search result into this class's convention: a null tool, or one whose position
// is 0 or less, becomes the unset value, so callers have a single "none" to test.
int32_t PositionOf(const NTool* tool) {
    return tool != nullptr && tool->GetPosition() > 0 ? tool->GetPosition() : NUtils::kUnsetInt;
}

}  // namespace

TMaterialLookups BuildMaterialLookups(const NListOfMaterials* materials) {
    TMaterialLookups lookups;
    if (materials == nullptr) {
        return lookups;
    }
    const auto count = static_cast<int32_t>(materials->GetMaterialCount());
    for (int32_t number = 1; number <= count; ++number) {
        const NMaterial* material = materials->FindMaterial(number);
        if (material == nullptr) {
            continue;
        }
        // The catalogue counts materials from 1, the job from 0. ChoosePolishAndSafetyBevelTools
        // adds the 1 back before it calls FindMaterial. A number without a material is skipped
        // above and does not shift the later ones.
        const int32_t value = number - 1;
        int32_t key = 0;
        // emplace keeps an entry made before: the first material with a code wins.
        if (CodeKey(material->mLmatid.GetValue(), key)) {
            lookups.byLmatid.emplace(key, value);
        }
        if (CodeKey(material->mARLmatid.GetValue(), key)) {
            lookups.byARLmatid.emplace(key, value);
        }
        if (CodeKey(material->mThickLmatid.GetValue(), key)) {
            lookups.byThickLmatid.emplace(key, value);
        }
        const int32_t type = material->mLmattype.GetValue();
        if (type != 0) {
            // Assignment replaces an earlier entry, unlike emplace above. If materials 2 and 5
            // share all their codes, byLmatid gives 1 but this map gives 4.
            lookups.byTypeAndCpid[{type, material->mCpid.GetValue()}] = value;
        }
    }
    return lookups;
}

// Only references and pointers are kept, so the form, its controls and its state must outlive this
// object. The session and the environment are asked for here, so the form must be able to give
// them by the time it builds its tool choice.
TJobToolChoice::TJobToolChoice(TJobForm& form, TJobFormControls& ui, TJobFormState& state)
    : mForm(form),
      mUi(ui),
      mState(state),
      mJob(&form.GetSession().Job()),
      mEnvironment(form.GetEnvironment()) {}

void TJobToolChoice::CreateToolBoxControls() {
    auto& c = mForm.Controls();
    const char* toolBoxes[][3] = {{"RoughingToolGroupBox", "RoughingToolEdit", "Roughing Tool"},
                                  {"FinishingToolGroupBox", "FinishingToolEdit", "Finishing Tool"},
                                  {"ShelvingToolGroupBox", "ShelvingToolEdit", "Shelving Tool"}};
    int top = 546;
    for (const auto& box : toolBoxes) {
        // The three groups start at 546, 604 and 662: each is 56 high and the step of 58 leaves a
        // gap of 2. The edit below has the group as its parent, so its 8 and 22 count from the
        // group's corner, and 22 + 30 stays within the 56.
        auto* group = jobcontrols::Place<QGroupBox>(&mForm, c, box[0], 4, top, 300, 56);
        group->setTitle(box[2]);
        auto* edit = jobcontrols::Place<QTextEdit>(group, c, box[1], 8, 22, 284, 30);
        edit->setReadOnly(true);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        top += 58;
    }
}

TMaterialLookups TJobToolChoice::BuildMaterialLookups() const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    // The leading :: picks the free function of the same name, since the member would otherwise
    // hide it. Without a tool catalogue it receives null and returns empty maps.
    return ::BuildMaterialLookups(tools != nullptr ? tools->GetMaterials() : nullptr);
}

// ---- Candidates --------------------------------------------------------------------------

int32_t TJobToolChoice::ToolPositionById(int32_t toolId) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    return tools != nullptr ? PositionOf(tools->GetTool(toolId)) : NUtils::kUnsetInt;
}

int32_t TJobToolChoice::ToolPositionBySize(int32_t size) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    return tools != nullptr ? PositionOf(tools->FindToolForSize(size)) : NUtils::kUnsetInt;
}

int32_t TJobToolChoice::ToolPositionBySizeAndBevel(int32_t size, bool fullRim) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    return tools != nullptr ? PositionOf(tools->FindToolForSizeByBevel(size, fullRim))
                            : NUtils::kUnsetInt;
}

int32_t TJobToolChoice::CutterOrMillPositionBySize(int32_t size) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    return tools != nullptr ? PositionOf(tools->FindCutterOrMillForSize(size)) : NUtils::kUnsetInt;
}

namespace {

// The order of the list decides the default: its first entry wins. A missing or empty list gives
// the unset value.
int32_t FirstEntryValue(const CListGroup* group) {
    return group != nullptr && group->GetCount() > 0 ? group->GetEntry(0)->GetValue()
                                                     : NUtils::kUnsetInt;
}

}  // namespace

// Tries three sources in order: the combined tool in any holder, the tool in the spindle, then the
// first entry of the roughing list. A record that names its roughing tool gets no default from
// here.
int32_t TJobToolChoice::DefaultRoughingTool(const TToolRequest& request) const {
    if (request.namesRoughingTool) {
        return NUtils::kUnsetInt;
    }
    // The combined tool roughs a lens whose safety bevel it cuts anyway (polishing needs the
    // cutter); otherwise a tool already in the spindle saves a change.
    const int32_t corvan = mEnvironment.FindPosition(kCorvanType);
    if (corvan > 0 && !request.polished && request.safetyBevel) {
        return corvan;
    }
    const int32_t spindle = mEnvironment.SpindleToolPosition();
    if (spindle > 0) {
        const int32_t type = mEnvironment.ToolType(spindle);
        // The two types are treated differently: the combined tool is kept in the spindle whatever
        // the request says, a cutter only when no safety bevel is wanted. With a cutter in the
        // spindle at position 3 and a safety bevel requested, the choice falls through to the
        // first list entry.
        if (type == kCorvanType || (type == kCutterType && !request.safetyBevel)) {
            return spindle;
        }
    }
    return FirstEntryValue(mForm.Fields().mRoughingToolGroup);
}

int32_t TJobToolChoice::DefaultFinishingTool(const TToolRequest& request) const {
    return request.namesFinishingTool ? NUtils::kUnsetInt
                                      : FirstEntryValue(mForm.Fields().mFinishingToolGroup);
}

// Tests the same flag as DefaultFinishingTool, so a record that names a finishing tool gets
// neither a default tool nor a default cutter.
int32_t TJobToolChoice::DefaultFinishingCutter(const TToolRequest& request) const {
    return request.namesFinishingTool ? NUtils::kUnsetInt
                                      : FirstEntryValue(mForm.Fields().mFinishingCutterGroup);
}

// ---- Preparing the job for the machine ---------------------------------------------------

void TJobToolChoice::PrepareJobForMachine() {
    // Runs before the test for an active eye, so the cycle input is fresh even when there is no
    // eye to prepare.
    mForm.CycleInput().Renew();

    NEye* eye = mJob->GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    // The order matters. ApplyToolGeometryToEdge reads the polishing and grooving tools, so both
    // must be chosen before it. The last finishing tool and cutter are stored only afterwards,
    // because the safety-bevel search falls back on those of an earlier preparation.
    ChoosePolishAndSafetyBevelTools();
    SelectDrillingTool();
    ChooseGroovingTool();
    ApplyToolGeometryToEdge(eye);
    // Stored only when the eye has one, so an eye without a finishing tool keeps the one
    // remembered before. The cutter below follows the same rule.
    if (eye->HasFinishingTool()) {
        eye->SetLastFinishingTool(eye->GetFinishingTool());
    }
    if (eye->HasFinishingCutter()) {
        eye->SetLastFinishingCutter(eye->GetFinishingCutter());
    }
    const NSetup& setup = mForm.Settings();
    eye->GetFinishedLens()->SetAutoBevelSettings(setup.AutoBevelMethod, setup.BevelPercent,
                                                 setup.CenterAutoBevel);
}

// Polishing is settled first, from the finishing cutter or finishing tool; the safety-bevel tool
// comes second and only if the edge has such a bevel. Tools found through the catalogue's settings
// are taken only when the eye's material is also in the catalogue.
void TJobToolChoice::ChoosePolishAndSafetyBevelTools() {
    NEye* eye = mJob->GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    const NEdge* edge = eye->GetFinishedLens()->GetEdge();
    const bool fullRim = mJob->IsFullRimFrame();
    const int32_t materialNumber = eye->GetMaterial() + 1;
    const NMaterial* material = tools != nullptr && eye->HasMaterial()
                                    ? tools->GetMaterials()->FindMaterial(materialNumber)
                                    : nullptr;
    // Gives null for an unset position, for 0 or less and for a missing catalogue, so the code
    // below has one case to test.
    auto toolAt = [tools](int32_t position) -> NTool* {
        return tools != nullptr && IsSet(position) && position > 0
                   ? tools->GetToolAtPosition(position)
                   : nullptr;
    };

    // Only a cutter position of exactly 0 goes to the else branch. There a polished edge keeps the
    // polishing tools it has, and an unpolished one loses both.
    if (eye->GetFinishingCutter() != 0) {
        eye->SetPolishingTool(NUtils::kUnsetInt);
        eye->SetPolishing2Tool(NUtils::kUnsetInt);
        if (edge->IsPolish()) {
            NTool* tool = toolAt(eye->GetFinishingCutter());
            // A full-rim frame looks up its wheel by the cutter. Other frames, and a cutter
            // position with no tool in it, use the finishing tool instead.
            if (tool == nullptr || !fullRim) {
                tool = toolAt(eye->GetFinishingTool());
            }
            NTool* wheel = nullptr;
            if (tools != nullptr) {
                tools->FindSettingsForTool(fullRim, tool, materialNumber, wheel);
            }
            // Both polishing tools were cleared above, so if the wheel or the material is not
            // found they stay unset rather than keeping an earlier choice.
            if (wheel != nullptr && material != nullptr) {
                eye->SetPolishingTool(wheel->GetPosition());
                eye->SetPolishingMethod(material->mPolishMethod.GetValue());
            }
        }
    } else if (!edge->IsPolish()) {
        eye->SetPolishingTool(NUtils::kUnsetInt);
        eye->SetPolishing2Tool(NUtils::kUnsetInt);
    }

    // With neither bevel the method ends here: the safety-bevel tool is not touched and the two
    // tool items below are not reloaded.
    if (!edge->HasFrontSafetyBevel() && !edge->HasBackSafetyBevel()) {
        return;
    }
    eye->SetSafetyBevelingTool(NUtils::kUnsetInt);
    const int32_t preset = mForm.Settings().DefaultSBTool;
    const NTool* presetTool = toolAt(preset);
    // The preset counts only if its holder now has a tool of one of these two types. Any other
    // tool there, or an empty holder, leads to the search by finishing tool.
    if (presetTool != nullptr &&
        (presetTool->GetType() == kCorvanType || presetTool->GetType() == kSafetyBevelType)) {
        eye->SetSafetyBevelingTool(preset);
    } else {
        NTool* tool = nullptr;
        // The first position that holds a tool wins, the current choices before the remembered
        // ones. With the cutter unset and the finishing tool at 4, the tool in holder 4 is used.
        // If none of the four holds a tool, the pointer ends as null.
        for (int32_t position : {eye->GetFinishingCutter(), eye->GetFinishingTool(),
                                 eye->GetLastFinishingCutter(), eye->GetLastFinishingTool()}) {
            if ((tool = toolAt(position)) != nullptr) {
                break;
            }
        }
        NTool* found = nullptr;
        if (tools != nullptr) {
            tools->FindSettingsForToolWithFallback(fullRim, tool, materialNumber, found);
        }
        if (found != nullptr && material != nullptr) {
            eye->SetSafetyBevelingTool(found->GetPosition());
        }
    }
    // The one test stands for both items, so they must be created together. It lets the method run
    // before the fields exist.
    if (mForm.Fields().mRoughingToolItem != nullptr) {
        mForm.Fields().mRoughingToolItem->LoadValue();
        mForm.Fields().mFinishingToolItem->LoadValue();
    }
}

void TJobToolChoice::SelectDrillingTool() {
    NEye* eye = mJob->GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    int32_t chosen = NUtils::kUnsetInt;
    if (eye->GetFinishedLens()->GetDrillFeatureCount() > 0) {
        for (int32_t position = 1; position <= 7; ++position) {
            const int32_t type = mEnvironment.ToolType(position);
            // Neither type is preferred; the lower position wins. With type 6 in holder 2 and type
            // 7 in holder 5, the result is 2.
            if (type == 7 || type == 6) {
                chosen = position;
                break;
            }
        }
    }
    // Also written when nothing was found or the lens has no drill features, so an earlier
    // drilling position does not survive.
    eye->SetDrillingTool(chosen);
}

void TJobToolChoice::ChooseGroovingTool() {
    NEye* eye = mJob->GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    // Cleared first, so a frame without a groove, or a holder set without a grooving tool, ends
    // with no choice. ApplyToolGeometryToEdge relies on this to tell whether the groove case
    // applies.
    eye->SetGroovingTool(NUtils::kUnsetInt);
    const int32_t frame = mJob->GetFrameType();
    // A custom frame counts only if it contains a groove element. The custom frame is read only
    // for that frame type.
    const bool grooved =
        frame == NJob::kGroove ||
        (frame == NJob::kCustom && eye->GetFinishedLens()->GetCustomFrame()->HasGrooveElement());
    if (!grooved) {
        return;
    }
    const int32_t position = mEnvironment.FindPosition(kGroovingToolType);
    if (position > 0) {
        eye->SetGroovingTool(position);
    }
}

// Writes the finished lens's bevel data from the first case that fits: grooving tool, rimless
// frame, then finishing cutter. A recut eye keeps the data it has unless a previous job is loaded.
// FLT_MAX as the last value goes with the cases that work out no polish offset.
void TJobToolChoice::ApplyToolGeometryToEdge(NEye* eye) {
    if (eye == nullptr || (eye->IsRecut() && !mForm.CycleInput().IsPreviousJobLoaded())) {
        return;
    }
    NLens* finished = eye->GetFinishedLens();
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    auto toolAt = [tools](int32_t position) -> const NTool* {
        return tools != nullptr && IsSet(position) && position > 0
                   ? tools->GetToolAtPosition(position)
                   : nullptr;
    };
    auto noBevel = [finished] { finished->SetCutterBevelData(0.0, 0.0, 0.0, FLT_MAX); };

    const int32_t frame = mJob->GetFrameType();
    // A groove or custom frame whose grooving tool is unset does not stop here; it goes on to the
    // cutter case below.
    if ((frame == NJob::kGroove || frame == NJob::kCustom) && IsSet(eye->GetGroovingTool())) {
        const NTool* groover = toolAt(eye->GetGroovingTool());
        if (groover == nullptr) {
            noBevel();
            return;
        }
        // The groove depth is passed negated, so a depth of 0.5 becomes -0.5, while a cutter whose
        // bevel radius is smaller than its radius gives a positive value below.
        finished->SetCutterBevelData(-finished->GetEdge()->GetGrooveDepth(),
                                     groover->GetTotalWidth(), groover->GetFrontWidth(), FLT_MAX);
        return;
    }
    if (frame == NJob::kRimless) {
        noBevel();
        return;
    }
    const int32_t cutterPosition = eye->GetFinishingCutter();
    // No cutter chosen leaves the existing bevel data alone. A chosen position with no tool in it,
    // tested next, resets the data instead.
    if (cutterPosition == 0 || !IsSet(cutterPosition)) {
        return;
    }
    const NTool* cutter = toolAt(cutterPosition);
    if (cutter == nullptr) {
        noBevel();
        return;
    }
    // The second polishing tool takes precedence; the first is used only when the second position
    // gives no tool.
    const NTool* polisher = toolAt(eye->GetPolishing2Tool());
    if (polisher == nullptr) {
        polisher = toolAt(eye->GetPolishingTool());
    }
    // The offset is the distance from the polisher's safety bevel to its bevel: positions 12.0 and
    // 9.5 give 2.5. Without a polisher the cutter's own bevel position is passed as it is.
    const double polishOffset =
        polisher != nullptr ? polisher->GetBevelZPosition() - polisher->GetSafetyBevelZPosition()
                            : cutter->GetBevelZPosition();
    finished->SetCutterBevelData(cutter->GetRadius() - cutter->GetBevelRadius(),
                                 cutter->GetTotalWidth(), cutter->GetFrontWidth(), polishOffset);
}

// ---- The material box --------------------------------------------------------------------

void TJobToolChoice::ConnectMaterialBox() {
    auto* box = dynamic_cast<TMaterialComboBox*>(mUi.materialComboBox);
    if (box == nullptr) {
        return;
    }
    // The hooks hold a bare pointer to this object, so it must live as long as the box can open or
    // close its list. The connection below has the form as context and ends with it.
    box->SetPopupHooks([this] { ComboBoxDropDown(); }, [this] { ComboBoxCloseUp(); });
    // Qt sends activated only for a user's pick, not when code changes the index, so filling the
    // box or setting its value does not move the focus.
    QObject::connect(box, &QComboBox::activated, &mForm, [this](int) { ComboBoxChange(); });
}

void TJobToolChoice::ComboBoxChange() {
    if (mJob->IsValid()) {
        mForm.FocusItem(mForm.Fields().mMaterialItem);
    }
}

void TJobToolChoice::ComboBoxDropDown() {
    // A material the list lacks shows as a trailing "?" that is no entry of the list.
    QComboBox* box = mUi.materialComboBox;
    const int last = box->count() - 1;
    // Runs before the list is shown, since showPopup calls its hook first. With 10 entries in the
    // group and 11 items in the box, the last index 10 is past the group and a "?" there is
    // removed; an entry of the list itself that reads "?" would sit at index 9 or lower and stay.
    // An empty box gives -1 and is skipped.
    if (last >= 0 && last >= mForm.Fields().mMaterialGroup->GetCount() &&
        box->itemText(last) == QStringLiteral("?")) {
        box->removeItem(last);
    }
    if (mJob->IsValid()) {
        mForm.FocusItem(mForm.Fields().mMaterialItem);
    }
}

void TJobToolChoice::ComboBoxCloseUp() {
    CLanguage::DispatchKey(0, mState.items, mState.currentItemIndex, mState.currentItem);
    // Moves the keyboard focus off the material box once its list has closed, when there is a
    // status bar to take it.
    if (mForm.GetStatusBar() != nullptr) {
        mForm.GetStatusBar()->setFocus();
    }
}

// ---- Material and edge defaults ----------------------------------------------------------

void TJobToolChoice::ApplyEdgeDefaults() {
    NSetup& setup = mForm.Settings();
    // Works once per request: the flag is cleared as it is used. It comes before the active eye's
    // material is read, so the polish and bevel defaults below already follow the new material.
    if (mUseDefaultMaterial) {
        mUseDefaultMaterial = false;
        mJob->GetRightEye()->SetMaterial(setup.DefaultMaterial);
        mJob->GetLeftEye()->SetMaterial(setup.DefaultMaterial);
    }
    NEye* eye = mJob->GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    NEdge* edge = eye->GetFinishedLens()->GetEdge();
    // The active eye's material and the frame type give the defaults.
    const int32_t material = eye->GetMaterial();
    const int32_t frame = mJob->GetFrameType();
    const bool coated = edge->IsAntiReflective();
    const bool thick = edge->IsThick();
    // All three answers are worked out before any edge is changed, from the active eye's material,
    // coating and thickness.
    const bool polish = setup.WantsPolish(material, frame, coated, thick);
    const bool front = setup.WantsFrontSafetyBevel(material, frame, coated, thick);
    const bool back = setup.WantsBackSafetyBevel(material, frame, coated, thick);
    NEdge* edges[] = {mJob->GetRightEye()->GetFinishedLens()->GetEdge(),
                      mJob->GetLeftEye()->GetFinishedLens()->GetEdge()};
    // The active eye's edge decides for both: if it takes the default, the one answer goes to the
    // right and the left edge. The edges are written directly, so the item on the screen has to be
    // reloaded afterwards. The two safety bevels below work alike.
    if (edge->IsUseDefaultPolish()) {
        for (NEdge* e : edges) {
            e->SetPolish(polish ? 1 : 0);
        }
        mForm.Fields().mPolishItem->LoadValue();
    }
    if (edge->IsUseDefaultFrontSB()) {
        for (NEdge* e : edges) {
            e->SetFrontSafetyBevelOn(front);
        }
        mForm.Fields().mSafetyBevelFrontItem->LoadValue();
    }
    if (edge->IsUseDefaultBackSB()) {
        for (NEdge* e : edges) {
            e->SetBackSafetyBevelOn(back);
        }
        mForm.Fields().mSafetyBevelBackItem->LoadValue();
    }
}

// ---- Tools and the frame's size offset ------------------------------------------------------

void TJobToolChoice::FollowFrameSizeOffset() {
    mFrameSizeOffsetFollows = true;
    // Zero means the new job's size includes no offset yet, so the next ApplyFrameSizeOffset adds
    // the whole offset and not a difference from the job before.
    mFrameSizeOffset = 0.0;
}

// Adds only the difference between the new and the included offset, so repeated calls do not pile
// up. Going from 0.3 to -0.2 changes a size of 50.0 by -0.5 to 49.5; a second call finds no change
// and returns. It does not test mFrameSizeOffsetFollows itself, so the caller has to ask first.
void TJobToolChoice::ApplyFrameSizeOffset() {
    const int32_t type = mJob->GetFrameType();
    // A frame type outside 0 to 3 has no entry in the settings and counts as offset 0.0, which
    // takes the earlier offset back out of the size.
    const double offset =
        type >= 0 && type < 4 ? static_cast<double>(mForm.Settings().Frame[type].SizeOffset) : 0.0;
    const double change = offset - mFrameSizeOffset;
    mFrameSizeOffset = offset;
    if (change == 0.0) {
        return;
    }
    const double value = mForm.Fields().mSizeItem->GetValue();
    // An unset size stays unset; adding to it would turn the marker into a number. The other eye's
    // size below has the same guard.
    if (!NUtils::IsUnset(value)) {
        mForm.Fields().mSizeItem->SetValue(value + change);
        mForm.Fields().mSizeItem->StoreValue();
    }
    // Both eyes hold the one offset.
    const char other = mJob->GetActiveEyeCode() == 'L' ? 'R' : 'L';
    // The active eye was changed through the size item, so only the other eye is written directly
    // here. Changing the active one again would count the offset twice.
    NDoubleParam& size = (other == 'R' ? mJob->GetRightEye() : mJob->GetLeftEye())
                             ->GetFinishedLens()
                             ->GetEdge()
                             ->GetSizeParam();
    if (!NUtils::IsUnset(size.GetValue())) {
        size.SetValue(size.GetValue() + change);
    }
    // Called last, when both eyes already hold their new size.
    mForm.Fields().Handlers().OnSizeChanged(nullptr, 0);
}

namespace {
// The catalogue's tool at a holder position; null for none or an unset position.
const NTool* CatalogueToolAtPosition(const TJobEnvironment& environment, int32_t position) {
    NListOfTools* tools = environment.ToolCatalogue();
    return tools != nullptr && !NUtils::IsUnset(position) && position > 0
               ? tools->GetToolAtPosition(position)
               : nullptr;
}
}  // namespace

QString TJobToolChoice::DescribeTool(int32_t position) const {
    const NTool* tool = CatalogueToolAtPosition(mEnvironment, position);
    if (tool == nullptr) {
        return {};
    }
    const CListEntry* entry = nullptr;
    // The tool type is tested before the profile, so a cutter or combined tool is named by its
    // type whatever its profile. Only the remaining tools are told apart by profile, with 0 as the
    // "none" entry.
    if (tool->GetType() == kCutterType) {
        entry = mForm.Fields().mCutterEntry;
    } else if (tool->GetType() == kCorvanType) {
        entry = mForm.Fields().mCorvanEntry;
    } else if (tool->GetProfile() == 0) {
        entry = mForm.Fields().mNoneEntry;
    } else {
        for (int i = 0; i < 4; ++i) {
            // The index ties kMillProfiles to mMillEntries, so the two must keep the same order. A
            // profile that matches none leaves the entry null and the text empty.
            if (TJobFields::kMillProfiles[i] == tool->GetProfile()) {
                entry = mForm.Fields().mMillEntries[i];
            }
        }
    }
    return entry != nullptr ? QStringLiteral("?[") + entry->GetText() + QStringLiteral("]")
                            : QString();
}

// Goes by profile alone and does not test the tool's type. The index pairs kCutterProfiles with
// mCutterEntries, so a new profile needs its entry at the same place and the loop limit of 7
// raised.
QString TJobToolChoice::DescribeCutter(int32_t position) const {
    const NTool* tool = CatalogueToolAtPosition(mEnvironment, position);
    if (tool == nullptr) {
        return {};
    }
    for (int i = 0; i < 7; ++i) {
        if (TJobFields::kCutterProfiles[i] == tool->GetProfile()) {
            return QStringLiteral("?[") + mForm.Fields().mCutterEntries[i]->GetText() +
                   QStringLiteral("]");
        }
    }
    return {};
}
