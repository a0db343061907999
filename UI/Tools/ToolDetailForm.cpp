/*
 * A dialog for the measurements of the tool at one position, shown as boxes on a drawing and
 * changed by key codes. The constructor builds boxes and rows once; each showing binds the rows to
 * the live tool, notes its values and loads them. A slot number ties a row to its parameter and to
 * its two noted values across the parallel arrays. Keys and touches move the selected row, and
 * leaving a row checks how far its value moved. Rows are written to the tool as the dialog closes,
 * where the operator may still take the changes back.
 */
#include "UI/Tools/ToolDetailForm.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/SettingRows.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolDetailLabels.h"
#include "UI/Tools/ToolDetailRows.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr uint32_t kYesNoAsk = 36;
// The questions treat other answers differently: a large change and a restore go ahead on Yes
// alone, while the question at closing drops the changes on No alone.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// Starts with a line break because it is appended straight to a help text.
constexpr const char* kSupport =
    "\nThis value should not be changed unless directed by\nthe Technical Support Staff.";

using NSettingRows::TSettingRow;
using NToolDetailRows::CarriesSupportNote;

// The value boxes of the design: name, left, top.
struct TBoxPlace {
    // Becomes the box's object name and is what Box() searches for. The value rows, the kinds'
    // drawings and HiddenBoxes must spell it the same way, since most callers use the result
    // without a null test.
    const char* name;
    int left;
    int top;
};
// Starting places: columns at 164, 220 and 276 in steps of 33 pixels, and two boxes at the left.
// The kind's drawing and Activate move some of them later.
constexpr TBoxPlace kBoxes[] = {
    {"CalibrationToReference", 164, 317},
    {"ShaftDiameter", 164, 350},
    {"CalibrationToBevel", 164, 383},
    {"FrontShelfRadius", 164, 416},
    {"BevelRadius", 164, 449},
    {"RimlessShelfRadius", 220, 317},
    {"FrontWidth", 220, 350},
    {"BackWidth", 220, 383},
    {"RimlessShelf", 220, 416},
    {"SafetyBevelWidth", 220, 449},
    {"SafetyBevelAngle", 276, 317},
    {"CalibrationToGrooveCenter", 276, 350},
    {"Width", 276, 383},
    {"Diameter", 276, 416},
    {"FluteLength", 276, 449},
    {"BackSafetyBevelDepthEdit", 8, 408},
    {"FrontSafetyBevelDepthEdit", 8, 441},
};

// The boxes each tool type hides.
std::vector<std::string> HiddenBoxes(int32_t type) {
    // Each name must be in kBoxes, as Activate hides the box it finds without a test. A type not
    // listed hides nothing.
    switch (type) {
        case NToolType::Polish:
        case NToolType::Corvan:
            return {"CalibrationToGrooveCenter", "Width", "Diameter", "FluteLength"};
        case NToolType::Groove:
            return {"CalibrationToBevel", "FrontShelfRadius", "BevelRadius",  "RimlessShelfRadius",
                    "FrontWidth",         "BackWidth",        "RimlessShelf", "SafetyBevelWidth",
                    "SafetyBevelAngle",   "FluteLength"};
        case NToolType::DrillMill:
        case NToolType::Drill:
        case NToolType::Mill:
            return {"CalibrationToBevel",
                    "FrontShelfRadius",
                    "BevelRadius",
                    "RimlessShelfRadius",
                    "FrontWidth",
                    "BackWidth",
                    "RimlessShelf",
                    "SafetyBevelWidth",
                    "SafetyBevelAngle",
                    "CalibrationToGrooveCenter",
                    "Width"};
        case NToolType::Cutter:
            return {"SafetyBevelWidth", "SafetyBevelAngle", "CalibrationToGrooveCenter", "Width",
                    "Diameter",         "FluteLength"};
        case NToolType::SafetyBevel:
            return {"RimlessShelf", "BevelRadius", "RimlessShelfRadius",
                    "FrontWidth",   "BackWidth",   "CalibrationToGrooveCenter",
                    "Width",        "Diameter",    "FluteLength"};
        default:
            return {};
    }
}

// On a cutter of profile 1 or 4 the front shelf radius has no entry of its own and takes the
// rimless shelf radius.
bool IsLinkedTool(const NTool& tool) {
    const int32_t profile = tool.GetProfile();
    if (tool.GetType() == NToolType::Cutter) {
        return profile == 1 || profile == 4;
    }
    return false;
}

QString DetailText(const char* text) {
    return QString::fromUtf8(text);
}

// Formatted(2.5, 2) gives "2.50". A longer result is cut at 63 characters by the buffer.
std::string Formatted(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

TToolDetailForm::TToolDetailForm(TScreenContext& context, NListOfTools* tools, int position,
                                 const TToolDetailKind& kind, QWidget* owner)
    : QDialog(owner), mContext(context), mTools(tools), mPosition(position), mKind(kind) {
    setObjectName(kind.className);
    setWindowTitle("Tool Detail Screen");
    setFixedSize(662, 503);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);

    mShape = new QFrame(this);
    mShape->setObjectName("Shape1");
    mShape->setFrameShape(QFrame::Box);
    mShape->setLineWidth(2);
    mShape->setGeometry(16, 58, 65, 65);
    mPicture = new TToolPicture(this);
    mPicture->setObjectName("Image1");
    mPicture->setGeometry(kind.area);
    mTypeLabel = new QLabel(DetailText("ToolTypeLabel"), this);
    mTypeLabel->setObjectName("ToolTypeLabel");
    mTypeLabel->setGeometry(8, 8, 106, 19);
    mStyleLabel = new QLabel(DetailText("ToolStyleLabel"), this);
    mStyleLabel->setObjectName("ToolStyleLabel");
    mStyleLabel->setGeometry(8, 33, 106, 56);
    mStyleLabel->setWordWrap(true);
    mStyleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* label : {mTypeLabel, mStyleLabel}) {
        label->setStyleSheet("color: #0066cc;");
        QFont small = label->font();
        small.setPixelSize(14);
        label->setFont(small);
    }
    for (const TBoxPlace& place : kBoxes) {
        auto* box = new QLineEdit(this);
        box->setObjectName(place.name);
        box->setGeometry(place.left, place.top, 50, 27);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setCursor(Qt::ArrowCursor);
        // The box takes no focus, so a press on it is caught by eventFilter, which selects its
        // row.
        box->installEventFilter(this);
        QFont small = box->font();
        small.setPixelSize(13);
        box->setFont(small);
        mBoxes.push_back(box);
    }
    // The kind's drawing places its boxes, then the radius boxes widen for their third decimal.
    for (const auto& [name, place] : kind.boxes) {
        Box(name)->move(place);
    }
    // The shift is relative to where the kind put the box, so it has to follow the moves above. A
    // FrontShelfRadius box left at 164 goes to 160 and grows from 50 to 56 pixels.
    const std::pair<const char*, int> widened[] = {
        {"FrontShelfRadius", -4}, {"BevelRadius", 6}, {"RimlessShelfRadius", -3}};
    for (const auto& [name, shift] : widened) {
        QLineEdit* box = Box(name);
        box->setGeometry(box->x() + shift, box->y(), box->width() + 6, box->height());
    }
    mStatusBar = new TStatusBar(2, this);
    mStatusBar->setSizeGripEnabled(false);
    // As high as the main screens' bars, whose panels fit their font.
    mStatusBar->setGeometry(0, 481, 662, 22);
    QFont barFont = mStatusBar->font();
    barFont.setPixelSize(12);
    mStatusBar->setFont(barFont);
    // The hint panel stays within the bar: a hint longer than its room takes a smaller font.
    const QList<QLabel*> panels =
        mStatusBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    if (panels.size() > TStatusBar::kHintPanel) {
        panels[TStatusBar::kHintPanel]->setMaximumWidth(mStatusBar->width());
    }
    mKeypad = new TKeypadFrame(this, mContext.accessLock);
    mKeypad->setObjectName("Keypad");
    mKeypad->setGeometry(330, 306, TKeypadFrame::kWidth, TKeypadFrame::kHeight);
    mRestoreButton = new QPushButton(DetailText("Restore Defaults"), this);
    mRestoreButton->setObjectName("RestoreDefaultsButton");
    mRestoreButton->setGeometry(514, 8, 140, 34);
    mRestoreButton->setFocusPolicy(Qt::NoFocus);
    QFont buttonFont = mRestoreButton->font();
    buttonFont.setPixelSize(14);
    mRestoreButton->setFont(buttonFont);
    QObject::connect(mRestoreButton, &QPushButton::clicked, this,
                     [this] { RestoreDefaultsClick(); });

    // Comes late because the rows need the boxes, and their hints the status bar. The section is
    // set afterwards, when the list of items is complete.
    CreateRows();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TToolDetailForm::~TToolDetailForm() {
    // The items are no Qt children, so mItems owns them. mRowItems and mBoxNames only point into
    // it and must not delete anything. The widgets are still alive here, as Qt deletes them after
    // this body.
    CLanguage::DeleteItems(mItems);
}

// Looked up at each call and not kept, so it follows the list. Null without a list or when nothing
// is found at the position.
NTool* TToolDetailForm::Tool() const {
    return mTools != nullptr ? mTools->GetToolAtPosition(mPosition) : nullptr;
}

// The type chosen in the settings, which decides the layout, while the binding of the rows goes by
// the tool's own type. Positions count from 1: position 1 reads entry 0, and one out of range
// gives 0.
int32_t TToolDetailForm::SettingsType() const {
    if (mContext.settings == nullptr || mPosition < 1 || mPosition > NSetup::kPositions) {
        return 0;
    }
    return mContext.settings->ToolTypes[mPosition - 1];
}

// Gives null for a name that no box carries.
QLineEdit* TToolDetailForm::Box(const char* name) const {
    for (QLineEdit* box : mBoxes) {
        if (box->objectName() == QLatin1String(name)) {
            return box;
        }
    }
    return nullptr;
}

// Slots without a row are skipped, such as the front shelf radius of a linked tool, and asking for
// one of those gives null.
CDoubleEditItem* TToolDetailForm::RowItem(const char* key) const {
    for (CDoubleEditItem* item : mRowItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

void TToolDetailForm::CreateRows() {
    mItems.push_back(new CFormItem("FRM_TOOL_DETAILS", this, DetailText("Tool Detail Screen")));
    const NTool* tool = Tool();
    // Settled once, when the dialog is built, because it decides which rows exist at all.
    mLinked = tool != nullptr && IsLinkedTool(*tool);
    // The captions run down the left side at 311, 344, 377 and so on, one step for each row that
    // has one.
    int labelTop = 311;
    for (const TSettingRow& row : NToolDetailRows::ValueRows()) {
        const int slot = row.place.slot;
        QLineEdit* box = Box(row.control);
        if (row.labelKey != nullptr) {
            auto* label = new QLabel(DetailText(row.label), this);
            label->setObjectName(row.labelControl);
            label->setGeometry(8, labelTop, 260, 19);
            labelTop += 33;
            mItems.push_back(new CLabelItem(row.labelKey, label, DetailText(row.label)));
            // The length's caption is kept apart from the depth captions, as Activate hides the
            // latter for some types. It reads the first two depth captions by index, so the table
            // must supply both.
            if (slot == 14) {
                mLengthLabel = label;
            } else {
                mDepthLabels.push_back(label);
            }
        }
        if (slot == 2 && mLinked) {
            // Follows the rimless shelf radius: no row of its own, but its name on the drawing.
            box->setEnabled(false);
            auto* name = new CHelpBox(row.helpKey);
            name->SetTexts(DetailText(row.helpTitle), DetailText(row.help));
            mItems.push_back(name);
            mBoxNames.emplace_back(box, name);
            continue;
        }
        auto* hint = new CHintLine(row.hintKey, mStatusBar);
        hint->SetText(DetailText(row.hint));
        mItems.push_back(hint);
        auto* help = new CHelpBox(row.helpKey);
        help->SetTexts(
            DetailText(row.helpTitle),
            DetailText(row.help) + (CarriesSupportNote(row) ? DetailText(kSupport) : ""));
        mItems.push_back(help);
        // A box without a caption beside it needs its name on the drawing. Slot 1 is entered
        // further down, once its help text has been chosen.
        if (row.labelKey == nullptr && slot != 1) {
            mBoxNames.emplace_back(box, help);
        }
        TChangeCallback hook;
        // Slot 4 is the rimless shelf radius. Each change of it refreshes the front shelf box on a
        // linked tool, and the hook does nothing on others.
        if (slot == 4) {
            hook = [this](QWidget*, uint16_t) { MirrorFrontRadius(); };
        }
        // The row gets the address of its array entry, not a parameter. The entry is filled by
        // BindRows, so the row must not be loaded before that.
        auto* item = new CDoubleEditItem(row.key, box, &mBoundParams[static_cast<size_t>(slot)],
                                         row.minimum, row.maximum, row.decimals, hint, help, hook);
        mItems.push_back(item);
        mRowItems[static_cast<size_t>(slot)] = item;
        if (slot == 9) {
            // Kept because on a safety-bevel tool slot 1 holds the front safety bevel angle and
            // has to speak of an angle too.
            mSafetyBevelAngleHint = hint;
            mSafetyBevelAngleHelp = help;
        }
    }
    // Calibration To Bevel: its plain and polishing-wheel texts, and those of the safety bevel's
    // angle on a safety-bevel tool.
    auto* plainHint = new CHintLine("HNT_CALIBRATION_TO_BEVEL", mStatusBar);
    plainHint->SetText(DetailText("Enter the calibration to bevel value."));
    auto* polishHint = new CHintLine("HNT_POLISH_CALIBRATION_TO_BEVEL", mStatusBar);
    polishHint->SetText(
        DetailText("Enter the calibration to bevel value. + to polish more on back of "
                   "the bevel, - to polish more on front of bevel."));
    auto* plainHelp = new CHelpBox("HLP_CALIBRATION_TO_BEVEL");
    plainHelp->SetTexts(DetailText("Calibration To Bevel"),
                        DetailText("Enter the calibration to bevel value.") + DetailText(kSupport));
    auto* polishHelp = new CHelpBox("HLP_POLISH_CALIBRATION_TO_BEVEL");
    polishHelp->SetTexts(
        DetailText("Calibration To Bevel"),
        DetailText("Enter the calibration to bevel value.\n+ to polish more on back of "
                   "the bevel, - to polish more on front of bevel.") +
            DetailText(kSupport));
    // All four go into the list whichever pair is used, so that each is translated and deleted
    // with the rest.
    for (CTextItem* item :
         std::initializer_list<CTextItem*>{plainHint, polishHint, plainHelp, polishHelp}) {
        mItems.push_back(item);
    }
    CHintLine* hint = plainHint;
    CHelpBox* help = plainHelp;
    const int32_t type = tool != nullptr ? tool->GetType() : 0;
    // Follows the same test as BindRows, so that the hint and help describe the number slot 1 is
    // really bound to.
    if (type == NToolType::SafetyBevel) {
        hint = mSafetyBevelAngleHint;
        help = mSafetyBevelAngleHelp;
    } else if (type == NToolType::Polish) {
        hint = polishHint;
        help = polishHelp;
    }
    auto* item = new CDoubleEditItem("EDT_CALIBRATION_TO_BEVEL", Box("CalibrationToBevel"),
                                     &mBoundParams[1], 0.1, 200, 2, hint, help);
    mBoxNames.emplace_back(Box("CalibrationToBevel"), help);
    mItems.push_back(item);
    mRowItems[1] = item;

    mChangedBox = new CMsgBox("MSG_TOOL_DETAILS_CHANGED");
    mChangedBox->SetTexts(
        DetailText("Tool Details Changed"),
        DetailText("The tool details have changed.\nDo you wish to keep the changes?"));
    mItems.push_back(mChangedBox);
    mRestoreBox = new CMsgBox("MSG_RESTORE_TOOL_DEFAULTS");
    mRestoreBox->SetTexts(
        DetailText("Restore Tool Defaults"),
        DetailText("Are you sure that you want to restore\nthe default tool settings?"));
    mItems.push_back(mRestoreBox);
}

// Hands the section's items to the language for export. Without a language nothing happens.
void TToolDetailForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

void TToolDetailForm::BindRows() {
    NTool* tool = Tool();
    // Emptied first, so that without a tool no slot keeps a pointer from an earlier showing.
    mBoundParams.fill(nullptr);
    if (tool == nullptr) {
        return;
    }
    const bool safetyBevel = tool->GetType() == NToolType::SafetyBevel;
    for (const TSettingRow& row : NToolDetailRows::ValueRows()) {
        // The address of the number inside the live tool: a stored row changes the tool itself,
        // not a copy. The tool must therefore outlive the binding.
        mBoundParams[static_cast<size_t>(row.place.slot)] = &(tool->*row.toolNumber);
    }
    // Set after the loop, so this choice wins over whatever the table may give for slot 1.
    mBoundParams[1] = safetyBevel ? &tool->mFrontSafetyBevelAngle : &tool->mBevelZPosition;
}

void TToolDetailForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    CLanguage::FitCaptions(mItems);
    mKeypad->TranslateTexts(mContext.Language());
    // Must come before LoadItems, as the rows read their values through these pointers.
    BindRows();
    // What the tool holds as the dialog opens: the rows show it with their decimals and write
    // back only what the operator changes, so opening changes nothing.
    for (size_t i = 0; i < mBoundParams.size(); ++i) {
        mShownValues[i] = mBoundParams[i] != nullptr ? mBoundParams[i]->GetValue() : 0.0;
    }
    CLanguage::LoadItems(mItems);
    for (size_t i = 0; i < mRowItems.size(); ++i) {
        // Noted apart from mShownValues because a row rounds. If the tool holds 1.23456 and the
        // row reads back 1.23, the untouched row still equals its loaded 1.23 and is not stored.
        // Measured against 1.23456 it would look changed and cost the tool its further decimals.
        mLoadedValues[i] = mRowItems[i] != nullptr ? mRowItems[i]->GetValue() : 0.0;
    }
    Activate();
}

void TToolDetailForm::Activate() {
    // The drawing: a missing or unreadable file leaves the area empty, and the rest still runs.
    const std::string file = NToolDetailKinds::PictureFile(mKind);
    // Pictures are looked for from the folder two levels above the settings file: for
    // A/B/setup.ini that is A. An empty file name ends the test before the path is read.
    mPicture->setVisible(!file.empty() && mPicture->Load(NToolPictures::Resolve(
                                              std::filesystem::path(mContext.settings->FilePath())
                                                  .parent_path()
                                                  .parent_path()
                                                  .string(),
                                              file)));
    QLineEdit* length = Box("CalibrationToReference");
    // The length box leaves the drawing for the caption column. The depth boxes follow at 308 + 33
    // = 341 and 374, the same step the captions use.
    length->move(276, 308);
    const int32_t type = SettingsType();
    QLineEdit* back = Box("BackSafetyBevelDepthEdit");
    QLineEdit* front = Box("FrontSafetyBevelDepthEdit");
    if (type == NToolType::Polish || type == NToolType::Corvan || type == NToolType::SafetyBevel) {
        back->move(length->x(), length->y() + 33);
        front->move(back->x(), back->y() + 33);
    } else {
        // The other types show no safety bevel depths, so the boxes go together with their
        // captions.
        for (QWidget* control :
             std::initializer_list<QWidget*>{back, front, mDepthLabels[0], mDepthLabels[1]}) {
            control->hide();
        }
    }
    for (const std::string& name : HiddenBoxes(type)) {
        Box(name.c_str())->hide();
    }
    if (mPosition >= 1 && mPosition <= NSetup::kPositions && mContext.settings != nullptr) {
        const int32_t style = mContext.settings->ToolProfiles[mPosition - 1];
        QString typeText = NToolChoices::TypeText(mContext.Language(), type);
        QString styleText = NToolChoices::StyleText(mContext.Language(), type, style);
        // When the choices have no text for the type, the names recorded in the tool itself stand
        // in for both labels.
        if (const NTool* tool = Tool(); tool != nullptr && typeText.isEmpty()) {
            typeText = QString::fromStdString(tool->mTypeName.GetValue());
            styleText = QString::fromStdString(tool->mProfileName.GetValue());
        }
        mTypeLabel->setText(typeText);
        mStyleLabel->setText(styleText);
        NControls::FitCaption(mTypeLabel);
        NControls::FitCaption(mStyleLabel);
    }
    // With the labels at x 8 the frame starts at 3 and is 662 - 5 - 3 = 654 pixels wide, which
    // leaves 5 at the right. It reaches 4 pixels beyond the picture above and below.
    const int left = std::min(mTypeLabel->x(), mStyleLabel->x()) - 5;
    mShape->setGeometry(std::max(0, left), mPicture->y() - 4, width() - 5 - std::max(0, left),
                        mPicture->height() + 8);
    mRestoreButton->move(mShape->x() + mShape->width() - mRestoreButton->width() - 4,
                         mShape->y() + 4);
    // Put behind its siblings, so that the frame covers neither the picture nor the boxes.
    mShape->lower();
    // Each value on the drawing is named by its help box's title, in the dialog's language.
    std::vector<std::pair<QLineEdit*, QString>> named;
    // Just the boxes the kind places on its drawing are named, and of those the ones with an entry
    // in mBoxNames.
    for (const auto& [name, place] : mKind.boxes) {
        for (const auto& [box, help] : mBoxNames) {
            if (box->objectName() == QLatin1String(name)) {
                named.emplace_back(box, help->GetTitle());
            }
        }
    }
    // Runs after the labels, frame and button have their final places, because those are handed in
    // with the boxes.
    NToolDetailLabels::Place(named, mShape->geometry().adjusted(3, 3, -3, -3),
                             {mTypeLabel, mStyleLabel, mRestoreButton}, mValueNames);
    SelectFirstRow();
    mStatusBar->setFocus();
}

void TToolDetailForm::SelectFirstRow() {
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    // Null and -1 make the search start afresh instead of going on from the row of an earlier
    // showing.
    mCurrentItem = nullptr;
    mCurrentIndex = -1;
    CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
    if (mCurrentItem != nullptr) {
        // The value the row had when it was selected, against which CheckLargeChange measures. The
        // cast relies on number rows being the only items that can be selected, so another kind of
        // editable item in mItems would break it here and in the key handling.
        mEntryValue = static_cast<CDoubleEditItem*>(mCurrentItem)->GetValue();
        mCurrentItem->BeginEdit();
    }
}

// Takes the row being left, while mCurrentItem may already be the next one. False means the
// operator refused the change and the selection is back on `row`.
bool TToolDetailForm::CheckLargeChange(CDoubleEditItem* row) {
    if (row == nullptr) {
        return true;
    }
    // A difference of exactly 2 still passes: from 10 to 12 goes through, from 10 to 12.5 asks. On
    // passing, mEntryValue moves on to the row now selected.
    if (!(std::fabs(mEntryValue - row->GetValue()) > 2.0)) {
        if (mCurrentItem != nullptr) {
            mEntryValue = static_cast<CDoubleEditItem*>(mCurrentItem)->GetValue();
        }
        return true;
    }
    // The selection returns to the row in question while the operator is asked, and the row to go
    // to is remembered for a Yes.
    CTextItem* remembered = mCurrentItem;
    CLanguage::SelectItemOfControl(row->GetControl(), mItems, mCurrentIndex, mCurrentItem);
    const int answer = NProgramErrors::Report(kLargeChange, kYesNoAsk, kErrorSource, __LINE__,
                                              {Formatted(mEntryValue, row->GetPrecision()),
                                               Formatted(row->GetValue(), row->GetPrecision())});
    // Anything but Yes puts the old value back and reopens the row. mEntryValue stays, as it is
    // still that row's starting value.
    if (answer != kAnswerYes) {
        row->SetValue(mEntryValue);
        row->KeyPress(NKeyCode::Enter);
        row->BeginEdit();
        return false;
    }
    if (remembered != nullptr) {
        CLanguage::SelectItemOfControl(remembered->GetControl(), mItems, mCurrentIndex,
                                       mCurrentItem);
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
        // Taken afresh from the new row, or its next check would measure against the value of the
        // row before.
        mEntryValue = static_cast<CDoubleEditItem*>(mCurrentItem)->GetValue();
    }
    return true;
}

// Compares the live tool exactly with what it held at opening. It sees stored rows and restored
// defaults alike, but not an entry that is still only in its box.
bool TToolDetailForm::HasChanged() const {
    for (size_t i = 0; i < mBoundParams.size(); ++i) {
        if (mBoundParams[i] != nullptr && mBoundParams[i]->GetValue() != mShownValues[i]) {
            return true;
        }
    }
    return false;
}

// Changes the shown text alone; the parameter itself follows in CloseChecks.
void TToolDetailForm::MirrorFrontRadius() {
    if (mLinked) {
        Box("FrontShelfRadius")->setText(Box("RimlessShelfRadius")->text());
    }
}

void TToolDetailForm::HandleKey(uint16_t code) {
    if (code == NKeyCode::Exit) {
        close();
        return;
    }
    // Kept because the key may move the selection. The size of the change is checked when a row is
    // left, not at each digit.
    CTextItem* before = mCurrentItem;
    CLanguage::DispatchKey(code, mItems, mCurrentIndex, mCurrentItem);
    if (before != nullptr && mCurrentItem != before) {
        CheckLargeChange(static_cast<CDoubleEditItem*>(before));
    }
    // The boxes take no focus, so the status bar holds it. Key presses it does not handle go up to
    // the dialog's keyPressEvent.
    mStatusBar->setFocus();
}

// Selecting by touch leaves the old row just as a key does, so the same check applies and may
// bring the selection back.
void TToolDetailForm::BoxTouched(QLineEdit* box) {
    CTextItem* before = mCurrentItem;
    CLanguage::FindItemOfControl(box, mItems, mCurrentIndex, mCurrentItem);
    if (before != nullptr && mCurrentItem != before) {
        CheckLargeChange(static_cast<CDoubleEditItem*>(before));
    }
    mStatusBar->setFocus();
}

void TToolDetailForm::RestoreDefaultsClick() {
    NTool* tool = Tool();
    if (tool == nullptr || mRestoreBox->Show(kYesNoAsk) != kAnswerYes) {
        mStatusBar->setFocus();
        return;
    }
    // Changes the tool directly, past the rows, so they are loaded again to show it. The question
    // at closing still covers the restore: a No there brings back the values from the opening.
    tool->RestoreFromTwin();
    CLanguage::LoadItems(mItems);
    if (mCurrentItem != nullptr) {
        // The restore was asked for: the selected row's new value is no typed change.
        mEntryValue = static_cast<CDoubleEditItem*>(mCurrentItem)->GetValue();
        mCurrentItem->BeginEdit();
    }
    mStatusBar->setFocus();
}

bool TToolDetailForm::CloseChecks() {
    // The selected row has not been left yet, so its change has not been checked. A refusal keeps
    // the dialog open before anything is written.
    if (mCurrentItem != nullptr && !CheckLargeChange(static_cast<CDoubleEditItem*>(mCurrentItem))) {
        mStatusBar->setFocus();
        return false;
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    // Only the rows the operator changed write their shown value.
    for (size_t i = 0; i < mRowItems.size(); ++i) {
        if (mRowItems[i] != nullptr && mBoundParams[i] != nullptr &&
            mRowItems[i]->GetValue() != mLoadedValues[i]) {
            mRowItems[i]->StoreValue();
        }
    }
    // Asked after the rows are stored, since HasChanged looks at the tool. A No writes the opening
    // values back with all their decimals, not the rounded ones shown.
    if (HasChanged() && mChangedBox->Show(kYesNoAsk) == kAnswerNo) {
        for (size_t i = 0; i < mBoundParams.size(); ++i) {
            if (mBoundParams[i] != nullptr) {
                mBoundParams[i]->SetValue(mShownValues[i]);
            }
        }
    }
    const NTool* tool = Tool();
    // Comes after the question, so that on a linked tool the front shelf radius takes the rimless
    // value that was finally settled on, kept or put back.
    if (mLinked && tool != nullptr && tool->GetType() != NToolType::Polish &&
        mBoundParams[2] != nullptr && mBoundParams[4] != nullptr) {
        mBoundParams[2]->SetValue(mBoundParams[4]->GetValue());
    }
    if (mContext.settings != nullptr) {
        // Saved after either answer, once the tool holds its final numbers.
        mContext.settings->Save();
    }
    return true;
}

// A close (the keypad's Exit, the window's button) reaches here through QDialog's closeEvent, and
// so does Escape: the checks run once, and a dialog that passes them is hidden.
void TToolDetailForm::reject() {
    if (!CloseChecks()) {
        return;
    }
    QDialog::reject();
}

bool TToolDetailForm::event(QEvent* event) {
    // Key codes arrive as an event type of their own and are used up here; everything else goes on
    // to QDialog.
    if (event->type() == TKeyCodeEvent::EventType()) {
        HandleKey(static_cast<TKeyCodeEvent*>(event)->GetCode());
        return true;
    }
    return QDialog::event(event);
}

// Physical keys go to the keypad. QDialog's own handling of Enter and Escape is not called from
// here.
void TToolDetailForm::keyPressEvent(QKeyEvent* event) {
    mKeypad->TakeKeyPress(*event);
}

bool TToolDetailForm::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a quick pair arrives as a double click, so both types count as a touch.
    // Returning true keeps the press from the line edit, which would otherwise set its cursor or
    // select text.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            BoxTouched(box);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
