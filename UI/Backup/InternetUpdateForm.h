#pragma once
// The internet update dialog. Against the maker's update server (FTP) it lists the software
// versions published there, shows the description of the chosen one, downloads its installer and
// hands the machine over to it; and it uploads a fresh system backup into the machine's own
// folder on the server.
//
// Every transfer runs on a worker while the dialog keeps painting and, once it shows, takes
// input: Close (Escape, the close box) cancels the transfer under way and closes the dialog. The
// progress bar follows the transfer at most ten times a second. Opened from the setup screen the
// dialog shows first and then logs in and fetches the version list, so that Close cancels a
// login to a server that does not answer as well; a failed login is reported and closes the
// dialog. An empty list says why. The version files are fetched afresh into a folder of
// their own and read there; an installer name the server gives is taken only as a plain file
// name, and an installer runs only when its signature verifies against the maker's key. The
// upload sends the archive the backup routine wrote, under that archive's own name.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Backup/SignedPackage.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Settings/UpdateServer.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/devices/NFtpDirectory.h"

class CLanguage;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QCheckBox;

// One offered version.
struct FtpUpdateFileStruct {
    std::string Description;
    std::string Filename;
    std::string Version;
};

class TInternetUpdateForm : public QDialog, public NObserver {
public:
    static constexpr const char* kSection = "Internet Update";
    static constexpr const char* kErrorSource = "UI\\InternetUpdateUnit.cpp";
    // The server's folders: the login folder's "Tarvo", its "software" for the version files and
    // installers, and per machine "SN<serial>/backups" for the backups.
    static constexpr const char* kRootFolder = "Tarvo";
    static constexpr const char* kSoftwareFolder = "software";
    static constexpr const char* kBackupsFolder = "backups";
    static constexpr int32_t kErrorConnection = 70000;
    static constexpr int32_t kErrorFile = 70002;
    static constexpr int32_t kErrorNoSerial = 70003;
    static constexpr uint32_t kProgressMs = 100;

    // Runs the system backup; answers the path of the archive it wrote (relative to the data
    // folder, "backups/TarvoBackup_..._SN1234.zip"), empty when it wrote none.
    using TBackupRoutine = std::function<std::string()>;

    explicit TInternetUpdateForm(CLanguage* language, QWidget* owner = nullptr);
    ~TInternetUpdateForm() override;
    // Shown modally; a Close while a transfer ran hides the dialog at once and ends here.
    int exec() override;
    // Shown modally as the setup screen opens it: once it is on the screen it logs in with the
    // download account (ConnectDownload) under its own wait, then lists the versions. A failed
    // login is reported as ConnectDownload reports it and then closes the dialog; a Close
    // meanwhile cancels the login, reports nothing and leaves no connection.
    int Open();

    // Deployment values; set before ConnectDownload.
    void SetServer(const TUpdateServer& server) { mServer = server; }
    // The machine's serial number and technician type, as the opener reads them.
    void SetMachine(std::string serial, int32_t technicianType) {
        mSerial = std::move(serial);
        mTechnicianType = technicianType;
    }
    // The key installers must be signed with (default: the maker's).
    void SetPackageKey(const NPackage::TKey& key) { mPackageKey = key; }
    // Ends the program after the hand-over to an installer.
    void SetQuit(std::function<void()> quit) { mQuit = std::move(quit); }
    // Tells the operator why an installer did not run: "MSG_PACKAGE_REFUSED" (its signature did
    // not verify) or "MSG_INSTALLER_NOT_STARTED", and why a login failed where the cause is the
    // server's certificate or plain FTP ("MSG_UPDATE_CERTIFICATE_UNTRUSTED", "..._EXPIRED",
    // "..._OTHER_NAME", "MSG_UPDATE_PLAIN_REFUSED"); the keys of the opener's message boxes.
    void SetNotice(std::function<void(const char* key)> notice) { mNotice = std::move(notice); }
    // Where private folders are made (default: the data folder's "temp").
    void SetTempFolder(std::string folder) { mTempFolder = std::move(folder); }

    // Logs in with the download account and enters "Tarvo/software"; a failure is reported
    // (70000) and answers false.
    bool ConnectDownload();
    bool ConnectUpload();
    void SetBackupRoutine(TBackupRoutine routine) { mBackupRoutine = std::move(routine); }
    void RegisterTexts();

    // Fetches the version files and fills the list.
    void RefreshVersions();
    void SoftwareVersionListBoxClick();
    // Downloads the chosen version's installer and its signature into a folder of its own;
    // hands over to it when the signature verifies. True when it handed over.
    bool DownloadButtonClick();
    // Makes a backup and uploads it into "SN<serial>/backups"; true when it was uploaded.
    bool UploadButtonClick();
    void CloseButtonClick();

    // The observer of the two connections (any thread).
    void Update(NObservable* source, NHint hint) override;

    // The number of points decides: 0 points class 0, 1 point class 1, 2 points class 1 when the
    // last part is "0" or "00" and 2 otherwise, 3 or more points class 3.
    static int ClassifyVersion(const std::string& version);
    // By version text descending, character by character without regard to case; stable.
    static void SortVersions(std::vector<FtpUpdateFileStruct>& versions);

    const std::vector<FtpUpdateFileStruct>& Versions() const { return mVersions; }
    QListWidget* VersionList() const { return mVersionList; }
    QTextEdit* DescriptionEdit() const { return mDescription; }
    QPushButton* CloseButton() const { return mCloseButton; }
    QProgressBar* ProgressBar() const { return mProgress; }
    QLabel* UploadCompleteLabel() const { return mUploadComplete; }
    bool IsDownloadConnected() const { return mDownloadConnected; }
    bool IsUploadConnected() const { return mUploadConnected; }
    NFtpDirectory* UploadConnection() const { return mUpload.get(); }
    NFtpDirectory* DownloadConnection() const { return mDownload.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    bool Connect(std::unique_ptr<NFtpDirectory>& connection, bool& connected,
                 const std::string& user, const std::string& password, const char* account);
    void Drop(std::unique_ptr<NFtpDirectory>& connection, bool& connected);
    // Runs `work` on a worker while the dialog keeps its events going; its buttons are disabled
    // meanwhile.
    void RunOnWorker(const std::function<void()>& work);
    // Ends the transfers under way (Close, Escape or the close box while one runs); the dialog
    // closes once the worker has returned, and no failure of theirs is reported.
    void CancelTransfers();
    // Closes the dialog as Close does once no worker runs, if a close was asked for meanwhile.
    void CloseAfterWork();
    // Run once the dialog shows: the login Open asked for, then the version list.
    void AfterShow();
    // The notice that names a failed login's cause, where one does ("MSG_UPDATE_..."); none
    // for the rest, which the error catalogue's message covers.
    static const char* CauseNotice(NFtpDirectory::TFailure kind);
    bool EnterMachineFolder(const std::string& folder);
    bool UploadBackupArchive();
    void ResetView();
    void Report(int32_t number, int line);
    void Notice(const char* key);
    std::string MakePrivateFolder(const char* what);

    CLanguage* mLanguage;
    TItemList mItems;
    TUpdateServer mServer;
    std::unique_ptr<NFtpDirectory> mDownload;
    std::unique_ptr<NFtpDirectory> mUpload;
    bool mDownloadConnected = false;
    bool mUploadConnected = false;
    TBackupRoutine mBackupRoutine;
    std::vector<FtpUpdateFileStruct> mVersions;
    std::string mSerial;
    int32_t mTechnicianType = 0;
    NPackage::TKey mPackageKey = NPackage::BuiltInKey();
    std::function<void()> mQuit;
    std::function<void(const char* key)> mNotice;
    std::string mTempFolder;
    // The workers under way (one, or one within another's wait).
    int mBusy = 0;
    bool mCancelAsked = false;
    bool mCloseAfterWork = false;
    // Open asked for the login once the dialog shows.
    bool mLoginOnShow = false;
    uint32_t mLastProgress = 0;
    bool mProgressShown = false;

    QLabel* mVersionLabel = nullptr;
    QLabel* mDescriptionLabel = nullptr;
    QListWidget* mVersionList = nullptr;
    QTextEdit* mDescription = nullptr;
    QProgressBar* mProgress = nullptr;
    QPushButton* mDownloadButton = nullptr;
    QPushButton* mUploadButton = nullptr;
    QPushButton* mCloseButton = nullptr;
    QLabel* mUploadComplete = nullptr;
    QCheckBox* mAutomatic = nullptr;
    QLabel* mAutomaticLabel = nullptr;
};
