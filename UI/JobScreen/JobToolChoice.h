#pragma once
// The job screen's tool choice: which holder position each operation of the active eye uses, the
// cutter bevel data that follow from the chosen tools, the tool boxes and their descriptions of a
// tool the lists do not offer, the defaults a material and a frame type give the edge and the
// size, and the material lookups and tool candidates the host-record conversion asks for. Beside
// it, the material box that tells the screen when its list opens and closes.

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

#include "src/job/NEye.h"

class NJob;
class NListOfMaterials;
class TJobEnvironment;
class TJobForm;
struct TJobFormControls;
struct TJobFormState;

// Each map gives the material as the job holds it (material number - 1).
struct TMaterialLookups {
    // "Lmatid", "ARLmatid" and "ThickLmatid" truncated to whole numbers; on a shared code the
    // lower-numbered material wins.
    NEye::CodeMap byLmatid;
    NEye::CodeMap byARLmatid;
    NEye::CodeMap byThickLmatid;
    // ("Lmattype", "Cpid") of the materials whose "Lmattype" is not 0; on a shared pair the
    // higher-numbered material wins.
    NEye::TypeMap byTypeAndCpid;
};

// What a host record says of one eye's tools and lens, as the default tool candidates read it.
struct TToolRequest {
    // The record names the tool by holder position or by tool id.
    bool namesRoughingTool = false;
    bool namesFinishingTool = false;
    // The lens is polished; it has a front or a back safety bevel.
    bool polished = false;
    bool safetyBevel = false;
};

// The lookups of a material catalogue (empty without one).
TMaterialLookups BuildMaterialLookups(const NListOfMaterials* materials);

// The material drop-down list: a combo box that reports the opening and the closing of its
// list (a touch opens it; the keypad never does).
class TMaterialComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void SetPopupHooks(std::function<void()> dropDown, std::function<void()> closeUp) {
        mDropDown = std::move(dropDown);
        mCloseUp = std::move(closeUp);
    }
    void showPopup() override {
        if (mDropDown) {
            mDropDown();
        }
        mOpen = true;
        QComboBox::showPopup();
    }
    // Qt also hides a list that never opened (as its window goes); only a list that opened
    // closes up.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (mOpen) {
            mOpen = false;
            if (mCloseUp) {
                mCloseUp();
            }
        }
    }

private:
    bool mOpen = false;
    std::function<void()> mDropDown;
    std::function<void()> mCloseUp;
};

// Tools are named by their holder position (1-7); the unset value stands for no choice.
class TJobToolChoice {
public:
    // The form whose job, fields, controls and environment the choice works on (kept, not
    // owned).
    // `ui`, `state`: the form's controls and state it uses (JobFormParts.h).
    TJobToolChoice(TJobForm& form, TJobFormControls& ui, TJobFormState& state);
    TJobToolChoice(const TJobToolChoice&) = delete;
    TJobToolChoice& operator=(const TJobToolChoice&) = delete;

    // The three tool boxes under the edging box, each with its caption above its one-line edit.
    void CreateToolBoxControls();
    // Hooks the material box's own events below to the form's material box.
    void ConnectMaterialBox();
    // The material box's own events: a pick, the list opening and the list closing.
    void ComboBoxChange();
    void ComboBoxDropDown();
    void ComboBoxCloseUp();

    // The host-record lookups of the catalogue's materials.
    TMaterialLookups BuildMaterialLookups() const;
    // Tool candidates: a holder position, or the unset value when none fits.
    int32_t ToolPositionById(int32_t toolId) const;
    int32_t ToolPositionBySize(int32_t size) const;
    int32_t ToolPositionBySizeAndBevel(int32_t size, bool fullRim) const;
    int32_t CutterOrMillPositionBySize(int32_t size) const;
    // Defaults for a record that names no tool (unset when it names one).
    int32_t DefaultRoughingTool(const TToolRequest& request) const;
    int32_t DefaultFinishingTool(const TToolRequest& request) const;
    int32_t DefaultFinishingCutter(const TToolRequest& request) const;

    // Fixes the active eye's polishing, safety-bevel, drilling and grooving tools and its cutter
    // bevel data, and makes a fresh, empty cycle input.
    void PrepareJobForMachine();
    void ChoosePolishAndSafetyBevelTools();
    // The active eye's drilling tool: the first holder 1-7 with a tool of type 7 or 6 when the
    // finished lens has drill features, else unset.
    void SelectDrillingTool();
    void ChooseGroovingTool();
    void ApplyToolGeometryToEdge(NEye* eye);

    // The text a tool edit shows for a tool the job asks for at a holder position that its list
    // does not offer: "?[kind]", or empty when the catalogue holds no such tool.
    QString DescribeTool(int32_t position) const;
    QString DescribeCutter(int32_t position) const;

    // The next ApplyEdgeDefaults gives both eyes the settings' default material first.
    void SetUseDefaultMaterial(bool use) { mUseDefaultMaterial = use; }
    // The polish and safety bevels of both eyes whose edge takes the defaults, from the
    // material and the frame type.
    void ApplyEdgeDefaults();
    // The screen took a new job from its queue: its size follows the frame type's size offset
    // (none of which it holds yet) until the operator changes the size by key.
    void FollowFrameSizeOffset();
    void StopFollowingFrameSizeOffset() { mFrameSizeOffsetFollows = false; }
    // Moves the size from the old frame type's size offset to the current frame type's.
    void ApplyFrameSizeOffset();
    bool IsFrameSizeOffsetFollowing() const { return mFrameSizeOffsetFollows; }
    double GetFrameSizeOffset() const { return mFrameSizeOffset; }

private:
    TJobForm& mForm;
    TJobFormControls& mUi;
    TJobFormState& mState;
    // The session's current job (always the same object).
    NJob* mJob;
    TJobEnvironment& mEnvironment;
    bool mUseDefaultMaterial = false;
    // The size still follows the frame type's size offset, and the offset it now includes.
    bool mFrameSizeOffsetFollows = false;
    double mFrameSizeOffset = 0.0;
};
