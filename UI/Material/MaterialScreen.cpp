#include "UI/Material/MaterialScreen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Material/MaterialCyclePage.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "UI/Shell/ToolPictures.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr int kPagesLeft = 252;
constexpr int kPagesTop = 6;
constexpr int kPagesWidth = 756;
constexpr int kPagesHeight = 496;
// The holder positions: a panel per position in a row under the pages, from the list's left edge
// (clear of the navigation column) to the keypad, each under its tool's picture.
constexpr int kToolRowLeft = 96;
constexpr int kPanelWidth = 84;
constexpr int kPanelTop = 657;
constexpr int kPictureWidth = 70;
constexpr int kPictureTop = 511;

struct TSheet {
    const char* name;
    const char* frame;
    const char* caption;
};
// In page-index order.
constexpr TSheet kSheets[] = {
    {"tab_General", "GeneralFrame", "General"},
    {"tab_Roughing", "RoughingCycleFrame", "Roughing"},
    {"tab_Carving", "CarvingCycleFrame", "Carving"},
    {"tab_Finishing", "FinishingCycleFrame", "Finishing"},
    {"tab_Grooving", "GroovingCycleFrame", "Grooving"},
    {"tab_Shelving", "ShelvingCycleFrame", "Shelving"},
    {"tab_Drilling", "DrillingCycleFrame", "Drilling"},
    {"tab_DryPolishing", "DryPolishingCycleFrame", "Dry polishing"},
    {"tab_WetPolishing", "WetPolishingCycleFrame", "Wet polishing"},
    {"tab_SafetyBevelling", "SafetyBevellingCycleFrame", "Safety bevelling"},
};

// The message boxes' buttons and answers.
constexpr uint32_t kYesNoQuestion = 36;
constexpr int kYes = 6;

const NLogSource& MaterialLog() {
    static const NLogSource source("MaterialScreen");
    return source;
}

bool ShownOn(int type, int page, int polishMethod) {
    switch (page) {
        case TMaterialForm::kRoughing:
            return type == 9 || type == 12;
        case TMaterialForm::kCarving:
            return type == 8;
        case TMaterialForm::kFinishing:
            return type == 9 || type == 8 || type == 12;
        case TMaterialForm::kSafetyBevelling:
            return type == 3 || type == 13 || type == 12;
        case TMaterialForm::kGrooving:
            return type == 5;
        case TMaterialForm::kShelving:
            return type == 9 || type == 8;
        case TMaterialForm::kDrilling:
            return type == 6;
        case TMaterialForm::kDryPolishing:
            return type == 3 && (polishMethod == 0 || polishMethod == 2);
        case TMaterialForm::kWetPolishing:
            return type == 3 && (polishMethod == 1 || polishMethod == 2);
        default:
            return true;
    }
}

// A holder panel's text in its font (Tahoma 13 pixels), or smaller where a long type and style
// would not fit the panel.
void FitPanelText(QLabel* label) {
    QFont font("Tahoma");
    font.setPixelSize(13);
    const QRect room = label->contentsRect();
    const auto fits = [&](const QFont& candidate) {
        const QRect need = QFontMetrics(candidate).boundingRect(QRect(0, 0, room.width(), 100000),
                                                                Qt::TextWordWrap, label->text());
        return need.width() <= room.width() && need.height() <= room.height();
    };
    while (font.pixelSize() > 9 && !fits(font)) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

}  // namespace

TMaterialForm::TMaterialForm(TScreenContext& context, QWidget* owner)
    : TBlankForm(owner), mContext(context) {
    SetSettings(mContext.settings);
    setWindowTitle("Material Screen");
    setObjectName("MaterialForm");
    SetBorderIcons();
    MinimiseWithTheProgram();
    UseScreenPanelWidths();
    mAddDialog = [](TAddMaterialForm& dialog) -> int32_t {
        return dialog.exec() == QDialog::Accepted ? dialog.ChosenTemplate() : 0;
    };
    BuildFrame();
    BuildList();
    BuildPages();
    BuildParameterKeys();
    BuildTools();
    BuildButtons();
    for (CTextItem* item : mItems) {
        if (item->ClassName() == "CDoubleEditItem") {
            static_cast<CDoubleEditItem*>(item)->SetRangeTexts(mRangeTitle, mRangeMessage);
        }
        item->SetSection(kSection);
    }
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
    CommitPages();
}

TMaterialForm::~TMaterialForm() {
    CLanguage::DeleteItems(mItems);
}

NSetup& TMaterialForm::Settings() const {
    return *mContext.settings;
}

NListOfTools* TMaterialForm::Tools() const {
    return Settings().GetToolCatalogue();
}

NListOfMaterials* TMaterialForm::Materials() const {
    return Tools() != nullptr ? Tools()->GetMaterials() : nullptr;
}

// ---------------------------------------------------------------- construction

void TMaterialForm::BuildFrame() {
    Add<CFormItem>("FRM_MATERIAL_SCREEN", this, QStringLiteral("Material Screen"));
    if (mContext.navigator != nullptr) {
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Material, QRect(6, 8, 84, 65), 76, [this] { return CanLeave(true); },
            mItems);
        for (const auto& [entry, control] : column) {
            if (auto* tab = qobject_cast<QTabBar*>(control)) {
                // "Material" takes the tab's whole width: no scroll buttons beside it.
                tab->setUsesScrollButtons(false);
                tab->setElideMode(Qt::ElideNone);
            }
        }
    }
}

void TMaterialForm::BuildList() {
    auto* hint = Add<CHintLine>("HNT_MATERIAL_NAME", GetStatusBar());
    hint->SetText("Press CLEAR to edit material name.");
    auto* help = Add<CHelpBox>("HLP_MATERIAL_NAME");
    help->SetTexts("Material Name",
                   "Press CLEAR to edit the name in this field.\nA popup box will display, "
                   "allowing the name to be modified.");
    mToolSelection = new QTabBar(this);
    mToolSelection->setObjectName("ToolSelection");
    for (int k = 1; k <= kPositions; ++k) {
        mToolSelection->addTab(QString("Tool %1").arg(k));
    }
    mToolSelection->hide();
    mNameBox = new QGroupBox("Material List", this);
    mNameBox->setObjectName("NameLabel");
    mNameBox->setGeometry(96, 6, 150, 434);
    Add<CGroupBoxItem>("GBX_NAME", mNameBox, QStringLiteral("Material List"));
    mRangeTitle = Add<CStringItem>("STR_OUT_OF_RANGE", "Out of Range", 0, 0);
    mRangeMessage = Add<CStringItem>(
        "STR_OUT_OF_RANGE_MSG",
        "The value is outside the allowed range.\r\nCurrent Value:  %%0.%df\r\nMinimum Value:  "
        "%%0.%df\r\nMaximum Value:  %%0.%df\r\nPlease verify the entered value.\r\n",
        0, 0);
    for (int row = 0; row < kRows; ++row) {
        auto* edit = new QLineEdit(mNameBox);
        edit->setObjectName(QString("Material%1Name").arg(row + 1));
        edit->setGeometry(8, 26 + row * 40, 110, 30);
        edit->installEventFilter(this);
        mNameEdits[row] = edit;
        mNameItems[row] =
            Add<CNameEditItem>("EDT_MATERIAL_NAME", edit, &mNameSlots[row], 10, hint, help,
                               [this](QWidget*, uint16_t key) { NameEditCallback(key); });
    }
    mScrollBar = new QScrollBar(Qt::Vertical, mNameBox);
    mScrollBar->setObjectName("MaterialScrollBar");
    mScrollBar->setGeometry(124, 26, 20, 390);
    mScrollBar->setMinimum(1);
    mScrollBar->setValue(1);
    mScrollBar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mScrollBar, &QScrollBar::valueChanged, this,
                     [this](int position) { ScrollTo(position); });
}

void TMaterialForm::BuildPages() {
    mPages = new QTabWidget(this);
    mPages->setObjectName("pgctrl_MaterialSettings");
    mPages->setGeometry(kPagesLeft, kPagesTop, kPagesWidth, kPagesHeight);
    mPages->setFocusPolicy(Qt::NoFocus);
    mPages->setUsesScrollButtons(false);
    mGeneral = new TMaterialGeneralFrame(mPages, GetStatusBar());
    mGeneral->SetPolishMethodChanged([this] { ShowTabsForTool(); });
    mPages->addTab(mGeneral, kSheets[0].caption);
    // The page kind of each page index.
    const int kinds[kCyclePages] = {
        TMaterialCycleFrame::kRoughing,       TMaterialCycleFrame::kCarving,
        TMaterialCycleFrame::kFinishing,      TMaterialCycleFrame::kGrooving,
        TMaterialCycleFrame::kShelving,       TMaterialCycleFrame::kDrilling,
        TMaterialCycleFrame::kDryPolishing,   TMaterialCycleFrame::kWetPolishing,
        TMaterialCycleFrame::kSafetyBevelling};
    for (int page = 1; page <= kCyclePages; ++page) {
        auto* frame = new TMaterialCycleFrame(mPages, GetStatusBar(), kinds[page - 1],
                                              [this] { ShowTabsForTool(); });
        frame->setObjectName(kSheets[page].frame);
        mCyclePages[page - 1] = frame;
        mPages->addTab(frame, kSheets[page].caption);
        for (QWidget* control : frame->Controls()) {
            control->installEventFilter(this);
        }
    }
    mGeneral->AppendItems(mItems);
    // The cycle pages' items: Roughing, Carving, Finishing, Safety bevelling, Grooving,
    // Shelving, Drilling, Dry and Wet polishing.
    for (int page : {kRoughing, kCarving, kFinishing, kSafetyBevelling, kGrooving, kShelving,
                     kDrilling, kDryPolishing, kWetPolishing}) {
        mCyclePages[page - 1]->AppendItems(mItems);
    }
    for (int r = 0; r < TMaterialGeneralFrame::kRows; ++r) {
        for (int c = 0; c < TMaterialGeneralFrame::kColumns; ++c) {
            if (QWidget* control = mGeneral->Control(r, c)) {
                control->installEventFilter(this);
            }
        }
    }
    // A page change waits for the focused value to validate; the tab bar is asked first.
    mPages->tabBar()->installEventFilter(this);
    QObject::connect(mPages, &QTabWidget::currentChanged, this, [this] {
        if (!CheckDuplicateLmatids() && mCurrentMaterial != nullptr) {
            CommitPages();
        }
    });
}

void TMaterialForm::BuildParameterKeys() {
    for (const NMaterialPages::TGeneralRow& row : NMaterialPages::GeneralRows()) {
        for (const NMaterialPages::TGeneralColumn& column : row.columns) {
            if (column.key != nullptr) {
                mParameterKeys.emplace(column.key, column.parameter);
            }
        }
    }
    for (const auto& [key, parameter] : NMaterialPages::CycleParameterKeys()) {
        mParameterKeys.emplace(key, parameter);
    }
}

void TMaterialForm::BuildTools() {
    for (int k = 0; k < kPositions; ++k) {
        const int left = kToolRowLeft + kPanelWidth * k;
        auto* image = new TToolPicture(this);
        image->setObjectName(QString("Image%1").arg(k + 1));
        image->setGeometry(left + (kPanelWidth - kPictureWidth) / 2, kPictureTop, kPictureWidth,
                           kPanelTop - 6 - kPictureTop);
        // A picture only shows: the buttons it comes near keep their touches and stay on top.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        image->lower();
        image->hide();
        mImages[k] = image;
        auto* panel = new QFrame(this);
        panel->setObjectName(QString("Panel%1").arg(k + 1));
        panel->setGeometry(left, kPanelTop, kPanelWidth, 60);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        mPanels[k] = panel;
        auto* label = new QLabel("---", panel);
        label->setObjectName(QString("Tool%1Label").arg(k + 1));
        label->setGeometry(1, 1, kPanelWidth - 2, 58);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font("Tahoma");
        font.setPixelSize(13);
        label->setFont(font);
        label->installEventFilter(this);
        mToolLabels[k] = label;
    }
}

void TMaterialForm::FitCaptions() {
    CLanguage::FitCaptions(mItems);
    // Restore All's caption goes on two lines where one does not hold it even in the smaller font.
    if (!NControls::CaptionFits(mRestoreAllButton)) {
        NControls::WrapCaption(mRestoreAllButton);
    }
}

void TMaterialForm::BuildButtons() {
    auto button = [this](const char* name, const char* caption, const char* key, QRect where) {
        auto* made = new QPushButton(caption, this);
        made->setObjectName(name);
        made->setGeometry(where);
        made->setFocusPolicy(Qt::NoFocus);
        Add<CButtonItem>(key, made);
        return made;
    };
    mAddButton =
        button("AddMaterialButton", "Add Material", "BTN_ADD_MATERIAL", QRect(96, 446, 150, 40));
    mRemoveButton = button("RemoveMaterialButton", "Remove Material", "BTN_REMOVE_MATERIAL",
                           QRect(96, 492, 150, 40));
    mRestoreAllButton =
        button("RestoreAllButton", "Restore All", "BTN_RESTORE_ALL", QRect(906, 506, 102, 34));
    mRestoreButton = button("RestoreButton", "Restore", "BTN_RESTORE", QRect(806, 506, 94, 34));
    QObject::connect(mAddButton, &QPushButton::clicked, this, [this] { AddMaterialClick(); });
    QObject::connect(mRemoveButton, &QPushButton::clicked, this, [this] { RemoveMaterialClick(); });
    QObject::connect(mRestoreButton, &QPushButton::clicked, this, [this] { RestoreClick(false); });
    QObject::connect(mRestoreAllButton, &QPushButton::clicked, this,
                     [this] { RestoreClick(true); });
    mDefaults = new QComboBox(this);
    mDefaults->setObjectName("DefaultsComboBox");
    mDefaults->setGeometry(692, 510, 108, 27);
    mDefaults->setFocusPolicy(Qt::NoFocus);
    QObject::connect(mDefaults, &QComboBox::activated, this,
                     [this](int index) { DefaultsChanged(index); });
    mFeedRateLabel = MakeFeedRateLabel(QRect(252, 506, 150, 30), false);
    mFeedRateFormat = Add<CStringItem>("STR_FEED_RATE", "Feed: %d%%", 0, 0);
    mEditingNameBox = Add<CMsgBox>("MSG_EDITING_NAME");
    mEditingNameBox->SetTexts("Editing Mode",
                              "Please complete or cancel name editing\nbefore viewing a "
                              "different screen.");
    mDuplicateLmatidBox = Add<CMsgBox>("MSG_DUPLICATE_LMATID");
    mDuplicateLmatidBox->SetTexts(
        "Duplicate LMATIDs",
        "Duplicate LMATIDs have been detected.\nPress OK to return and edit values.", 32);
    mRestoreBox = Add<CMsgBox>("MSG_RESTORE_MATERIAL_DEFAULTS");
    mRestoreBox->SetTexts("Restore Material Defaults",
                          "Are you sure that you want to restore\nthe default material settings?",
                          33);
    mKeyboard = new TKeyboardfFrame(this);
    mKeyboard->move(kPagesLeft, 270);
    mKeyboard->hide();
    for (QPushButton* key : mKeyboard->GetButtons()) {
        QObject::connect(key, &QPushButton::clicked, this, [this, key] { KeyboardClick(key); });
    }
}

void TMaterialForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

QPushButton* TMaterialForm::Button(const char* name) const {
    return findChild<QPushButton*>(name);
}

// ---------------------------------------------------------------- showing and leaving

void TMaterialForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    NTool* first = Tools() != nullptr ? Tools()->GetFirstInstalledTool() : nullptr;
    if (first == nullptr) {
        // Without a tool the screen shows no material, but its texts in the operator's language.
        if (CLanguage* language = mContext.Language()) {
            language->TranslateItems(kSection, mItems);
        }
        if (GetKeypad() != nullptr) {
            GetKeypad()->TranslateTexts(mContext.Language());
        }
        FitCaptions();
        mCurrentMaterial = nullptr;
        ToolSelectionChange();
        for (QFrame* panel : mPanels) {
            panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panel->setStyleSheet(QString());
        }
        mShowing = false;
        return;
    }
    {
        const QSignalBlocker blocker(mToolSelection);
        mToolSelection->setCurrentIndex(first->GetPosition() - 1);
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    CLanguage::SetFormFontSize(this, 12);
    FitCaptions();
    mFocusedItem = nullptr;
    mFocusedIndex = -1;
    ToolSelectionChange();
    {
        const QSignalBlocker blocker(mScrollBar);
        mScrollBar->setValue(1);
    }
    for (CTextItem* item : mItems) {
        if (item->ClassName() == "CDoubleEditItem" &&
            item->GetKey().find("_LENS_RPM") != std::string::npos) {
            static_cast<CDoubleEditItem*>(item)->SetMaximum(Settings().MaxFeedRate);
        }
    }
    mCurrentMaterial = Materials()->FindMaterial(mScrollBar->value());
    std::vector<std::string> names;
    Materials()->ReadDefaultTypes(names);
    {
        const QSignalBlocker blocker(mDefaults);
        mDefaults->clear();
        for (const std::string& name : names) {
            mDefaults->addItem(QString::fromStdString(name));
        }
        mDefaults->setCurrentIndex(Materials()->mMaterialDefaultsType.GetValue());
    }
    ShowCurrentMaterial();
    CommitPages();
    SelectPosition(first->GetPosition());
    HighlightCurrentRow();
    mShowing = false;
}

bool TMaterialForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        if (mFocusedItem != nullptr) {
            mFocusedItem->BeginEdit();
        }
        if (!mEditingName) {
            mKeyboard->hide();
        }
        GetStatusBar()->setFocus();
        return handled;
    }
    return TBlankForm::event(event);
}

void TMaterialForm::hideEvent(QHideEvent* event) {
    if (CheckDuplicateLmatids() || mCurrentMaterial == nullptr) {
        TBlankForm::hideEvent(event);
        return;
    }
    TBlankForm::hideEvent(event);
    mGeneral->StoreMaterial(mCurrentMaterial);
    StoreCyclePages();
    NSetupSystem& files = Tools()->GetSetupSystem();
    files.SaveFiles(true);
    files.StartAutoSave(2);
}

void TMaterialForm::closeEvent(QCloseEvent* event) {
    // A close that may not leave (a value out of range, a repeated LMATID, a rename under way)
    // keeps the screen; otherwise the shutdown question decides.
    if (!CanLeave(true)) {
        event->ignore();
        return;
    }
    TBlankForm::closeEvent(event);
}

bool TMaterialForm::CanLeave(bool resetScroll) {
    if (mEditingName) {
        GetStatusBar()->setFocus();
        mEditingNameBox->Show(0);
        return false;
    }
    if (mShowing) {
        return false;
    }
    if (mFocusedItem != nullptr && !mFocusedItem->Validate()) {
        return false;
    }
    if (CheckDuplicateLmatids()) {
        return false;
    }
    CLanguage::StoreItems(mItems);
    if (!Settings().Save()) {
        NLog::Write(MaterialLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (resetScroll) {
        const QSignalBlocker blocker(mScrollBar);
        mScrollBar->setValue(1);
        if (mFocusedItem != nullptr) {
            mFocusedItem->Validate();
        }
    }
    return true;
}

void TMaterialForm::ShowFeedRate() {
    const int32_t percent = GetFeedRatePercent();
    if (percent >= 100) {
        mFeedRateLabel->clear();
        return;
    }
    const NUtils::NSafeFormatResult text =
        NUtils::SafeFormat(mFeedRateFormat->GetText().toStdString(), {percent});
    mFeedRateLabel->setText(QString::fromStdString(text.text));
}

// ---------------------------------------------------------------- touches and keys

bool TMaterialForm::eventFilter(QObject* watched, QEvent* event) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press) {
        for (int row = 0; row < kRows; ++row) {
            if (watched == mNameEdits[row]) {
                RowTouched(row);
                return true;
            }
        }
        for (int k = 0; k < kPositions; ++k) {
            if (watched == mToolLabels[k]) {
                SelectPosition(k + 1);
                return true;
            }
        }
        if (watched == mPages->tabBar()) {
            // The page change waits for a valid value in the focused field.
            if (mFocusedItem != nullptr && !mFocusedItem->Validate()) {
                return true;
            }
            return TBlankForm::eventFilter(watched, event);
        }
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            PageControlTouched(widget);
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TMaterialForm::PageControlTouched(QWidget* control) {
    if (mEditingName) {
        return;
    }
    if (IsLmatidItem(mFocusedItem) && mFocusedItem->GetControl() != control &&
        CheckDuplicateLmatids()) {
        return;
    }
    if (CheckDuplicateLmatids()) {
        return;
    }
    const bool same = mFocusedItem != nullptr && mFocusedItem->GetControl() == control;
    if (!same && (mFocusedItem == nullptr || mFocusedItem->Validate())) {
        CLanguage::SelectItemOfControl(control, mItems, mFocusedIndex, mFocusedItem);
        if (mFocusedItem != nullptr) {
            mFocusedItem->BeginEdit();
        }
    }
    if (mFocusedItem != nullptr && mFocusedItem->GetControl() == control &&
        (same || qobject_cast<QCheckBox*>(control) != nullptr) && GetKeypad() != nullptr) {
        // A touch on a box, or a second touch, steps the value as the keypad's "+" would.
        GetKeypad()->HandleKey(NKeyCode::Plus);
    }
    SelectRowMaterial();
    if (mCurrentMaterial != nullptr) {
        const int row = mCurrentMaterial->mID.GetValue() - mScrollBar->value();
        if (row >= 0 && row < kRows) {
            for (int r = 0; r < kRows; ++r) {
                mNameEdits[r]->setStyleSheet(r == row ? "background-color: lime;" : QString());
            }
        }
    }
    GetStatusBar()->setFocus();
}

void TMaterialForm::HandleKey(uint16_t code) {
    const bool upDown = code == NKeyCode::FieldUp || code == NKeyCode::FieldDown;
    if (IsLmatidItem(mFocusedItem) && upDown) {
        if (CheckDuplicateLmatids()) {
            return;
        }
        CLanguage::DispatchKey(code, mItems, mFocusedIndex, mFocusedItem);
        CommitPages();
        HighlightCurrentRow();
    } else if (!upDown) {
        const bool lmatid = IsLmatidItem(mFocusedItem);
        CLanguage::DispatchKey(code, mItems, mFocusedIndex, mFocusedItem);
        if (lmatid) {
            CommitPages();
        }
        if (mEditingName && code == NKeyCode::Back) {
            ResetNameToType();
        }
    } else {
        // The focus moves among the name rows and the page on display only: the others are
        // hidden with their sheets.
        CLanguage::DispatchKey(code, mItems, mFocusedIndex, mFocusedItem);
        HighlightCurrentRow();
    }
    GetStatusBar()->setFocus();
}

// ---------------------------------------------------------------- pages and tools

int TMaterialForm::SelectedPosition() const {
    return mToolSelection->currentIndex() + 1;
}

void TMaterialForm::SelectPosition(int position) {
    if (CheckDuplicateLmatids()) {
        return;
    }
    if (mFocusedItem != nullptr && !mFocusedItem->Validate()) {
        return;
    }
    {
        const QSignalBlocker blocker(mToolSelection);
        mToolSelection->setCurrentIndex(position - 1);
    }
    ToolSelectionChange();
    for (int k = 0; k < kPositions; ++k) {
        const bool selected = k + 1 == position;
        mPanels[k]->setFrameStyle(QFrame::Panel | (selected ? QFrame::Sunken : QFrame::Raised));
        mPanels[k]->setStyleSheet(selected ? "QFrame { background-color: lime; }" : QString());
    }
}

void TMaterialForm::ToolSelectionChange() {
    if (CheckDuplicateLmatids()) {
        return;
    }
    // The page stays as chosen; one the new tool lacks gives way as its tab is hidden.
    CommitPages();
    if (mFocusedItem != nullptr) {
        mFocusedItem->Validate();
    }
    ShowCurrentMaterial();
    ShowToolPositions();
    ShowTabsForTool();
    mAddButton->show();
    mRemoveButton->show();
    SelectRowMaterial();
    if (mCurrentMaterial != nullptr) {
        const int row = mCurrentMaterial->mID.GetValue() - mScrollBar->value();
        if (row >= 0 && row < kRows) {
            FocusItem(mNameItems[row]);
        }
    }
    if (!CheckDuplicateLmatids() && Tools() != nullptr) {
        mCurrentTool = Tools()->GetToolAtPosition(SelectedPosition());
    }
}

void TMaterialForm::CommitPages() {
    if (mCurrentTool != nullptr) {
        const int type = mCurrentTool->GetType();
        const bool choose = (type == 8 || type == 9) && mPages->currentIndex() != kGeneral;
        if (!choose) {
            // Restores from here use the first set; the saved choice stays as it is.
            const QSignalBlocker blocker(mDefaults);
            mDefaults->setCurrentIndex(mDefaults->count() > 0 ? 0 : -1);
        } else if (mDefaults->count() > 0) {
            const QSignalBlocker blocker(mDefaults);
            mDefaults->setCurrentIndex(
                std::min(Materials()->mMaterialDefaultsType.GetValue(), mDefaults->count() - 1));
        }
        mDefaults->setEnabled(choose);
    }
    if (mCurrentMaterial != nullptr && mCurrentTool != nullptr) {
        mGeneral->StoreMaterial(mCurrentMaterial);
        StoreCyclePages();
    }
    ShowCurrentMaterial();
    ShowTabsForTool();
}

void TMaterialForm::StoreCyclePages() {
    for (TMaterialCycleFrame* page : mCyclePages) {
        page->StoreSettings(*Materials(), mCurrentMaterial, mCurrentTool);
    }
}

void TMaterialForm::ShowCurrentMaterial() {
    if (mCurrentMaterial == nullptr || Materials() == nullptr) {
        return;
    }
    mCurrentTool = Tools()->GetToolAtPosition(SelectedPosition());
    for (int row = 0; row < kRows; ++row) {
        BindNameRow(row, mScrollBar->value() + row);
    }
    const int count = static_cast<int>(Materials()->GetMaterialCount());
    for (int row = count; row < kRows; ++row) {
        mNameEdits[row]->setEnabled(false);
    }
    mGeneral->ShowMaterial(*mCurrentMaterial);
    if (mCurrentTool != nullptr) {
        const int type = mCurrentTool->GetType();
        for (TMaterialCycleFrame* page : mCyclePages) {
            page->SetToolRpmMaximum(type == 9 || type == 3 ? 20.0 : 30.0);
            if (type == 8) {
                page->SetSpiralFeedMaximum(mCurrentTool->GetFluteLength());
            }
            page->ShowSettings(*Materials(), mCurrentMaterial, mCurrentTool);
        }
    }
}

void TMaterialForm::ShowTabsForTool() {
    if (mCurrentMaterial == nullptr || Tools() == nullptr) {
        return;
    }
    const NTool* tool = Tools()->GetToolAtPosition(SelectedPosition());
    const bool pattern = mCurrentMaterial->mName.GetValue() == "Pattern";
    for (int page = kRoughing; page <= kSafetyBevelling; ++page) {
        bool shown = tool != nullptr && ShownOn(tool->GetType(), page, mGeneral->PolishMethod());
        if (pattern && (page == kDryPolishing || page == kWetPolishing)) {
            shown = false;
        }
        mPages->setTabVisible(page, shown);
        if (shown) {
            mCyclePages[page - 1]->UpdateRows();
        }
    }
}

void TMaterialForm::ShowToolPositions() {
    for (int k = 0; k < kPositions; ++k) {
        const NTool* tool = Tools() != nullptr ? Tools()->GetToolAtPosition(k + 1) : nullptr;
        const int32_t type = tool != nullptr ? tool->GetType() : 0;
        const int32_t style = tool != nullptr ? tool->GetProfile() : 0;
        QLabel* label = mToolLabels[k];
        TToolPicture* image = mImages[k];
        const bool held = type != 0 && style != 0;
        if (held) {
            const NToolChoices::TToolTexts texts =
                NToolChoices::PositionTexts(mContext.Language(), type, style, tool);
            label->setText(texts.type + " " + texts.style);
            FitPanelText(label);
            const std::string file = NToolPictures::PictureFile(Settings(), type, style);
            // The same picture again: kept as loaded while its file is there.
            std::error_code error;
            const bool same = !file.empty() && file == image->GetFile() &&
                              std::filesystem::is_regular_file(file, error);
            image->setVisible(same || image->Load(file));
        } else {
            label->setText("---");
            FitPanelText(label);
            image->Clear();
            image->hide();
        }
        // The tool screen's choice at the position: no type, and the label is gone; no style
        // (or no such tool in the store), and it cannot be touched.
        const int32_t chosenType = tool != nullptr ? type : Settings().ToolTypes[k];
        label->setVisible(chosenType != 0);
        label->setEnabled(held);
    }
}

void TMaterialForm::RestoreClick(bool all) {
    if (mRestoreBox->Show(kYesNoQuestion) == kYes && mCurrentMaterial != nullptr) {
        CLanguage::StoreItems(mItems);
        if (mCurrentTool != nullptr) {
            mGeneral->StoreMaterial(mCurrentMaterial);
            StoreCyclePages();
        }
        NRestoreRequest request;
        request.toolSelector = SelectedPosition();
        request.materialIndex = mCurrentMaterial->mID.GetValue() - 1;
        request.valueName = all ? std::string() : ParameterKeyOf();
        request.page = mPages->currentIndex();
        // The set chosen on the selector while it is open to choice, else the first.
        request.defaultsType = mDefaults->isEnabled() ? mDefaults->currentIndex() : 0;
        Settings().RestoreMaterialDefaults(request);
        ShowCurrentMaterial();
    }
    if (all) {
        ShowTabsForTool();
    }
    GetStatusBar()->setFocus();
}

void TMaterialForm::DefaultsChanged(int index) {
    if (Materials() != nullptr && index >= 0) {
        Materials()->mMaterialDefaultsType.SetValue(index);
    }
}

std::string TMaterialForm::ParameterKeyOf() const {
    if (mFocusedItem == nullptr) {
        return std::string();
    }
    const auto found = mParameterKeys.find(mFocusedItem->GetKey());
    return found != mParameterKeys.end() ? found->second : std::string();
}
