#pragma once
// The change handlers of the job screen's fields (the drill editor handles its own).

#include <cstdint>

class CDoubleEditItem;
class NJob;
class QWidget;
class TJobFields;
class TJobForm;
struct TJobFormControls;
struct TJobFormState;

class TJobFieldHandlers {
public:
    TJobFieldHandlers(TJobForm& form, TJobFields& fields, TJobFormControls& ui,
                      TJobFormState& state);

    void OnJobNumberEntered(QWidget* control, uint16_t key);
    void OnEyeChanged(QWidget* control, uint16_t key);
    // The frame-curve field shows the active eye's frame curve of a valid job ("%0.1f"); it is
    // hidden when the job is not valid or the curve is not set.
    void ShowFrameCurve();
    void OnFrameTypeChanged(QWidget* control, uint16_t key);
    void OnBevelTypeChanged(QWidget* control, uint16_t key);
    void OnSizeChanged(QWidget* control, uint16_t key);
    void OnMaterialChanged(QWidget* control, uint16_t key);
    void OnThickOrARChanged(QWidget* control, uint16_t key);
    void OnShelfPositionChanged(QWidget* control, uint16_t key);
    void OnShelfHeightChanged(QWidget* control, uint16_t key);
    void OnShelvingToolChanged(QWidget* control, uint16_t key);
    void OnShelfBaseCurveChanged(QWidget* control, uint16_t key);
    void OnShelfModifierChanged(QWidget* control, uint16_t key);
    // The bevel's base curve, modifier and percent: stored, copied, the bevel rules rebuilt.
    void OnBevelValueChanged(QWidget* control, uint16_t key);
    void OnEdgeAngleChanged(QWidget* control, uint16_t key);
    void OnEdgeAngleModifierChanged(QWidget* control, uint16_t key);
    void OnGrooveAngleChanged(QWidget* control, uint16_t key);
    void OnGrooveAngleModifierChanged(QWidget* control, uint16_t key);
    void OnRoughingToolChanged(QWidget* control, uint16_t key);
    void OnFinishingToolChanged(QWidget* control, uint16_t key);
    void OnFinishingCutterChanged(QWidget* control, uint16_t key);
    // Polish and the safety bevels changed by key: the choice stays the operator's on both
    // eyes (their defaults no longer apply).
    void OnEdgeChoiceChanged(QWidget* control, uint16_t key);
    // The blank's diameter and decentration: stored, copied and the blank outlines placed.
    void OnBlankDiameterChanged(QWidget* control, uint16_t key);
    void OnDxChanged(QWidget* control, uint16_t key);
    void OnDyChanged(QWidget* control, uint16_t key);

    // The tool editors in the order of the asked-for tools (TJobFields::mAskedTools).
    enum TToolSlot { kRoughingSlot, kFinishingSlot, kCutterSlot, kShelvingSlot };
    void ShowMissingTool(TToolSlot slot, uint16_t key);
    void RebuildBevelRules();
    void RebuildShelfRules();
    void RebuildShelfOutlines();
    // The common ending of a field change: the lens views and the preview are out of date.
    void FieldChanged();
    bool IsGrooved() const;
    // The bevel and edge angle labels: every caption item takes the label before a translation,
    // and the frame type's captions show after it.
    void ManageFrameTypeLabels();
    void ShowFrameTypeLabels();
    void BlankValueChanged(CDoubleEditItem* item);

private:
    TJobForm& mForm;
    TJobFormControls& mUi;
    TJobFormState& mState;
    TJobFields& mFields;
    NJob* mJob;
};
