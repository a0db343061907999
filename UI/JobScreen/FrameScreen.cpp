/*
 * Shows and edits the default settings of four frame types: a size adjustment and three check
 * boxes for each. The constructor builds the widgets and, over them, items that hold the addresses
 * of fields in the shared setup object. Showing the form translates the items and loads the stored
 * values into them; touches and keys then change the items, and Leave validates, stores and saves.
 * The controls never take the keyboard focus: an event filter turns a touch into a choice of the
 * current item, and the status bar holds the focus. The base form's status timer also refreshes a
 * feed rate line.
 */
#include "UI/JobScreen/FrameScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTabBar>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/utils/core/NLog.h"

namespace {

// Built on the first call, so it does not depend on the order in which static objects of different
// files are set up.
const NLogSource& FrameScreenLog() {
    static const NLogSource source("FrameScreen");
    return source;
}

// The index is the row on the screen and also the index into the setup's Frame array, so
// reordering the names would put them beside other types' settings.
constexpr const char* kFrameNames[4] = {"Plastic", "Metal", "Rimless", "Groove"};

// One column's hint and help, shared by the four rows.
struct TColumnTexts {
    // Plain pointers to literals keep the struct usable in constexpr tables; they are turned into
    // QString only when the items are built.
    const char* hintKey;
    const char* hint;
    const char* helpKey;
    const char* helpTitle;
    const char* help;
};

constexpr TColumnTexts kSizeTexts = {
    "HNT_FRAME_SIZE_ADJ", "Enter the desired amount of frame adjustment.", "HLP_FRAME_SIZE_ADJ",
    "Frame Size Adjustment",
    "Enter the desired amount of adjustment\nto apply to downloaded frames of this type."};
// The order is polish, front bevel, back bevel. kCheckKeys and the flags, boxNames and lefts
// arrays in CreateItems use the same index, so all five must change together.
constexpr TColumnTexts kCheckTexts[3] = {
    {"HNT_POLISH", "Select to enable polish for this frame type by default.", "HLP_POLISH",
     "Polish", "Selecting this checkbox will enable polishing\nfor this frame type, by default."},
    {"HNT_FRONT_SAFETY_BEVEL",
     "Select to enable front safety beveling for this frame type by default.",
     "HLP_FRONT_SAFETY_BEVEL", "Front Safety Bevel",
     "Selecting this checkbox will enable front\nsafety beveling for this frame type, by default."},
    {"HNT_BACK_SAFETY_BEVEL",
     "Select to enable back safety beveling for this frame type by default.",
     "HLP_BACK_SAFETY_BEVEL", "Back Safety Bevel",
     "Selecting this checkbox will enable back\nsafety beveling for this frame type, by default."},
};
constexpr const char* kCheckKeys[3] = {"POLISH", "FRONT_SB", "BACK_SB"};

// A frame type's name: a translated text shown in a disabled edit.
class TFrameNameItem : public CCaptionItem {
public:
    TFrameNameItem(const std::string& key, QLineEdit* edit, const QString& english)
        : CCaptionItem(key, edit, english) {}
};

// Rows start at 90, 140, 190 and 240; with controls 30 high the last ends at 270, inside the
// 320-high box.
constexpr int kRowTop = 90;
constexpr int kRowHeight = 50;

}  // namespace

// The context must carry settings, because CreateItems takes the addresses of their fields. The
// section is set once all items exist, so an item added after this loop would be without it.
TFrameForm::TFrameForm(TScreenContext& context, QWidget* owner)
    : TBlankForm(owner, context.accessLock), mContext(context) {
    SetSettings(mContext.settings);
    setWindowTitle("Frame Screen");
    setObjectName("FrameForm");
    SetBorderIcons();
    CreateItems();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    // The status line's refresh, then the feed rate beside it.
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
}

// The items were made with new and are held as plain pointers, so they are freed here. The widgets
// are Qt children and go later, in the base destructor, so the items never outlive their controls.
TFrameForm::~TFrameForm() {
    CLanguage::DeleteItems(mItems);
}

// The list takes over the new item; the returned pointer is only for use and must not be deleted
// by the caller.
template <typename T, typename... Args>
T* TFrameForm::Add(Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

void TFrameForm::CreateItems() {
    Add<CFormItem>("FRM_FRAME_SCREEN", this, QStringLiteral("Frame Screen"));

    // The navigation column; the Frame tab shows where the operator is. A touch on it only ends
    // there.
    if (mContext.navigator != nullptr) {
        // The column receives Leave as a callback whose result tells whether the screen may be
        // left, and mItems as the list for its captions.
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Frame, QRect(900, 4, 110, 50), 54, [this] { return Leave(); }, mItems);
        for (const auto& [entry, control] : column) {
            // Only the tab bar gets the event filter, which eats its presses and so keeps the tab
            // from being switched. The buttons must stay unfiltered or they would never click.
            if (auto* tab = qobject_cast<QTabBar*>(control)) {
                tab->installEventFilter(this);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                mButtons[entry->id] = button;
            }
        }
    }

    auto* box = new QGroupBox(this);
    box->setObjectName("FrameSettingsBox");
    box->setGeometry(20, 20, 860, 320);
    box->setTitle("Frame Settings");
    Add<CGroupBoxItem>("GBX_FRAME_SETTINGS", box, QStringLiteral("Frame Settings"));
    struct Heading {
        const char* name;
        const char* key;
        const char* text;
        int left;
        int width;
    };
    // The left edges repeat those of the columns below: 20, 190, 360, 490 and 670. Moving a column
    // means changing both places.
    const Heading headings[] = {
        {"NameLabel", "LBL_NAME", "Name", 20, 160},
        {"SizeAdjustmentLabel", "LBL_SIZE_ADJUSTMENT", "Size Adjustment", 190, 160},
        {"PolishLabel", "LBL_POLISH", "Polish", 360, 120},
        {"FrontSafetyBevelLabel", "LBL_FRONT_SAFETY_BEVEL", "Front Safety Bevel", 490, 170},
        {"BackSafetyBevelLabel", "LBL_BACK_SAFETY_BEVEL", "Back Safety Bevel", 670, 170},
    };
    for (const Heading& heading : headings) {
        auto* label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(heading.name));
        label->setGeometry(heading.left, 40, heading.width, 30);
        label->setText(QString::fromLatin1(heading.text));
        Add<CLabelItem>(heading.key, label, QString::fromLatin1(heading.text));
    }

    // The hints and helps go first, so the rows can point at them.
    auto* sizeHint = Add<CHintLine>(kSizeTexts.hintKey, GetStatusBar());
    sizeHint->SetText(QString::fromUtf8(kSizeTexts.hint));
    auto* sizeHelp = Add<CHelpBox>(kSizeTexts.helpKey);
    sizeHelp->SetTexts(QString::fromUtf8(kSizeTexts.helpTitle), QString::fromUtf8(kSizeTexts.help));
    CHintLine* checkHints[3] = {};
    CHelpBox* checkHelps[3] = {};
    for (int c = 0; c < 3; ++c) {
        checkHints[c] = Add<CHintLine>(kCheckTexts[c].hintKey, GetStatusBar());
        checkHints[c]->SetText(QString::fromUtf8(kCheckTexts[c].hint));
        checkHelps[c] = Add<CHelpBox>(kCheckTexts[c].helpKey);
        checkHelps[c]->SetTexts(QString::fromUtf8(kCheckTexts[c].helpTitle),
                                QString::fromUtf8(kCheckTexts[c].help));
    }

    // The items keep pointers into this object, so it must stay at the same address while the form
    // exists.
    NSetup& setup = Settings();
    for (int row = 0; row < 4; ++row) {
        const int rowTop = kRowTop + row * kRowHeight;
        // Keys and object names count rows from 1: row 0 gives "EDT_FRAME1_SIZE_ADJ" and
        // "Frame1SizeAdjEdit".
        const std::string number = std::to_string(row + 1);
        auto* name = new QLineEdit(box);
        name->setObjectName(QString("Frame%1NameEdit").arg(row + 1));
        name->setGeometry(20, rowTop, 160, 30);
        name->setText(QString::fromLatin1(kFrameNames[row]));
        // The name is only a caption, so it is disabled and gets no event filter, and a touch
        // cannot make it the current item.
        name->setEnabled(false);
        name->setFocusPolicy(Qt::NoFocus);
        Add<TFrameNameItem>("EDT_FRAME" + number + "_NAME", name,
                            QString::fromLatin1(kFrameNames[row]));

        auto* size = new QLineEdit(box);
        size->setObjectName(QString("Frame%1SizeAdjEdit").arg(row + 1));
        size->setGeometry(190, rowTop, 100, 30);
        size->setFocusPolicy(Qt::NoFocus);
        size->installEventFilter(this);
        mSizeItems[row] =
            Add<CFloatEditItem>("EDT_FRAME" + number + "_SIZE_ADJ", size,
                                &setup.Frame[row].SizeOffset, -5.0f, 5.0f, 2, sizeHint, sizeHelp);

        int32_t* flags[3] = {&setup.Frame[row].Polish, &setup.Frame[row].FrontSafetyBevel,
                             &setup.Frame[row].BackSafetyBevel};
        const char* boxNames[3] = {"PolishCheckBox", "FrontSBCheckBox", "BackSBCheckBox"};
        const int lefts[3] = {360, 490, 670};
        for (int c = 0; c < 3; ++c) {
            auto* check = new QCheckBox(box);
            check->setObjectName(QString("Frame%1%2").arg(row + 1).arg(boxNames[c]));
            check->setGeometry(lefts[c], rowTop, 30, 30);
            check->setFocusPolicy(Qt::NoFocus);
            check->installEventFilter(this);
            // For row 1 and column 1 the key is "CHK_FRAME2_FRONT_SB", and the flag is the
            // FrontSafetyBevel of Frame[1].
            Add<CCheckEditItem>("CHK_FRAME" + number + "_" + kCheckKeys[c], check, flags[c],
                                checkHints[c], checkHelps[c]);
        }
    }

    mFeedRateLabel = new QLabel(this);
    mFeedRateLabel->setObjectName("FeedRateLabel");
    mFeedRateLabel->setGeometry(20, 350, 200, 30);
    // Never shown as it stands: it is a translatable pattern that ShowFeedRate fills in.
    mStrFeedRate = Add<CStringItem>("STR_FEED_RATE", QStringLiteral("Feed: %d%%"));
}

// Searches from the front, so the first of several items with one key wins; the result is null
// when no key matches.
CTextItem* TFrameForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

QPushButton* TFrameForm::GetButton(TTarget target) const {
    auto found = mButtons.find(target);
    return found != mButtons.end() ? found->second : nullptr;
}

void TFrameForm::RegisterTexts() {
    if (CLanguage* language = Language()) {
        language->ExportForm(kSection, mItems);
    }
}

// The order matters: texts are translated and the font set before the captions are fitted, as both
// change their width, and the values are loaded last. While mShowing is true Leave refuses, so
// half-loaded items cannot be stored over the settings.
void TFrameForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (CLanguage* language = Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(Language());
    }
    CLanguage::SetFormFontSize(this, 12);
    CLanguage::FitCaptions(mItems);
    CLanguage::LoadItems(mItems);
    mShowing = false;
}

// The focused item has to be found before the status bar takes the focus, or there would be no
// focused field left to find.
void TFrameForm::Activate() {
    CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentItemIndex);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

bool TFrameForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The base form handles the activation first, so the focus set by Activate is the one that
        // stays.
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

bool TFrameForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt reports the second press of a quick pair as a double click, so both kinds are caught;
    // otherwise the second would reach the check box itself.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The touch is eaten: the form keeps the keyboard focus where it was.
        if (widget != nullptr && widget->objectName() != "FrameButton") {
            ControlTouched(widget);
        }
        return true;
    }
    return TBlankForm::eventFilter(watched, event);
}

// The selection updates the current item and its index by reference. The item can be null
// afterwards, hence the test.
void TFrameForm::ControlTouched(QWidget* control) {
    CLanguage::SelectItemOfControl(control, mItems, mCurrentItemIndex, mCurrentItem);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
}

// The key may change the current item as well as its text. The focus then goes back to the status
// bar, whatever the key did.
void TFrameForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TFrameForm::ShowFeedRate() {
    const int32_t rate = GetFeedRatePercent();
    // The line appears only below full speed; at 100 or more it is cleared.
    if (rate < 100) {
        const QString format = mStrFeedRate->GetText();
        // The text's one number and its literal percent sign.
        QString text = format;
        // At a rate of 75, "Feed: %d%%" becomes "Feed: 75%%" and then "Feed: 75%". Plain
        // replacement also means a translation lacking the number is just shown without it, where
        // a printf call would depend on the pattern's being right.
        text.replace("%d", QString::number(rate));
        text.replace("%%", "%");
        mFeedRateLabel->setText(text);
    } else {
        mFeedRateLabel->setText(QString());
    }
}

bool TFrameForm::Leave() {
    if (mShowing) {
        return false;
    }
    // The item being edited is validated first, because StoreItems then writes all items into the
    // settings.
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    // A failed save is logged but does not hold the operator here: the new values stay in memory
    // and the screen is still left.
    if (!Settings().Save()) {
        NLog::Write(FrameScreenLog(), NLogCategory::Ui, 1,
                    "The frame settings were not saved to %s", Settings().FilePath().c_str());
    }
    return true;
}

// The reference leads to the context's shared settings, not a copy, so even this const method
// hands out something that can be changed. The pointer must not be null.
NSetup& TFrameForm::Settings() const {
    return *mContext.settings;
}

// Callers treat the language as optional and check for null before using it, or pass it on as it
// is.
CLanguage* TFrameForm::Language() const {
    return mContext.Language();
}
