// The setup screen's Save / Restore commands: the system backup and the restore.

#include <QApplication>
#include <QLabel>
#include <algorithm>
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
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Statusscreen.h"
#include "src/job/NJob.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/devices/NTopWindows.h"
#include "src/utils/devices/NUsbDrive.h"

namespace {

const NLogSource& BackupLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

NBackup::TStamp LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

void ShowBox(CTextItem* item, uint32_t flags) {
    if (auto* box = dynamic_cast<CMsgBox*>(item)) {
        box->Show(flags);
    }
}

}  // namespace

bool TSetupForm::BackupSystemClick(bool fromButton) {
    NBackup::TRequest request;
    request.copyFolder = NUtils::FindUsbDrive();
    if (request.copyFolder.empty() && fromButton) {
        ShowBox(FindItem("MSG_NO_EXTERNAL_DRIVE"),
                NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    // What the backup takes of the job and the machine is read here, on the screens' thread.
    request.stamp = mBackupClock ? mBackupClock() : LocalNow();
    if (mContext.session != nullptr) {
        const NJob& job = mContext.session->Job();
        request.job = {job.GetNumber(), job.GetManufacturer(), job.GetModel(), job.GetEyeSize()};
    }
    if (mMachine != nullptr) {
        request.serial = mMachine->GetSerialNumber();
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Backing up the system.");
    TStatusForm* wait = mContext.waitForm;
    if (wait == nullptr) {
        mLastBackup = NBackup::Run(request);
    } else {
        if (auto* text = dynamic_cast<CStringItem*>(FindItem("STR_BACKING_UP_SYSTEM_FILES"))) {
            wait->GetStatus()->setText(text->GetText());
        }
        TStatusThread worker(wait);
        worker.SetCallback(
            [this, &request](TStatusThread&) { mLastBackup = NBackup::Run(request); });
        worker.Resume();
        wait->exec();
    }
    if (!mLastBackup.archived) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The backup failed: %s.",
                    mLastBackup.error.c_str());
        ShowBox(FindItem("MSG_UNABLE_TO_BACKUP"), NMessageBox::kOk | NMessageBox::kIconInformation);
    } else if (mLastBackup.copyTried && !mLastBackup.copied) {
        ShowBox(FindItem("MSG_BACKUP_NOT_COPIED"), NMessageBox::kOk | NMessageBox::kIconWarning);
    } else {
        NLog::Write(BackupLog(), NLogCategory::Ui, 3, "The system was backed up to %s%s.",
                    mLastBackup.archivePath.c_str(), mLastBackup.copied ? " and the drive" : "");
    }
    if (fromButton) {
        GetStatusBar()->setFocus();
    }
    NBackup::Prune(NFolders::kBackups);
    return mLastBackup.archived;
}

bool TSetupForm::PassAccessLock() {
    GetStatusBar()->setFocus();
    return HasAccess();
}

void TSetupForm::SaveShownSettings() {
    CLanguage::StoreItems(mItems);
    if (!Settings().Save()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
}

void TSetupForm::RevertixClick() {
    if (!PassAccessLock()) {
        return;
    }
    TRestoreBackupForm chooser(mContext.Language(), this);
    if (!chooser.FindBackups()) {
        ShowBox(FindItem("MSG_NO_BACKUP_FOUND"), NMessageBox::kOk | NMessageBox::kIconInformation);
        return;
    }
    // The settings on disk are what the screen shows before anything is handed over.
    SaveShownSettings();
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    const std::string archive = chooser.GetSelectedBackup();
    const NHandOver::TStarted started = NHandOver::Start(mRestoreProgram, {archive});
    if (!started.started) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The restore was not started: %s.",
                    started.error.c_str());
        ShowBox(FindItem("MSG_RESTORE_NOT_STARTED"), NMessageBox::kOk | NMessageBox::kIconWarning);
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
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), kind))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Copies a job file into "jobs/" under a temporary name and renames it into place.
bool CopyJob(const std::string& from, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(NFolders::kJobs, ec);
    const std::string target = std::string(NFolders::kJobs) + "/" + name;
    const std::string partial = target + ".partial";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(partial, target, ec);
    }
    if (ec) {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace

void TSetupForm::UpdateSoftwareClick() {
    if (!PassAccessLock()) {
        return;
    }
    SaveShownSettings();
    const std::string drive = NUtils::FindUsbDrive();
    if (drive.empty()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Update: no USB drive.");
        return;
    }
    TUpdateSoftwareForm chooser(mContext.Language(), this);
    const bool installers = chooser.FindInstallers(drive);
    int failed = 0;
    const std::vector<std::string> frames = FilesOf(drive + "/Frames", ".frame");
    for (const std::string& name : frames) {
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
        ShowBox(FindItem("MSG_FRAMES_ADDED"), NMessageBox::kOk);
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
        ShowBox(FindItem("MSG_JOBS_ADDED"), NMessageBox::kOk);
    }
    if (failed > 0) {
        ShowBox(FindItem("MSG_IMPORT_FAILED"), NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    if (!installers && frames.empty() && jobs.empty()) {
        ShowBox(FindItem("MSG_SOFTWARE_NOT_UPDATED"), NMessageBox::kOk);
    }
    if (!installers || chooser.exec() != QDialog::Accepted) {
        return;
    }
    std::string error;
    const NPackage::TStaged staged =
        NPackage::Stage(chooser.GetSelectedInstaller(), std::string(NFolders::kTemp) + "/update",
                        mPackageKey, error);
    if (!staged.IsStaged()) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Update refused: %s.", error.c_str());
        ShowBox(FindItem("MSG_PACKAGE_REFUSED"), NMessageBox::kOk | NMessageBox::kIconWarning);
        return;
    }
    // Started from the descriptor it was verified from.
    const NHandOver::TStarted started =
        NHandOver::StartFile(staged.Descriptor(), staged.Path(), {});
    if (!started.started) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "The installer was not started: %s.",
                    started.error.c_str());
        ShowBox(FindItem("MSG_INSTALLER_NOT_STARTED"),
                NMessageBox::kOk | NMessageBox::kIconWarning);
        return;
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Installing %s; the program ends.",
                staged.Path().c_str());
    if (mQuit) {
        mQuit();
    } else {
        QCoreApplication::quit();
    }
}

bool TSetupForm::LaunchRemoteSupportClick() {
    GetStatusBar()->setFocus();
    const std::string& program = mLinks.remoteSupport;
    std::error_code ec;
    if (program.empty() || !std::filesystem::exists(program, ec)) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 2, "No remote-support program%s%s.",
                    program.empty() ? "" : " at ", program.c_str());
        return false;
    }
    if (!HasAccess()) {
        return false;
    }
    // In a process group of its own: what it starts counts as the program, also once a
    // launcher has ended.
    const NHandOver::TStarted started = NHandOver::Start(program, {}, true);
    if (!started.started) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Remote support was not started: %s.",
                    started.error.c_str());
        ShowBox(FindItem("MSG_REMOTE_NOT_STARTED"), NMessageBox::kOk | NMessageBox::kIconWarning);
        return false;
    }
    // Without a program of its own to wait for, the started program runs while its process or
    // one it started runs (a script's process is its shell's).
    const bool ownProcess = mLinks.remoteSupportProcess.empty();
    const std::string sought = ownProcess ? std::filesystem::path(program).filename().string()
                                          : mLinks.remoteSupportProcess;
    enum class TOutcome { Up, Ended, TimedOut };
    TOutcome outcome = TOutcome::TimedOut;
    const auto wait = [&outcome, &sought, ownProcess, pid = started.pid] {
        constexpr uint32_t kPollMs = 100;
        // A launcher may end just after starting the program it launches: once it has ended,
        // the program has this long to appear.
        constexpr uint32_t kAfterEndMs = 5000;
        uint32_t endedAt = 0;
        bool ended = false;
        bool listMissing = false;
        for (uint32_t waited = 0; waited < kRemoteSupportWaitMs; waited += kPollMs) {
            // Up once a top-level window of the program exists, hidden or not (while no other
            // process is named, of any process of its own group); where the desktop lists no
            // windows, once the program (or a process of its group) runs.
            const NTopWindows::TAnswer window = ownProcess
                                                    ? NTopWindows::FindTopWindowOfGroup(pid, false)
                                                    : NTopWindows::FindTopWindow(sought, false);
            if (window == NTopWindows::TAnswer::NoList && !listMissing) {
                listMissing = true;
                NLog::Write(BackupLog(), NLogCategory::Ui, 3,
                            "The desktop lists no windows: remote support is up once %s runs.",
                            sought.c_str());
            }
            if (window == NTopWindows::TAnswer::Found ||
                (window == NTopWindows::TAnswer::NoList &&
                 (NHandOver::IsProgramRunning(sought) ||
                  (ownProcess && NHandOver::IsGroupRunning(pid))))) {
                outcome = TOutcome::Up;
                return;
            }
            if (!ended && NHandOver::HasEnded(pid)) {
                ended = true;
                endedAt = waited;
            }
            if (ended && waited - endedAt >= kAfterEndMs) {
                outcome = TOutcome::Ended;
                return;
            }
            NUtils::NClock::Sleep(kPollMs);
        }
    };
    TStatusForm* form = mContext.waitForm;
    if (form == nullptr) {
        wait();
    } else {
        if (auto* text = dynamic_cast<CStringItem*>(FindItem("STR_LAUNCHING_REMOTE_ACCESS"))) {
            form->GetStatus()->setText(text->GetText());
        }
        TStatusThread worker(form);
        worker.SetCallback([&wait](TStatusThread&) { wait(); });
        worker.Resume();
        form->exec();
    }
    if (outcome == TOutcome::Up) {
        NLog::Write(BackupLog(), NLogCategory::Ui, 3, "Remote support is up.");
        return true;
    }
    NLog::Write(BackupLog(), NLogCategory::Ui, 1, "Remote support %s before %s ran.",
                outcome == TOutcome::Ended ? "ended" : "timed out", sought.c_str());
    ShowBox(FindItem("MSG_REMOTE_NOT_STARTED"), NMessageBox::kOk | NMessageBox::kIconWarning);
    return false;
}

void TSetupForm::InternetUpdateButtonClick() {
    if (!PassAccessLock()) {
        return;
    }
    // The settings on disk are what the screen shows before an installer may take over.
    SaveShownSettings();
    if (mInternetUpdate == nullptr) {
        mInternetUpdate = new TInternetUpdateForm(mContext.Language(), this);
    }
    mInternetUpdate->SetServer(mLinks.updateServer);
    mInternetUpdate->SetMachine(mMachine != nullptr ? mMachine->GetSerialNumber() : std::string(),
                                mMachine != nullptr ? mMachine->GetTechnicianType() : 0);
    mInternetUpdate->SetPackageKey(mPackageKey);
    mInternetUpdate->SetQuit([this] {
        if (mQuit) {
            mQuit();
        } else {
            QCoreApplication::quit();
        }
    });
    mInternetUpdate->SetNotice([this](const char* key) {
        ShowBox(FindItem(key), NMessageBox::kOk | NMessageBox::kIconWarning);
    });
    if (!mInternetUpdate->ConnectDownload()) {
        return;
    }
    // The backup behind the wait form; the upload sends the archive it wrote.
    mInternetUpdate->SetBackupRoutine(
        [this] { return BackupSystemClick(false) ? mLastBackup.archivePath : std::string(); });
    mInternetUpdate->exec();
    GetStatusBar()->setFocus();
}
