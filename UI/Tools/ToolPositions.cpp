/*
 * Builds the seven tool columns of the selection box and keeps what they show in step with the
 * settings and the tool catalogue. BuildColumns makes the widgets; BuildChoiceItems and
 * BuildButtonItems then wrap them in items that join the screen's shared list, so the widgets must
 * exist first. A changed choice comes back through ToolListChanged, which applies the pass-over
 * rules, refreshes the column's style list, buttons and picture, and stores and applies the
 * positions. MarkKeptPositions takes columns with unlisted catalogue tools out of that path.
 * Positions count from 1 and arrays from 0, hence the n - 1 in the indexes.
 */
#include "UI/Tools/ToolPositions.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <system_error>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/ScreenItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"

namespace {

// Column n starts at 116 + 116 * (n - 1): column 1 at 116, column 7 at 812. A width of 109 leaves
// 7 pixels before the next column.
constexpr int kColumnLeft = 116;
constexpr int kColumnStep = 116;
constexpr int kColumnWidth = 109;

// The rows of buttons under the positions: the first button of a row carries the key and the
// text, the others copy its caption.
struct TButtonRow {
    const char* name;
    const char* key;
    const char* english;
    int top;
    int height;
    QPushButton* TToolColumn::*button;
};
// Each row starts 4 pixels below the end of the one above (150 + 25 + 4 = 179), and the last ends
// at 360, clear of the picture at 367. A new row also needs its member in TToolColumn and its
// place in kButtons, by which the screen connects the clicks.
constexpr TButtonRow kButtonRows[] = {
    {"Tool%1DetailButton", "BTN_TOOL_DETAILS", "Details", 150, 25, &TToolColumn::details},
    {"Tool%1CalibrateSize", "BTN_TOOL_CALIBRATE_SIZE", "Calibrate Tool Size", 179, 48,
     &TToolColumn::calibrateSize},
    {"Tool%1CalibrateButton", "BTN_TOOL_CALIBRATE_LENGTH", "Calibrate Tool Length", 231, 48,
     &TToolColumn::calibrateLength},
    {"PickTool%1Button", "BTN_PICK_TOOL", "Pick Tool", 283, 48, &TToolColumn::pick},
    {"Tool%1SetActive", "BTN_SET_ACTIVE", "Set Active", 335, 25, &TToolColumn::setActive},
};

QString ChoiceText(const char* text) {
    return QString::fromUtf8(text);
}

// The buttons refuse the keyboard focus because the screen keeps it on the status bar; a button
// that took it would draw the key presses to itself.
QPushButton* MakeColumnButton(QWidget* parent, const QString& name, const QRect& bounds) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(bounds);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The choices' edits: a size at which the longest choice fits its edit.
QFont ChoiceFont(QFont font) {
    font.setPixelSize(14);
    return font;
}

}  // namespace

TToolPositions::TToolPositions(TScreenContext& context, TScreenItems& items)
    : mContext(context), mItems(items) {}

TToolPositions::~TToolPositions() = default;

NSetup& TToolPositions::Settings() const {
    return *mContext.settings;
}

// Answers null without settings, so callers check the catalogue before asking it for a tool.
// Settings() in contrast needs them present.
NListOfTools* TToolPositions::Tools() const {
    return mContext.settings != nullptr ? mContext.settings->GetToolCatalogue() : nullptr;
}

// The edits are read-only and refuse focus: touches on them reach `filter`, and the values change
// through the choice items rather than by typing.
void TToolPositions::BuildColumns(QGroupBox* box, QObject* filter) {
    for (int n = 1; n <= kPositions; ++n) {
        TToolColumn& column = mColumns[static_cast<size_t>(n - 1)];
        const int left = kColumnLeft + kColumnStep * (n - 1);
        column.position = new QLineEdit(QString::number(n), box);
        column.position->setObjectName(QString("Tool%1Position").arg(n));
        column.position->setGeometry(left, 20, kColumnWidth, 27);
        column.position->setReadOnly(true);
        column.position->setFocusPolicy(Qt::NoFocus);
        QPalette face = column.position->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        column.position->setPalette(face);
        column.position->installEventFilter(filter);
        column.type = new QLineEdit(box);
        column.type->setObjectName(QString("Tool%1Type").arg(n));
        column.type->setGeometry(left, 51, kColumnWidth, 27);
        column.type->setReadOnly(true);
        column.type->setFocusPolicy(Qt::NoFocus);
        column.type->setCursor(Qt::ArrowCursor);
        column.type->installEventFilter(filter);
        column.type->setFont(ChoiceFont(column.type->font()));
        column.style = new QTextEdit(box);
        column.style->setObjectName(QString("Tool%1Style").arg(n));
        column.style->setGeometry(left, 82, kColumnWidth, 64);
        column.style->setReadOnly(true);
        column.style->setFocusPolicy(Qt::NoFocus);
        column.style->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.style->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.style->viewport()->setCursor(Qt::ArrowCursor);
        // A QTextEdit receives its mouse events at the viewport, so a filter on the edit alone
        // would miss the touches.
        column.style->viewport()->installEventFilter(filter);
        column.style->installEventFilter(filter);
        column.style->setFont(ChoiceFont(column.style->font()));
        for (const TButtonRow& row : kButtonRows) {
            // arg(n) fills the %1 of the pattern: the first row of column 3 becomes
            // Tool3DetailButton.
            QPushButton* button = MakeColumnButton(box, QString(row.name).arg(n),
                                                   QRect(left, row.top, kColumnWidth, row.height));
            button->setText(ChoiceText(row.english));
            // Stored through the member pointer, so the table decides in which field the button
            // lands; the later loops find it again by the same pointer.
            column.*row.button = button;
        }
        column.picture = new TToolPicture(box);
        column.picture->setObjectName(QString("Tool%1Image").arg(n));
        column.picture->setGeometry(left, 367, kColumnWidth, 162);
        // Hidden until a picture has been loaded for the position.
        column.picture->hide();
    }
}

// Needs BuildColumns first: the type entries take their size from the first column's edit, and the
// items take the edits as their controls.
void TToolPositions::BuildChoiceItems(TStatusBar* bar) {
    mTypeGroup = std::make_unique<CListGroup>();
    const QWidget* typeEdit = mColumns[0].type;
    for (const NToolChoices::TChoice& choice : NToolChoices::Types()) {
        mItems.Add<CListEntry>(choice.key, ChoiceText(choice.english), choice.value,
                               mTypeGroup.get(), typeEdit->width(), typeEdit->height());
    }
    // One group per style list, in the order of StyleLists(). The index from StyleListOfType is
    // used on this vector, so the two orders must stay the same.
    for (const NToolChoices::TStyleList& list : NToolChoices::StyleLists()) {
        mStyleLists.push_back(std::make_unique<CListGroup>());
        for (const NToolChoices::TChoice& choice : list.styles) {
            mItems.Add<CListEntry>(choice.key, ChoiceText(choice.english), choice.value,
                                   mStyleLists.back().get(), 0, 0);
        }
    }
    auto* typeHint = mItems.Add<CHintLine>("HNT_TOOL_TYPE", bar);
    typeHint->SetText(ChoiceText("Select the type of tool installed in this position."));
    auto* typeHelp = mItems.Add<CHelpBox>("HLP_TOOL_TYPE");
    mTypeHelp = typeHelp;
    typeHelp->SetTexts(
        ChoiceText("Tool Type"),
        ChoiceText("Select the type of tool installed in this position.\nAfter the type "
                   "of tool is selected, make sure that the style is correct."));
    auto* styleHint = mItems.Add<CHintLine>("HNT_TOOL_STYLE", bar);
    styleHint->SetText(ChoiceText("Select the style of tool installed in this position."));
    auto* styleHelp = mItems.Add<CHelpBox>("HLP_TOOL_STYLE");
    styleHelp->SetTexts(ChoiceText("Tool Style"),
                        ChoiceText("Select the style of tool installed in this position.\nTool "
                                   "parameters will be set automatically based upon selection."));
    const TChangeCallback changed = [this](QWidget* control, uint16_t key) {
        ToolListChanged(control, key);
    };
    // Each style item starts on the cutters' list; SelectStyleList exchanges it once the
    // position's type is known.
    CListGroup* cutters =
        mStyleLists[static_cast<size_t>(NToolChoices::StyleListOfType(NToolType::Cutter))].get();
    for (int n = 1; n <= kPositions; ++n) {
        TToolColumn& column = mColumns[static_cast<size_t>(n - 1)];
        // Both items of a position are bound to its elements in the settings, which is why
        // ToolListChanged can read the new choice from there.
        column.typeItem =
            mItems.Add<CListEditItem>("LST_TOOL_TYPE", column.type, &Settings().ToolTypes[n - 1],
                                      mTypeGroup.get(), typeHint, typeHelp, changed);
        column.styleItem = mItems.Add<CListEditItem>("LST_TOOL_STYLE", column.style,
                                                     &Settings().ToolProfiles[n - 1], cutters,
                                                     styleHint, styleHelp, changed);
    }
}

void TToolPositions::BuildButtonItems(QPushButton* allCalibrate) {
    for (const TButtonRow& row : kButtonRows) {
        // The button for all lengths stands outside the table because there is one of it, not one
        // per column; its item joins the list just ahead of the single-length row.
        if (row.button == &TToolColumn::calibrateLength) {
            mItems.Add<CButtonItem>("BTN_TOOL_CALIBRATE_ALL_LENGTH", allCalibrate,
                                    ChoiceText("Calibrate All Tool Length"));
        }
        QPushButton* first = mColumns[0].*row.button;
        mItems.Add<CButtonItem>(row.key, first, ChoiceText(row.english));
        for (int n = 2; n <= kPositions; ++n) {
            mItems.Add<CButtonItem>(row.key, mColumns[static_cast<size_t>(n - 1)].*row.button,
                                    first);
        }
    }
}

// `isType` is written only on a match, so a caller may rely on it only after checking the answer
// for 0.
int TToolPositions::PositionOfControl(const QWidget* control, bool& isType) const {
    for (int n = 1; n <= kPositions; ++n) {
        const TToolColumn& column = Column(n);
        if (control == column.type || control == column.style) {
            isType = control == column.type;
            return n;
        }
    }
    return 0;
}

// Serves both edits of a column. With a key the operator has stepped to a new choice, and the
// rules may press the same key again to move past a forbidden one. With key 0 the value came from
// loading or from code: it is accepted as it is, and just the display and the applied positions
// follow.
void TToolPositions::ToolListChanged(QWidget* control, uint16_t key) {
    bool isType = false;
    const int n = PositionOfControl(control, isType);
    if (n == 0) {
        return;
    }
    TToolColumn& column = mColumns[static_cast<size_t>(n - 1)];
    NListOfTools* tools = Tools();
    if (key != 0) {
        const int32_t type = Settings().ToolTypes[n - 1];
        const int32_t style = Settings().ToolProfiles[n - 1];
        // A style whose tool is installed at another position is passed over; "---" names no
        // tool, so the steps come to rest.
        const NTool* tool = tools != nullptr ? tools->FindTool(type, style) : nullptr;
        // At position 3, a style whose tool reports position 5 is stepped over; one that reports 3
        // itself, or a number outside 1 to 7, is left standing.
        if (!isType && tool != nullptr) {
            const int32_t at = tool->mPosition.GetValue();
            if (at >= 1 && at <= kPositions && at != n) {
                column.styleItem->KeyPress(key);
            }
        }
        // One groover only: the type steps on past a second one.
        if (isType && type == NToolType::Groove) {
            // ToolTypes already holds the new type, so this position counts itself: 1 means it has
            // the sole groover, 2 that another position has one too.
            int groovers = 0;
            for (int32_t held : Settings().ToolTypes) {
                groovers += held == NToolType::Groove ? 1 : 0;
            }
            if (groovers > 1) {
                column.typeItem->KeyPress(key);
            }
        }
    }
    // The list is exchanged before the style is reset, so that 0 is set against the new type's
    // styles. With key 0 the style stays, otherwise loading a type would wipe the saved style.
    if (isType) {
        SelectStyleList(n);
        if (key != 0) {
            column.styleItem->SetValue(0);
        }
    }
    // Display comes after the corrections above, so it shows the choice finally reached.
    ShowPositionButtons(n);
    ShowToolPicture(n);
    // Stored first, then applied: ApplyToolPositions is a method of the settings and knows nothing
    // of the items.
    CLanguage::StoreItems(mItems.items);
    Settings().ApplyToolPositions();
    if (key == 0 || !isType) {
        return;
    }
    // The safety-bevel type is passed over while a safety-bevel or Corvan tool is installed.
    if (Settings().ToolTypes[n - 1] == NToolType::SafetyBevel && tools != nullptr &&
        (tools->GetInstalledSafetyBevelTool() != nullptr ||
         tools->GetInstalledCorvanTool() != nullptr)) {
        // The test above reads the type anew, as an earlier step may have moved it on. Unlike the
        // groover rule, it runs after the positions are applied and the style is back at 0.
        column.typeItem->KeyPress(key);
    }
}

// A type without a style list (a negative index) leaves the item on the list it had.
void TToolPositions::SelectStyleList(int position) {
    const int list = NToolChoices::StyleListOfType(Settings().ToolTypes[position - 1]);
    if (list >= 0) {
        mColumns[static_cast<size_t>(position - 1)].styleItem->SetListGroup(
            mStyleLists[static_cast<size_t>(list)].get());
    }
}

// Goes by the items' values. Without a type the style edit is hidden as well; with a type but
// style 0 it shows, while the five buttons wait until a style is chosen.
void TToolPositions::ShowPositionButtons(int position) {
    TToolColumn& column = mColumns[static_cast<size_t>(position - 1)];
    const int32_t type = column.typeItem->GetValue();
    const int32_t style = column.styleItem->GetValue();
    column.styleItem->SetVisible(type != 0);
    const bool chosen = type != 0 && style != 0;
    for (const TButtonRow& row : kButtonRows) {
        (column.*row.button)->setVisible(chosen);
    }
}

void TToolPositions::ShowToolPicture(int position) {
    TToolColumn& column = mColumns[static_cast<size_t>(position - 1)];
    const std::string file = NToolPictures::PictureFile(Settings(), column.typeItem->GetValue(),
                                                        column.styleItem->GetValue());
    // The same picture again: kept as loaded while its file is there.
    std::error_code error;
    // The file is looked up on disk again, so a picture removed since its loading falls through to
    // Load. With the error_code overload a failed look-up counts as no file instead of throwing.
    if (!file.empty() && file == column.picture->GetFile() &&
        std::filesystem::is_regular_file(file, error)) {
        column.picture->show();
        return;
    }
    // Load's answer decides the visibility, so the control stays hidden when there is no picture
    // to show.
    column.picture->setVisible(column.picture->Load(file));
}

// Run it after the settings change and before the items are loaded, as the screen does: the items
// of a kept position must be inactive by then, or loading could replace the catalogue's names in
// its edits.
void TToolPositions::MarkKeptPositions() {
    NListOfTools* tools = Tools();
    for (int n = 1; n <= kPositions; ++n) {
        TToolColumn& column = mColumns[static_cast<size_t>(n - 1)];
        const int32_t type = Settings().ToolTypes[n - 1];
        const int32_t style = Settings().ToolProfiles[n - 1];
        const NTool* tool = tools != nullptr ? tools->FindTool(type, style) : nullptr;
        const bool kept = tool != nullptr && !NToolChoices::IsListed(type, style);
        // A column kept neither now nor before is left to its choice items. One that was kept
        // until now goes on, so that its items become active again.
        if (!kept && !column.kept) {
            continue;
        }
        column.kept = kept;
        column.typeItem->SetActive(!kept);
        column.styleItem->SetActive(!kept);
        // A released position needs nothing more here: its edits are filled when the screen loads
        // the items next.
        if (!kept) {
            continue;
        }
        // The catalogue's own names; the choice items neither load nor store this position.
        const NToolChoices::TToolTexts texts =
            NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
        column.type->setText(texts.type);
        column.style->setPlainText(texts.style);
        column.style->show();
        // Picture and buttons are set here from the settings, because ShowToolPicture and
        // ShowPositionButtons go by the items' values and this tool has no entry in the lists.
        const std::string file = NToolPictures::PictureFile(Settings(), type, style);
        column.picture->setVisible(column.picture->Load(file));
        for (const TButtonRow& row : kButtonRows) {
            (column.*row.button)->show();
        }
    }
}

// The answer is null both for a touched position number and for a foreign widget; `position` tells
// the two apart.
QWidget* TToolPositions::TouchedEdit(const QObject* widget, bool& position) const {
    position = false;
    for (const TToolColumn& column : mColumns) {
        if (widget == column.position) {
            position = true;
            return nullptr;
        }
        if (widget == column.type) {
            return column.type;
        }
        if (widget == column.style || widget == column.style->viewport()) {
            return column.style;
        }
    }
    return nullptr;
}

int TToolPositions::PositionWithoutStyle() const {
    for (const TToolColumn& column : mColumns) {
        // Kept positions are passed over: their items are inactive and do not speak for the tool
        // held there.
        if (!column.kept && column.typeItem->GetValue() != 0 && column.styleItem->GetValue() == 0) {
            // The loop variable refers into the array itself, so its offset gives the index: the
            // third column lies at offset 2 and answers 3.
            return static_cast<int>(&column - mColumns.data()) + 1;
        }
    }
    return 0;
}

// Needs BuildChoiceItems to have run, since that sets mTypeHelp.
void TToolPositions::ShowTypeHelp() {
    mTypeHelp->ShowDefault();
}

// Details is switched with the edits and not with the machine buttons: it opens a dialog, so it
// need not share their state.
void TToolPositions::EnableEdits(bool enable) {
    for (TToolColumn& column : mColumns) {
        column.position->setEnabled(enable);
        column.type->setEnabled(enable);
        column.style->setEnabled(enable);
        column.details->setEnabled(enable);
    }
}

void TToolPositions::EnableMachineButtons(bool enable) {
    for (TToolColumn& column : mColumns) {
        column.calibrateSize->setEnabled(enable);
        column.calibrateLength->setEnabled(enable);
        column.pick->setEnabled(enable);
        column.setActive->setEnabled(enable);
    }
}
