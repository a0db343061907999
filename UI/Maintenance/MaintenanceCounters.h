#pragma once
// The maintenance screen's service counters: a grid that shows, for each of the seven holder
// positions, how the position's tool was used across the materials and against the other tools,
// its usage counter and its life; beside them the vacuum bag's and the probe tips' counters and
// lives, the total of cycles, the clear buttons (a counter after a question, every material
// statistic behind the access lock) and the tool texts of the life being edited.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CStringItem;
class CTextItem;
class NDoubleParam;
class NListOfMaterials;
class NListOfTools;
class NSetup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QWidget;
class TStatusBar;
struct TScreenItems;
struct TScreenContext;

class TMaintenanceCounters {
public:
    static constexpr const char* kErrorSource = "UI\\MaintenanceScreen";
    static constexpr int kColumns = 10;
    static constexpr int kRows = 15;
    static constexpr int kMaterialRows = 10;
    static constexpr int kPositions = 7;
    // Columns 8 and 9 of the grid: the vacuum bag and the probe tips.
    static constexpr int kVacuumColumn = 8;
    static constexpr int kProbeTipColumn = 9;
    static constexpr int kLifeRow = 13;
    static constexpr int kPictureRow = 14;

    // Over the screen's shared items (kept, not owned); the counters stand on `owner`, the key
    // focus is parked on `bar`.
    TMaintenanceCounters(TScreenContext& context, TScreenItems& items, QWidget* owner,
                         TStatusBar* bar);
    TMaintenanceCounters(const TMaintenanceCounters&) = delete;
    TMaintenanceCounters& operator=(const TMaintenanceCounters&) = delete;

    // The box with the grid, its edits, pictures and scroll bar; touches on the edits and the
    // total go to `filter`.
    void BuildGrid(QObject* filter);
    // The clear buttons, and the clean buttons under the polishing wheels (`cleanWheel` starts
    // the cleaning of a position's wheel).
    void BuildButtons(std::function<void(int position)> cleanWheel);
    // The lives' items and the box's caption; the captions of the buttons; the grid's texts.
    void BuildLifeItems();
    void BuildButtonItems();
    void BuildTexts();

    // The lives bound to the tools in the holder now, every item loaded, the list at its top.
    void BindLives();
    // The clear and clean buttons' captions in lines that fit them.
    void WrapCaptions();
    // Laid out and filled anew: the buttons, the pictures, the headings, the names and numbers.
    void Refresh();
    // The life edits without a highlight.
    void ClearHighlights();
    // The current item's column highlighted, with its tool's texts beside the grid.
    void ShowCurrentColumn();
    bool IsTotal(const QWidget* control) const;

    // Clears counter 1 to 7 (a tool), 8 (the vacuum bag) or 9 (the probe tips) after a question.
    void ClearCount(int counter);
    // Clears every material statistic after the access lock and a question.
    void ClearMaterialStats();
    // The first material row's id (1 ..): a position beyond the last full page goes back to it.
    void ScrollMaterials(int position);
    // Writes every number of the grid and the total cycles.
    void RefreshCounts();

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
    QScrollBar* GetScrollBar() const { return mScrollBar; }
    QLineEdit* GetTotalCycles() const { return mTotalCycles; }
    QLabel* GetToolTypeLabel() const { return mToolTypeLabel; }
    int GetHighlightedColumn() const { return mHighlightedColumn; }
    NDoubleParam* GetLifeBinding(int position) const {
        return mToolLifeBindings[static_cast<size_t>(position - 1)];
    }

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    NListOfMaterials* Materials() const;
    // The settings' tool type and style of holder position 1-7; 0 elsewhere.
    int32_t ToolTypeAt(int position) const;
    int32_t ToolStyleAt(int position) const;
    void PlaceControls();
    void WidenProbeTipColumn();
    void ShowPictures();
    void FillHeadings();
    void FillMaterialNames();
    void FillToolColumn(int position);
    void SetCell(int column, int row, const QString& text);
    void ParkFocus();

    TScreenContext& mContext;
    TScreenItems& mItems;
    QWidget* mOwner;
    TStatusBar* mBar;
    std::array<NDoubleParam*, kPositions> mToolLifeBindings{};
    // Index 1 to 9 (0 unused): the life edits, the "Clr Count" buttons.
    std::array<QLineEdit*, kColumns> mLifeEdits{};
    std::array<QPushButton*, kColumns> mClearButtons{};
    // Index 1 to 7: the "Clean" buttons.
    std::array<QPushButton*, kPositions + 1> mCleanButtons{};
    // Index 1 to 8: the pictures of row 14.
    std::array<QLabel*, 9> mPictures{};
    int mHighlightedColumn = 0;
    int mColumnWidth = 80;
    // The grid's own width; a probe-tip heading may widen it up to the box's edge.
    int mGridWidth = 0;

    QGroupBox* mCountsBox = nullptr;
    QTableWidget* mGrid = nullptr;
    QScrollBar* mScrollBar = nullptr;
    QLineEdit* mTotalCycles = nullptr;
    QLabel* mTotalCyclesLabel = nullptr;
    QLabel* mToolTypeLabel = nullptr;
    QLabel* mToolStyleLabel = nullptr;
    QPushButton* mClearMaterialStats = nullptr;

    CStringItem* mMaterialPosition = nullptr;
    CStringItem* mPercentOfCycles = nullptr;
    CStringItem* mToolCount = nullptr;
    CStringItem* mToolLife = nullptr;
    CStringItem* mVacuum = nullptr;
    CStringItem* mProbeTips = nullptr;
};
