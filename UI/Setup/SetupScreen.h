#pragma once
// The setup screen: one of the main screens of the navigation column. On four pages the
// operator edits the program's settings ("setup/optoparams.ini"), a few machine settings (chuck
// and clamp type, the pivoting clamp arm, the automation C loading position), the host-link
// settings and the access lock's protect settings. Every setting is one row of a page table
// (SetupPages.h) built by one row builder (SetupRows.h).
//
// Keys come from the keypad; a touch makes a row current, and a touch on a check box or on the
// current row again steps it through the keypad's "+" key, so the access lock is asked as for a
// typed key. While a protect row is current the setup screen counts as protected, so changing
// a protect setting always needs the password; the Automation and Pivot Clamp Arm boxes can be
// toggled by touch even while the screen is locked.
//
// Leaving stores every row, writes the settings file and the changed setup files, and restarts
// the host link when a host setting differs from what it was when the screen was shown.
//
// Made by the screen registry from the screen context and the machine as the screen sees it
// (SetupMachine.h); without one the rows that act on the machine leave it alone.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/Backup/SignedPackage.h"
#include "UI/Backup/SystemBackup.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Setup/HostSnapshot.h"
#include "UI/Setup/SetupLinks.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupRows.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NObserver.h"

class CCheckEditItem;
class CListEditItem;
class CListEntry;
class CListGroup;
class CMsgBox;
class CStringItem;
class NSetup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct TScreenContext;

class TBusyBoxScreen;
class TInternetUpdateForm;
class TCommLogForm;
class CButtonItem;

class TSetupForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Setup Screen";
    static constexpr const char* kErrorSource = "UI\\SetupScreen.cpp";
    // The settings' folder texts hold at most this many bytes and their terminator.
    static constexpr size_t kFolderLimit = 255;

    enum TPage { kPreferencesPage, kSettingsPage, kCommPage, kAutomationPage };
    enum class TFolder { Jobs, Frames };

    // The folder the operator picks (none: cancelled). The default asks through QFileDialog.
    using TFolderChooser = std::function<std::optional<std::string>(QWidget* parent)>;

    // `machine` may be null (no machine object); `links`: what the screen alone is handed, kept
    // (null: none).
    TSetupForm(TScreenContext& context, std::unique_ptr<TSetupMachine> machine,
               const TSetupLinks* links = nullptr, QWidget* owner = nullptr);
    ~TSetupForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // The machine notified (its own thread): READY closes the busy box of a reset.
    void Update(NObservable* source, NHint hint) override;
    // Asks before it resets and homes the machine; the busy box shows until it is ready.
    void ResetHomeClick();
    // Shows or hides the machine server's monitor window, in turn.
    void ShowVelicamClick();
    // Fills the versions panel and keeps the versions in the settings file's [Versions]; while
    // the machine is offline the server's, the PLC's and the runtime's come from there.
    void ShowVersions();
    // The versions panel's title and names in the language in force.
    void ShowVersionNames();
    std::string PackageVersion() const;
    QLabel* VersionValue(int row) const;
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox; }
    bool IsServerWindowShown() const { return mWindowShown; }
    // A touch on a row's control (an edit or check box of the pages).
    void ControlTouched(QWidget* control);
    // Validates, stores and saves; restarts the host link when needed. False: stay.
    bool LeaveScreen();
    void ChooseFolder(TFolder folder);
    void SetFolderChooser(TFolderChooser chooser) { mChooseFolder = std::move(chooser); }
    // Restarts the host link when a host setting changed since the screen was shown; true when
    // it restarted.
    bool RestartHostLinkIfChanged();
    void ShowFeedRate();
    // Shows the host link's log modally.
    void ViewCommLog();

    // Save / Restore. The backup packs the data folder's files into "backups/" behind the wait
    // form, copies the archive to a USB drive when one is plugged in and prunes the old ones;
    // from the button it says when there is no drive. True when the archive was written.
    bool BackupSystemClick(bool fromButton);
    // The restore command: after the access lock and the chooser, hands the chosen archive to
    // the restore program and asks the program to end; when the restore program does not
    // start, says so and the program goes on.
    void RevertixClick();
    // Update from a USB drive, behind the access lock: frames into the frame library and job
    // files into "jobs/", each reported, then the drive's installers offered; a chosen one runs
    // only when its signature verifies, and then the program ends.
    void UpdateSoftwareClick();
    // The key packages must be signed with (default: the maker's, built in).
    void SetPackageKey(const NPackage::TKey& key) { mPackageKey = key; }
    // Remote support, behind the access lock: starts the remote-support program and waits behind
    // the wait form until its program runs, for at most kRemoteSupportWaitMs (program clock),
    // giving up at once when the started program ends first. False when it did not come up.
    bool LaunchRemoteSupportClick();
    // Internet Update, behind the access lock: logs in to the update server (nothing more when
    // that fails; the failure was reported), gives the dialog the backup and shows it.
    void InternetUpdateButtonClick();
    TInternetUpdateForm* GetInternetUpdateForm() const { return mInternetUpdate; }
    static constexpr uint32_t kRemoteSupportWaitMs = 60000;
    using TBackupClock = std::function<NBackup::TStamp()>;
    // The date and time backups are named after (default: the computer's local time).
    void SetBackupClock(TBackupClock clock) { mBackupClock = std::move(clock); }
    // The restore program's absolute path.
    void SetRestoreProgram(std::string path) { mRestoreProgram = std::move(path); }
    // Ends the program after a hand-over (default: the application's quit).
    void SetQuit(std::function<void()> quit) { mQuit = std::move(quit); }
    const NBackup::TResult& GetLastBackup() const { return mLastBackup; }

    // The pages and rows, for the screen's own use and its tests.
    QTabWidget* GetPages() const { return mPages; }
    CTextItem* FindItem(const std::string& key) const;
    const NSetupRows::TBuiltRow* Row(const std::string& key) const;
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    TItemList& GetItems() { return mItems; }
    QPushButton* Button(const char* name) const;
    QLineEdit* FolderEdit(TFolder folder) const;
    const THostSnapshot& GetHostSnapshot() const { return mHostSnapshot; }
    bool IsProtectRestorePending() const { return mProtectRestorePending; }
    int32_t GetPivotClampArm() const { return mPivotClampArm; }
    int32_t GetChuckType() const { return mChuckType; }
    // A choice made in the chuck or clamp drop-down: taken only past the access lock.
    void ComboChosen(const char* rowKey);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    CTextItem* HighlightedItem() const override { return mCurrentItem; }

private:
    // Takes the key focus to the status bar and asks the access lock; false when refused.
    bool PassAccessLock();
    // Writes what the screen shows into the settings and the settings to disk, before a
    // hand-over; a failed save is logged.
    void SaveShownSettings();
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    NSetup& Settings() const;
    void CreateFrame();
    void CreatePages();
    void CreateFolderRows();
    void CreateServiceButtons();
    void CreateTexts();
    void Activate();
    void PageChanged();
    void SwapKeypadCaptions();
    // The access lock's guard of the protect rows: run after every touch, key and page change;
    // its restore before every touch and key.
    void GuardProtectRows();
    void RestoreProtectSetup();
    bool IsProtectRow(const CTextItem* item) const;
    bool IsLockFreeRow(const CTextItem* item) const;
    void NotAvailable(const char* what);
    // The access lock's answer for this screen (no lock: granted).
    bool HasAccess();
    void ShowBusyBox();
    void ShowVelicamCaption();
    // The service buttons' captions in lines that fit them.
    void WrapServiceCaptions();
    // The rows' labels in a font their translations fit.
    void FitRowLabels();
    // The rows' values in a font they fit.
    void FitRowValues();

    // The rows' change callbacks.
    void RowChanged(NSetupRows::TChange change, QWidget* control, uint16_t key);
    void AutomationChanged();
    void AngleChanged(const char* listKey, const char* modifierKey);
    void LanguageChanged();
    void PivotClampArmChanged(uint16_t key);
    void CentralVacuumChanged();
    void Block180OffsetChanged();
    void DisplayMessagesChanged();
    void HostPortChanged();
    void UpdateHostRows(uint16_t key);
    void ChuckOrClampChanged(NSetupRows::TChange change, uint16_t key);
    // The default-material choices from the material catalogue, as it is now.
    void FillDefaultMaterialList();
    // The installed tools that can safety-bevel, and the installed mills for carving; each row
    // hides with too few to choose from.
    void FillSafetyBevelToolList();
    void FillCarvingToolList();
    void AdaptPagesToMachine();

    // A tool list's setting as stored before the list's own choice and as the list showed it.
    struct TListDefault {
        int32_t stored = 0;
        int32_t shown = 0;
        bool armed = false;
        void Found(int32_t value) {
            if (!armed) {
                stored = value;
                armed = true;
            }
        }
        void Shown(int32_t value) { shown = value; }
        void Keep(int32_t& setting) {
            if (armed && setting == shown) {
                setting = stored;
            }
            armed = false;
        }
    };

    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    std::unique_ptr<TSetupMachine> mMachine;
    TItemList mItems;
    std::vector<std::unique_ptr<CListGroup>> mGroups;
    NSetupRows::TRowHost mHost;
    std::unique_ptr<NSetupRows::TRowBuilder> mRows;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentIndex = -1;

    QTabWidget* mPages = nullptr;
    std::vector<QWidget*> mPageWidgets;
    QGroupBox* mCommBox = nullptr;
    QGroupBox* mPasswordBox = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    QLineEdit* mJobsFolder = nullptr;
    QLineEdit* mFramesFolder = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
    CStringItem* mInitializingCommunications = nullptr;
    CMsgBox* mFolderTooLong = nullptr;
    CMsgBox* mHomeCarriages = nullptr;
    CMsgBox* mAutomationChanged = nullptr;
    CButtonItem* mShowItem = nullptr;
    CButtonItem* mHideItem = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;
    TCommLogForm* mCommLog = nullptr;
    TInternetUpdateForm* mInternetUpdate = nullptr;
    bool mWindowShown = false;
    bool mFirstShow = true;
    QGroupBox* mVersionsBox = nullptr;
    QLabel* mVersionNames[5] = {};
    QLabel* mVersionValues[5] = {};
    QLabel* mSerialNumber = nullptr;
    CStringItem* mVersionsFormat = nullptr;
    CStringItem* mUserInterfaceName = nullptr;
    CStringItem* mFrameEditorName = nullptr;

    bool mFocusFirstRow = true;
    bool mShowing = false;
    bool mRetranslating = false;
    bool mSavedProtectSetup = false;
    bool mProtectRestorePending = false;
    bool mBAxisRowsMoved = false;
    int32_t mAutomationAtShow = 0;
    THostSnapshot mHostSnapshot;
    char mLocalAddress[16] = {};
    char* mHostAddressBinding = nullptr;
    float* mDevicePortBinding = nullptr;
    float mCLoadingPosition = 0.0f;
    int32_t mPivotClampArm = 0;
    int32_t mChuckType = 0;
    int32_t mClampType = 0;
    TFolderChooser mChooseFolder;
    TBackupClock mBackupClock;
    std::string mRestoreProgram;
    NPackage::TKey mPackageKey = NPackage::BuiltInKey();
    std::function<void()> mQuit;
    NBackup::TResult mLastBackup;
    // The default-material choices of this showing (never translated: no item of the list).
    std::vector<std::unique_ptr<CListEntry>> mMaterialEntries;
    std::vector<std::unique_ptr<CListEntry>> mSafetyBevelEntries;
    std::vector<std::unique_ptr<CListEntry>> mCarvingEntries;
    // The safety-bevel tool's and the carving tool's.
    TListDefault mListDefaults[2];
};
