#pragma once
// The setting rows of a screen's pages. Every setting is one row: a label item, a hint line, a
// help box, for a list or drop-down its group of choices, and the edit item bound to the value.
// A page declares its rows as one table of TSettingRow, written with designated initialisers;
// one builder turns a table into controls and items, in table order, so the item list (and with
// it the up and down keys) follows the table. The setup screen's pages are built so
// (UI/Setup/SetupPages.h). The material, tool and calibration screens declare their settings in
// the same rows and lay them out themselves (a grid of columns, group boxes, a drawing), binding
// each row to the value its `parameter` or `toolNumber` names.

#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CHelpBox;
class CHintLine;
class CListGroup;
class NDoubleParam;
class NSetup;
class NTool;
class QLabel;
class QObject;
class QWidget;
class TStatusBar;

namespace NSettingRows {

enum class TKind : uint8_t { Check, Number, List, Address, Combo };

// A value the screen holds in place of a setting of the settings object, by the number the
// screen gives it (its working copy, which the screen loads before the rows and writes back
// itself); kNoCopy: the row is bound to a setting.
using TCopyId = uint16_t;
constexpr TCopyId kNoCopy = 0;
// What a row's change callback does, by the number the screen gives it; the screen answers each.
// kNoChange: the row has no callback.
using TChangeId = uint16_t;
constexpr TChangeId kNoChange = 0;

struct TChoice {
    const char* key;
    const char* text;
    int32_t value;
};

// Where a row stands: its page, the page's column (which gives the label's and edit's left
// edges and widths) and its slot (38 pixels apart from the top at 14). A modifier edit (a
// negative column) stands over the right end of the row before it.
struct TPlace {
    int8_t page = 0;
    int8_t column = 0;
    int8_t slot = 0;
};

struct TSettingRow {
    // No label key: the row has no label item (a modifier edit; a row whose label stays in
    // English).
    const char* labelKey = nullptr;
    // The label control's caption (none: no label control); also the label item's English text
    // unless `labelFromControl`, where the item takes the control's caption.
    const char* label = nullptr;
    bool labelFromControl = false;
    // The label control's name; null: the control's name with "Label".
    const char* labelControl = nullptr;
    TKind kind = TKind::Check;
    const char* key = nullptr;
    const char* control = nullptr;
    // The bound value: a setting of the settings object (a flag for check, list and drop-down
    // rows, a number for number rows) or a working copy of the screen (the address row's text
    // is always one).
    int32_t NSetup::*flag = nullptr;
    float NSetup::*number = nullptr;
    // A row of a screen that shows another object than the settings: the name of the parameter
    // it edits there (a material's, a cycle record's, the coordinate system's), or for the tool
    // screen the tool's own number.
    const char* parameter = nullptr;
    NDoubleParam NTool::*toolNumber = nullptr;
    TCopyId copy = kNoCopy;
    uint8_t decimals = 0;
    // The edit's limits; a number row bound to a float takes them as floats.
    double minimum = 0.0;
    double maximum = 0.0;
    // List and drop-down rows: the choices. Rows naming the same choices share one group, whose
    // entries are registered with the first of them.
    std::span<const TChoice> choices = {};
    const char* hintKey = "HNT_EMPTY";
    const char* hint = "";
    const char* helpKey = nullptr;
    // Null: the English label.
    const char* helpTitle = nullptr;
    const char* help = "";
    TChangeId change = kNoChange;
    TPlace place = {};
};

// The geometry of a page column.
struct TColumn {
    int labelLeft;
    int labelWidth;
    int editLeft;
    int editWidth;
    // The edit stands in the slot under its label rather than beside it.
    bool editBelow = false;
};

// What was built for a row.
struct TBuiltRow {
    const TSettingRow* row = nullptr;
    QLabel* label = nullptr;
    QWidget* control = nullptr;
    CTextItem* item = nullptr;
    CListGroup* group = nullptr;
};

// The top of a row's slot.
constexpr int SlotTop(int slot) {
    return 14 + 38 * slot;
}
constexpr int kRowHeight = 27;
constexpr int kModifierWidth = 49;

// The screen's side of the builder.
struct TRowHost {
    NSetup* settings = nullptr;
    TStatusBar* statusBar = nullptr;
    // The widgets the rows go on, by TPlace::page.
    std::vector<QWidget*> pages;
    // Each page's columns, by TPlace::page then TPlace::column.
    std::vector<std::vector<TColumn>> columns;
    // The working copies, by TSettingRow::copy: an int (check, list and drop-down rows), a
    // float (number rows). A number row whose `copyNumberBinding` answers a pointer and the
    // address row (`copyTextBinding`) are bound through a pointer the screen moves between
    // values.
    std::function<int32_t*(TCopyId)> copyFlag;
    std::function<float*(TCopyId)> copyNumber;
    std::function<float**(TCopyId)> copyNumberBinding;
    std::function<char**(TCopyId)> copyTextBinding;
    // Every edit and check box gets it as its event filter (the screen's touches).
    QObject* touchFilter = nullptr;
    // The change callbacks: the row's change, its control and the key (0: no key, the value was
    // loaded).
    std::function<void(TChangeId, QWidget*, uint16_t)> changed;
    // The drop-downs and list entries are built but not filled in translation mode.
    bool translationMode = false;
};

class TRowBuilder {
public:
    // Items go to `items` (which owns them); groups to `groups` (owned by the caller).
    TRowBuilder(TRowHost& host, TItemList& items, std::vector<std::unique_ptr<CListGroup>>& groups)
        : mHost(host), mItems(items), mGroups(groups) {}

    // Builds every row of the table, in order.
    void Build(std::span<const TSettingRow> rows);

    const TBuiltRow* Find(const std::string& key) const;
    const std::vector<TBuiltRow>& Rows() const { return mRows; }

private:
    template <typename T, typename... Args>
    T* Add(Args&&... args);
    TBuiltRow BuildRow(const TSettingRow& row);
    CListGroup* GroupOf(const TSettingRow& row, QWidget* control);

    TRowHost& mHost;
    TItemList& mItems;
    std::vector<std::unique_ptr<CListGroup>>& mGroups;
    std::vector<TBuiltRow> mRows;
    std::map<const TChoice*, CListGroup*> mShared;
};

}  // namespace NSettingRows
