#pragma once
// The one registry of the main screens. Each screen is registered once, by its row: its id
// (TScreenId, a name the row declares), the names its navigation entry goes by (the form's class
// name for the log and the translation walk, the entry's text key, English caption and control
// name) and the factory that makes it on its first showing from the screen context. A screen
// without a factory is not built yet: its navigation entry is disabled and the registry names it
// once in the log. Nothing else knows a screen's class. Whatever is ordered by screen (the
// navigation column, the translation walk) is in the order of registration.
//
// The registry is the program's navigator: showing a screen puts it in the place of the screen
// it was asked from and hides that one, so one main screen shows at a time. It owns the screens
// it made and destroys them, last made first, before it goes.
//
// GUI thread only.

#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenId.h"

class CLanguage;
class QFont;
class QLabel;
class QWidget;

// A dialog of the translation walk: its class name, its place in the walk (the workbooks' order
// as they were first written) and its export to the current language's workbook (empty: not
// built; the walk names it in the log and passes it over).
struct TDialogEntry {
    std::string name;
    int walkPlace = 0;
    std::function<void(CLanguage& language)> exportTexts;
};

struct TScreenEntry {
    using TFactory = std::function<std::unique_ptr<QWidget>(TScreenContext& context)>;
    using TExport = std::function<void(TScreenContext& context)>;

    // The screen's id, declared by its row (TScreenId{"Frame"}, or the constant the other
    // screens name it by: TScreenId::Frame).
    TScreenId id;
    // The form's class name ("TFrameForm"): the log's and the translation walk's name.
    std::string formName;
    // The navigation entry: its text key ("BTN_FRAME"), English caption and control name.
    std::string key;
    std::string caption;
    std::string control;
    // Makes the screen (empty: not built yet).
    TFactory factory = nullptr;
    // Writes the screen's texts to the current language's workbook (empty: a screen not built
    // has none).
    TExport exportTexts = nullptr;
    // The setting under which the access lock guards the screen's keys while it lives (null:
    // none), and whether what the screen owns (its dialogs) is guarded with it.
    int32_t NSetup::*protect = nullptr;
    bool guardsOwned = false;
    // The dialogs the screen opens, for the translation walk.
    std::vector<TDialogEntry> dialogs = {};
};

// A navigation column: each entry with its control, in order.
using TNavigationColumn = std::vector<std::pair<const TScreenEntry*, QWidget*>>;

// What a screen knows of the others: it asks for one by id, and for its navigation column.
class TNavigator {
public:
    virtual ~TNavigator() = default;
    // Shows the screen in `from`'s place and hides `from` (null: the screen on display). False,
    // and nothing changes, when the screen is not built.
    virtual bool Show(TScreenId id, QWidget* from) = 0;
    virtual bool IsBuilt(TScreenId id) const = 0;
    // The navigation column of a screen: one entry per registered screen, in order, the first
    // at `first` and each next one `step` pixels lower. The screen's own entry is a tab control
    // with one tab (it shows where the operator is; a touch on it does nothing); every other
    // entry is a button that asks `leaving` (the screen's own leave: validate, save; false: the
    // screen stays) and then shows its screen in this one's place, disabled when that screen is
    // not built. Answers the entries' controls in order, for the screen's caption items.
    // `only` names the screens of a shorter column (the job screen's): those of them built, in
    // the registry's order; empty: every screen.
    virtual TNavigationColumn BuildColumn(QWidget* screen, TScreenId self, QRect first, int step,
                                          std::function<bool()> leaving = {},
                                          const std::vector<TScreenId>& only = {}) = 0;

    // The column (BuildColumn) with the caption item of each control appended to `items`: the
    // screen's own tab a CTabControlItem, each button a CButtonItem, under the entry's key and
    // English caption. What every screen's column is; the screen gives the items its section.
    TNavigationColumn BuildCaptionedColumn(QWidget* screen, TScreenId self, QRect first, int step,
                                           std::function<bool()> leaving, TItemList& items);
};

class TScreenRegistry : public TNavigator {
public:
    // The registry becomes the context's navigator. The context outlives the registry.
    explicit TScreenRegistry(TScreenContext& context);
    ~TScreenRegistry() override;
    TScreenRegistry(const TScreenRegistry&) = delete;
    TScreenRegistry& operator=(const TScreenRegistry&) = delete;

    // Registers a screen at the end of the column. Refused (false, and logged naming both rows)
    // for an entry without an id, and for an id or a navigation text key registered already: the
    // first registration stays.
    bool Register(TScreenEntry entry);
    const std::vector<TScreenEntry>& Entries() const { return mEntries; }
    const TScreenEntry* Find(TScreenId id) const;
    TScreenContext& Context() const { return mContext; }

    // Names each screen not built in the log; a screen is named once however often it is
    // called. Answers the names logged by this call.
    std::vector<std::string> LogUnbuilt();

    // The screen, made by its factory at the first call; null when not built.
    QWidget* Screen(TScreenId id);
    // The screen when it has been made, else null (nothing is made).
    QWidget* Made(TScreenId id) const;
    // The screen shown last through the registry (null before the first showing).
    QWidget* Current() const { return mCurrent; }

    bool Show(TScreenId id, QWidget* from) override;
    bool IsBuilt(TScreenId id) const override;
    TNavigationColumn BuildColumn(QWidget* screen, TScreenId self, QRect first, int step,
                                  std::function<bool()> leaving = {},
                                  const std::vector<TScreenId>& only = {}) override;

    // Destroys the screens made, last made first.
    void Clear();

private:
    TScreenContext& mContext;
    std::vector<TScreenEntry> mEntries;
    std::vector<std::pair<TScreenId, std::unique_ptr<QWidget>>> mMade;
    std::vector<TScreenId> mLogged;
    QWidget* mCurrent = nullptr;
};

// Gives each control of `screen`'s navigation column whose caption is wider than the control a
// smaller font, a point at a time down to 8 points, until it fits; the others keep the screen's
// font. A screen calls it after each translation (and after setting its font).
void FitNavigationCaptions(QWidget* screen);

// Gives a label the font `base`, and a text wider than the label that font made smaller or
// wrapped (NControls::FitCaption); a text that fits keeps `base`.
void FitLabelFont(QLabel* label, const QFont& base);
