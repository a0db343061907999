/*
 * Builds the Save / Restore box and carries out its commands; one click handler picks the command
 * by the button's object name. The restore and the two updates ask the access lock first and then
 * store the shown settings, because another program may take over afterwards; the backup and the
 * log need neither. BackupSystemClick leaves its outcome in mLastBackup, where the internet update
 * finds the path of the archive to upload. Once a restore program or an installer from the drive
 * has started, the program is asked to end; when the start fails, a box says so and the screen
 * goes on.
 */
#include "UI/Setup/SetupBackup.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UI/Backup/HandOver.h"
#include "UI/Backup/InternetUpdateForm.h"
#include "UI/Backup/RestoreBackupForm.h"
#include "UI/Backup/SignedPackage.h"
#include "UI/Backup/UpdateSoftwareForm.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/CommLogForm.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Setup/SetupEditing.h"
#include "UI/Setup/SetupLists.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Statusscreen.h"
#include "src/job/NJob.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/devices/NUsbDrive.h"

using NSetupControls::Caption;

namespace {

const NLogSource& BackupLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// Used when no backup clock was set. localtime_r fills the caller's own struct, so no static
// buffer is shared with other threads.
NBackup::TStamp LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 becomes year
    // 2024, month 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// The click handler ends here for a name it has no command for, which among kButtons is
// SaveCNCStatusButton.
void NotAvailable(const char* what) {
    NLog::Write(BackupLog(), NLogCategory::Ui, 2, "%s is not available.", what);
}

// The buttons: name, key, caption.
struct TButton {
    // Serves as the Qt object name and as the string the click handler compares, so a rename must
    // reach the branches in Create too.
    const char* name;
    // Null for a button that gets no entry in the item list.
    const char* key;
    const char* caption;
};
// The order fixes each button's place in the grid, three to a row.
constexpr TButton kButtons[] = {
    {"UpdateSoftware", "BTN_UPDATE_SOFTWARE", "Upd SW Jobs or Frames"},
    {"BackupSystem", "BTN_BACKUP_SYSTEM", "Backup System"},
    {"SaveCNCStatusButton", "BTN_SAVE_CNC_STATUS", "Save CNC Status"},
    {"ViewCommLog", "BTN_VIEW_COMM_LOG", "View Comm Log"},
    {"Revertix", "BTN_RESTORE_SYSTEM", "Restore System"},
    {"InternetUpdateButton", nullptr, "Internet Update"},
};

}  // namespace

// Keeps references, so the context, form, items, lists, lock, texts and links must outlive this
// object. mRestoreProgram starts empty and has to be set before a restore can start anything.
TSetupBackup::TSetupBackup(TScreenContext& context, TSetupMachine* machine, TBlankForm& form,
                           TItemList& items, TSetupLists& lists, TSetupEditing& lock,
                           const TSetupTexts& texts, const TSetupLinks& links)
    : mContext(context),
      mLinks(links),
      mMachine(machine),
      mForm(form),
      mItems(items),
      mLists(lists),
      mLock(lock),
      mTexts(texts) {}

// The click handlers capture this, and their connections end only with the button or the form, so
// this object must live as long as the box can be clicked.
void TSetupBackup::Create(TItemList& items) {
    auto* box = new QGroupBox(Caption("Save / Restore"), &mForm);
    box->setObjectName("SaveRestoreBox");
    box->setGeometry(372, 556, 281, 156);
    items.push_back(new CGroupBoxItem("GBX_SAVE_RESTORE", box, Caption("Save / Restore")));
    int index = 0;
    for (const TButton& declaration : kButtons) {
        // Columns are 91 apart and rows 66. Revertix has index 4, so column 1 and row 1, which
        // gives x = 8 + 91 = 99 and y = 22 + 66 = 88.
        QPushButton* button =
            NSetupControls::MakeButton(box, declaration.name, Caption(declaration.caption),
                                       QRect(8 + (index % 3) * 91, 22 + (index / 3) * 66, 85, 60));
        // Points to a string literal, so the lambda's copy stays valid after the loop.
        const char* name = declaration.name;
        QObject::connect(button, &QPushButton::clicked, &mForm, [this, name] {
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
                FocusStatusBar();
            }
        });
        if (declaration.key != nullptr) {
            items.push_back(new CButtonItem(declaration.key, button, Caption(declaration.caption)));
        }
        ++index;
    }
    // Hidden rather than left out, so its slot stays empty and the buttons after it keep their
    // places. The name must match the one in kButtons: findChild returns null for an unknown name,
    // and the result is used directly.
    box->findChild<QPushButton*>("SaveCNCStatusButton")->hide();
}

void TSetupBackup::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

void TSetupBackup::ViewCommLog() {
    // Made on first use and kept for later clicks; the form, as its parent, deletes it.
    if (mCommLog == nullptr) {
        mCommLog = new TCommLogForm(mContext.Language(), &mForm);
    }
    mCommLog->exec();
    FocusStatusBar();
}

// Collects the request, runs the backup, reports the outcome and prunes. The return value speaks
// for the archive alone: when it was written but the copy to the drive failed, a warning shows and
// the result is still true.
bool TSetupBackup::BackupSystemClick(bool fromButton) {
    NBackup::TRequest request;
    request.copyFolder = NUtils::FindUsbDrive();
    // A missing drive does not stop the backup; the request goes on with an empty copyFolder. A
    // button press is told so, while the internet update's call passes false and gets no box here.
    if (request.copyFolder.empty() && fromButton) {
        mTexts.ShowBox("MSG_NO_EXTERNAL_DRIVE", NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    // What the backup takes of the job and the machine is read here, on the screens' thread.
    request.stamp = mBackupClock ? mBackupClock() : LocalNow();
    // Without a session request.job keeps its default value.
    if (mContext.session != nullptr) {
        const NJob& job = mContext.session->Job();
        request.job = {job.GetNumber(), job.GetManufacturer(), job.GetModel(), job.GetEyeSize()};
    }
    if (mMachine != nullptr) {
        request.serial = mMachine->GetSerialNumber();
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Backing up the system.");
    TStatusForm* wait = mContext.waitForm;
    // With no wait form the backup runs right here and holds up the caller until it is done.
    if (wait == nullptr) {
        mLastBackup = NBackup::Run(request);
    } else {
        wait->GetStatus()->setText(mTexts.String("STR_BACKING_UP_SYSTEM_FILES")->GetText());
        // The callback writes mLastBackup and reads request by reference, so neither may be
        // touched here while it runs. The result is read only after exec has returned and the
        // worker has gone out of scope.
        TStatusThread worker(wait);
        worker.SetCallback(
            [this, &request](TStatusThread&) { mLastBackup = NBackup::Run(request); });
        worker.Resume();
        wait->exec();
    }
    if (!mLastBackup.archived) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The backup failed: %s.",
                    mLastBackup.error.c_str());
        mTexts.ShowBox("MSG_UNABLE_TO_BACKUP", NMessageBox::kOk | NMessageBox::kIconInformation);
    } else if (mLastBackup.copyTried && !mLastBackup.copied) {
        mTexts.ShowBox("MSG_BACKUP_NOT_COPIED", NMessageBox::kOk | NMessageBox::kIconWarning);
    } else {
        NLog::Write(BackupLog(), NLogCategory::Ui, 3, "The system was backed up to %s%s.",
                    mLastBackup.archivePath.c_str(), mLastBackup.copied ? " and the drive" : "");
    }
    if (fromButton) {
        FocusStatusBar();
    }
    // Comes after the run, so a new archive is already in the folder by then; a failed run is
    // followed by pruning too.
    NBackup::Prune(NFolders::kBackups);
    return mLastBackup.archived;
}

// The order matters: StoreItems takes the values from the rows, KeepStoredToolsShown has to follow
// it to have the last word on the tools, and Save then writes the result.
void TSetupBackup::SaveShownSettings() {
    CLanguage::StoreItems(mItems);
    // A tool list showing its own choice for a setting that names no tool of its kind writes
    // the stored value, as leaving the screen does.
    mLists.KeepStoredToolsShown();
    // The callers are not told of a failed save and go on with the restore or update.
    if (!mContext.settings->Save()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    mContext.settings->FilePath().c_str());
    }
}

// The command can end early at the lock, the search, the chooser or the start. The search comes
// before the save, so with no backups the settings are not written; a cancelled chooser leaves
// them saved.
void TSetupBackup::RevertixClick() {
    if (!mLock.PassAccessLock()) {
        return;
    }
    TRestoreBackupForm chooser(mContext.Language(), &mForm);
    if (!chooser.FindBackups()) {
        mTexts.ShowBox("MSG_NO_BACKUP_FOUND", NMessageBox::kOk | NMessageBox::kIconInformation);
        return;
    }
    // The settings on disk are what the screen shows before anything is handed over.
    SaveShownSettings();
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    const std::string archive = chooser.GetSelectedBackup();
    // The archive's path is the only argument passed to the restore program.
    const NHandOver::TStarted started = NHandOver::Start(mRestoreProgram, {archive});
    if (!started.started) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The restore was not started: %s.",
                    started.error.c_str());
        mTexts.ShowBox("MSG_RESTORE_NOT_STARTED", NMessageBox::kOk | NMessageBox::kIconWarning);
        return;
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Restoring %s; the program ends.",
                archive.c_str());
    // The restore program waits for the data folder: the program ends without asking again.
    if (mQuit) {
        mQuit();
    } else {
        TBlankForm::EndProgram();
    }
}

namespace {

// The regular files directly in the folder whose names end as given, in name order.
std::vector<std::string> FilesOf(const std::string& folder, const std::string& ending) {
    // A folder that is missing or unreadable sets ec, so the loop does not run and the caller gets
    // an empty list, the same as for a folder without matching files.
    std::vector<std::string> names;
    std::error_code ec;
    // increment(ec) reports a read error through ec instead of throwing; the loop then ends and
    // the names found so far are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // The name must be longer than the ending: "a.job" has 5 characters against 4 and passes,
        // a file called just ".job" does not. The comparison is case-sensitive, and symlink_status
        // does not follow links, so a link to a job file is skipped.
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), kind))) {
            names.push_back(name);
        }
    }
    // Directory iteration has no fixed order; sorting makes the imports and their log lines follow
    // the names.
    std::sort(names.begin(), names.end());
    return names;
}

// Copies a job file into "jobs/" under a temporary name and renames it into place.
bool CopyJob(const std::string& from, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error here needs no check of its own: copy_file sets ec anew and fails in turn when the
    // folder is missing.
    fs::create_directories(NFolders::kJobs, ec);
    const std::string target = std::string(NFolders::kJobs) + "/" + name;
    const std::string partial = target + ".partial";
    // Overwriting lets a partial file left by an interrupted copy be replaced.
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // Both names lie in the same folder, so on a POSIX system the rename puts the complete
        // file in place in one step, replacing a job of that name. A copy that breaks off leaves
        // the old job as it was.
        fs::rename(partial, target, ec);
    }
    if (ec) {
        // Clean-up only: ec now holds the removal's result, and the answer is false either way.
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace

// Imports frames and jobs before offering installers, since a started installer ends the program.
// Failures of both kinds share one count: with 3 jobs of which one cannot be copied, copied is 2
// and failed is 1, so the added box and the failed box both show.
void TSetupBackup::UpdateSoftwareClick() {
    if (!mLock.PassAccessLock()) {
        return;
    }
    SaveShownSettings();
    const std::string drive = NUtils::FindUsbDrive();
    // Without a drive the click is only logged, with no box; the settings have been saved by then.
    if (drive.empty()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Update: no USB drive.");
        return;
    }
    TUpdateSoftwareForm chooser(mContext.Language(), &mForm);
    const bool installers = chooser.FindInstallers(drive);
    int failed = 0;
    const std::vector<std::string> frames = FilesOf(drive + "/Frames", ".frame");
    for (const std::string& name : frames) {
        // Calling an empty std::function would throw, so without the link each frame is logged and
        // counted as failed.
        if (mLinks.importFrameFile) {
            mLinks.importFrameFile(drive + "/Frames/" + name);
            NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Update: frame %s imported.",
                        name.c_str());
        } else {
            NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Update: no frame library for %s.",
                        name.c_str());
            ++failed;
        }
    }
    if (!frames.empty()) {
        mTexts.ShowBox("MSG_FRAMES_ADDED", NMessageBox::kOk);
    }
    const std::vector<std::string> jobs = FilesOf(drive + "/Jobs", ".job");
    int copied = 0;
    for (const std::string& name : jobs) {
        if (CopyJob(drive + "/Jobs/" + name, name)) {
            ++copied;
            NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Update: job %s imported.", name.c_str());
        } else {
            ++failed;
            NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Update: job %s could not be copied.",
                        name.c_str());
        }
    }
    if (copied > 0) {
        mTexts.ShowBox("MSG_JOBS_ADDED", NMessageBox::kOk);
    }
    if (failed > 0) {
        mTexts.ShowBox("MSG_IMPORT_FAILED", NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    // Shown only when the drive offered none of the three kinds; files that were found but failed
    // have had their own box.
    if (!installers && frames.empty() && jobs.empty()) {
        mTexts.ShowBox("MSG_SOFTWARE_NOT_UPDATED", NMessageBox::kOk);
    }
    // The chooser opens only when installers were found; otherwise the command ends here with the
    // imports done.
    if (!installers || chooser.exec() != QDialog::Accepted) {
        return;
    }
    std::string error;
    // Kept in a local because StartFile below still needs its descriptor and path.
    const NPackage::TStaged staged =
        NPackage::Stage(chooser.GetSelectedInstaller(), std::string(NFolders::kTemp) + "/update",
                        mPackageKey, error);
    if (!staged.IsStaged()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Update refused: %s.", error.c_str());
        mTexts.ShowBox("MSG_PACKAGE_REFUSED", NMessageBox::kOk | NMessageBox::kIconWarning);
        return;
    }
    // Started from the descriptor it was verified from.
    const NHandOver::TStarted started =
        NHandOver::StartFile(staged.Descriptor(), staged.Path(), {});
    if (!started.started) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The installer was not started: %s.",
                    started.error.c_str());
        mTexts.ShowBox("MSG_INSTALLER_NOT_STARTED", NMessageBox::kOk | NMessageBox::kIconWarning);
        return;
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Installing %s; the program ends.",
                staged.Path().c_str());
    if (mQuit) {
        mQuit();
    } else {
        // quit only asks the event loop to end, so this function still returns normally.
        QCoreApplication::quit();
    }
}

// The dialog is built once and kept, but its server, machine, key and callbacks are set again on
// each click before Open. The backup routine returns the archive's path, or an empty string when
// no archive was written.
void TSetupBackup::InternetUpdateButtonClick() {
    if (!mLock.PassAccessLock()) {
        return;
    }
    // The settings on disk are what the screen shows before an installer may take over.
    SaveShownSettings();
    if (mInternetUpdate == nullptr) {
        mInternetUpdate = new TInternetUpdateForm(mContext.Language(), &mForm);
    }
    mInternetUpdate->SetServer(mLinks.updateServer);
    // Without a machine the dialog gets an empty serial number and technician type 0.
    mInternetUpdate->SetMachine(mMachine != nullptr ? mMachine->GetSerialNumber() : std::string(),
                                mMachine != nullptr ? mMachine->GetTechnicianType() : 0);
    mInternetUpdate->SetPackageKey(mPackageKey);
    // Looks at mQuit when it is called, not now, so a later SetQuit still counts.
    mInternetUpdate->SetQuit([this] {
        if (mQuit) {
            mQuit();
        } else {
            QCoreApplication::quit();
        }
    });
    mInternetUpdate->SetNotice([this](const char* key) {
        mTexts.ShowBox(key, NMessageBox::kOk | NMessageBox::kIconWarning);
    });
    // The backup behind the wait form; the upload sends the archive it wrote.
    mInternetUpdate->SetBackupRoutine(
        [this] { return BackupSystemClick(false) ? mLastBackup.archivePath : std::string(); });
    // The dialog shows first and logs in under its own wait, which Close cancels; a failed
    // login is reported and closes it.
    mInternetUpdate->Open();
    FocusStatusBar();
}
