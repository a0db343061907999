#pragma once
// The job screen's drill editor: the drill frame's fields over the feature edited, the entry of a
// new feature, the selection of a feature of the active eye, the adding and removing of features
// and the limits of the entered coordinates. A feature that applies to both eyes has a twin with
// the same UUID in the other eye's finished lens; every value edited is copied into the twin.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CCheckEditItem;
class CDoubleEditItem;
class CListEditItem;
class NDrillFeature;
class NJob;
class QWidget;
class TJobForm;

class TDrillEditor {
public:
    // The form whose drill frame, items and job the editor works on (kept, not owned).
    explicit TDrillEditor(TJobForm& form);
    ~TDrillEditor();
    TDrillEditor(const TDrillEditor&) = delete;
    TDrillEditor& operator=(const TDrillEditor&) = delete;

    // The drill frame's labels, editors and feature buttons, and the touch filter of the lens
    // boxes.
    void CreateDrillControls();
    // The drill fields among the form's items, pointed at the entry feature.
    void CreateDrillItems();

    void AddFeatureButtonClick();
    void RemoveFeatureButtonClick();
    void NextFeatureButtonClick();
    void PrevFeatureButtonClick();
    // Points the drill editors at feature i of the active eye's finished lens.
    void SelectFeature(int32_t index);
    void ResetDrillEntry();
    void BlankDrillEntry(bool blank);
    void ClearFeatureSelection();
    void UpdateFeatureButtons();
    // The feature the drill editors edit: the entry feature or a feature of the job.
    NDrillFeature* GetEditedFeature() const { return mEditedFeature; }
    // A touch at (x, y) of the form on the active eye's lens shape: selects the nearest feature
    // of that eye within its radius and 5 pixels, else clears the selection.
    void SelectFeatureByTouch(int x, int y);
    // "Add Feature" is enabled when no feature is selected and both points hold values.
    void UpdateAddFeatureButton();
    // A recut's "Re-Drill": 0 none, 1 all, 2 the changed features.
    int32_t GetRedrill() const { return mRedrill; }

    // Bring the drill entry's coordinates within the active shape (box width A, height B): the
    // reference from Edge to Box when a Y lies at or beyond the shape's half-height; X within
    // A/2 + 4 ('C') or -4 to A/2 ('B', 'E'); start Y within B/2 + 4; end Y to B/2 + 3.99 when
    // beyond B/2 + 4. A changed value is set through its editor.
    void LimitDrillReference();
    void LimitDrillStartX();
    void LimitDrillEndX();
    void LimitDrillStartY();
    void LimitDrillEndY();
    void LimitDrillCoordinates();

    // The change handlers of the drill fields.
    void OnDrillTypeChanged(QWidget* control, uint16_t key);
    void OnDrillReferenceChanged(QWidget* control, uint16_t key);
    void OnDrillSideChanged(QWidget* control, uint16_t key);
    void OnDrillDepthChanged(QWidget* control, uint16_t key);
    void OnDrillAngleModeChanged(QWidget* control, uint16_t key);
    void OnDrillValueChanged(QWidget* control, uint16_t key);
    void OnDrillBothEyesChanged(QWidget* control, uint16_t key);

    CListEditItem* mDrillTypeItem = nullptr;
    CListEditItem* mDrillCoordinateSystemItem = nullptr;
    CListEditItem* mDrillCoordinateSideItem = nullptr;
    CDoubleEditItem* mDrillStartXItem = nullptr;
    CDoubleEditItem* mDrillStartYItem = nullptr;
    CDoubleEditItem* mDrillDiameterItem = nullptr;
    CDoubleEditItem* mDrillEndXItem = nullptr;
    CDoubleEditItem* mDrillEndXStartItem = nullptr;
    CDoubleEditItem* mDrillEndYItem = nullptr;
    CDoubleEditItem* mDrillEndYStartItem = nullptr;
    CListEditItem* mDrillDepthItem = nullptr;
    CDoubleEditItem* mDrillDepthValueItem = nullptr;
    CListEditItem* mDrillAngleModeItem = nullptr;
    CDoubleEditItem* mDrillLateralAngleItem = nullptr;
    CDoubleEditItem* mDrillVerticalAngleItem = nullptr;
    CCheckEditItem* mDrillBothEyesItem = nullptr;

private:
    struct TEntry {
        const char* key;
        const char* text;
        int32_t value;
    };
    using THandler = void (TDrillEditor::*)(QWidget*, uint16_t);

    void CreateDrillPlacementItems();
    void CreateDrillDepthAndAngleItems();
    void CreateDrillEyeAndFeatureItems();
    // A drill field: its label (none for a null label), hint, help and editor.
    CListEditItem* AddDrillList(const char* label, const char* labelControl, const char* hintKey,
                                const char* hint, const char* helpKey, const char* title,
                                const char* text, std::initializer_list<TEntry> entries,
                                const char* key, const char* control, int32_t** value,
                                THandler handler);
    CDoubleEditItem* AddDrillNumber(const char* label, const char* labelControl,
                                    const char* hintKey, const char* hint, const char* helpKey,
                                    const char* title, const char* text, const char* key,
                                    const char* control, double** value, double minimum,
                                    double maximum, uint8_t decimals);
    CDoubleEditItem* AddDrillStartMirror(const char* control, double** value, const char* hintKey);
    void PointDrillValues(NDrillFeature* feature);
    std::vector<CTextItem*> DrillEntryItems() const;
    NDrillFeature* TwinOf(const NDrillFeature& feature) const;
    // The other eye's twin of the edited feature takes the value the control edits.
    void GiveTwinDrillValue(QWidget* control);
    QWidget* FindControl(const char* name) const;

    TJobForm& mForm;
    // The session's current job (always the same object).
    NJob* mJob;

    // The drill editors read and write through these members, pointed into the feature edited.
    std::unique_ptr<NDrillFeature> mEntryFeature;
    NDrillFeature* mEditedFeature = nullptr;
    int32_t* mDrillTypeValue = nullptr;
    int32_t* mDrillCoordinateSystemValue = nullptr;
    int32_t* mDrillCoordinateSideValue = nullptr;
    double* mDrillStartXValue = nullptr;
    double* mDrillStartYValue = nullptr;
    double* mDrillDiameterValue = nullptr;
    double* mDrillEndXValue = nullptr;
    double* mDrillEndYValue = nullptr;
    int32_t* mDrillDepthValue = nullptr;
    double* mDrillDepthValueValue = nullptr;
    int32_t* mDrillAngleModeValue = nullptr;
    double* mDrillLateralAngleValue = nullptr;
    double* mDrillVerticalAngleValue = nullptr;
    int32_t mDrillBothEyes = 1;
    // Set by a drill limit that changed a value through its editor: the handler that change
    // runs skips its limit once.
    bool mDrillLimitLatch = false;
    // The reference handler hands a key on past the blank reference (once per key).
    bool mPassingReferenceKey = false;
    int32_t mRedrill = 0;
    int mDrillCoordinateSystemWidth = 0;
};
