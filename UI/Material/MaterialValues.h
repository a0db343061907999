#pragma once
// The material screen's values: the General page of the material on display and the nine cycle
// pages of it for the tool at the selected holder position, the pages the tool's type shows, and
// Restore and Restore All from a defaults set.
#include <array>
#include <map>
#include <string>
#include <vector>

class CMsgBox;
class CTextItem;
class NListOfMaterials;
class NListOfTools;
class NSetup;
class QComboBox;
class QObject;
class QPushButton;
class QTabWidget;
class QWidget;
class TMaterialCycleFrame;
class TMaterialGeneralFrame;
class TMaterialPositions;
class TStatusBar;
struct TMaterialSelection;
struct TScreenContext;

class TMaterialValues {
public:
    static constexpr int kCyclePages = 9;

    // Over the screen's shared selection, whose items the pages' items join, and its holder
    // positions (kept, not owned).
    TMaterialValues(TScreenContext& context, TMaterialSelection& selection,
                    TMaterialPositions& positions);
    TMaterialValues(const TMaterialValues&) = delete;
    TMaterialValues& operator=(const TMaterialValues&) = delete;

    // The pages on `owner`, their hints on `bar`; touches on their controls and tabs go to
    // `filter`.
    void BuildPages(QWidget* owner, TStatusBar* bar, QObject* filter);
    // Restore, Restore All and the defaults sets' selector; the restore question.
    void BuildButtons(QWidget* owner);
    void BuildRestoreBox();
    // Restore All's caption on two lines where one does not hold it.
    void FitRestoreCaption();

    // The defaults selector: open to choice on a cycle page of a mill or an edging wheel, else
    // on the first set.
    void ChooseDefaults();
    // The sets listed anew, the saved choice selected.
    void ListDefaults(const std::vector<std::string>& names, int chosen);
    // The operator chose a defaults set.
    void DefaultsChanged(int index);
    // What the pages show stored into the material and tool on display.
    void Store();
    // The material and tool on display on the pages.
    void Show();
    // The cycle pages the selected position's tool has.
    void ShowTabsForTool();
    // Asks and restores (the focused value, or the whole page when it has no parameter, or all);
    // true when restored.
    bool Restore(bool all);
    // The parameter the focused control edits; empty with no focus or for a control of none.
    std::string ParameterKeyOf() const;
    // Whether `item` edits one of the material's three LMATID codes (by column 0-2).
    bool IsLmatidItem(const CTextItem* item) const;
    CTextItem* LmatidItem(int field) const;

    QTabWidget* Pages() const { return mPages; }
    TMaterialGeneralFrame* General() const { return mGeneral; }
    // The cycle page at page index 1-9.
    TMaterialCycleFrame* CyclePage(int page) const { return mCyclePages[page - 1]; }
    QComboBox* Defaults() const { return mDefaults; }
    QPushButton* RestoreButton(bool all) const { return all ? mRestoreAllButton : mRestoreButton; }
    const std::map<std::string, std::string>& ParameterKeys() const { return mParameterKeys; }

private:
    NSetup& Settings() const;
    NListOfTools* Tools() const;
    NListOfMaterials* Materials() const;
    void BuildParameterKeys();

    TScreenContext& mContext;
    TMaterialSelection& mSelection;
    TMaterialPositions& mPositions;
    QTabWidget* mPages = nullptr;
    TMaterialGeneralFrame* mGeneral = nullptr;
    std::array<TMaterialCycleFrame*, kCyclePages> mCyclePages{};
    QPushButton* mRestoreButton = nullptr;
    QPushButton* mRestoreAllButton = nullptr;
    QComboBox* mDefaults = nullptr;
    CMsgBox* mRestoreBox = nullptr;
    std::map<std::string, std::string> mParameterKeys;
};
