/*
 * Builds the four-page setup screen and ties its rows, parts and machine together over one shared
 * item list, mItems. Showing the form translates it, loads the rows and takes the snapshot that
 * leaving compares with; leaving runs the other way, from the rows to the settings file, the
 * machine and the host link. In between, touches, keys and page changes go to the editing part,
 * and changed rows come back through mHost.changed to RowChanged. Construction runs frame, pages,
 * parts, items, because later steps use the pointers made by earlier ones. mShowing holds back
 * saving and leaving while rows load, and mRetranslating stops a language change from restarting
 * itself.
 */
#include "UI/Setup/SetupScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/parts/NPart.h"
#include "src/utils/core/NLog.h"

using NSetupControls::Caption;
using NSetupPages::TChange;
using NSetupPages::TCopy;

namespace {

// Made at the first call, so it does not depend on the order in which static objects are
// constructed.
const NLogSource& SetupLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// The pages span x = 94 to 94 + 815 = 909: right of the navigation column, which ends at 6 + 84 =
// 90, and left of the button column at 924.
constexpr int kPageLeft = 94;
constexpr int kPageTop = 6;
constexpr int kPageWidth = 815;
constexpr int kPageHeight = 533;

struct TPageDeclaration {
    const char* name;
    const char* caption;
};
// The order counts: CreatePageWidgets fills mPageWidgets in this order, and the k...Page constants
// index that vector. A page moved here must move there too.
constexpr TPageDeclaration kPages[] = {{"PreferencesTabSheet", "Preferences"},
                                       {"SettingsTabSheet", "Settings"},
                                       {"CommTabSheet", "Comm / Password"},
                                       {"AutomationTabSheet", "Automation"}};

}  // namespace

namespace {

// mLinks is a reference, so a null `links` needs an object that outlives the form; this static one
// serves every form made without links.
const TSetupLinks& NoLinks() {
    static const TSetupLinks none;
    return none;
}

}  // namespace

// The context and the links are kept by reference and must outlive the form; the machine is owned.
// The context's settings pointer must be set, since CreateParts takes a reference through
// Settings().
TSetupForm::TSetupForm(TScreenContext& context, std::unique_ptr<TSetupMachine> machine,
                       const TSetupLinks* links, QWidget* owner)
    : TBlankForm(owner, context.accessLock),
      mContext(context),
      mLinks(links != nullptr ? *links : NoLinks()),
      mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Setup Screen");
    setObjectName("SetupForm");
    SetBorderIcons();
    UseScreenPanelWidths();
    CreateFrame();
    CreatePageWidgets();
    CreateParts();
    CreateItems();
    // The parts add items of their own to mItems, so the section is set here in one pass. An item
    // added after the constructor would have to set its own.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    // Chosen before the signal is connected, so that this first choice does not run PageChanged
    // while no row has been loaded yet.
    mPages->setCurrentIndex(kPreferencesPage);
    QObject::connect(mPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
    // Attached last: a notification comes on the machine's thread and uses mCommands, which must
    // exist by then.
    if (mMachine != nullptr) {
        mMachine->Subject()->Attach(this);
    }
}

TSetupForm::~TSetupForm() {
    // Detached before anything is freed, because Update reads mMachine and mCommands from another
    // thread.
    if (mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
    // Runs in the destructor's body, so the parts and the widgets the items point to still exist;
    // members go after it, and the child widgets with the base class.
    CLanguage::DeleteItems(mItems);
}

NSetup& TSetupForm::Settings() const {
    return *mContext.settings;
}

// ---------------------------------------------------------------- construction

void TSetupForm::CreateFrame() {
    Add<CFormItem>("FRM_SETUP_SCREEN", this, QStringLiteral("Setup Screen"));
    if (mContext.navigator != nullptr) {
        const auto column = mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Setup, QRect(6, 8, 84, 65), 76, [this] { return LeaveScreen(); },
            mItems);
        // mEditing is still null at this point. The lambda reads it through `this` only when the
        // button is pressed, long after CreateParts has run.
        for (const auto& [entry, control] : column) {
            if (auto* button = qobject_cast<QPushButton*>(control);
                button != nullptr && entry->id == TScreenId::Job) {
                // Coming back from the job screen starts again on the first row.
                QObject::connect(button, &QPushButton::pressed, this,
                                 [this] { mEditing->StartAtFirstRow(); });
            }
        }
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 100));
}

void TSetupForm::CreatePageWidgets() {
    mPages = new QTabWidget(this);
    mPages->setObjectName("SetupPageControl");
    mPages->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    mPages->setFocusPolicy(Qt::NoFocus);
    for (const TPageDeclaration& declaration : kPages) {
        auto* page = new QWidget(mPages);
        page->setObjectName(declaration.name);
        mPages->addTab(page, Caption(declaration.caption));
        // Plain pointers for indexing only: the tab widget is the pages' parent and deletes them.
        mPageWidgets.push_back(page);
    }
    // The rows of this page go into its two boxes and not onto the page itself; CreateParts hands
    // the boxes to the row builder in place of the page.
    QWidget* comm = mPageWidgets[kCommPage];
    mCommBox = new QGroupBox(Caption("Communications"), comm);
    mCommBox->setObjectName("CommunicationsBox");
    mCommBox->setGeometry(3, 3, 277, 286);
    mPasswordBox = new QGroupBox(Caption("Password"), comm);
    mPasswordBox->setObjectName("PasswordBox");
    mPasswordBox->setGeometry(308, 3, 281, 250);
}

void TSetupForm::CreateParts() {
    // The order is forced by what each part is given: the texts, the rows and the editing part are
    // dereferenced by those made after them. The header declares the machine and the row builder
    // ahead of the parts, so they are also destroyed after them.
    mTexts = std::make_unique<TSetupTexts>();
    mRows = std::make_unique<NSettingRows::TRowBuilder>(mHost, mItems, mGroups);
    mEditing =
        std::make_unique<TSetupEditing>(*this, Settings(), mItems, *mRows, mContext.accessLock);
    mMachineRows = std::make_unique<TSetupMachineRows>(mMachine.get(), Settings(), *mRows, *mPages);
    mHostRows = std::make_unique<TSetupHostRows>(mContext, *mRows, *mPages, *mTexts, mLinks);
    mLists = std::make_unique<TSetupLists>(Settings(), *mRows);
    mFolders = std::make_unique<TSetupFolders>(*this, Settings(), *mEditing, *mTexts);
    mVersions = std::make_unique<TSetupVersions>(mContext, mMachine.get(), *mTexts, mLinks);
    mBackup = std::make_unique<TSetupBackup>(mContext, mMachine.get(), *this, mItems, *mLists,
                                             *mEditing, *mTexts, mLinks);
    mRemoteSupport =
        std::make_unique<TSetupRemoteSupport>(mContext, *this, *mEditing, *mTexts, mLinks);
    mCommands = std::make_unique<TSetupMachineCommands>(mContext, mMachine.get(), *this, *mTexts);

    // The row builder was given mHost while it was empty. It must be filled before CreateItems,
    // where the first Build runs.
    mHost.settings = mContext.settings;
    mHost.statusBar = GetStatusBar();
    // The first four entries follow kPages, with the Comm page's place taken by its communications
    // box. The password box is the fifth, index 4, and has no tab of its own.
    mHost.pages = {mPageWidgets[kPreferencesPage], mPageWidgets[kSettingsPage], mCommBox,
                   mPageWidgets[kAutomationPage], mPasswordBox};
    mHost.columns = NSetupPages::Columns();
    mHost.copyFlag = [this](NSettingRows::TCopyId copy) { return mMachineRows->CopyFlag(copy); };
    mHost.copyNumber = [this](NSettingRows::TCopyId copy) {
        return mMachineRows->CopyNumber(copy);
    };
    // Of the copied values, only the device port has a number binding and only the host address a
    // text binding; for the others the answer is null.
    mHost.copyNumberBinding = [this](NSettingRows::TCopyId copy) -> float** {
        return copy == TCopy::DevicePort ? mHostRows->DevicePortBinding() : nullptr;
    };
    mHost.copyTextBinding = [this](NSettingRows::TCopyId copy) -> char** {
        return copy == TCopy::HostAddress ? mHostRows->AddressBinding() : nullptr;
    };
    mHost.touchFilter = this;
    mHost.changed = [this](NSettingRows::TChangeId change, QWidget*, uint16_t key) {
        RowChanged(change, key);
    };
}

void TSetupForm::CreateItems() {
    Add<CTabSheetItem>("TAB_PREFERENCES", mPageWidgets[kPreferencesPage], Caption("Preferences"));
    mFolders->Create(mPageWidgets[kSettingsPage], mItems);
    // The preferences rows are built in two runs with the automation rows between them, so the
    // order of mItems is not simply the order of the tabs.
    mRows->Build(NSetupPages::PreferencesRowsToAutomation());
    mRows->Build(NSetupPages::AutomationRows());
    mRows->Build(NSetupPages::PreferencesRowsAfterAutomation());
    Add<CTabSheetItem>("TAB_SETTINGS", mPageWidgets[kSettingsPage], Caption("Settings"));
    mRows->Build(NSetupPages::SettingsRows());
    Add<CTabSheetItem>("TAB_COMMUNICATIONS_PASSWORDS", mPageWidgets[kCommPage],
                       Caption("Comm / Password"));
    Add<CGroupBoxItem>("GBX_COMMUNICATIONS", mCommBox, Caption("Communications"));
    mRows->Build(NSetupPages::HostRows());
    // The barcode type is kept as it is: its row loads and stores, and never shows.
    if (const NSettingRows::TBuiltRow* barcode = Row("LST_BARCODE_TYPE")) {
        barcode->label->hide();
        barcode->control->hide();
    }
    mMachineRows->LimitCLoadingPosition();
    mEditing->WatchRows(this);
    mHostRows->LockAddress();

    mVersions->Create(this);
    mBackup->Create(mItems);
    Add<CGroupBoxItem>("GBX_PASSWORD", mPasswordBox, Caption("Password"));
    mRows->Build(NSetupPages::ProtectRows());
    mEditing->CreatePasswordButton(mPasswordBox, mItems);
    mRemoteSupport->Create(mItems);
    mCommands->Create(mItems);

    Add<CTabSheetItem>("TAB_AUTOMATION", mPageWidgets[kAutomationPage], Caption("Automation"));
    // Needs the versions box, so it comes after mVersions->Create. The feed-rate text can be
    // looked up only once the strings exist.
    mTexts->Create(mItems, mVersions->GetBox()->width());
    mFeedRateFormat = mTexts->String("STR_FEED_RATE");
}

// ---------------------------------------------------------------- lookups

CTextItem* TSetupForm::FindItem(const std::string& key) const {
    // Compares keys one by one in list order: of two items with the same key the first is
    // returned, and null when there is none.
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

const NSettingRows::TBuiltRow* TSetupForm::Row(const std::string& key) const {
    return mRows->Find(key);
}

QPushButton* TSetupForm::Button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TSetupForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

// These are the buttons' object names, not their item keys: "LaunchRemoteSupport" is the name
// given in TSetupRemoteSupport::Create, while its item is BTN_LAUNCH_REMOTE_ACCESS. A button
// renamed there must be renamed here.
void TSetupForm::WrapServiceCaptions() {
    for (const char* name :
         {"UpdateSoftware", "BackupSystem", "SaveCNCStatusButton", "ViewCommLog", "Revertix",
          "InternetUpdateButton", "LaunchRemoteSupport", "ResetHome", "ShowVelicam"}) {
        NControls::WrapCaption(Button(name));
    }
}

void TSetupForm::ControlTouched(QWidget* control) {
    mEditing->ControlTouched(control);
}

void TSetupForm::HandleKey(uint16_t code) {
    // The editing part takes the key first, so Enter has been applied to the current row before
    // the rows are stored. While the form is being shown nothing is saved, as the rows may be only
    // partly loaded.
    mEditing->HandleKey(code);
    if (code == NKeyCode::Enter && !mShowing) {
        SaveConfirmed();
    }
}

// A value confirmed with Enter is written at once (the file replaced whole, as every save does),
// so that a power cut before the screen is left does not take it back; the protect setting the
// guard forced goes back for the write and is forced again after it. A tool list showing its own
// choice for a setting that names no tool writes the stored setting, as leaving does.
void TSetupForm::SaveConfirmed() {
    mEditing->RestoreProtectSetup();
    CLanguage::StoreItems(mItems);
    mLists->KeepStoredToolsShown();
    // A failed save is only logged. The new values stay in the settings object, and the next Enter
    // or leaving the screen writes them again.
    if (!Settings().Save()) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    mEditing->GuardProtectRows();
}

bool TSetupForm::BackupSystemClick(bool fromButton) {
    return mBackup->BackupSystemClick(fromButton);
}

void TSetupForm::SetRestoreProgram(std::string path) {
    mBackup->SetRestoreProgram(std::move(path));
}

// ---------------------------------------------------------------- leaving

bool TSetupForm::LeaveScreen() {
    // During showEvent the rows may be half loaded and the host snapshot not yet taken, so storing
    // them now could overwrite good settings.
    if (mShowing) {
        return false;
    }
    // The protect setting the guard forced goes back first, so the stored box wins.
    mEditing->RestoreProtectSetup();
    // Before StoreItems, so that the row still being edited is checked before its value reaches
    // the settings.
    mEditing->ValidateCurrent();
    CLanguage::StoreItems(mItems);
    mLists->KeepStoredTools();
    // A failed save does not keep the operator here: it is logged, and the machine and host-link
    // steps below still run.
    if (!Settings().Save()) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    mMachineRows->StoreToMachine();
    // Compares with the snapshot taken at the end of showEvent, so it counts changes over the
    // whole visit, also those already saved with Enter.
    mHostRows->RestartHostLinkIfChanged();
    // Offered after StoreToMachine, so that the machine's settings have been handed over before a
    // reset can start.
    if (mMachineRows->TakeAutomationChange()) {
        mCommands->OfferReset();
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->SwapKeyCaptions(false);
    }
    return true;
}

// The start the Reset asked for ends in READY or in the machine's error: either closes the busy
// box (the hardware monitor's box then says what the error was).
void TSetupForm::Update(NObservable* source, NHint hint) {
    // Called on the machine's thread. It touches no widget itself and leaves the work to
    // MachineReady; other sources and hints are dropped.
    if (mMachine == nullptr || source != mMachine->Subject() ||
        (hint != NPart::PART_READY && hint != NPart::PART_ERROR)) {
        return;
    }
    mCommands->MachineReady();
}

// ---------------------------------------------------------------- show, activate, paint

void TSetupForm::Translate() {
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    // The common size comes before the two fitting steps: set after them, it would undo the
    // smaller fonts they choose.
    CLanguage::SetFormFontSize(this, 12);
    FitNavigationCaptions(this);
    FitRowLabels();
}

void TSetupForm::showEvent(QShowEvent* event) {
    // Cleared only on the last line. A return added in between would leave it set, and LeaveScreen
    // would then refuse until the next complete show.
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    Translate();
    // Before LoadItems, because rows that show a machine value read the copies mMachineRows holds,
    // through mHost.copyFlag and mHost.copyNumber.
    mMachineRows->LoadFromMachine();
    // The lists first: a list row loading a value its list lacks takes the no-value mark.
    mLists->Fill();
    CLanguage::LoadItems(mItems);
    // The captions and the lists' entries as they now stand.
    CLanguage::FitCaptions(mItems);
    FitRowValues();
    WrapServiceCaptions();
    mMachineRows->AdaptToMachine();
    if (mFirstShow) {
        mFirstShow = false;
        mVersions->ShowVersions();
    }
    // What leaving compares with (a modal box activating the screen again does not move it).
    mHostRows->TakeSnapshot();
    mShowing = false;
}

bool TSetupForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The base class handles the activation first, so that the focus given to the status bar
        // at the end is the one that stays.
        const bool handled = TBlankForm::event(event);
        mEditing->Activate();
        mCommands->ShowVelicamCaption();
        GetStatusBar()->setFocus();
        return handled;
    }
    return TBlankForm::event(event);
}

bool TSetupForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends a double click in place of the second press, so without it the second of two quick
    // touches would reach the control itself. Returning true keeps the press from the control: a
    // check box does not toggle by itself, the editing part decides.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            ControlTouched(widget);
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TSetupForm::PageChanged() {
    // The signal comes after the switch, so the current row still belongs to the page just left;
    // it is validated before PageShown deals with the new page.
    mEditing->ValidateCurrent();
    // Key 0 marks a refresh that is not an operator's step.
    mHostRows->Update(0);
    mEditing->PageShown();
    update();
}

void TSetupForm::ShowFeedRate() {
    const int32_t rate = GetFeedRatePercent();
    // At full rate or above the label stays empty; only a reduced feed is shown.
    if (rate >= 100) {
        mFeedRateLabel->setText(QString());
        return;
    }
    // The translated text is filled by replacement, not used as a printf format, so a translation
    // without %d merely shows no number. With a text such as "Feed %d%%" and a rate of 80 it
    // becomes "Feed 80%%", then "Feed 80%".
    QString text = mFeedRateFormat->GetText();
    text.replace("%d", QString::number(rate));
    text.replace("%%", "%");
    mFeedRateLabel->setText(text);
}

// ---------------------------------------------------------------- row callbacks

void TSetupForm::RowChanged(NSettingRows::TChangeId change, uint16_t key) {
    // Reached from loading as well as from the operator: `key` is 0 unless an operator's step
    // caused the change. Changes without a case here need no action from the form.
    switch (change) {
        case TChange::PivotClampArm:
            mMachineRows->PivotClampArmChanged(key);
            break;
        case TChange::CentralVacuum:
            mMachineRows->CentralVacuumChanged();
            break;
        case TChange::Block180Offset:
            mMachineRows->Block180OffsetChanged();
            break;
        case TChange::Automation:
            mMachineRows->AutomationChanged();
            break;
        case TChange::EdgeAngle:
            AngleChanged("LST_DEFAULT_EDGE_ANGLE", "EDT_DEFAULT_EDGE_ANGLE_MODIFIER");
            break;
        case TChange::GrooveAngle:
            AngleChanged("LST_DEFAULT_GROOVE_ANGLE", "EDT_DEFAULT_GROOVE_ANGLE_MODIFIER");
            break;
        case TChange::RimlessAngle:
            AngleChanged("LST_DEFAULT_RIMLESS_ANGLE", "EDT_DEFAULT_RIMLESS_ANGLE_MODIFIER");
            break;
        case TChange::Language:
            // An operator's step shows every row again: what the visit confirmed is kept first.
            if (key != 0) {
                CLanguage::StoreItems(mItems);
            }
            LanguageChanged();
            break;
        case TChange::HostPort:
            mHostRows->PortChanged();
            break;
        case TChange::HostConnection:
            mHostRows->Update(key);
            break;
        case TChange::ChuckType:
        case TChange::ClampType:
            mMachineRows->ChuckOrClampChanged(change, key, mEditing->GetCurrentItem());
            break;
        case TChange::DisplayMessages:
            DisplayMessagesChanged();
            break;
        default:
            break;
    }
}

void TSetupForm::AngleChanged(const char* listKey, const char* modifierKey) {
    const NSettingRows::TBuiltRow* list = Row(listKey);
    const NSettingRows::TBuiltRow* modifier = Row(modifierKey);
    // The list can report a change while the rows are still being built, before its modifier row
    // exists.
    if (list == nullptr || modifier == nullptr) {
        return;
    }
    // The cast relies on `listKey` naming a list row. With the value 70 the modifier's edit is
    // shown, with another value hidden; its label is left as it is.
    const bool fixed = static_cast<CListEditItem*>(list->item)->GetValue() == 70;
    modifier->control->setVisible(fixed);
}

void TSetupForm::DisplayMessagesChanged() {
    const NSettingRows::TBuiltRow* display = Row("CHK_DISPLAY_MESSAGES");
    // The loop below uses Row() without a null check. It relies on this row being built after the
    // other two, so a reordered page table must keep it last.
    if (display == nullptr || Row("CHK_DONT_SAFETY_BEVEL_THIN") == nullptr) {
        return;  // still being built
    }
    const bool on = static_cast<QCheckBox*>(display->control)->isChecked();
    for (const char* key :
         {"CHK_REPROBE_SMALLER", "CHK_DONT_GROOVE_THIN", "CHK_DONT_SAFETY_BEVEL_THIN"}) {
        const NSettingRows::TBuiltRow* row = Row(key);
        row->label->setEnabled(!on);
        row->control->setEnabled(!on);
    }
}

void TSetupForm::FitRowLabels() {
    // A label translated wider than its column gets a smaller font; the versions panel its own.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name.endsWith("Label") && !name.startsWith("VersionItem")) {
            // Fitting starts from the form's font and not the label's own, so a label made small
            // for one language can be larger again in the next.
            FitLabelFont(label, font());
        }
    }
}

void TSetupForm::FitRowValues() {
    // A list row's translated choice wider than its edit gets a smaller font.
    for (CTextItem* item : mItems) {
        // qobject_cast gives null for a null pointer, so items without a control are passed over
        // like those that are no line edit.
        if (item != nullptr && qobject_cast<QLineEdit*>(item->GetControl()) != nullptr) {
            NControls::FitCaption(item->GetControl());
        }
    }
}

void TSetupForm::LanguageChanged() {
    // LoadItems below also loads the language row, which can report a change and lead back here;
    // the flag ends that second call at once.
    if (mRetranslating) {
        return;
    }
    mRetranslating = true;
    Translate();
    // Puts the stored settings back into the rows, so edits not yet stored would be lost;
    // RowChanged stores them first when the operator changed the language.
    CLanguage::LoadItems(mItems);
    CLanguage::FitCaptions(mItems);
    FitRowValues();
    WrapServiceCaptions();
    // The versions are as they were: only their names are shown again, the file is not written.
    mVersions->ShowVersionNames();
    mRetranslating = false;
}
