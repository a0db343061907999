#pragma once
// The maintenance screen: one of the main screens of the navigation column. A grid shows, for
// each of the seven holder positions, how the position's tool was used across the materials and
// against the other tools, its usage counter and its life; beside them the vacuum bag's and the
// probe tips' counters and lives. The operator sets the lives through the keypad (the access
// lock asks first while "ProtectMaint" is set), clears a counter after a question, clears every
// material statistic behind the access lock, and starts the maintenance cycles: cleaning the
// interior, cleaning a polishing wheel, changing the probe tips and the daily probe calibration.
//
// A maintenance cycle runs on its own thread behind the busy box. The cycle's thread shows
// nothing: a step that waits for the operator notifies, the screen puts up the step's box on the
// GUI thread and lets the wizard go on (Continue), after a stop when the operator cancelled. The
// end of the cycle closes the busy box; the cycle is released on the GUI thread afterwards.
//
// Made by the screen registry from the screen context and the maintenance machine (none: the
// screen runs no cycle, as in the translation walk).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "UI/Items/Textitemunit.h"
#include "UI/Maintenance/MaintenanceMachine.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class CMsgBox;
class CStringItem;
class NCalibrationCycle;
class NDoubleParam;
class NListOfMaterials;
class NListOfTools;
class NSetup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;
class TBusyBoxScreen;
struct TScreenContext;

class TMaintenanceForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Maintenance Screen";
    static constexpr const char* kErrorSource = "UI\\MaintenanceScreen";
    static constexpr int kColumns = 10;
    static constexpr int kRows = 15;
    static constexpr int kMaterialRows = 10;
    // Columns 8 and 9 of the grid: the vacuum bag and the probe tips.
    static constexpr int kVacuumColumn = 8;
    static constexpr int kProbeTipColumn = 9;
    static constexpr int kLifeRow = 13;
    static constexpr int kPictureRow = 14;

    // The four kinds of maintenance cycle and their calibration ids (the wheel cleaning's is
    // 28 + the holder position).
    enum class TCycle { CleanMachine, ChangeProbeTips, ProbeZero, CleanWheel };
    static constexpr int32_t kCleanMachineId = 36;
    static constexpr int32_t kChangeProbeTipsId = 38;
    static constexpr int32_t kProbeZeroId = 9;
    static constexpr int32_t kCleanWheelBaseId = 28;
    static int32_t CalibrationId(TCycle kind, int position);
    // The key of the operator's box for a wizard's waiting step (none: the wizard goes on).
    static const char* BoxKeyFor(int32_t wizardId, int32_t step);

    TMaintenanceForm(TScreenContext& context, std::unique_ptr<TMaintenanceMachine> machine,
                     QWidget* owner = nullptr);
    ~TMaintenanceForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // The running cycle's steps and end, on the cycle's thread; the machine's READY while a
    // start waits for it.
    void Update(NObservable* source, NHint hint) override;

    // A touch on a life edit (or on the total): its item becomes the current one.
    void ControlTouched(QWidget* control);
    // Stores every item and writes the settings file; with `validate` the current item is
    // validated first and no item stays current. Always true (the screen never refuses).
    bool LeaveScreen(bool validate = true);
    // Clears counter 1 to 7 (a tool), 8 (the vacuum bag) or 9 (the probe tips) after a question.
    void ClearCount(int counter);
    // Clears every material statistic after the access lock and a question.
    void ClearMaterialStats();
    // The first material row's id (1 ..): a position beyond the last full page goes back to it.
    void ScrollMaterials(int position);
    // Writes every number of the grid and the total cycles.
    void RefreshCounts();
    void ShowFeedRate();

    // The maintenance cycles. The wheel cleaning asks its box first; every kind but the daily
    // probe calibration asks whether a cycle may start.
    void StartCycle(TCycle kind, int position = 0);
    // Releases the ended cycle (GUI thread).
    void CleanUpCycle();

    // The controls and items, for the screen's own use and its tests.
    QTableWidget* GetGrid() const { return mGrid; }
    QString Cell(int column, int row) const;
    QLineEdit* LifeEdit(int column) const { return mLifeEdits[static_cast<size_t>(column)]; }
    QPushButton* ClearButton(int column) const {
        return mClearButtons[static_cast<size_t>(column)];
    }
    QPushButton* CleanButton(int position) const {
        return mCleanButtons[static_cast<size_t>(position)];
    }
    QPushButton* ClearMaterialStatsButton() const { return mClearMaterialStats; }
    QPushButton* UtilityButton(TCycle kind) const;
    QScrollBar* GetScrollBar() const { return mScrollBar; }
    QLineEdit* GetTotalCycles() const { return mTotalCycles; }
    QLabel* GetToolTypeLabel() const { return mToolTypeLabel; }
    int GetHighlightedColumn() const { return mHighlightedColumn; }
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox; }
    NCalibrationCycle* GetCycle() const { return mCycle.get(); }
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    CTextItem* FindItem(const std::string& key) const;
    NDoubleParam* GetLifeBinding(int position) const {
        return mToolLifeBindings[static_cast<size_t>(position - 1)];
    }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    CTextItem* HighlightedItem() const override { return mCurrentItem; }

private:
    struct TSnapshot {
        int32_t wizardId = 0;
        int32_t step = -1;
        bool waiting = false;
        NHint hint = 0;
    };

    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    NListOfMaterials* Materials() const;
    // The settings' tool type and style of holder position 1-7; 0 elsewhere.
    int32_t ToolTypeAt(int position) const;
    int32_t ToolStyleAt(int position) const;
    void CreateFrame();
    void CreateGrid();
    void CreateButtons();
    void CreateTexts();
    void Activate();
    void PlaceControls();
    void WidenProbeTipColumn();
    void ShowPictures();
    void FillHeadings();
    void FillMaterialNames();
    void FillToolColumn(int position);
    void SetCell(int column, int row, const QString& text);
    void ShowCurrentColumn();
    void ParkFocus();

    // The cycles' side (MaintenanceCycles.cpp).
    bool MayStartCycle(TCycle kind, int position);
    void RunCycle(TCycle kind, int position);
    void ShowBusy(bool abortShown);
    void CloseBusy();
    void CycleNotified(const TSnapshot& snapshot);
    void AnswerWaitingStep(int32_t wizardId, int32_t step);
    void MachineReady();

    TScreenContext& mContext;
    std::unique_ptr<TMaintenanceMachine> mMachine;
    NLogSource mLog{"MaintenanceScreen"};
    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentIndex = -1;

    std::array<NDoubleParam*, 7> mToolLifeBindings{};
    // Index 1 to 9 (0 unused): the life edits, the "Clr Count" buttons.
    std::array<QLineEdit*, kColumns> mLifeEdits{};
    std::array<QPushButton*, kColumns> mClearButtons{};
    // Index 1 to 7: the "Clean" buttons.
    std::array<QPushButton*, 8> mCleanButtons{};
    // Index 1 to 8: the pictures of row 14.
    std::array<QLabel*, 9> mPictures{};
    int mHighlightedColumn = 0;
    int mColumnWidth = 80;
    // The grid's own width; a probe-tip heading may widen it up to the box's edge.
    int mGridWidth = 0;

    QGroupBox* mCountsBox = nullptr;
    QGroupBox* mUtilitiesBox = nullptr;
    QTableWidget* mGrid = nullptr;
    QScrollBar* mScrollBar = nullptr;
    QLineEdit* mTotalCycles = nullptr;
    QLabel* mTotalCyclesLabel = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    QLabel* mToolTypeLabel = nullptr;
    QLabel* mToolStyleLabel = nullptr;
    QPushButton* mClearMaterialStats = nullptr;
    QPushButton* mCleanMachine = nullptr;
    QPushButton* mChangeProbeTips = nullptr;
    QPushButton* mProbeZero = nullptr;

    CStringItem* mMaterialPosition = nullptr;
    CStringItem* mPercentOfCycles = nullptr;
    CStringItem* mToolCount = nullptr;
    CStringItem* mToolLife = nullptr;
    CStringItem* mVacuum = nullptr;
    CStringItem* mProbeTips = nullptr;
    CStringItem* mFeedRateFormat = nullptr;

    std::unique_ptr<NCalibrationCycle> mCycle;
    TBusyBoxScreen* mBusyBox = nullptr;
    // The busy box covers a running cycle (else the machine's start).
    bool mCycleRunning = false;
    bool mAbortLogged = false;
    TCycle mCycleKind = TCycle::CleanMachine;
    // A start waits for the machine's READY: the kind and position to start then.
    bool mStartWhenReady = false;
    TCycle mPendingKind = TCycle::CleanMachine;
    int mPendingPosition = 0;
    bool mAttachedToMachine = false;
    bool mShowing = false;
    bool mFocusFirstItem = true;
};
