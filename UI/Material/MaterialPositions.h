#pragma once
// The material screen's holder positions: a panel per position in a row under the pages, each
// under its tool's picture and naming the tool's type and style as the tool screen names them,
// and the selection of the position whose tool the cycle pages edit.
#include <array>

class NListOfTools;
class NSetup;
class QFrame;
class QLabel;
class QObject;
class QTabBar;
class QWidget;
class TToolPicture;
struct TScreenContext;

class TMaterialPositions {
public:
    static constexpr int kPositions = 7;

    // Makes the selection of the position (never shown) on `owner`.
    TMaterialPositions(TScreenContext& context, QWidget* owner);
    TMaterialPositions(const TMaterialPositions&) = delete;
    TMaterialPositions& operator=(const TMaterialPositions&) = delete;

    // The seven panels with their pictures; a touch on a panel's label goes to `filter`.
    void BuildPanels(QObject* filter);
    // The selected holder position, 1-7.
    int SelectedPosition() const;
    // Selects a position without telling anyone.
    void SetSelected(int position);
    // Marks the panel of `position` sunken and lit, the others raised (0: none marked).
    void MarkSelected(int position);
    // Each position's picture and its type and style texts; a position without a tool shows
    // "---" and cannot be touched, one the tool screen has no type at loses its label.
    void ShowToolPositions();
    // The position whose label `watched` is; 0: none.
    int PositionOf(const QObject* watched) const;
    QLabel* ToolLabel(int position) const { return mToolLabels[position - 1]; }
    TToolPicture* ToolImage(int position) const { return mImages[position - 1]; }

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;

    TScreenContext& mContext;
    QWidget* mOwner;
    QTabBar* mSelection = nullptr;
    std::array<QFrame*, kPositions> mPanels{};
    std::array<QLabel*, kPositions> mToolLabels{};
    std::array<TToolPicture*, kPositions> mImages{};
};
