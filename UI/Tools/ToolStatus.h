#pragma once
// The tool screen's status and the machine actions that need no cycle: the current-tool label
// with its countdown, the axis positions and the feed rate in the status bar; the tool store,
// the spindle chuck and the installed tool.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CButtonItem;
class CMsgBox;
class CStringItem;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class TStatusBar;
struct TScreenContext;
struct TScreenItems;

namespace NShell {
class TFormTimer;
}

class TToolStatus {
public:
    // The tool-update countdown: this many refreshes of the current-tool label, one a tick.
    static constexpr int kToolUpdateTicks = 20;
    static constexpr int kToolUpdateMs = 250;
    // The status bar: the base's first two panels, the five axis positions, the base's three;
    // their designed widths.
    static constexpr int kPanels = 10;
    static constexpr std::array<int, kPanels> kPanelWidths = {100, 389, 75, 75, 75,
                                                              75,  75,  50, 50, 50};

    // What the status asks of the screen: whether a cycle of the screen is held, and the
    // captions of the selection's buttons wrapped anew.
    struct TSteps {
        std::function<bool()> cycleHeld;
        std::function<void()> wrapCaptions;
        // Whether the access lock lets a change of the screen through (empty: always); asked
        // before Set Active and the forced chuck act.
        std::function<bool()> passesLock;
    };

    // Over the screen's shared items, its status bar and its feed-rate label (kept, not owned).
    TToolStatus(TScreenContext& context, TScreenItems& items, TStatusBar* bar, QLabel* feedRate,
                TSteps steps);
    TToolStatus(const TToolStatus&) = delete;
    TToolStatus& operator=(const TToolStatus&) = delete;

    // The tool store's and the chuck's buttons in `box`, the current-tool label and its timer
    // on `owner`.
    void BuildButtons(QGroupBox* box);
    void BuildCurrentTool(QWidget* owner);
    // The buttons' caption items, and the status's messages and texts.
    void BuildButtonItems();
    void BuildTexts();

    void ShowCurrentTool();
    void StartToolUpdate();
    void ToolUpdateTick();
    int GetToolUpdateCount() const { return mToolUpdateCount; }
    // The axis positions and the feed-rate label (`feedRate` percent).
    void ShowStatus(int32_t feedRate);
    // The status panels as wide as their widest texts in the status bar's font; the hint panel
    // takes what the others leave of the bar.
    void FitStatusPanels();
    // Opens the tool store, or closes it when the screen opened it; the button's caption and the
    // screen's flag follow only an operation that got there.
    void ToolStoreClick();
    bool IsToolStoreOpen() const { return mToolStoreOpen; }
    // The tool store's button enabled while the store is ready.
    void ResetToolStore();
    // The tool store closed as the screen sees it, and the chuck's captions as at the start: a
    // showing starts afresh.
    void ShowToolStoreClosed();
    // Opens (after the operator's OK) or closes the spindle chuck; never while the spindle turns.
    void SpindleChuckOpenClick();
    void SpindleChuckCloseClick();
    // Records the tool at the position as the one in the spindle.
    void SetActiveTool(int position);
    // With an unknown tool in the spindle the operator is asked whether to leave; true: leave.
    bool MayLeave();
    // The tool store's and the chuck's buttons.
    void EnableButtons(bool enable);
    // Takes the key focus off the controls (to the status bar).
    void DropFocus();

    QPushButton* ToolStoreButton() const { return mToolStore; }
    QPushButton* ChuckOpenButton() const { return mChuckOpen; }
    QPushButton* ChuckCloseButton() const { return mChuckClose; }
    QLabel* CurrentToolLabel() const { return mCurrentTool; }
    QLabel* FeedRateLabel() const { return mFeedRateLabel; }

private:
    // False (and logged) while the spindle turns: the chuck is not forced then.
    bool MayForceChuck(const char* what);
    bool PassesLock() const;

    TScreenContext& mContext;
    TScreenItems& mItems;
    TStatusBar* mBar;
    QLabel* mFeedRateLabel;
    TSteps mSteps;
    CButtonItem* mOpenToolStoreItem = nullptr;
    CButtonItem* mCloseToolStoreItem = nullptr;
    CButtonItem* mOpenSpindleChuckItem = nullptr;
    CButtonItem* mCloseSpindleChuckItem = nullptr;
    CMsgBox* mSpindleChuckMsg = nullptr;
    CMsgBox* mUnknownToolMsg = nullptr;
    CStringItem* mCurrentToolText = nullptr;
    CStringItem* mNoCurrentToolText = nullptr;
    CStringItem* mUnknownToolText = nullptr;
    CStringItem* mFeedRateText = nullptr;
    std::array<CStringItem*, 5> mAxisTexts = {};
    QPushButton* mToolStore = nullptr;
    QPushButton* mChuckOpen = nullptr;
    QPushButton* mChuckClose = nullptr;
    QLabel* mCurrentTool = nullptr;
    NShell::TFormTimer* mToolUpdateTimer = nullptr;
    int mToolUpdateCount = 0;
    bool mToolStoreOpen = false;
};
