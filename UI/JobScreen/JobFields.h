#pragma once
// The job screen's fields: the items of every job field built from their table, the groups and
// tool entries of their lists, the list fillers and the loading of the items from the job.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "src/utils/core/NUnset.h"

class CCheckEditItem;
class CComboBoxItem;
class CDoubleEditItem;
class CHelpBox;
class CHintLine;
class CJobNumber;
class CLabelItem;
class CListEditItem;
class CListEntry;
class CListGroup;
class CMsgBox;
class CStringItem;
class NDoubleParam;
class NJob;
class TJobEnvironment;
class TJobFieldHandlers;
class TJobForm;
struct TJobFormControls;
struct TJobFormState;

class NEdge;
class NLens;

namespace NJobFields {
// The finished lens and its edge of an eye ('R' or 'L') of the job.
NLens* Finished(NJob* job, char eye);
NEdge* EdgeOf(NJob* job, char eye);
}  // namespace NJobFields

class TJobFields {
public:
    // The items go into the form's item list, in the order they are made.
    // `ui`, `state`: the form's controls the fields bind and its state (JobFormParts.h).
    TJobFields(TJobForm& form, TItemList& items, TJobFormControls& ui, TJobFormState& state);
    ~TJobFields();
    TJobFields(const TJobFields&) = delete;
    TJobFields& operator=(const TJobFields&) = delete;

    // The change handlers of the fields.
    TJobFieldHandlers& Handlers() const { return *mHandlers; }

    // The fields in their order on the form: the edging and tool fields (the drill editors come
    // after them), then the shelf, groove and generator fields, then the messages and strings.
    void CreateEdgingItems();
    void CreateLensItems();
    void CreateMessageItems();

    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    CHintLine* AddHint(const std::string& key, const char* text);
    CHelpBox* AddHelp(const std::string& key, const char* title, const char* text);
    // A list group the fields keep until the screen goes.
    CListGroup* NewGroup();
    // A change callback calling an owner's handler.
    template <typename Owner>
    static TChangeCallback Handler(Owner* owner, void (Owner::*handler)(QWidget*, uint16_t)) {
        return
            [owner, handler](QWidget* control, uint16_t key) { (owner->*handler)(control, key); };
    }

    void FillFrameTypeList();
    void FillMaterialList();
    void FillRoughingToolList();
    void FillFinishingToolList();
    void FillFinishingCutterList();
    void FillShelvingToolList();
    void RefreshToolEntryValues();
    void RefreshCutterEntryValues();
    // Reloads every item from the job with the change handlers quiet.
    void LoadAllItems();
    void LinkEqualEyeValues();
    // Notes the tools the job's eyes ask for before an editor's load may lose one its list
    // lacks.
    void RememberAskedTools();
    // The size field's caption after the set-up's size dimension.
    void ApplySizeLabel();
    // Points the edge-angle editors at the rimless angles or the bevel angles.
    void PointEdgeAngles(bool rimlessLike);
    bool IsShelfPositionChosen() const { return mShelfPositionChosen; }
    bool IsShelfModifierChosen() const { return mShelfModifierChosen; }
    // The frame item holds the frame type Groove.
    bool IsGrooveSelected() const { return mGrooveSelected; }
    // Job loading notes that the job loaded last came with the frame type Groove: the frame
    // list offers Groove without a groover installed.
    void SetGrooveJobLoaded(bool groove) { mGrooveJobLoaded = groove; }

    // The mill and cutter profiles in the order the lists offer them.
    static constexpr int32_t kMillProfiles[4] = {8, 11, 2, 10};
    static constexpr int32_t kCutterProfiles[7] = {1, 4, 2, 3, 13, 14, 15};

    CJobNumber* mJobNumberItem = nullptr;
    CListEditItem* mEyeItem = nullptr;
    CDoubleEditItem* mSizeItem = nullptr;
    CListEditItem* mFrameItem = nullptr;
    CComboBoxItem* mMaterialItem = nullptr;
    CListEditItem* mBevelItem = nullptr;
    CListEditItem* mRimlessBevelItem = nullptr;
    CDoubleEditItem* mBevelBaseCurveItem = nullptr;
    CDoubleEditItem* mBevelModifierItem = nullptr;
    CDoubleEditItem* mBevelPercentItem = nullptr;
    CListEditItem* mEdgeAngleItem = nullptr;
    CDoubleEditItem* mEdgeAngleModifierItem = nullptr;
    CListEditItem* mGrooveAngleItem = nullptr;
    CDoubleEditItem* mGrooveAngleModifierItem = nullptr;
    CCheckEditItem* mSafetyBevelFrontItem = nullptr;
    CCheckEditItem* mSafetyBevelBackItem = nullptr;
    CCheckEditItem* mPolishItem = nullptr;
    CCheckEditItem* mThickItem = nullptr;
    CCheckEditItem* mARItem = nullptr;
    CListEditItem* mRoughingToolItem = nullptr;
    CListEditItem* mFinishingToolItem = nullptr;
    CListEditItem* mFinishingCutterItem = nullptr;
    CListEditItem* mShelvingToolItem = nullptr;
    CListEditItem* mShelfPositionItem = nullptr;
    CListEditItem* mRimlessShelfPositionItem = nullptr;
    CListEditItem* mGrooveShelfPositionItem = nullptr;
    CDoubleEditItem* mShelfBaseCurveItem = nullptr;
    CDoubleEditItem* mShelfModifierItem = nullptr;
    CDoubleEditItem* mShelfHeightRightItem = nullptr;
    CDoubleEditItem* mShelfHeightTopItem = nullptr;
    CDoubleEditItem* mShelfHeightLeftItem = nullptr;
    CDoubleEditItem* mShelfHeightBottomItem = nullptr;
    CDoubleEditItem* mGrooveWidthItem = nullptr;
    CDoubleEditItem* mGrooveDepthItem = nullptr;
    CDoubleEditItem* mDiameterItem = nullptr;
    CDoubleEditItem* mDxItem = nullptr;
    CDoubleEditItem* mDyItem = nullptr;
    CDoubleEditItem* mFrontCurveItem = nullptr;

    CListGroup* mFrameGroup = nullptr;
    CListGroup* mMaterialGroup = nullptr;
    CListGroup* mRoughingToolGroup = nullptr;
    CListGroup* mFinishingToolGroup = nullptr;
    CListGroup* mFinishingCutterGroup = nullptr;
    CListGroup* mShelvingToolGroup = nullptr;
    CListGroup* mEdgeAngleGroup = nullptr;

    CMsgBox* mMsgEffectiveDiameterLimit = nullptr;
    CMsgBox* mMsgHomeCarriages = nullptr;
    // What the hint line says when the operator skipped the homing.
    CStringItem* mStrNotHomed = nullptr;
    CMsgBox* mMsgVerifyToolConfig = nullptr;
    CMsgBox* mMsgMissingJobData = nullptr;
    CStringItem* mStrJobNumber = nullptr;
    CStringItem* mStrStop = nullptr;
    CStringItem* mStrStart = nullptr;
    CStringItem* mStrResetStart = nullptr;
    CStringItem* mStrRangeTitle = nullptr;
    CStringItem* mStrRangeMessage = nullptr;
    CLabelItem* mBoxSizeLabel = nullptr;
    CLabelItem* mCircSizeLabel = nullptr;

    // Tool entries (their values are holder positions, written by the refreshes).
    CListEntry* mNoneEntry = nullptr;
    CListEntry* mCutterEntry = nullptr;
    CListEntry* mMillEntries[4] = {};
    CListEntry* mCorvanEntry = nullptr;
    CListEntry* mCutterEntries[7] = {};
    CListEntry* mFrameEntries[6] = {};

    // The per-eye members the edge-angle editors read through.
    int32_t* mRightEdgeAngleValue = nullptr;
    int32_t* mLeftEdgeAngleValue = nullptr;
    NDoubleParam* mRightEdgeAngleModifierValue = nullptr;
    NDoubleParam* mLeftEdgeAngleModifierValue = nullptr;

    // The shelf position and modifier came from the job or the operator: a frame change keeps
    // them.
    bool mShelfPositionChosen = false;
    bool mShelfModifierChosen = false;
    bool mGrooveSelected = false;
    bool mGrooveJobLoaded = false;
    // The tools (holder positions) each eye's job asked for when the items were last loaded,
    // by slot and eye (0 right, 1 left): an editor whose list lacks the tool shows what it was.
    int32_t mAskedTools[4][2] = {{NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt},
                                 {NUtils::kUnsetInt, NUtils::kUnsetInt}};

private:
    // One field of the table (JobFieldTable.cpp).
    struct TFieldRow;
    // Makes a row's items: its labels, hint, help, list entries and editor.
    void Build(const TFieldRow& row);
    void BuildRows(const TFieldRow* rows, size_t count);
    // The rows of the edging and tool fields, and of the shelf, groove and generator fields.
    static const TFieldRow kEdgingRows[];
    static const TFieldRow kLensRows[];

    // The fields whose making is their own.
    void CreateJobNumberItems();
    void CreateFrameTypeEntries();
    void CreateBevelItems();
    void CreateEdgeAngleItems();
    void CreateLargeBlockItems();
    void CreateToolEntries();
    void CreateShelfPositionItems();
    void FillFinishingLists();

    TJobForm& mForm;
    TJobFormControls& mUi;
    TJobFormState& mState;
    TItemList& mItems;
    // The session's current job: the one job the screen edits.
    NJob* mJob;
    TJobEnvironment& mEnvironment;
    std::vector<std::unique_ptr<CListGroup>> mGroups;
    std::unique_ptr<TJobFieldHandlers> mHandlers;
    // The hint and help of the row built last: the next row may share them.
    CHintLine* mLastHint = nullptr;
    CHelpBox* mLastHelp = nullptr;
};
