#include "UI/Backup/InternetUpdateForm.h"

#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <pugixml.hpp>
#include <thread>

#include "Misc/ProgramErrors.h"
#include "UI/Backup/HandOver.h"
#include "UI/Backup/SystemBackup.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NLog.h"
#include "src/utils/devices/NFtpDirectory.h"

namespace fs = std::filesystem;

namespace {

const NLogSource& UpdateLog() {
    static const NLogSource source("InternetUpdateUnit");
    return source;
}

constexpr int kFailure = 1;
constexpr int kInfo = 3;

// The three values of a version file ("root/build/version", "description", "filename"); false
// when the file is no such document.
bool ReadVersionFile(const std::string& path, FtpUpdateFileStruct& entry) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) {
        return false;
    }
    const pugi::xml_node build = document.child("root").child("build");
    if (!build) {
        return false;
    }
    entry.Version = build.child("version").text().as_string();
    entry.Description = build.child("description").text().as_string();
    entry.Filename = build.child("filename").text().as_string();
    return !entry.Version.empty();
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

TInternetUpdateForm::TInternetUpdateForm(CLanguage* language, QWidget* owner)
    : QDialog(owner), mLanguage(language), mTempFolder(NFolders::kTemp) {
    setObjectName("InternetUpdateForm");
    setWindowTitle("Internet Update");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(496, 432);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);

    mVersionLabel = new QLabel("Software Version", this);
    mVersionLabel->setObjectName("SoftwareVersionLabel");
    mVersionLabel->setGeometry(8, 8, 180, 20);
    mVersionList = new QListWidget(this);
    mVersionList->setObjectName("SoftwareVersionListBox");
    mVersionList->setGeometry(8, 32, 180, 292);
    mVersionList->setSelectionMode(QAbstractItemView::SingleSelection);
    mDescriptionLabel = new QLabel("Description", this);
    mDescriptionLabel->setObjectName("DescriptionLabel");
    mDescriptionLabel->setGeometry(200, 8, 288, 20);
    mDescription = new QTextEdit(this);
    mDescription->setObjectName("DescriptionEdit");
    mDescription->setGeometry(200, 32, 288, 292);
    mDescription->setReadOnly(true);
    mDescription->setAcceptRichText(false);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName("ProgressBar1");
    mProgress->setGeometry(8, 334, 480, 20);
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    mProgress->setTextVisible(false);
    mAutomatic = new QCheckBox(this);
    mAutomatic->setObjectName("CheckBox1");
    mAutomatic->setGeometry(8, 360, 20, 20);
    mAutomatic->hide();
    mAutomaticLabel = new QLabel("Automatically Update", this);
    mAutomaticLabel->setObjectName("AutomaticUpdateLabel");
    mAutomaticLabel->setGeometry(32, 360, 218, 20);
    mUploadComplete = new QLabel("Upload Complete!", this);
    mUploadComplete->setObjectName("UploadCompLabel");
    mUploadComplete->setGeometry(256, 360, 232, 20);
    mUploadComplete->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mUploadComplete->hide();
    mDownloadButton = new QPushButton("Download And Install Update", this);
    mDownloadButton->setObjectName("DownloadButton");
    mDownloadButton->setGeometry(8, 386, 204, 40);
    mUploadButton = new QPushButton("Upload Backup", this);
    mUploadButton->setObjectName("UploadButton");
    mUploadButton->setGeometry(220, 386, 140, 40);
    mCloseButton = new QPushButton("Close", this);
    mCloseButton->setObjectName("CloseButton");
    mCloseButton->setGeometry(368, 386, 120, 40);
    for (QPushButton* button : {mDownloadButton, mUploadButton, mCloseButton}) {
        button->setAutoDefault(false);
    }
    connect(mVersionList, &QListWidget::itemSelectionChanged, this,
            [this] { SoftwareVersionListBoxClick(); });
    connect(mDownloadButton, &QPushButton::clicked, this, [this] { DownloadButtonClick(); });
    connect(mUploadButton, &QPushButton::clicked, this, [this] { UploadButtonClick(); });
    connect(mCloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });

    mItems.push_back(new CLabelItem("LBL_SOFTWARE_VERSION", mVersionLabel, "Software Version"));
    mItems.push_back(new CLabelItem("LBL_DESCRIPTION", mDescriptionLabel, "Description"));
    mItems.push_back(new CLabelItem("LBL_UPLOAD_COMPLETE", mUploadComplete, "Upload Complete"));
    mItems.push_back(
        new CLabelItem("LBL_AUTOMATIC_UPDATE", mAutomaticLabel, "Automatically Update"));
    mItems.push_back(
        new CButtonItem("BTN_DOWNLOAD_UPDATE", mDownloadButton, "Download and Install Update"));
    mItems.push_back(new CButtonItem("BTN_UPLOAD_BACKUP", mUploadButton, "Upload Backup"));
    mItems.push_back(new CButtonItem("BTN_CLOSE", mCloseButton, "Close"));
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TInternetUpdateForm::~TInternetUpdateForm() {
    Drop(mDownload, mDownloadConnected);
    Drop(mUpload, mUploadConnected);
    CLanguage::DeleteItems(mItems);
}

void TInternetUpdateForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TInternetUpdateForm::Report(int32_t number, int line) {
    // A transfer the operator cancelled failed as asked.
    if (mCancelAsked) {
        return;
    }
    NProgramErrors::Report(number, 0, kErrorSource, line);
}

void TInternetUpdateForm::Notice(const char* key) {
    if (mNotice) {
        mNotice(key);
    }
}

// ---------------------------------------------------------------- connections

bool TInternetUpdateForm::Connect(std::unique_ptr<NFtpDirectory>& connection, bool& connected,
                                  const std::string& user, const std::string& password,
                                  const char* account) {
    Drop(connection, connected);
    connection = std::make_unique<NFtpDirectory>(mServer.host, mServer.port);
    connection->SetTempFolder(mTempFolder);
    connection->SetCaFile(mServer.caFile);
    connection->AllowPlain(mServer.allowPlain);
    connection->Attach(this);
    if (mServer.host.empty()) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "No update server is configured.");
    } else if (password.empty()) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                    "No password is configured for the %s account.", account);
    } else {
        NFtpDirectory* ftp = connection.get();
        RunOnWorker(
            [&connected, ftp, &user, &password] { connected = ftp->Connect(user, password); });
    }
    if (connected) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kInfo, "Logged in to %s with the %s account.",
                    mServer.host.c_str(), account);
        return true;
    }
    const std::string why = connection->GetFailure();
    NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                "Could not log in to the update server %s with the %s account%s%s",
                mServer.host.c_str(), account, why.empty() ? "." : ": ", why.c_str());
    const int32_t number = connection->GetErrorCode() != 0 ? connection->GetErrorCode()
                                                           : NFtpDirectory::kErrorConnection;
    const char* cause = CauseNotice(connection->GetFailureKind());
    Drop(connection, connected);
    // A login the operator cancelled failed as asked; a refused certificate or plain FTP is
    // named, with the setting that changes it.
    if (mCancelAsked) {
        return false;
    }
    if (cause != nullptr && mNotice) {
        Notice(cause);
    } else {
        Report(number, __LINE__);
    }
    return false;
}

const char* TInternetUpdateForm::CauseNotice(NFtpDirectory::TFailure kind) {
    switch (kind) {
        case NFtpDirectory::TFailure::CertificateUntrusted:
            return "MSG_UPDATE_CERTIFICATE_UNTRUSTED";
        case NFtpDirectory::TFailure::CertificateExpired:
            return "MSG_UPDATE_CERTIFICATE_EXPIRED";
        case NFtpDirectory::TFailure::CertificateOtherName:
            return "MSG_UPDATE_CERTIFICATE_OTHER_NAME";
        case NFtpDirectory::TFailure::PlainRefused:
            return "MSG_UPDATE_PLAIN_REFUSED";
        default:
            return nullptr;
    }
}

void TInternetUpdateForm::Drop(std::unique_ptr<NFtpDirectory>& connection, bool& connected) {
    if (connection == nullptr) {
        connected = false;
        return;
    }
    if (connected) {
        connection->Disconnect();
    }
    connected = false;
    connection->DetachAndWait(this);
    connection.reset();
}

bool TInternetUpdateForm::ConnectDownload() {
    if (!Connect(mDownload, mDownloadConnected, mServer.downloadUser, mServer.downloadPassword,
                 "download")) {
        return false;
    }
    NFtpDirectory* ftp = mDownload.get();
    bool entered = false;
    RunOnWorker([ftp, &entered] {
        entered = ftp->SetDirectory(kRootFolder) && ftp->SetDirectory(kSoftwareFolder);
    });
    if (!entered) {
        // The version list then stays empty.
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                    "The update server has no folder %s/%s.", kRootFolder, kSoftwareFolder);
    }
    return true;
}

bool TInternetUpdateForm::ConnectUpload() {
    if (!Connect(mUpload, mUploadConnected, mServer.uploadUser, mServer.uploadPassword, "upload")) {
        return false;
    }
    NFtpDirectory* ftp = mUpload.get();
    bool entered = false;
    RunOnWorker([ftp, &entered] { entered = ftp->SetDirectory(kRootFolder); });
    if (!entered) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "The update server has no folder %s.",
                    kRootFolder);
    }
    return true;
}

// ---------------------------------------------------------------- the worker and progress

void TInternetUpdateForm::RunOnWorker(const std::function<void()>& work) {
    if (mCancelAsked) {
        return;
    }
    // Counted: a worker's wait may run another (a queued refresh), and the dialog is busy until
    // the outermost has returned.
    ++mBusy;
    const bool downloadEnabled = mDownloadButton->isEnabled();
    // Close stays: it cancels.
    for (QPushButton* button : {mDownloadButton, mUploadButton}) {
        button->setEnabled(false);
    }
    mLastProgress = GetMilliseconds();
    mProgressShown = false;
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Once the dialog shows (modal) it takes input, so that Close cancels; a caller that runs a
    // transfer with the dialog hidden keeps the screens behind it from taking any meanwhile.
    loop.exec(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker.join();
    // The last progress reported, now that no worker posts any more.
    QCoreApplication::sendPostedEvents(this);
    if (--mBusy > 0) {
        return;
    }
    mDownloadButton->setEnabled(downloadEnabled);
    mUploadButton->setEnabled(true);
    mCloseButton->setEnabled(true);
    if (mCloseAfterWork) {
        QMetaObject::invokeMethod(
            this, [this] { CloseAfterWork(); }, Qt::QueuedConnection);
    }
}

void TInternetUpdateForm::CloseAfterWork() {
    if (mCloseAfterWork && mBusy == 0) {
        mCloseAfterWork = false;
        CloseButtonClick();
    }
}

int TInternetUpdateForm::exec() {
    const int result = QDialog::exec();
    // A close asked for while a transfer ran ends here at the latest, once the worker is back.
    CloseAfterWork();
    return result;
}

int TInternetUpdateForm::Open() {
    mLoginOnShow = true;
    const int result = exec();
    mLoginOnShow = false;
    return result;
}

void TInternetUpdateForm::AfterShow() {
    if (!isVisible() || mCancelAsked) {
        return;
    }
    if (mLoginOnShow) {
        mLoginOnShow = false;
        if (!ConnectDownload()) {
            // Reported (or cancelled, and the dialog goes once the worker is back): nothing to
            // list.
            if (!mCancelAsked && isVisible()) {
                CloseButtonClick();
            }
            return;
        }
        if (!isVisible() || mCancelAsked) {
            return;
        }
    }
    RefreshVersions();
}

void TInternetUpdateForm::CancelTransfers() {
    if (!mCancelAsked) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kInfo, "The transfer was cancelled.");
    }
    mCancelAsked = true;
    mCloseAfterWork = true;
    for (NFtpDirectory* ftp : {mDownload.get(), mUpload.get()}) {
        if (ftp != nullptr) {
            ftp->Cancel();
        }
    }
    // The dialog goes at once; its connections go when the worker has returned.
    setResult(QDialog::Rejected);
    hide();
}

void TInternetUpdateForm::Update(NObservable* source, NHint /*hint*/) {
    NFtpDirectory* connection = nullptr;
    if (mDownload != nullptr && source == mDownload.get()) {
        connection = mDownload.get();
    } else if (mUpload != nullptr && source == mUpload.get()) {
        connection = mUpload.get();
    }
    if (connection == nullptr) {
        return;
    }
    const int percent = static_cast<int>(connection->GetProgressPercent());
    // At most ten times a second, and always the end of a transfer.
    const uint32_t now = GetMilliseconds();
    if (mProgressShown && percent < 100 && now - mLastProgress < kProgressMs) {
        return;
    }
    mProgressShown = true;
    mLastProgress = now;
    QPointer<QProgressBar> bar(mProgress);
    QMetaObject::invokeMethod(
        this,
        [bar, percent] {
            if (bar != nullptr) {
                bar->setValue(percent);
            }
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- showing and closing

void TInternetUpdateForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    for (QPushButton* button : {mDownloadButton, mUploadButton, mCloseButton}) {
        NControls::WrapCaption(button);
    }
    // A translated label wider than its place takes a smaller font.
    CLanguage::FitCaptions(mItems);
    QDialog::showEvent(event);
    // Logged in and fetched once the dialog is on the screen, so that Close can cancel them.
    QMetaObject::invokeMethod(
        this, [this] { AfterShow(); }, Qt::QueuedConnection);
}

void TInternetUpdateForm::closeEvent(QCloseEvent* event) {
    // Not while a transfer runs (the worker holds the connection): it is cancelled, and the
    // dialog closes when the worker has returned.
    if (mBusy) {
        CancelTransfers();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TInternetUpdateForm::done(int result) {
    if (mBusy) {
        CancelTransfers();
        return;
    }
    ResetView();
    mBackupRoutine = nullptr;
    mCancelAsked = false;
    mCloseAfterWork = false;
    QDialog::done(result);
}

void TInternetUpdateForm::ResetView() {
    mVersionList->clear();
    mVersions.clear();
    mDescription->clear();
    mProgress->setValue(0);
    mUploadComplete->hide();
    repaint();
}

void TInternetUpdateForm::CloseButtonClick() {
    if (mBusy) {
        CancelTransfers();
        return;
    }
    Drop(mDownload, mDownloadConnected);
    Drop(mUpload, mUploadConnected);
    reject();
}

// ---------------------------------------------------------------- versions

int TInternetUpdateForm::ClassifyVersion(const std::string& version) {
    const auto points = std::count(version.begin(), version.end(), '.');
    if (points <= 1) {
        return static_cast<int>(points);
    }
    if (points == 2) {
        const std::string last = version.substr(version.rfind('.') + 1);
        return last == "0" || last == "00" ? 1 : 2;
    }
    return 3;
}

void TInternetUpdateForm::SortVersions(std::vector<FtpUpdateFileStruct>& versions) {
    std::stable_sort(versions.begin(), versions.end(),
                     [](const FtpUpdateFileStruct& a, const FtpUpdateFileStruct& b) {
                         return std::lexicographical_compare(
                             b.Version.begin(), b.Version.end(), a.Version.begin(), a.Version.end(),
                             [](char x, char y) {
                                 return std::tolower(static_cast<unsigned char>(x)) <
                                        std::tolower(static_cast<unsigned char>(y));
                             });
                     });
}

void TInternetUpdateForm::RefreshVersions() {
    std::vector<std::string> names;
    std::string folder;
    // Why the list is empty, shown in the description when it is.
    std::string why = "Not connected to the update server.";
    if (mDownload != nullptr && mDownloadConnected) {
        NFtpDirectory* ftp = mDownload.get();
        const std::string before = ftp->GetFailure();
        RunOnWorker([ftp, &names] { names = ftp->FetchXmlFiles(); });
        folder = ftp->GetFetchFolder();
        why = ftp->GetFailure() != before && !ftp->GetFailure().empty()
                  ? "The versions could not be fetched: " + ftp->GetFailure()
                  : "The update server offers no version.";
        // The bar follows the installer's download and the backup's upload, not the version
        // files'.
        mProgress->setValue(0);
    }
    mVersions.clear();
    for (const std::string& name : names) {
        FtpUpdateFileStruct entry;
        if (!ReadVersionFile((fs::path(folder) / name).string(), entry)) {
            NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                        "The version file %s is no version document; left out.", name.c_str());
            continue;
        }
        // The installer's name is the server's: a plain file name or nothing.
        if (!NBackup::IsPlainName(entry.Filename)) {
            NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                        "The version file %s names the installer \"%s\", no plain file name; "
                        "left out.",
                        name.c_str(), entry.Filename.c_str());
            continue;
        }
        if (mTechnicianType > 0 || ClassifyVersion(entry.Version) <= 1) {
            mVersions.push_back(std::move(entry));
        }
    }
    if (!names.empty() && !folder.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    SortVersions(mVersions);
    mVersionList->clear();
    mDescription->clear();
    for (const FtpUpdateFileStruct& entry : mVersions) {
        mVersionList->addItem(Text(entry.Version));
    }
    if (mVersions.empty()) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "No version listed: %s", why.c_str());
        mDescription->setPlainText(Text(why));
    }
}

void TInternetUpdateForm::SoftwareVersionListBoxClick() {
    const int row = mVersionList->currentRow();
    if (row < 0 || row >= static_cast<int>(mVersions.size()) ||
        !mVersionList->item(row)->isSelected()) {
        return;
    }
    mDescription->setPlainText(Text(mVersions[static_cast<size_t>(row)].Description));
}

// ---------------------------------------------------------------- download and hand-over

std::string TInternetUpdateForm::MakePrivateFolder(const char* what) {
    std::error_code ec;
    fs::create_directories(mTempFolder, ec);
    std::string pattern = (fs::path(mTempFolder) / (std::string(what) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "Unable to create a folder in %s.",
                    mTempFolder.c_str());
        return std::string();
    }
    return pattern;
}

bool TInternetUpdateForm::DownloadButtonClick() {
    mProgress->setValue(0);
    mUploadComplete->hide();
    repaint();
    const int row = mVersionList->currentRow();
    if (row < 0 || row >= static_cast<int>(mVersions.size()) ||
        !mVersionList->item(row)->isSelected() || mDownload == nullptr) {
        return false;
    }
    const FtpUpdateFileStruct entry = mVersions[static_cast<size_t>(row)];
    const std::string folder = MakePrivateFolder("installer");
    if (folder.empty()) {
        Report(kErrorFile, __LINE__);
        return false;
    }
    const std::string package = (fs::path(folder) / entry.Filename).string();
    const std::string signature = package + NPackage::kSignatureEnding;
    NFtpDirectory* ftp = mDownload.get();
    bool downloaded = false;
    RunOnWorker([ftp, &entry, &package, &signature, &downloaded] {
        for (const auto& [remote, local] :
             {std::pair{entry.Filename, package},
              std::pair{entry.Filename + NPackage::kSignatureEnding, signature}}) {
            NFileWriter writer(local, kFileBinary);
            writer.Open();
            downloaded = writer.IsOpen() && ftp->Download(remote, writer) && writer.Flush();
            if (!downloaded) {
                return;
            }
        }
    });
    NPackage::TStaged staged;
    std::string error;
    if (mCancelAsked) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return false;
    }
    if (downloaded) {
        staged = NPackage::Stage(package, (fs::path(mTempFolder) / "update").string(), mPackageKey,
                                 error);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!downloaded) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "The download of %s failed.",
                    entry.Filename.c_str());
        Report(ftp->GetErrorCode() != 0 ? ftp->GetErrorCode() : kErrorFile, __LINE__);
        return false;
    }
    if (!staged.IsStaged()) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "Update refused: %s.", error.c_str());
        Notice("MSG_PACKAGE_REFUSED");
        return false;
    }
    const NHandOver::TStarted started =
        NHandOver::StartFile(staged.Descriptor(), staged.Path(), {});
    if (!started.started) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "The installer was not started: %s.",
                    started.error.c_str());
        Notice("MSG_INSTALLER_NOT_STARTED");
        return false;
    }
    NLog::Write(UpdateLog(), NLogCategory::Ui, kInfo, "Installing %s %s; the program ends.",
                entry.Version.c_str(), staged.Path().c_str());
    if (mQuit) {
        mQuit();
    } else {
        QCoreApplication::quit();
    }
    return true;
}

// ---------------------------------------------------------------- backup upload

bool TInternetUpdateForm::EnterMachineFolder(const std::string& folder) {
    NFtpDirectory* ftp = mUpload.get();
    bool entered = false;
    RunOnWorker([ftp, &folder, &entered] {
        const std::string root = std::string("/") + kRootFolder;
        if (!ftp->SetDirectory(root)) {
            return;
        }
        if (!ftp->SetDirectory(folder) &&
            !(ftp->CreateDirectory(folder) && ftp->SetDirectory(folder))) {
            return;
        }
        entered = ftp->SetDirectory(kBackupsFolder) ||
                  (ftp->CreateDirectory(kBackupsFolder) && ftp->SetDirectory(kBackupsFolder));
    });
    return entered;
}

bool TInternetUpdateForm::UploadButtonClick() {
    mUploadComplete->hide();
    repaint();
    if (!mUploadConnected && !ConnectUpload()) {
        return false;
    }
    // The serial number names a folder on the server: a plain name, and assigned.
    if (mSerial == "0000" || mSerial.empty() || !NBackup::IsPlainName(mSerial)) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                    "No backup upload without a serial number (\"%s\").", mSerial.c_str());
        Report(kErrorNoSerial, __LINE__);
        return false;
    }
    const std::string folder = "SN" + mSerial;
    bool uploaded = false;
    const bool entered = EnterMachineFolder(folder);
    if (mCancelAsked) {
        return false;
    }
    if (!entered) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure,
                    "The folder %s/%s/%s could not be entered or made on the update server.",
                    kRootFolder, folder.c_str(), kBackupsFolder);
        Report(mUpload->GetErrorCode() != 0 ? mUpload->GetErrorCode() : kErrorFile, __LINE__);
    } else {
        uploaded = UploadBackupArchive();
    }
    if (uploaded) {
        mUploadComplete->show();
    }
    // Back to the root folder, by its name.
    NFtpDirectory* ftp = mUpload.get();
    if (ftp != nullptr) {
        RunOnWorker([ftp] { ftp->SetDirectory(std::string("/") + kRootFolder); });
    }
    return uploaded;
}

bool TInternetUpdateForm::UploadBackupArchive() {
    const std::string archive = mBackupRoutine ? mBackupRoutine() : std::string();
    if (mCancelAsked || mUpload == nullptr) {
        return false;
    }
    const std::string name = fs::path(archive).filename().string();
    if (archive.empty() || !NBackup::IsArchiveName(name)) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "No backup archive to upload%s%s.",
                    archive.empty() ? "" : ": ", archive.c_str());
        Report(kErrorFile, __LINE__);
        return false;
    }
    // The archive the backup wrote, read from the backups folder under its own name.
    const std::string local = (fs::path(NFolders::kBackups) / name).string();
    NFileReader reader(local, kFileBinary);
    reader.Open();
    NFtpDirectory* ftp = mUpload.get();
    bool uploaded = false;
    RunOnWorker([ftp, &reader, &name, &uploaded] {
        uploaded = reader.IsOpen() && ftp->Upload(reader, name);
    });
    reader.Close();
    if (!uploaded) {
        NLog::Write(UpdateLog(), NLogCategory::Ui, kFailure, "The upload of %s failed.",
                    local.c_str());
        Report(ftp->GetErrorCode() != 0 ? ftp->GetErrorCode() : kErrorFile, __LINE__);
        return false;
    }
    NLog::Write(UpdateLog(), NLogCategory::Ui, kInfo, "Uploaded %s to the update server.",
                name.c_str());
    return true;
}
