#include "UI/Setup/SetupScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cstring>
#include <utility>

#include "Misc/IntlIniFile.h"
#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/CommLogForm.h"
#include "UI/Setup/SetupPages.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/Statusscreen.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NVacuum.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

using NSetupRows::TChange;
using NSetupRows::TCopy;

namespace {

const NLogSource& SetupLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

constexpr int kPageLeft = 94;
constexpr int kPageTop = 6;
constexpr int kPageWidth = 815;
constexpr int kPageHeight = 533;
constexpr int kRightColumnLeft = 924;
constexpr int kFolderTop = 14 + 38 * 9;
// The versions panel: names, then values to the panel's edge; a name may widen its column.
constexpr int kVersionNameLeft = 8;
constexpr int kVersionNameWidth = 100;
// A name that fills its label still keeps clear of its value.
constexpr int kNameGap = 6;
constexpr int kVersionNameWidthMost = 108;
constexpr int kVersionValueRight = 235;

constexpr const char* kProtectKeys[] = {"CHK_PROTECT_SETUP",       "CHK_PROTECT_TOOL",
                                        "CHK_PROTECT_MATERIAL",    "CHK_PROTECT_FRAME",
                                        "CHK_PROTECT_CALIBRATION", "CHK_PROTECT_MAINT"};

struct TPageDeclaration {
    const char* name;
    const char* caption;
};
constexpr TPageDeclaration kPages[] = {{"PreferencesTabSheet", "Preferences"},
                                       {"SettingsTabSheet", "Settings"},
                                       {"CommTabSheet", "Comm / Password"},
                                       {"AutomationTabSheet", "Automation"}};

// The Save / Restore buttons: name, key, caption.
struct TServiceButton {
    const char* name;
    const char* key;
    const char* caption;
};
constexpr TServiceButton kSaveRestore[] = {
    {"UpdateSoftware", "BTN_UPDATE_SOFTWARE", "Upd SW Jobs or Frames"},
    {"BackupSystem", "BTN_BACKUP_SYSTEM", "Backup System"},
    {"SaveCNCStatusButton", "BTN_SAVE_CNC_STATUS", "Save CNC Status"},
    {"ViewCommLog", "BTN_VIEW_COMM_LOG", "View Comm Log"},
    {"Revertix", "BTN_RESTORE_SYSTEM", "Restore System"},
    {"InternetUpdateButton", nullptr, "Internet Update"},
};

// The message boxes' buttons and answers.
constexpr uint32_t kOkCancelWarning = 49;
constexpr uint32_t kYesNoQuestion = 36;
constexpr int kOk = 1;
constexpr int kYes = 6;

QString Caption(const char* text) {
    return QString::fromUtf8(text);
}

const TSetupLinks& NoLinks() {
    static const TSetupLinks none;
    return none;
}

}  // namespace

TSetupForm::TSetupForm(TScreenContext& context, std::unique_ptr<TSetupMachine> machine,
                       const TSetupLinks* links, QWidget* owner)
    : TBlankForm(owner),
      mContext(context),
      mLinks(links != nullptr ? *links : NoLinks()),
      mMachine(std::move(machine)) {
    SetSettings(mContext.settings);
    setWindowTitle("Setup Screen");
    setObjectName("SetupForm");
    SetBorderIcons();
    UseScreenPanelWidths();
    mSavedProtectSetup = Settings().ProtectSetup != 0;
    mHostAddressBinding = Settings().RemoteIPAddress;
    mDevicePortBinding = &Settings().HostDevicePort;
    mChooseFolder = [](QWidget* parent) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), "/");
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return chosen.toStdString();
    };
    CreateFrame();
    CreatePages();
    CreateServiceButtons();
    CreateTexts();
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    mPages->setCurrentIndex(kPreferencesPage);
    QObject::connect(mPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
    if (mMachine != nullptr) {
        mMachine->Subject()->Attach(this);
    }
}

TSetupForm::~TSetupForm() {
    if (mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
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
        for (const auto& [entry, control] : column) {
            if (auto* button = qobject_cast<QPushButton*>(control);
                button != nullptr && entry->id == TScreenId::Job) {
                // Coming back from the job screen starts again on the first row.
                QObject::connect(button, &QPushButton::pressed, this,
                                 [this] { mFocusFirstRow = true; });
            }
        }
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 100));

    mPages = new QTabWidget(this);
    mPages->setObjectName("SetupPageControl");
    mPages->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    mPages->setFocusPolicy(Qt::NoFocus);
    for (const TPageDeclaration& declaration : kPages) {
        auto* page = new QWidget(mPages);
        page->setObjectName(declaration.name);
        mPages->addTab(page, Caption(declaration.caption));
        mPageWidgets.push_back(page);
    }
    QWidget* comm = mPageWidgets[kCommPage];
    mCommBox = new QGroupBox(Caption("Communications"), comm);
    mCommBox->setObjectName("CommunicationsBox");
    mCommBox->setGeometry(3, 3, 277, 286);
    mPasswordBox = new QGroupBox(Caption("Password"), comm);
    mPasswordBox->setObjectName("PasswordBox");
    mPasswordBox->setGeometry(308, 3, 281, 250);
}

void TSetupForm::CreatePages() {
    mHost.settings = mContext.settings;
    mHost.statusBar = GetStatusBar();
    mHost.pages = {mPageWidgets[kPreferencesPage], mPageWidgets[kSettingsPage], mCommBox,
                   mPageWidgets[kAutomationPage], mPasswordBox};
    mHost.columns = NSetupPages::Columns();
    mHost.copyFlag = [this](TCopy copy) -> int32_t* {
        switch (copy) {
            case TCopy::PivotClampArm:
                return &mPivotClampArm;
            case TCopy::ChuckType:
                return &mChuckType;
            case TCopy::ClampType:
                return &mClampType;
            default:
                return nullptr;
        }
    };
    mHost.copyNumber = [this](TCopy) { return &mCLoadingPosition; };
    mHost.devicePort = &mDevicePortBinding;
    mHost.hostAddress = &mHostAddressBinding;
    mHost.touchFilter = this;
    mHost.changed = [this](TChange change, QWidget* control, uint16_t key) {
        RowChanged(change, control, key);
    };
    mRows = std::make_unique<NSetupRows::TRowBuilder>(mHost, mItems, mGroups);

    Add<CTabSheetItem>("TAB_PREFERENCES", mPageWidgets[kPreferencesPage], Caption("Preferences"));
    CreateFolderRows();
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
    if (const NSetupRows::TBuiltRow* barcode = Row("LST_BARCODE_TYPE")) {
        barcode->label->hide();
        barcode->control->hide();
    }
    // The C loading position takes the limits of the machine's parameter.
    if (const NSetupRows::TBuiltRow* loading = Row("EDT_C_LOADING_POS")) {
        auto* item = static_cast<CFloatEditItem*>(loading->item);
        NDoubleParam* param =
            mMachine != nullptr && mMachine->GetCoordinateSystem() != nullptr
                ? mMachine->GetCoordinateSystem()->GetOffset("automationCLoadingPosition")
                : nullptr;
        if (param != nullptr) {
            item->SetLimits(static_cast<float>(param->GetMin()),
                            static_cast<float>(param->GetMax()));
        } else {
            item->SetEnabled(false);
        }
    }
    // The Don't Safety Bevel Small B box toggles by a touch of its own, without the keypad.
    if (const NSetupRows::TBuiltRow* smallB = Row("CHK_DONT_SB_SMALLB")) {
        smallB->control->removeEventFilter(this);
        smallB->control->setFocusPolicy(Qt::NoFocus);
    }
    if (const NSetupRows::TBuiltRow* address = Row("EDT_IP_ADDRESS")) {
        address->control->setEnabled(false);
    }
    for (const char* key : {"CBX_CHUCK_TYPE", "CBX_CLAMP_TYPE"}) {
        if (const NSetupRows::TBuiltRow* combo = Row(key)) {
            QObject::connect(static_cast<QComboBox*>(combo->control), &QComboBox::activated, this,
                             [this, key](int) { ComboChosen(key); });
        }
    }
}

void TSetupForm::CreateFolderRows() {
    QWidget* page = mPageWidgets[kSettingsPage];
    struct TFolderRow {
        const char* labelKey;
        const char* label;
        const char* name;
        const char* helpKey;
        const char* help;
        TFolder folder;
    };
    const TFolderRow rows[] = {
        {"LBL_JOBS_FOLDER", "Jobs Folder", "JobsFolder", "HLP_JOBS_FOLDER",
         "Identifies the location of stored job files.", TFolder::Jobs},
        {"LBL_FRAMES_FOLDER", "Frames Folder", "FramesFolder", "HLP_FRAMES_FOLDER",
         "Identifies the location of stored frame files.", TFolder::Frames},
    };
    int top = kFolderTop;
    for (const TFolderRow& row : rows) {
        auto* label = new QLabel(Caption(row.label), page);
        label->setObjectName(QString::fromLatin1(row.name) + "Label");
        label->setGeometry(8, top, 150, 21);
        Add<CLabelItem>(row.labelKey, label, Caption(row.label));
        auto* hint = Add<CHintLine>("HNT_EMPTY", GetStatusBar());
        hint->SetText(QString());
        auto* help = Add<CHelpBox>(row.helpKey);
        help->SetTexts(Caption(row.label), Caption(row.help));
        auto* button = new QPushButton(QStringLiteral("..."), page);
        button->setObjectName(QString::fromLatin1(row.name) + "Button");
        button->setGeometry(8, top + 24, 30, 21);
        button->setFocusPolicy(Qt::NoFocus);
        const TFolder folder = row.folder;
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, folder] { ChooseFolder(folder); });
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(row.name) + "Edit");
        edit->setGeometry(42, top + 24, 250, 21);
        edit->setEnabled(false);
        edit->setFocusPolicy(Qt::NoFocus);
        const char* value =
            row.folder == TFolder::Jobs ? Settings().JobsFolder : Settings().FramesFolder;
        edit->setText(QString::fromLocal8Bit(value, static_cast<int>(strnlen(value, 256))));
        (row.folder == TFolder::Jobs ? mJobsFolder : mFramesFolder) = edit;
        top += 52;
    }
}

void TSetupForm::CreateServiceButtons() {
    mVersionsBox = new QGroupBox(Caption("Software Versions"), this);
    mVersionsBox->setObjectName("SoftwareVersionBox");
    mVersionsBox->setGeometry(89, 556, 241, 156);
    for (int row = 0; row < 6; ++row) {
        auto* name = new QLabel(mVersionsBox);
        auto* value = new QLabel(mVersionsBox);
        const int top = 26 + row * 21;
        name->setGeometry(kVersionNameLeft, top, kVersionNameWidth, 20);
        value->setGeometry(kVersionNameLeft + kVersionNameWidth + kNameGap, top,
                           kVersionValueRight - (kVersionNameLeft + kVersionNameWidth + kNameGap),
                           20);
        // The panel's rows keep a font that fits them whatever size the form's font takes.
        QFont small = name->font();
        small.setPixelSize(13);
        name->setFont(small);
        value->setFont(small);
        if (row < 5) {
            name->setObjectName(QString("VersionItem%1Label").arg(row + 1));
            value->setObjectName(QString("VersionItem%1Value").arg(row + 1));
            mVersionNames[row] = name;
            mVersionValues[row] = value;
        } else {
            name->setObjectName("SerialNumberLabel");
            name->setText(Caption("Serial Num"));
            value->setObjectName("SerialNumberValue");
            mSerialNumber = value;
        }
    }
    mVersionNames[2]->setText(Caption("Server DLL"));
    mVersionNames[3]->setText(Caption("V&U PLC"));
    mVersionNames[4]->setText(Caption("V&U Runtime"));
    auto* box = new QGroupBox(Caption("Save / Restore"), this);
    box->setObjectName("SaveRestoreBox");
    box->setGeometry(372, 556, 281, 156);
    Add<CGroupBoxItem>("GBX_SAVE_RESTORE", box, Caption("Save / Restore"));
    int index = 0;
    for (const TServiceButton& declaration : kSaveRestore) {
        auto* button = new QPushButton(Caption(declaration.caption), box);
        button->setObjectName(declaration.name);
        button->setGeometry(8 + (index % 3) * 91, 22 + (index / 3) * 66, 85, 60);
        button->setFocusPolicy(Qt::NoFocus);
        const char* name = declaration.name;
        QObject::connect(button, &QPushButton::clicked, this, [this, name] {
            if (std::strcmp(name, "ViewCommLog") == 0) {
                ViewCommLog();
            } else if (std::strcmp(name, "BackupSystem") == 0) {
                BackupSystemClick(true);
            } else if (std::strcmp(name, "Revertix") == 0) {
                RevertixClick();
            } else if (std::strcmp(name, "UpdateSoftware") == 0) {
                UpdateSoftwareClick();
            } else if (std::strcmp(name, "InternetUpdateButton") == 0) {
                InternetUpdateButtonClick();
            } else {
                NotAvailable(name);
            }
        });
        if (declaration.key != nullptr) {
            Add<CButtonItem>(declaration.key, button, Caption(declaration.caption));
        }
        ++index;
    }
    Button("SaveCNCStatusButton")->hide();

    Add<CGroupBoxItem>("GBX_PASSWORD", mPasswordBox, Caption("Password"));
    mRows->Build(NSetupPages::ProtectRows());
    auto* change = new QPushButton(Caption("Change"), mPasswordBox);
    change->setObjectName("ChangePasswordButton");
    change->setGeometry(192, 20, 80, 65);
    change->setFocusPolicy(Qt::NoFocus);
    QObject::connect(change, &QPushButton::clicked, this, [this] {
        if (TPasswordForm* lock = mContext.accessLock) {
            lock->ChangePassword(this);
        }
        GetStatusBar()->setFocus();
    });
    Add<CButtonItem>("BTN_CHANGE_PASSWORD", change, Caption("Change"));

    struct TRightButton {
        const char* name;
        const char* key;
        const char* caption;
        int top;
    };
    const TRightButton right[] = {
        {"LaunchRemoteSupport", "BTN_LAUNCH_REMOTE_ACCESS", "Launch Remote Access", 310},
        {"ResetHome", "BTN_RESET", "Reset", 385},
        {"ShowVelicam", "BTN_SHOW_VELICAM", "Show V&&U", 460},
    };
    for (const TRightButton& declaration : right) {
        auto* button = new QPushButton(Caption(declaration.caption), this);
        button->setObjectName(declaration.name);
        button->setGeometry(kRightColumnLeft, declaration.top, 80, 65);
        button->setFocusPolicy(Qt::NoFocus);
        const char* name = declaration.name;
        QObject::connect(button, &QPushButton::clicked, this, [this, name] {
            if (std::strcmp(name, "ResetHome") == 0) {
                ResetHomeClick();
            } else if (std::strcmp(name, "LaunchRemoteSupport") == 0) {
                LaunchRemoteSupportClick();
            } else if (std::strcmp(name, "ShowVelicam") == 0) {
                ShowVelicamClick();
            } else {
                NotAvailable(name);
            }
        });
        auto* item = Add<CButtonItem>(declaration.key, button, Caption(declaration.caption));
        if (std::strcmp(name, "ShowVelicam") == 0) {
            mShowItem = item;
        }
    }
    mHideItem = Add<CButtonItem>("BTN_HIDE_VELICAM", Button("ShowVelicam"), Caption("Hide V&&U"));
    mHideItem->SetAlternate(false);
}

void TSetupForm::CreateTexts() {
    Add<CTabSheetItem>("TAB_AUTOMATION", mPageWidgets[kAutomationPage], Caption("Automation"));
    mVersionsFormat = Add<CStringItem>("STR_SOFTWARE_VERSIONS", Caption("Software Versions (%s)"),
                                       mVersionsBox->width());
    mUserInterfaceName = Add<CStringItem>("STR_USER_INTERFACE", Caption("UI"), 100);
    mFrameEditorName = Add<CStringItem>("STR_FRAME_EDITOR", Caption("Frame Editor"), 100);
    Add<CStringItem>("STR_LAUNCHING_REMOTE_ACCESS",
                     Caption("Launching Remote Access ...  Please Wait"));
    mInitializingCommunications = Add<CStringItem>(
        "STR_INITIALIZING_COMMUNICATIONS", Caption("Initializing Communications ...  Please Wait"));
    Add<CStringItem>("STR_BACKING_UP_SYSTEM_FILES",
                     Caption("Backing Up System Files ...  Please Wait"));
    mFeedRateFormat = Add<CStringItem>("STR_FEED_RATE", Caption("Feed: %d%%"));
    struct TBox {
        const char* key;
        const char* title;
        const char* text;
    };
    const TBox boxes[] = {
        {"MSG_FRAMES_ADDED", "Frame Update", "Frame(s) successfully added to database."},
        {"MSG_JOBS_ADDED", "Job Update", "Job(s) successfully added to Corvan."},
        {"MSG_SOFTWARE_NOT_UPDATED", "Update Error",
         "Unable to find update files.\nSoftware was not updated."},
        {"MSG_UNABLE_TO_FIND_UPDATES", "Update Error",
         "Unable to determine if updates are available.\nAn internet connection may not be "
         "available."},
        {"MSG_LATEST_VERSION_INSTALLED", "Update",
         "The latest version of Corvan software is already installed.\nPress OK to continue."},
    };
    for (const TBox& box : boxes) {
        Add<CMsgBox>(box.key)->SetTexts(Caption(box.title), Caption(box.text));
    }
    Add<CStringItem>("STR_UPDATE_SOFTWARE", Caption("Update Software?"));
    Add<CStringItem>("STR_NEW_SOFTWARE_VERSION",
                     Caption("A new version of software is available for download.\n%s is "
                             "currently installed.\n%s is available for download.\n\nDo you "
                             "wish to download and install?"));
    const TBox later[] = {
        {"MSG_UNABLE_TO_BACKUP", "Backup Error",
         "Unable to create backup file.\nSee UI log file for additional information."},
        {"MSG_NO_EXTERNAL_DRIVE", "Backup",
         "Unable to find external thumb drive.\nBackup will only be stored internally."},
        {"MSG_UNABLE_TO_SAVE_CNC", "Process Error", "Unable to create Save CNC Status."},
        {"MSG_NO_BACKUP_FOUND", "Restore System",
         "No backup files were found.\nUnable to restore system settings."},
        {"MSG_BACKUP_NOT_COPIED", "Backup",
         "The backup could not be copied to the thumb drive.\nBackup is only stored internally."},
        {"MSG_RESTORE_NOT_STARTED", "Restore System",
         "The restore program could not be started.\nThe system was not restored."},
        {"MSG_IMPORT_FAILED", "Update Error",
         "Some files could not be imported.\nSee UI log file for additional information."},
        {"MSG_PACKAGE_REFUSED", "Update Error",
         "The update is not signed by the maker or is damaged.\nSoftware was not updated."},
        {"MSG_INSTALLER_NOT_STARTED", "Update Error",
         "The installer could not be started.\nSoftware was not updated."},
        {"MSG_REMOTE_NOT_STARTED", "Remote Access",
         "Remote access could not be started.\nSee UI log file for additional information."},
        {"MSG_AUTOMATION_CHANGED", "Automation Changed",
         "The state of automation has been changed.\nIt is strongly recommended that the "
         "carriages be reset.\nWould you like to reset the carriages now?"},
    };
    for (const TBox& box : later) {
        Add<CMsgBox>(box.key)->SetTexts(Caption(box.title), Caption(box.text));
    }
    mAutomationChanged = static_cast<CMsgBox*>(FindItem("MSG_AUTOMATION_CHANGED"));
    mHomeCarriages = Add<CMsgBox>("MSG_HOME_CARRIAGES");
    mHomeCarriages->SetTexts(Caption("Home Carriages"),
                             Caption("Before homing the carriages,\nplease verify that the B axis "
                                     "is in a vertical position.\n\nPress OK to home "
                                     "carriages.\nPress Cancel to skip homing carriages.\n"));
    mFolderTooLong = Add<CMsgBox>("MSG_FOLDER_TOO_LONG");
    mFolderTooLong->SetTexts(Caption("Folder"),
                             Caption("The folder's path is longer than 255 characters.\nThe "
                                     "folder was not changed."));
}

// ---------------------------------------------------------------- lookups

CTextItem* TSetupForm::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item != nullptr && item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

const NSetupRows::TBuiltRow* TSetupForm::Row(const std::string& key) const {
    return mRows->Find(key);
}

QPushButton* TSetupForm::Button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* TSetupForm::FolderEdit(TFolder folder) const {
    return folder == TFolder::Jobs ? mJobsFolder : mFramesFolder;
}

void TSetupForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems);
    }
}

void TSetupForm::WrapServiceCaptions() {
    for (const char* name :
         {"UpdateSoftware", "BackupSystem", "SaveCNCStatusButton", "ViewCommLog", "Revertix",
          "InternetUpdateButton", "LaunchRemoteSupport", "ResetHome", "ShowVelicam"}) {
        NControls::WrapCaption(Button(name));
    }
}

void TSetupForm::ViewCommLog() {
    if (mCommLog == nullptr) {
        mCommLog = new TCommLogForm(mContext.Language(), this);
    }
    mCommLog->exec();
    GetStatusBar()->setFocus();
}

void TSetupForm::NotAvailable(const char* what) {
    NLog::Write(SetupLog(), NLogCategory::Ui, 2, "%s is not available.", what);
    GetStatusBar()->setFocus();
}

// ---------------------------------------------------------------- show, activate, paint

void TSetupForm::showEvent(QShowEvent* event) {
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    CLanguage::SetFormFontSize(this, 12);
    FitNavigationCaptions(this);
    FitRowLabels();
    if (mMachine != nullptr) {
        mCLoadingPosition =
            static_cast<float>(mMachine->GetCoordinateSystem()->GetAutomationCLoadingPosition());
        if (mMachine->GetLensClamp() != nullptr) {
            mPivotClampArm = mMachine->GetLensClamp()->KeepClampOverChuck() ? 0 : 1;
        }
        mChuckType = mMachine->GetChuckType();
        mClampType = mMachine->GetTopsideClampType();
    }
    // The lists first: a list row loading a value its list lacks takes the no-value mark.
    FillDefaultMaterialList();
    FillSafetyBevelToolList();
    FillCarvingToolList();
    CLanguage::LoadItems(mItems);
    // The captions and the lists' entries as they now stand.
    CLanguage::FitCaptions(mItems);
    FitRowValues();
    WrapServiceCaptions();
    AdaptPagesToMachine();
    if (mFirstShow) {
        mFirstShow = false;
        ShowVersions();
    }
    // What leaving compares with (a modal box activating the screen again does not move it).
    mHostSnapshot = THostSnapshot::Of(Settings());
    mShowing = false;
}

void TSetupForm::AdaptPagesToMachine() {
    const NSetupRows::TBuiltRow* automation = Row("CHK_AUTOMATION");
    const NSetupRows::TBuiltRow* pivot = Row("CHK_PIVOT_CLAMP_ARM");
    auto* smallB = static_cast<CCheckEditItem*>(Row("CHK_DONT_SB_SMALLB")->item);
    const bool installed = mMachine != nullptr && mMachine->IsAutomationInstalled();
    automation->label->setVisible(installed);
    automation->control->setVisible(installed);
    if (installed) {
        mAutomationAtShow = Settings().Automation;
    } else {
        mPages->setTabVisible(kAutomationPage, false);
        smallB->SetChecked(0);
    }
    if (mMachine != nullptr && mMachine->GetBAxisType() == 1) {
        pivot->label->hide();
        pivot->control->hide();
        if (!mBAxisRowsMoved) {
            mBAxisRowsMoved = true;
            const int shift = Row("CHK_CENTRAL_VACUUM")->control->y() - pivot->control->y();
            for (const char* key : {"CHK_CENTRAL_VACUUM", "CHK_BLOCK_180_OFFSET",
                                    "CHK_CENTER_AUTO_BEVEL", "CHK_AUTOMATION"}) {
                const NSetupRows::TBuiltRow* row = Row(key);
                row->label->move(row->label->x(), row->label->y() - shift);
                row->control->move(row->control->x(), row->control->y() - shift);
            }
        }
    } else if (Settings().Automation != 0) {
        static_cast<CCheckEditItem*>(pivot->item)->SetChecked(1);
        pivot->control->setEnabled(false);
    } else {
        pivot->control->setEnabled(true);
        smallB->SetChecked(0);
    }
}

bool TSetupForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

void TSetupForm::Activate() {
    if (mFocusFirstRow) {
        mCurrentItem = nullptr;
        mCurrentIndex = -1;
        CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
        mFocusFirstRow = false;
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    SwapKeypadCaptions();
    ShowVelicamCaption();
    GetStatusBar()->setFocus();
}

void TSetupForm::SwapKeypadCaptions() {
    if (GetKeypad() == nullptr) {
        return;
    }
    const NSetupRows::TBuiltRow* address = Row("EDT_IP_ADDRESS");
    GetKeypad()->SwapKeyCaptions(address != nullptr && mCurrentItem == address->item);
}

void TSetupForm::ShowFeedRate() {
    const int32_t rate = GetFeedRatePercent();
    if (rate >= 100) {
        mFeedRateLabel->setText(QString());
        return;
    }
    QString text = mFeedRateFormat->GetText();
    text.replace("%d", QString::number(rate));
    text.replace("%%", "%");
    mFeedRateLabel->setText(text);
}

// ---------------------------------------------------------------- touches and keys

bool TSetupForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            ControlTouched(widget);
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

bool TSetupForm::IsProtectRow(const CTextItem* item) const {
    for (const char* key : kProtectKeys) {
        const NSetupRows::TBuiltRow* row = Row(key);
        if (row != nullptr && item == row->item) {
            return true;
        }
    }
    return false;
}

bool TSetupForm::IsLockFreeRow(const CTextItem* item) const {
    return item != nullptr &&
           (item == Row("CHK_AUTOMATION")->item || item == Row("CHK_PIVOT_CLAMP_ARM")->item);
}

void TSetupForm::GuardProtectRows() {
    if (!IsProtectRow(mCurrentItem)) {
        return;
    }
    // Changing a protect setting needs the lock open, whatever the setup screen's own setting.
    mProtectRestorePending = true;
    mSavedProtectSetup = Settings().ProtectSetup != 0;
    Settings().ProtectSetup = 1;
}

void TSetupForm::RestoreProtectSetup() {
    if (!mProtectRestorePending) {
        return;
    }
    mProtectRestorePending = false;
    Settings().ProtectSetup = mSavedProtectSetup ? 1 : 0;
}

void TSetupForm::ControlTouched(QWidget* control) {
    RestoreProtectSetup();
    QWidget* previous = mCurrentItem != nullptr ? mCurrentItem->GetControl() : nullptr;
    const bool checkBox = qobject_cast<QCheckBox*>(control) != nullptr;
    const bool same = control == previous;
    if (!same || checkBox) {
        if (mCurrentItem == nullptr || mCurrentItem->Validate()) {
            CLanguage::SelectItemOfControl(control, mItems, mCurrentIndex, mCurrentItem);
            if (mCurrentItem != nullptr) {
                mCurrentItem->BeginEdit();
            }
        }
    }
    if (same && qobject_cast<QComboBox*>(control) != nullptr) {
        // A second touch opens the drop-down past the lock; its choice asks again (ComboChosen).
        GuardProtectRows();
        if (HasAccess()) {
            static_cast<QComboBox*>(control)->showPopup();
        }
        GetStatusBar()->setFocus();
        return;
    }
    // Automation and Pivot Clamp Arm answer a touch even while locked: unprotected for it.
    if (IsLockFreeRow(mCurrentItem)) {
        mSavedProtectSetup = Settings().ProtectSetup != 0;
        Settings().ProtectSetup = 0;
    }
    GuardProtectRows();
    if ((same || checkBox) && mCurrentItem != nullptr && mCurrentItem->GetControl() == control &&
        GetKeypad() != nullptr) {
        // A second touch, or a touch on a box, steps the row as the keypad's "+" would (the
        // keypad asks the lock); a list row's touch that had to open the lock steps nothing.
        TPasswordForm* lock = mContext.accessLock;
        const bool asks = !checkBox && lock != nullptr && !lock->IsUnlocked();
        if (!asks || (HasAccess() && !lock->IsUnlocked())) {
            GetKeypad()->HandleKey(NKeyCode::Plus);
        }
    }
    if (IsLockFreeRow(mCurrentItem) && mSavedProtectSetup) {
        // The "+" was asked for already; the setting holds again until the key arrives.
        Settings().ProtectSetup = 1;
    }
    SwapKeypadCaptions();
    GetStatusBar()->setFocus();
}

bool TSetupForm::HasAccess() {
    TPasswordForm* lock = mContext.accessLock;
    return lock == nullptr || lock->CheckAccess(this, false);
}

void TSetupForm::ComboChosen(const char* rowKey) {
    const NSetupRows::TBuiltRow* row = Row(rowKey);
    if (row == nullptr) {
        return;
    }
    RestoreProtectSetup();
    if (!HasAccess()) {
        // Refused: the drop-down shows again what the row holds.
        row->item->LoadValue();
        GetStatusBar()->setFocus();
        return;
    }
    if (mCurrentItem != row->item && (mCurrentItem == nullptr || mCurrentItem->Validate())) {
        CLanguage::SelectItemOfControl(row->control, mItems, mCurrentIndex, mCurrentItem);
        if (mCurrentItem != nullptr) {
            mCurrentItem->BeginEdit();
        }
    }
    if (mCurrentItem == row->item) {
        // Takes the selection into the row's value; the change callback acts for the current row.
        row->item->KeyPress(0);
    } else {
        row->item->LoadValue();
    }
    GuardProtectRows();
    GetStatusBar()->setFocus();
}

void TSetupForm::HandleKey(uint16_t code) {
    RestoreProtectSetup();
    CLanguage::DispatchKey(code, mItems, mCurrentIndex, mCurrentItem);
    if (mCurrentItem != nullptr && qobject_cast<QLineEdit*>(mCurrentItem->GetControl())) {
        NControls::FitCaption(mCurrentItem->GetControl());
    }
    GuardProtectRows();
    SwapKeypadCaptions();
    if (IsLockFreeRow(mCurrentItem) && mSavedProtectSetup) {
        Settings().ProtectSetup = 1;
    }
    GetStatusBar()->setFocus();
}

void TSetupForm::PageChanged() {
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    UpdateHostRows(0);
    mCurrentItem = nullptr;
    mCurrentIndex = -1;
    CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentIndex);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    RestoreProtectSetup();
    GuardProtectRows();
    SwapKeypadCaptions();
    update();
}

// ---------------------------------------------------------------- row callbacks

void TSetupForm::RowChanged(TChange change, QWidget* /*control*/, uint16_t key) {
    switch (change) {
        case TChange::None:
            break;
        case TChange::PivotClampArm:
            PivotClampArmChanged(key);
            break;
        case TChange::CentralVacuum:
            CentralVacuumChanged();
            break;
        case TChange::Block180Offset:
            Block180OffsetChanged();
            break;
        case TChange::Automation:
            AutomationChanged();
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
            HostPortChanged();
            break;
        case TChange::HostConnection:
            UpdateHostRows(key);
            break;
        case TChange::ChuckType:
        case TChange::ClampType:
            ChuckOrClampChanged(change, key);
            break;
        case TChange::DisplayMessages:
            DisplayMessagesChanged();
            break;
    }
}

void TSetupForm::AutomationChanged() {
    const NSetupRows::TBuiltRow* automation = Row("CHK_AUTOMATION");
    const NSetupRows::TBuiltRow* pivot = Row("CHK_PIVOT_CLAMP_ARM");
    const NSetupRows::TBuiltRow* smallB = Row("CHK_DONT_SB_SMALLB");
    if (automation == nullptr || pivot == nullptr || smallB == nullptr) {
        return;  // still being built
    }
    const bool on = static_cast<QCheckBox*>(automation->control)->isChecked();
    mPages->setTabVisible(kAutomationPage, on);
    if (on) {
        static_cast<CCheckEditItem*>(pivot->item)->SetChecked(1);
        pivot->control->setEnabled(false);
    } else {
        pivot->control->setEnabled(true);
        static_cast<CCheckEditItem*>(smallB->item)->SetChecked(0);
    }
}

void TSetupForm::AngleChanged(const char* listKey, const char* modifierKey) {
    const NSetupRows::TBuiltRow* list = Row(listKey);
    const NSetupRows::TBuiltRow* modifier = Row(modifierKey);
    if (list == nullptr || modifier == nullptr) {
        return;
    }
    const bool fixed = static_cast<CListEditItem*>(list->item)->GetValue() == 70;
    modifier->control->setVisible(fixed);
}

void TSetupForm::FitRowLabels() {
    // A label translated wider than its column gets a smaller font; the versions panel its own.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name.endsWith("Label") && !name.startsWith("VersionItem")) {
            FitLabelFont(label, font());
        }
    }
}

void TSetupForm::FitRowValues() {
    // A list row's translated choice wider than its edit gets a smaller font.
    for (CTextItem* item : mItems) {
        if (item != nullptr && qobject_cast<QLineEdit*>(item->GetControl()) != nullptr) {
            NControls::FitCaption(item->GetControl());
        }
    }
}

void TSetupForm::LanguageChanged() {
    if (mRetranslating) {
        return;
    }
    mRetranslating = true;
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    CLanguage::SetFormFontSize(this, 12);
    FitNavigationCaptions(this);
    FitRowLabels();
    CLanguage::LoadItems(mItems);
    CLanguage::FitCaptions(mItems);
    FitRowValues();
    WrapServiceCaptions();
    // The versions are as they were: only their names are shown again, the file is not written.
    ShowVersionNames();
    mRetranslating = false;
}

void TSetupForm::PivotClampArmChanged(uint16_t key) {
    if (mMachine == nullptr || mMachine->IsOffline() || key == 0) {
        return;
    }
    NLensClamp* clamp = mMachine->GetLensClamp();
    if (clamp == nullptr) {
        return;
    }
    const bool pivot = static_cast<QCheckBox*>(Row("CHK_PIVOT_CLAMP_ARM")->control)->isChecked();
    try {
        clamp->SetKeepClampOverChuck(!pivot);
        if (clamp->IsReady()) {
            if (pivot) {
                clamp->TurnOutsideChuck(true, false);
            } else {
                clamp->TurnOverChuck(true, false);
            }
        }
    } catch (const NException& error) {
        // The parameter keeps what was written; the box stays as the operator left it.
        NProgramErrors::Report(error.GetNumber(), 0, kErrorSource, __LINE__);
    }
}

void TSetupForm::CentralVacuumChanged() {
    if (mMachine == nullptr || mMachine->IsOffline() || mMachine->GetVacuum() == nullptr) {
        return;
    }
    const bool on = static_cast<QCheckBox*>(Row("CHK_CENTRAL_VACUUM")->control)->isChecked();
    mMachine->GetVacuum()->SetCentralVacuum(on);
    Settings().CentralVacuum = on ? 1 : 0;
}

void TSetupForm::Block180OffsetChanged() {
    if (mMachine == nullptr || mMachine->GetCoordinateSystem() == nullptr) {
        return;
    }
    const bool on = static_cast<QCheckBox*>(Row("CHK_BLOCK_180_OFFSET")->control)->isChecked();
    mMachine->GetCoordinateSystem()->SetBlock180Offset(on);
}

void TSetupForm::DisplayMessagesChanged() {
    const NSetupRows::TBuiltRow* display = Row("CHK_DISPLAY_MESSAGES");
    if (display == nullptr || Row("CHK_DONT_SAFETY_BEVEL_THIN") == nullptr) {
        return;  // still being built
    }
    const bool on = static_cast<QCheckBox*>(display->control)->isChecked();
    for (const char* key :
         {"CHK_REPROBE_SMALLER", "CHK_DONT_GROOVE_THIN", "CHK_DONT_SAFETY_BEVEL_THIN"}) {
        const NSetupRows::TBuiltRow* row = Row(key);
        row->label->setEnabled(!on);
        row->control->setEnabled(!on);
    }
}

void TSetupForm::HostPortChanged() {
    const NSetupRows::TBuiltRow* port = Row("LST_HOST_PORT");
    if (port == nullptr || Row("LST_INIT_LEVEL") == nullptr) {
        return;  // still being built
    }
    QWidget* baud = Row("LST_BAUD_RATE")->control;
    QWidget* trace = Row("LST_MAX_TRCFMT")->control;
    QWidget* init = Row("LST_INIT_LEVEL")->control;
    switch (static_cast<CListEditItem*>(port->item)->GetValue()) {
        case 0:
            baud->hide();
            trace->hide();
            init->hide();
            break;
        case 1:
        case 2:
            baud->show();
            trace->show();
            init->show();
            break;
        case 3:
            baud->hide();
            trace->show();
            init->show();
            break;
        default:
            break;
    }
    UpdateHostRows(0);
}

void TSetupForm::UpdateHostRows(uint16_t key) {
    const NSetupRows::TBuiltRow* port = Row("LST_HOST_PORT");
    const NSetupRows::TBuiltRow* connection = Row("LST_HOST_CONNECTION");
    const NSetupRows::TBuiltRow* address = Row("EDT_IP_ADDRESS");
    const NSetupRows::TBuiltRow* devicePort = Row("EDT_HOST_DEVICE_PORT");
    if (port == nullptr || connection == nullptr || address == nullptr || devicePort == nullptr) {
        return;  // still being built
    }
    if (static_cast<CListEditItem*>(port->item)->GetValue() != 3) {
        connection->control->hide();
        address->control->hide();
        devicePort->control->hide();
        return;
    }
    if (mPages->currentIndex() != kCommPage) {
        return;
    }
    if (key == 0 && mLinks.ownAddress) {
        std::memset(mLocalAddress, 0, sizeof mLocalAddress);
        const std::string own = mLinks.ownAddress();
        std::strncpy(mLocalAddress, own.c_str(), sizeof mLocalAddress - 1);
    }
    connection->control->show();
    switch (static_cast<CListEditItem*>(connection->item)->GetValue()) {
        case 0:
            address->control->hide();
            devicePort->control->hide();
            break;
        case 1:
            address->control->setEnabled(false);
            address->control->show();
            mHostAddressBinding = mLocalAddress;
            address->item->LoadValue();
            devicePort->control->show();
            mDevicePortBinding = &Settings().HostDevicePort;
            devicePort->item->LoadValue();
            break;
        case 2:
            address->control->setEnabled(true);
            address->control->show();
            mHostAddressBinding = Settings().RemoteIPAddress;
            address->item->LoadValue();
            devicePort->control->show();
            mDevicePortBinding = &Settings().RemoteDevicePort;
            devicePort->item->LoadValue();
            break;
        default:
            break;
    }
}

void TSetupForm::ChuckOrClampChanged(TChange change, uint16_t key) {
    const char* rowKey = change == TChange::ChuckType ? "CBX_CHUCK_TYPE" : "CBX_CLAMP_TYPE";
    const NSetupRows::TBuiltRow* row = Row(rowKey);
    if (row == nullptr || mMachine == nullptr) {
        return;
    }
    if (key == 0 && mCurrentItem != row->item) {
        return;
    }
    if (change == TChange::ChuckType) {
        mMachine->SetChuckType(mChuckType);
    } else {
        mMachine->SetTopsideClampType(mClampType);
    }
}

// ---------------------------------------------------------------- folders

void TSetupForm::ChooseFolder(TFolder folder) {
    if (!HasAccess()) {
        return;
    }
    const std::optional<std::string> chosen = mChooseFolder ? mChooseFolder(this) : std::nullopt;
    GetStatusBar()->setFocus();
    if (!chosen.has_value()) {
        return;
    }
    if (chosen->size() > kFolderLimit) {
        // The setting holds 255 bytes: a longer path is neither cut nor taken.
        NLog::Write(SetupLog(), NLogCategory::Ui, 2, "A folder path of %d bytes was refused.",
                    static_cast<int>(chosen->size()));
        mFolderTooLong->ShowDefault();
        return;
    }
    char* setting = folder == TFolder::Jobs ? Settings().JobsFolder : Settings().FramesFolder;
    std::memset(setting, 0, kFolderLimit + 1);
    std::memcpy(setting, chosen->data(), chosen->size());
    FolderEdit(folder)->setText(QString::fromStdString(*chosen));
    if (!Settings().Save()) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
}

// ---------------------------------------------------------------- leaving

bool TSetupForm::LeaveScreen() {
    if (mShowing) {
        return false;
    }
    // The protect setting the guard forced goes back first, so the stored box wins.
    RestoreProtectSetup();
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    // The safety-bevel and carving settings go back to their stored values where the operator
    // did not choose another than the list took in their place.
    mListDefaults[0].Keep(Settings().DefaultSBTool);
    mListDefaults[1].Keep(Settings().CarvingTool);
    if (!Settings().Save()) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (mMachine != nullptr && mMachine->GetCoordinateSystem() != nullptr) {
        // The row edits the position in single precision: the stored one stays unless changed.
        NDoubleParam* loading =
            mMachine->GetCoordinateSystem()->GetOffset("automationCLoadingPosition");
        if (loading != nullptr && static_cast<float>(loading->GetValue()) != mCLoadingPosition) {
            loading->SetValue(static_cast<double>(mCLoadingPosition));
        }
        if (!NSetupSystem::Instance().SaveFiles(true)) {
            NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The setup files were not saved.");
        }
    }
    RestartHostLinkIfChanged();
    if (mMachine != nullptr && mMachine->IsAutomationInstalled() &&
        Settings().Automation != mAutomationAtShow) {
        mAutomationAtShow = Settings().Automation;
        if (mAutomationChanged->Show(kYesNoQuestion) == kYes) {
            mMachine->RequestStart();
            ShowBusyBox();
        }
        GetStatusBar()->setFocus();
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->SwapKeyCaptions(false);
    }
    return true;
}

// ---------------------------------------------------------------- service commands

void TSetupForm::Update(NObservable* source, NHint hint) {
    if (mMachine == nullptr || source != mMachine->Subject() || hint != NPart::PART_READY) {
        return;
    }
    // Touches no control here: the GUI thread closes the box.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mBusyBox != nullptr && mBusyBox->isVisible()) {
                mBusyBox->done(0);
            }
        },
        Qt::QueuedConnection);
}

void TSetupForm::ShowBusyBox() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    mBusyBox->HideAbort();
    // The machine's READY closes it (the observer), or the hardware monitor's error.
    mBusyBox->open();
}

void TSetupForm::ResetHomeClick() {
    if (mHomeCarriages->Show(kOkCancelWarning) == kOk && mMachine != nullptr) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 3, "Resetting and homing the machine.");
        mMachine->RequestStart();
        ShowBusyBox();
    }
    GetStatusBar()->setFocus();
}

void TSetupForm::ShowVelicamClick() {
    mWindowShown = !mWindowShown;
    if (mMachine != nullptr && mMachine->GetLink() != nullptr) {
        mMachine->GetLink()->Execute(mWindowShown ? 2 : 3, 0, nullptr);
    }
    ShowVelicamCaption();
    GetStatusBar()->setFocus();
}

QLabel* TSetupForm::VersionValue(int row) const {
    return row == 5 ? mSerialNumber : mVersionValues[row];
}

std::string TSetupForm::PackageVersion() const {
    return std::string(
        Settings().MachineSoftwareVersion,
        strnlen(Settings().MachineSoftwareVersion, sizeof Settings().MachineSoftwareVersion));
}

void TSetupForm::ShowVersionNames() {
    mVersionsBox->setTitle(mVersionsFormat->Format({PackageVersion()}));
    mVersionNames[0]->setText(mUserInterfaceName->GetText());
    mVersionNames[1]->setText(mFrameEditorName->GetText());
    // Names take their column back; one too wide even when smaller takes pixels from the values.
    QLabel* names[] = {mVersionNames[0], mVersionNames[1],
                       mVersionNames[2], mVersionNames[3],
                       mVersionNames[4], mVersionsBox->findChild<QLabel*>("SerialNumberLabel")};
    QLabel* values[] = {mVersionValues[0], mVersionValues[1], mVersionValues[2],
                        mVersionValues[3], mVersionValues[4], mSerialNumber};
    const auto place = [&](int width) {
        for (int row = 0; row < 6; ++row) {
            const int top = names[row]->y();
            names[row]->setGeometry(kVersionNameLeft, top, width, names[row]->height());
            values[row]->setGeometry(kVersionNameLeft + width + kNameGap, top,
                                     kVersionValueRight - (kVersionNameLeft + width + kNameGap),
                                     values[row]->height());
        }
    };
    place(kVersionNameWidth);
    int width = kVersionNameWidth;
    for (QLabel* name : names) {
        NControls::FitCaption(name);
        const int need = NControls::TextWidth(name->font(), name->text());
        width = std::max(width, std::min(need, kVersionNameWidthMost));
    }
    if (width != kVersionNameWidth) {
        place(width);
        for (QLabel* name : names) {
            NControls::FitCaption(name);
        }
    }
}

void TSetupForm::ShowVersions() {
    TIntlIniFile ini(Settings().FilePath());
    constexpr const char* kSectionName = "Versions";
    const std::string package = PackageVersion();
    ShowVersionNames();
    ini.WriteString(kSectionName, "Tarvo", package.empty() ? package : package.substr(1));
    // The texts are "= V..." : the version from their fourth character.
    auto fromFourth = [](const std::string& text) {
        return text.size() > 3 ? text.substr(3) : std::string();
    };
    mVersionValues[0]->setText(QString::fromStdString(Settings().UserInterfaceVersion));
    ini.WriteString(kSectionName, "UserInterface", fromFourth(Settings().UserInterfaceVersion));
    mVersionValues[1]->setText(QString::fromStdString(mLinks.frameEditorVersion));
    // "<not installed>" is no version: it is written as none.
    const bool editor = mLinks.frameEditorVersion.rfind("= ", 0) == 0;
    ini.WriteString(kSectionName, "FrameEditor",
                    editor ? fromFourth(mLinks.frameEditorVersion) : std::string());

    const char* keys[3] = {"CorvanServer", "BnRPLC", "BnRRuntime"};
    const bool offline = mMachine == nullptr || mMachine->IsOffline();
    for (int i = 0; i < 3; ++i) {
        std::string value;
        if (offline) {
            value = ini.ReadString(kSectionName, keys[i], "");
        } else {
            BnrInterface& link = *mMachine->GetLink();
            if (i == 0) {
                int32_t a = 0, b = 0, c = 0, d = 0;
                link.GetCorvanServerDllVersion(a, b, c, d);
                value = NUtils::FormatC("%d.%02d.%02d.%02d", a, b, c, d);
            } else if (i == 1) {
                int32_t a = 0, b = 0, c = 0, d = 0;
                link.GetPlcVersion(a, b, c, d);
                value = NUtils::FormatC("%d.%02d.%02d.%02d", a, b, c, d);
            } else {
                int16_t letter = 0;
                int32_t a = 0, b = 0;
                link.GetBnRRunTimeVersion(letter, a, b);
                value = NUtils::FormatC("%c%d.%d", static_cast<char>(letter), a, b);
            }
            ini.WriteString(kSectionName, keys[i], value.substr(0, 99));
        }
        mVersionValues[2 + i]->setText(QString::fromStdString("= " + value));
    }
    mSerialNumber->setText(mMachine != nullptr ? QString::fromStdString(mMachine->GetSerialNumber())
                                               : QString());
    if (!ini.UpdateFile()) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 1, "The versions were not written to %s",
                    Settings().FilePath().c_str());
    }
}

void TSetupForm::ShowVelicamCaption() {
    mShowItem->SetAlternate(!mWindowShown);
    mHideItem->SetAlternate(mWindowShown);
    NControls::WrapCaption(Button("ShowVelicam"));
}

bool TSetupForm::RestartHostLinkIfChanged() {
    const THostSnapshot now = THostSnapshot::Of(Settings());
    if (now == mHostSnapshot) {
        return false;
    }
    mHostSnapshot = now;
    if (!mLinks.restartHostLink) {
        NLog::Write(SetupLog(), NLogCategory::Ui, 2,
                    "The host settings changed; there is no host link to restart.");
        return false;
    }
    NLog::Write(SetupLog(), NLogCategory::Ui, 3, "Restarting the host link.");
    TStatusForm* wait = mContext.waitForm;
    if (wait == nullptr) {
        mLinks.restartHostLink();
        return true;
    }
    wait->GetStatus()->setText(mInitializingCommunications->GetText());
    TStatusThread worker(wait);
    worker.SetCallback([this](TStatusThread&) { mLinks.restartHostLink(); });
    worker.Resume();
    wait->exec();
    return true;
}
