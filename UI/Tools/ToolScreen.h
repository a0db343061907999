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

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Tools/ToolMachine.h"
#include "src/utils/core/NObserver.h"

class CButtonItem;
class CListEditItem;
class CListGroup;
class CMsgBox;
class CStringItem;
class NCalibrationCycle;
class NCycle;
class NToolChanger;
class TBusyBoxScreen;
class NListOfTools;
class NSetup;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TToolPicture;
struct TScreenContext;

namespace NShell {
class TFormTimer;
}

class TToolForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Tool Screen";
    static constexpr int kPositions = 7;
    // The tool-update countdown: this many refreshes of the current-tool label, one a tick.
    static constexpr int kToolUpdateTicks = 20;
    static constexpr int kToolUpdateMs = 250;
    // The status bar: the base's first two panels, the five axis positions, the base's three;
    // their designed widths.
    static constexpr int kPanels = 10;
    static constexpr std::array<int, kPanels> kPanelWidths = {100, 389, 75, 75, 75,
                                                              75,  75,  50, 50, 50};

    // The controls of one position's column, and its two choice items.
    struct TColumn {
        QLineEdit* position = nullptr;
        QLineEdit* type = nullptr;
        QTextEdit* style = nullptr;
        QPushButton* details = nullptr;
        QPushButton* calibrateSize = nullptr;
        QPushButton* calibrateLength = nullptr;
        QPushButton* pick = nullptr;
        QPushButton* setActive = nullptr;
        TToolPicture* picture = nullptr;
        CListEditItem* typeItem = nullptr;
        CListEditItem* styleItem = nullptr;
        // The position holds a catalogue tool the lists have no choice for: shown, not edited.
        bool kept = false;
    };

    // `machine` may be null (no machine object).
    TToolForm(TScreenContext& context, std::unique_ptr<TToolMachine> machine,
              QWidget* owner = nullptr);
    ~TToolForm() override;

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
    void ShowCurrentTool();
    void StartToolUpdate();
    void ToolUpdateTick();
    int GetToolUpdateCount() const { return mToolUpdateCount; }
    // The status refresh: the base's panels, the axis positions and the feed-rate label.
    void StatusTick();
    // Opens the tool store, or closes it when the screen opened it; the button's caption and the
    // screen's flag follow only an operation that got there.
    void ToolStoreClick();
    bool IsToolStoreOpen() const { return mToolStoreOpen; }
    // Opens (after the operator's OK) or closes the spindle chuck; never while the spindle turns.
    void SpindleChuckOpenClick();
    void SpindleChuckCloseClick();
    // Records the tool at the position as the one in the spindle.
    void SetActiveTool(int position);
    // The detail dialog of the tool at a position, shown modally; nothing without a catalogue
    // tool there or without a drawing for its kind.
    void OpenToolDetailDialog(int position);
    // How a dialog of the screen is shown (tests answer it themselves); by default modally.
    using TDialogRunner = std::function<void(QDialog& dialog)>;
    void SetDialogRunner(TDialogRunner runner) { mRunDialog = std::move(runner); }
    // Enables or disables every control the operator works with while the screen waits; the
    // machine buttons stay disabled while a cycle the screen started has not ended.
    void EnableControls(bool enable);
    // Measures the length of the tool at a position (0: of every installed tool) in a
    // calibration cycle, the busy box shown while it runs.
    void CalibrateLength(int position);
    // Has the tool changer bring the tool at a position into the spindle.
    void PickTool(int position);
    // The cycles' end and the machine's readiness, on the notifying thread.
    void Update(NObservable* source, NHint hint) override;
    TBusyBoxScreen* BusyBox() const { return mBusyBox; }
    // A cycle the screen started is held until its thread has ended.
    bool IsCycleHeld() const;
    NCalibrationCycle* GetCalibrationCycle() const { return mCalibrationCycle.get(); }
    NToolChanger* GetToolChangeCycle() const { return mToolChangeCycle.get(); }
    // The calibration id of the last length calibration started (0: none).
    int GetStartedCalibrationId() const { return mStartedCalibrationId; }
    // How many cycles of the screen have ended and been let go.
    int GetEndedCycleCount() const { return mEndedCycles; }
    QPushButton* AllCalibrateButton() const { return mAllCalibrate; }

    // Makes the tool-size calibration dialog of a position with its owner (the start-up hands
    // it in; without it the size buttons do nothing).
    using TToolSizeDialog = std::function<std::unique_ptr<QDialog>(int position, QWidget* owner)>;
    void SetToolSizeDialog(TToolSizeDialog make) { mMakeToolSizeDialog = std::move(make); }
    // The tool-size calibration dialog of a position, with the automation off while it is
    // open and back as it was on every way out.
    void CalibrateSize(int position);

    // A touch on a type or style edit: its item becomes the one the keypad edits.
    void ControlTouched(QWidget* control);

    // The type and style choices, for the screen's tests and their reports.
    const TColumn& Column(int position) const {
        return mColumns.at(static_cast<size_t>(position - 1));
    }
    TItemList& GetItems() { return mItems; }
    CTextItem* GetCurrentItem() const { return mFocusedItem; }
    CTextItem* FindItem(const std::string& key) const;
    QPushButton* ToolStoreButton() const { return mToolStore; }
    QPushButton* ChuckOpenButton() const { return mChuckOpen; }
    QPushButton* ChuckCloseButton() const { return mChuckClose; }
    QLabel* CurrentToolLabel() const { return mCurrentTool; }
    QLabel* FeedRateLabel() const { return mFeedRateLabel; }
    // The folder the pictures' names are resolved against.
    std::string DataFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the program from this screen runs the leave steps (store, apply, save) unless the
    // shutdown question was cancelled; the leave check is not asked.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    CTextItem* HighlightedItem() const override { return mFocusedItem; }
    // Ctrl+C, on the screen or on its busy box, reloads the settings (ReloadSettings); every
    // other key goes on to the keypad.
    bool FormKeyPress(const QWidget* window, QKeyEvent& event) override;

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    void CreateFrame();
    void CreateColumns();
    void CreateChoiceItems();
    void CreateButtonItems();
    void CreateTexts();
    void Activate();
    // The choices' change callback: `key` 0 for a value loaded or set by code.
    void ToolListChanged(QWidget* control, uint16_t key);
    int PositionOfControl(const QWidget* control, bool& isType) const;
    void SelectStyleList(int position);
    void ShowPositionButtons(int position);
    void ShowToolPicture(int position);
    // Marks the positions whose catalogue tool the lists lack and shows their names.
    void MarkKeptPositions();
    void ApplyPositions();
    // False (and logged) while the spindle turns: the chuck is not forced then.
    bool MayForceChuck(const char* what);
    // The machine may start a cycle, asked for and waited on with the busy box; true at once
    // without a machine link.
    bool WaitForMachine();
    // The spindle has a recorded tool from the tool store; else the error is reported.
    bool HasKnownTool();
    // Starts a cycle the screen holds and shows the busy box until its end or the Abort.
    void RunCycle(NCycle& cycle);
    // The end of a cycle, on the UI thread: the busy box closes and the cycle, its thread
    // joined, is let go.
    void CycleEnded(NCycle* cycle);
    void ShowBusyBox();
    void CloseBusyBox();
    // The machine buttons follow the enabled state and whether a cycle is held.
    void EnableMachineButtons();
    void LetGo(std::unique_ptr<NCalibrationCycle>& calibration,
               std::unique_ptr<NToolChanger>& change, NCycle* cycle);
    // The status panels as wide as their widest texts in the status bar's font; the hint panel
    // takes what the others leave of the bar.
    void FitStatusPanels();
    // The captions of the group box's buttons in lines that fit them.
    void WrapCaptions();

    TScreenContext& mContext;
    std::unique_ptr<TToolMachine> mMachine;
    TItemList mItems;
    CTextItem* mFocusedItem = nullptr;
    int mFocusedIndex = -1;
    std::vector<std::unique_ptr<CListGroup>> mStyleLists;
    std::unique_ptr<CListGroup> mTypeGroup;
    std::array<TColumn, kPositions> mColumns;
    CButtonItem* mOpenToolStoreItem = nullptr;
    CButtonItem* mCloseToolStoreItem = nullptr;
    CButtonItem* mOpenSpindleChuckItem = nullptr;
    CButtonItem* mCloseSpindleChuckItem = nullptr;
    CMsgBox* mSpindleChuckMsg = nullptr;
    CMsgBox* mUnknownToolMsg = nullptr;
    // The type's help, shown when a position is left with a type and no style.
    CMsgBox* mTypeHelp = nullptr;
    CStringItem* mCurrentToolText = nullptr;
    CStringItem* mNoCurrentToolText = nullptr;
    CStringItem* mUnknownToolText = nullptr;
    CStringItem* mFeedRateText = nullptr;
    std::array<CStringItem*, 5> mAxisTexts = {};

    QGroupBox* mSelectionBox = nullptr;
    QPushButton* mAllCalibrate = nullptr;
    QPushButton* mToolStore = nullptr;
    QPushButton* mChuckOpen = nullptr;
    QPushButton* mChuckClose = nullptr;
    QLabel* mCurrentTool = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    NShell::TFormTimer* mToolUpdateTimer = nullptr;
    int mToolUpdateCount = 0;
    bool mToolStoreOpen = false;
    bool mControlsEnabled = true;
    std::unique_ptr<NCalibrationCycle> mCalibrationCycle;
    std::unique_ptr<NToolChanger> mToolChangeCycle;
    TBusyBoxScreen* mBusyBox = nullptr;
    // The navigation column's entries to the other screens.
    std::vector<QWidget*> mNavigation;
    int mStartedCalibrationId = 0;
    int mEndedCycles = 0;
    bool mShowing = false;
    TDialogRunner mRunDialog;
    TToolSizeDialog mMakeToolSizeDialog;
};
