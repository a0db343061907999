#pragma once
// The tool screen's positions: a column per position of the tool store with its type and style
// choice, its buttons and its tool's picture, and the rules of the choice (a style whose tool
// sits at another position is passed over, a second groover is passed over, the safety-bevel
// type is passed over while a safety-bevel or Corvan tool is installed). A position whose
// catalogue tool has no choice in the lists keeps its tool: it shows the catalogue's names and
// is not edited here.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CListEditItem;
class CListGroup;
class CMsgBox;
class NListOfTools;
class NSetup;
class QGroupBox;
class QLineEdit;
class QObject;
class QPushButton;
class QTextEdit;
class QWidget;
class TStatusBar;
class TToolPicture;
struct TScreenContext;
struct TScreenItems;

// The controls of one position's column, and its two choice items.
struct TToolColumn {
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

class TToolPositions {
public:
    static constexpr int kPositions = 7;
    // The buttons of a column, in their rows from the top.
    static constexpr QPushButton* TToolColumn::*kButtons[] = {
        &TToolColumn::details, &TToolColumn::calibrateSize, &TToolColumn::calibrateLength,
        &TToolColumn::pick, &TToolColumn::setActive};

    // Over the screen's shared items, which the choices join (kept, not owned).
    TToolPositions(TScreenContext& context, TScreenItems& items);
    ~TToolPositions();
    TToolPositions(const TToolPositions&) = delete;
    TToolPositions& operator=(const TToolPositions&) = delete;

    // The columns in `box`; touches on their edits go to `filter`.
    void BuildColumns(QGroupBox* box, QObject* filter);
    // The type and style lists and the choice items, their hints on `bar`.
    void BuildChoiceItems(TStatusBar* bar);
    // The buttons' caption items, Calibrate All Tool Length's (`allCalibrate`) among them.
    void BuildButtonItems(QPushButton* allCalibrate);

    const TToolColumn& Column(int position) const {
        return mColumns.at(static_cast<size_t>(position - 1));
    }
    // The position whose type or style edit `control` is (isType: the type's); 0: none.
    int PositionOfControl(const QWidget* control, bool& isType) const;
    // The edit a touch on `widget` chooses (the style's for its viewport); null: none. `position`
    // is set when `widget` is a position's number.
    QWidget* TouchedEdit(const QObject* widget, bool& position) const;
    // The first position with a type and no style (0: none).
    int PositionWithoutStyle() const;
    // The type's help: choose the style after the type.
    void ShowTypeHelp();
    // Marks the positions whose catalogue tool the lists lack and shows their names.
    void MarkKeptPositions();
    // The edits, and the buttons that move the machine.
    void EnableEdits(bool enable);
    void EnableMachineButtons(bool enable);

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    // The choices' change callback: `key` 0 for a value loaded or set by code.
    void ToolListChanged(QWidget* control, uint16_t key);
    void SelectStyleList(int position);
    void ShowPositionButtons(int position);
    void ShowToolPicture(int position);

    TScreenContext& mContext;
    TScreenItems& mItems;
    std::vector<std::unique_ptr<CListGroup>> mStyleLists;
    std::unique_ptr<CListGroup> mTypeGroup;
    std::array<TToolColumn, kPositions> mColumns;
    // The type's help, shown when a position is left with a type and no style.
    CMsgBox* mTypeHelp = nullptr;
};
