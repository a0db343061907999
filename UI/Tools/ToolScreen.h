#pragma once
// The tool screen: one of the main screens of the navigation column. The operator tells the
// machine which tool each of the seven positions of the tool store holds, by its type and its
// style; each choice goes into the settings' position table at once and is applied to the tool
// catalogue, whose tools keep their positions. Under each position stand its buttons (details,
// size and length calibration, pick, set active) and the tool's picture.
//
// The choice follows three rules: a style whose tool sits at another position is passed over, a
// second groover is passed over, and the safety-bevel type is passed over while a safety-bevel
// tool or a Corvan tool is installed. A position whose catalogue tool has no choice in the lists
// (the Corvan tool has no type choice) keeps its tool: it shows the catalogue's names and cannot
// be edited here.
//
// Leaving stores every choice, applies it, writes the settings file and rebuilds the installed
// tools' outlines. Made by the screen registry from the screen context and the machine as the
// screen's cycles see it (ToolMachine.h); without a machine the screen edits the positions
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/ScreenItems.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Tools/ToolCycles.h"
#include "UI/Tools/ToolMachine.h"
#include "UI/Tools/ToolPositions.h"
#include "UI/Tools/ToolStatus.h"

class NListOfTools;
class NSetup;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
struct TScreenContext;

// The screen's parts, each reached through its accessor: the positions with their type and
// style choice (`Positions()`), the status with the machine actions that need no cycle
// (`Status()`) and the cycles (`Cycles()`). They share the items and the key focus, which the
// form owns; what spans the parts (showing, leaving, a touch, a key, enabling the controls, the
// detail dialog) the form does.
class TToolForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Tool Screen";
    static constexpr int kPositions = TToolPositions::kPositions;
    static constexpr int kToolUpdateTicks = TToolStatus::kToolUpdateTicks;
    static constexpr int kPanels = TToolStatus::kPanels;
    using TColumn = TToolColumn;
    using TDialogRunner = TToolCycles::TDialogRunner;
    using TToolSizeDialog = TToolCycles::TToolSizeDialog;

    // `machine` may be null (no machine object).
    TToolForm(TScreenContext& context, std::unique_ptr<TToolMachine> machine,
              QWidget* owner = nullptr);
    ~TToolForm() override;

    // ---- The parts ------------------------------------------------------------------------
    TToolPositions& Positions() const { return *mPositions; }
    TToolStatus& Status() const { return *mStatus; }
    TToolCycles& Cycles() const { return *mCycles; }

    void RegisterTexts();
    // Translates every text and loads every position's choice (the material screen runs it
    // before it reads the positions).
    void RefreshTexts();
    void HandleKey(uint16_t code) override;
    // Stores, applies and saves the positions; false while the screen is being shown.
    bool CanLeave();
    void LeaveScreen();
    // Ctrl+C: closes the busy box when it shows, reads the settings file again, reloads the
    // choices and follows the spindle's tool for a while.
    void ReloadSettings();
    // The status refresh: the base's panels, the axis positions and the feed-rate label.
    void StatusTick();
    // The detail dialog of the tool at a position, shown modally; nothing without a catalogue
    // tool there or without a drawing for its kind.
    void OpenToolDetailDialog(int position);
    // Enables or disables every control the operator works with while the screen waits; the
    // machine buttons stay disabled while a cycle the screen started has not ended.
    void EnableControls(bool enable);
    // A touch on a type or style edit: its item becomes the one the keypad edits.
    void ControlTouched(QWidget* control);

    // What the start-up and the tests hand in and ask (the cycles' and positions' own).
    void SetToolSizeDialog(TToolSizeDialog make) { mCycles->SetToolSizeDialog(std::move(make)); }
    void CalibrateSize(int position) { mCycles->CalibrateSize(position); }
    const TColumn& Column(int position) const { return mPositions->Column(position); }
    TItemList& GetItems() { return mItems.items; }
    CTextItem* GetCurrentItem() const { return mItems.focused; }
    CTextItem* FindItem(const std::string& key) const;
    // The folder the pictures' names are resolved against.
    std::string DataFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the program from this screen runs the leave steps (store, apply, save) unless the
    // shutdown question was cancelled; the leave check is not asked.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    CTextItem* HighlightedItem() const override { return mItems.focused; }
    // Ctrl+C, on the screen or on its busy box, reloads the settings (ReloadSettings); every
    // other key goes on to the keypad.
    bool FormKeyPress(const QWidget* window, QKeyEvent& event) override;

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    void CreateFrame();
    void ConnectColumnButtons();
    void Activate();
    // The captions of the group box's buttons in lines that fit them.
    void WrapCaptions();

    TScreenContext& mContext;
    std::unique_ptr<TToolMachine> mMachine;
    TScreenItems mItems;
    std::unique_ptr<TToolStatus> mStatus;
    std::unique_ptr<TToolPositions> mPositions;
    std::unique_ptr<TToolCycles> mCycles;
    QGroupBox* mSelectionBox = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    // The navigation column's entries to the other screens.
    std::vector<QWidget*> mNavigation;
    bool mShowing = false;
};
