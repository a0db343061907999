#pragma once
// The setup screen's Save / Restore box: the software update from a USB drive, the system
// backup, the host link's log, the restore and the internet update.
//
// The backup packs the data folder's files into "backups/" behind the wait form, copies the
// archive to a USB drive when one is plugged in and prunes the old ones. The restore hands the
// chosen archive to the restore program and the program ends; the update imports a drive's
// frames and jobs and offers its installers, of which a chosen one runs only when its signature
// verifies. Each command but the backup and the log is behind the access lock.

#include <functional>
#include <string>
#include "UI/Setup/SetupLinks.h"

#include "UI/Backup/SignedPackage.h"
#include "UI/Backup/SystemBackup.h"
#include "UI/Items/Textitemunit.h"

class TBlankForm;
class TCommLogForm;
class TInternetUpdateForm;
class TSetupEditing;
class TSetupMachine;
class TSetupTexts;
struct TScreenContext;
class TSetupLists;

class TSetupBackup {
public:
    using TBackupClock = std::function<NBackup::TStamp()>;

    // The context's settings, language, job session, frame import and update server; `machine`
    // (may be null) the serial number; `form` the dialogs' parent and its status bar; `items`
    // the screen's items, stored before a hand-over; `lock` asks the access lock; `texts` the
    // boxes and the wait form's text.
    // `lists` keeps back the tool lists' own choices when the rows are stored.
    TSetupBackup(TScreenContext& context, TSetupMachine* machine, TBlankForm& form,
                 TItemList& items, TSetupLists& lists, TSetupEditing& lock,
                 const TSetupTexts& texts, const TSetupLinks& links);

    // The box and its buttons on `form`, their items added to `items`.
    void Create(TItemList& items);

    // The backup; from the button it says when there is no drive. True when the archive was
    // written.
    bool BackupSystemClick(bool fromButton);
    // The restore command: after the access lock and the chooser, hands the chosen archive to
    // the restore program and asks the program to end; when the restore program does not
    // start, says so and the program goes on.
    void RevertixClick();
    // Update from a USB drive, behind the access lock: frames into the frame library and job
    // files into "jobs/", each reported, then the drive's installers offered; a chosen one runs
    // only when its signature verifies, and then the program ends.
    void UpdateSoftwareClick();
    // Internet Update, behind the access lock: gives the dialog the backup and shows it; the
    // dialog then logs in to the update server (a failure is reported and closes it).
    void InternetUpdateButtonClick();
    // Shows the host link's log modally.
    void ViewCommLog();

    TInternetUpdateForm* GetInternetUpdateForm() const { return mInternetUpdate; }
    const NBackup::TResult& GetLastBackup() const { return mLastBackup; }
    // The key packages must be signed with (default: the maker's, built in).
    void SetPackageKey(const NPackage::TKey& key) { mPackageKey = key; }
    // The date and time backups are named after (default: the computer's local time).
    void SetBackupClock(TBackupClock clock) { mBackupClock = std::move(clock); }
    // The restore program's absolute path.
    void SetRestoreProgram(std::string path) { mRestoreProgram = std::move(path); }
    // Ends the program after a hand-over (default: the application's quit).
    void SetQuit(std::function<void()> quit) { mQuit = std::move(quit); }

private:
    // Writes what the screen shows into the settings and the settings to disk, before a
    // hand-over; a failed save is logged.
    void SaveShownSettings();
    void FocusStatusBar();

    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    TSetupMachine* mMachine;
    TBlankForm& mForm;
    TItemList& mItems;
    TSetupLists& mLists;
    TSetupEditing& mLock;
    const TSetupTexts& mTexts;
    TCommLogForm* mCommLog = nullptr;
    TInternetUpdateForm* mInternetUpdate = nullptr;
    TBackupClock mBackupClock;
    std::string mRestoreProgram;
    NPackage::TKey mPackageKey = NPackage::BuiltInKey();
    std::function<void()> mQuit;
    NBackup::TResult mLastBackup;
};
