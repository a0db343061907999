#pragma once
// The diagnostics screen's refreshes over its controls: which check box shows which part state,
// when each output button is enabled (also in bypass), which caption a two-caption button shows,
// the axes' positions, the RPM text and the feed rate. GUI thread only; each refresh is
// idempotent, so they may run in any order and as often as the parts notify.

#include <cstdint>

class CTextItem;
class TDiagnosticsMachine;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QString;
class TDiagnosticsForm;

class TDiagnosticsRefresh {
public:
    TDiagnosticsRefresh(TDiagnosticsForm& form, TDiagnosticsMachine* machine);

    // Every group (the loader's only with a loader, each stopper by its index).
    void All();
    // The group of one notifying part; `stopper` the stopper's index for a stopper's group.
    void Group(int32_t group, int32_t stopper);
    void LoaderArm();
    void Axes();
    // The update timer's tick: the position toggles' captions and the axes.
    void UpdateTick();
    // The status timer's tick: the feed rate and the parts that are refreshed once a second.
    void StatusTick();

private:
    void OutputButtons(int32_t group);
    void FrontDoor();
    void HomeButtons();
    void LensClamp();
    void ToolStore();
    void Spindle();
    void Vacuum();
    void MachineHealth();
    void Probes();
    void HandController();
    void TrayLock();
    void Barcode();
    void Stopper(int32_t index);
    void SetChecked(const char* name, bool checked);
    void SetEnabled(const char* name, bool enabled);
    void SetText(QLineEdit* edit, const QString& text);
    void SetCaption(const char* first, const char* second, bool firstActive);
    QPushButton* Button(const char* name) const;
    QCheckBox* Check(const char* name) const;
    QLineEdit* Edit(const char* name) const;
    CTextItem* FindItem(const char* key) const;
    bool IsBypassed() const;

    TDiagnosticsForm& mForm;
    TDiagnosticsMachine* mMachine;
};
