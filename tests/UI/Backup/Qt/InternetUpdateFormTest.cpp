// The internet update dialog (offscreen platform) against a local FTP server with its two
// accounts: the version list's filter and order, read afresh from each refresh; installer names
// that are no plain file names left out; the download handed over only to a signed installer;
// the backup upload into the machine's folder (made when missing, a refused one failing the
// upload) under the archive's own name, serial "0000" refused; a failed login; and the layout.

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LayoutCheck.h"
#include "Misc/ProgramErrors.h"
#include "Qt/QtTestMain.h"
#include "UI/Backup/InternetUpdateForm.h"
#include "src/utils/core/NErrorHandlerBase.h"
#include "src/utils/core/NLog.h"
#include "src/utils/devices/NFtpDirectory.h"
#include "support/LocalFtpServer.h"
#include "support/LogFolder.h"
#include "support/PackageSigner.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Both passwords are searched for in the log text after a test, so each has to be a string that no
// ordinary log line would contain.
constexpr const char* kDownloadPassword = "dl-Secret#1";
constexpr const char* kUploadPassword = "up-Secret#2";

// Stands in for the program's error display: init installs it, and the reported numbers pile up in
// the order they arrive. Tests compare the whole vector, so a second report of the same failure
// breaks them just as a wrong number does.
class UpdateErrors : public NErrorHandlerBase {
public:
    UpdateErrors() : NErrorHandlerBase("", "") {}
    int Report(int32_t number, uint32_t, const char*, int32_t,
               const std::vector<NReportArg>&) override {
        codes.push_back(number);
        return 1;
    }
    std::vector<int32_t> codes;
};

// A version file as the server publishes it.
std::string VersionFile(const std::string& version, const std::string& description,
                        const std::string& filename) {
    // The value goes in unescaped, so a version, description or file name with an angle bracket or
    // an ampersand would make the file malformed instead of testing what the row is about.
    const auto element = [](const char* name, const std::string& value) {
        return std::string("<") + name + " valid=\"yes\" empty=\"no\">" + value + "</" + name + ">";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><build>" +
           element("version", version) + element("description", description) +
           element("filename", filename) + "</build></root>\n";
}

// Takes the texts from top to bottom as the dialog shows them, so a single comparison covers which
// versions are listed and in what order.
QStringList Rows(const TInternetUpdateForm& form) {
    QStringList rows;
    for (int i = 0; i < form.VersionList()->count(); ++i) {
        rows.push_back(form.VersionList()->item(i)->text());
    }
    return rows;
}

}  // namespace

class InternetUpdateFormTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each row of a data-driven one, so no row sees the files,
    // server or errors of another. The order matters: mRoot has to be set and its folders made
    // before ServerWith starts a server on it.
    void init() {
        const std::string why = testsupport::LocalFtpServer::WhyUnavailable();
        if (!why.empty()) {
            QSKIP(("No local FTP server: " + why).c_str());
        }
        // The dialog and the tests use relative paths such as "temp", "backups" and "installed".
        // With the working directory moved into the temporary folder they land there, and the old
        // directory is kept for cleanup to return to.
        mPrevious = fs::current_path();
        mData = std::make_unique<testsupport::TempDir>();
        fs::current_path(mData->Path());
        mRoot = *mData / "server";
        fs::create_directories(mRoot + "/Tarvo/software");
        mServer = ServerWith({});
        QVERIFY(mServer->IsRunning());
        // One test object serves all the tests, so codes and the quit count would otherwise carry
        // over from the test before.
        mErrors.codes.clear();
        NProgramErrors::SetHandler(&mErrors);
        mQuits = 0;
    }
    void cleanup() {
        NProgramErrors::SetHandler(nullptr);
        mServer.reset();
        // mPrevious stays empty as long as no init has got past its skip, and then there is no
        // directory to return to. The way back comes before mData is reset, so that the process
        // does not stand in the folder being removed.
        if (!mPrevious.empty()) {
            fs::current_path(mPrevious);
        }
        mData.reset();
    }

    void VersionsAreFilteredAndKeepTheirTextOrder_data() {
        QTest::addColumn<int>("technician");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("operator") << 0
                                  << QStringList{"3.9.0", "3.10.0", "3.1.00", "3.1.0", "3.1", "3"};
        QTest::newRow("technician") << 1 << QStringList{"3.9.0",   "3.10.0", "3.1.2", "3.1.00",
                                                        "3.1.0.7", "3.1.0",  "3.1",   "3"};
    }
    void VersionsAreFilteredAndKeepTheirTextOrder() {
        QFETCH(int, technician);
        QFETCH(QStringList, rows);
        int n = 0;
        // Written in mixed order as v1.xml to v8.xml, so that neither the file names nor the order
        // of writing can produce the expected rows by chance. 3.9.0 ends up in v5.xml, which is
        // rewritten further down.
        for (const char* version :
             {"3.1.0", "3.10.0", "3", "3.1.2", "3.9.0", "3.1.0.7", "3.1", "3.1.00"}) {
            WriteFile(Software("v" + std::to_string(++n) + ".xml"),
                      VersionFile(version, std::string("About ") + version,
                                  std::string("TarvoSetup-V") + version + ".run"));
        }
        // Installer names the server could steer elsewhere: left out, and logged.
        n = 0;
        // Each of these files offers version 9.0, which would sort to the very top, so a single
        // name let through changes the compared rows.
        for (const char* filename :
             {"../TarvoSetup-V9.run", "a/b.run", "..", "*.run", "x\\y.run", "tab\tname.run", ""}) {
            WriteFile(Software("hostile" + std::to_string(++n) + ".xml"),
                      VersionFile("9.0", "hostile", filename));
        }
        // XML that breaks off must add no row and must not keep the other files from being listed.
        WriteFile(Software("broken.xml"), "<root><build>");
        testsupport::LogFolder logs;
        auto form = MakeForm(technician);
        QVERIFY(form->ConnectDownload());
        form->RefreshVersions();
        QCOMPARE(Rows(*form), rows);
        QCOMPARE(form->ProgressBar()->value(), 0);  // nothing downloaded yet
        // Log lines may still be waiting to be written; without the flush the search for the
        // message could miss it, and the search for the password would prove nothing.
        NLog::Instance().FlushAll();
        QVERIFY(LogsOf(logs).find("no plain file name; left out") != std::string::npos);
        QVERIFY(LogsOf(logs).find(kDownloadPassword) == std::string::npos);

        // A click shows that row's description; another replaces it.
        form->VersionList()->setCurrentRow(1);
        QCOMPARE(form->DescriptionEdit()->toPlainText(), QString("About 3.10.0"));
        form->VersionList()->setCurrentRow(0);
        QCOMPARE(form->DescriptionEdit()->toPlainText(), QString("About 3.9.0"));

        // Read privately and afresh: nothing stays behind, and a file changed on the server
        // under the same name shows its new contents.
        QVERIFY(fs::is_empty("temp"));
        // v5.xml held 3.9.0, the top row until now. A copy kept from the first refresh would leave
        // 3.9.0 there instead of 4.0.
        WriteFile(Software("v5.xml"), VersionFile("4.0", "new", "TarvoSetup-V4.0.run"));
        form->RefreshVersions();
        QCOMPARE(Rows(*form).front(), QString("4.0"));
        // Neither the names left out nor the broken file counts as an error to report to the user;
        // the log is where they show.
        QVERIFY(mErrors.codes.empty());
    }

    void AnEmptyFolderGivesAnEmptyList() {
        auto form = MakeForm(0);
        QVERIFY(form->ConnectDownload());
        form->RefreshVersions();
        QCOMPARE(form->VersionList()->count(), 0);
        // The empty list says why.
        QCOMPARE(form->DescriptionEdit()->toPlainText(),
                 QString("The update server offers no version."));
        // With no row to choose, the button does nothing: it returns false and reports no code.
        QVERIFY(!form->DownloadButtonClick());
        QVERIFY(mErrors.codes.empty());
    }

    // A server that trickles its version files: the dialog takes the Close touch while the list
    // is fetched, ends the transfer and closes, and reports no failure of the cancelled fetch.
    void CloseCancelsAFetchThatTrickles() {
        const auto trickling = ServerWith({"--throttle", "50"});
        QVERIFY(trickling->IsRunning());
        // The description of 20000 characters makes the throttled transfer long enough for a timer
        // tick every 10 ms to fall into the middle of it.
        WriteFile(Software("v1.xml"), VersionFile("3.1.0", std::string(20000, 'x'), "S.run"));
        const auto form = MakeForm(0, "1234", trickling.get());
        QVERIFY(form->ConnectDownload());
        bool touched = false;
        // Declared after the form, so it is destroyed first and no tick can reach a form that is
        // gone.
        QTimer watch;
        watch.setInterval(10);
        // Runs in the dialog's own event loop, so the click can only happen if the fetch leaves
        // that loop running. The connection may be null at any tick, and the flag keeps the click
        // to a single one.
        QObject::connect(&watch, &QTimer::timeout, [&form, &touched] {
            NFtpDirectory* ftp = form->DownloadConnection();
            if (!touched && ftp != nullptr && ftp->IsDownloading()) {
                touched = true;
                QTest::mouseClick(form->CloseButton(), Qt::LeftButton);
            }
        });
        watch.start();
        form->show();
        // This waits while handling events, which both the timer and the closing dialog depend on;
        // a plain sleep here would stop them.
        QTRY_VERIFY_WITH_TIMEOUT(touched && !form->isVisible(), testsupport::kGenerousRealMs);
        // The connection goes once the worker has returned.
        QTRY_VERIFY_WITH_TIMEOUT(form->DownloadConnection() == nullptr,
                                 testsupport::kGenerousRealMs);
        QVERIFY(mErrors.codes.empty());
    }

    // Two kinds of refusal are told apart: a signature that does not fit gives a notice and no
    // error code, while a signature or installer that cannot be fetched gives code 70002 and no
    // notice.
    void OnlyASignedInstallerIsHandedOver_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("notice");
        QTest::newRow("signed") << "signed" << true << 0 << "";
        QTest::newRow("tampered") << "tampered" << false << 0 << "MSG_PACKAGE_REFUSED";
        QTest::newRow("other key") << "other key" << false << 0 << "MSG_PACKAGE_REFUSED";
        QTest::newRow("unsigned") << "unsigned" << false << 70002 << "";
        QTest::newRow("missing") << "missing" << false << 70002 << "";
    }
    void OnlyASignedInstallerIsHandedOver() {
        QFETCH(QString, kind);
        QFETCH(bool, handedOver);
        QFETCH(int, code);
        QFETCH(QString, notice);
        // The form is given the public key of maker. What stranger signs carries a genuine
        // signature, but from a key the form does not accept.
        testsupport::PackageSigner maker;
        testsupport::PackageSigner stranger;
        const std::string installer = Software("TarvoSetup-V3.2.run");
        WriteFile(Software("v.xml"), VersionFile("3.2", "", "TarvoSetup-V3.2.run"));
        if (kind != "missing") {
            // The script writes the path it was started under into a partial file and then renames
            // it. "installed" therefore appears with its full contents, and the wait below cannot
            // read it half written.
            WriteFile(installer,
                      "#!/bin/sh\necho \"$0\" > installed.partial\n"
                      "mv installed.partial installed\n");
            if (kind == "signed" || kind == "tampered") {
                maker.Sign(installer);
            } else if (kind == "other key") {
                stranger.Sign(installer);
            }
            // The extra line is added after signing, so the signature beside the file still
            // belongs to the shorter contents.
            if (kind == "tampered") {
                WriteFile(installer, ReadFile(installer) + "rm -rf ~\n");
            }
        }
        auto form = MakeForm(0);
        form->SetPackageKey(maker.PublicKey());
        std::string shown;
        form->SetNotice([&shown](const char* key) { shown = key; });
        QVERIFY(form->ConnectDownload());
        form->RefreshVersions();
        // The download takes the selected version, so a row has to be current before the button is
        // pressed.
        form->VersionList()->setCurrentRow(0);
        QCOMPARE(form->DownloadButtonClick(), handedOver);
        QCOMPARE(mErrors.codes, code == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{code});
        QCOMPARE(QString::fromStdString(shown), notice);
        // The program is asked to quit once, and only when the installer has been handed over;
        // after a refusal it goes on running.
        QCOMPARE(mQuits, handedOver ? 1 : 0);
        if (handedOver) {
            // The installer runs as a process of its own and may finish after the click has
            // returned, so its file is waited for.
            QVERIFY(testsupport::WaitForReal([] { return fs::exists("installed"); }));
            // Run from the descriptor it was verified from, which it finds at 3.
            QCOMPARE(ReadFile("installed"), std::string("/proc/self/fd/3\n"));
            QVERIFY(fs::exists("temp/update/TarvoSetup-V3.2.run"));
            QCOMPARE(form->ProgressBar()->value(), 100);
        } else {
            QVERIFY(!fs::exists("temp/update/TarvoSetup-V3.2.run"));
        }
        // The download folder of its own is gone in every case.
        for (const auto& entry : fs::directory_iterator("temp")) {
            QCOMPARE(entry.path().filename().string(), std::string("update"));
        }
    }

    void TheBackupIsUploadedIntoTheMachineFolder_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("made") << false;
        QTest::newRow("entered") << true;
    }
    void TheBackupIsUploadedIntoTheMachineFolder() {
        QFETCH(bool, folderExists);
        if (folderExists) {
            fs::create_directories(mRoot + "/Tarvo/SN1234/backups");
            WriteFile(mRoot + "/Tarvo/SN1234/backups/older.zip", "old");
        }
        testsupport::LogFolder logs;
        auto form = MakeForm(0, "1234");
        int backups = 0;
        // The backup's minute (14:59) is not the upload's: its own name is what goes up.
        form->SetBackupRoutine([&backups] {
            ++backups;
            const std::string path = "backups/TarvoBackup_2015-06-12_1459_SN1234.zip";
            fs::create_directories("backups");
            WriteFile(path, std::string(4500, 'z'));
            return path;
        });
        QVERIFY(form->UploadButtonClick());
        QCOMPARE(backups, 1);
        QCOMPARE(ReadFile(mRoot + "/Tarvo/SN1234/backups/TarvoBackup_2015-06-12_1459_SN1234.zip"),
                 std::string(4500, 'z'));
        QVERIFY(!form->UploadCompleteLabel()->isHidden());
        QCOMPARE(form->ProgressBar()->value(), 100);
        // The upload goes down into SN1234/backups and must come back up, since the next upload on
        // the same connection starts from this folder.
        QCOMPARE(form->UploadConnection()->GetCurrentDirectory(), std::string("/Tarvo/"));
        QVERIFY(fs::exists("backups/TarvoBackup_2015-06-12_1459_SN1234.zip"));
        if (folderExists) {
            QCOMPARE(ReadFile(mRoot + "/Tarvo/SN1234/backups/older.zip"), std::string("old"));
        }
        // The connection is kept for the next upload.
        QVERIFY(form->IsUploadConnected());
        // The backup is made anew for each upload, so the count goes to 2. The routine returns the
        // same name again, so this upload also has to get past the file already on the server.
        QVERIFY(form->UploadButtonClick());
        QCOMPARE(backups, 2);
        QVERIFY(mErrors.codes.empty());
        NLog::Instance().FlushAll();
        QVERIFY(LogsOf(logs).find(kUploadPassword) == std::string::npos);
    }

    // The backups column says how often the backup routine may run. A bad serial (70003) or a
    // folder that cannot be entered stops the upload before a backup is made, so 0; a missing or
    // misplaced archive can only be noticed afterwards, so 1.
    void FailedUploadsAreReported_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("code");
        QTest::newRow("no serial") << "0000"
                                   << "" << 0 << 70003;
        // The serial becomes part of a folder name on the server, as 1234 gives SN1234, so one
        // that contains a path is refused with the same code as "0000".
        QTest::newRow("serial as a path") << "../x"
                                          << "" << 0 << 70003;
        QTest::newRow("refused folder") << "1234"
                                        << "folder" << 0 << 70002;
        QTest::newRow("no archive") << "1234"
                                    << "archive" << 1 << 70002;
        QTest::newRow("archive outside backups") << "1234"
                                                 << "outside" << 1 << 70002;
    }
    void FailedUploadsAreReported() {
        QFETCH(QString, serial);
        QFETCH(QString, fault);
        QFETCH(int, backups);
        QFETCH(int, code);
        if (fault == "folder") {
            // A file where the machine's folder should be: neither entered nor made.
            WriteFile(mRoot + "/Tarvo/SN1234", "not a folder");
        }
        auto form = MakeForm(0, serial.toStdString());
        int ran = 0;
        form->SetBackupRoutine([&ran, &fault] {
            ++ran;
            // The returned file does exist, so it is refused for where it lies and not for being
            // missing. For the other faults the routine returns an empty path, which means that no
            // archive was made.
            if (fault == "outside") {
                fs::create_directories("setup");
                WriteFile("setup/optoparams.ini", "x");
                return std::string("setup/optoparams.ini");
            }
            return std::string();
        });
        QVERIFY(!form->UploadButtonClick());
        QCOMPARE(ran, backups);
        QCOMPARE(mErrors.codes, std::vector<int32_t>{code});
        QVERIFY(form->UploadCompleteLabel()->isHidden());
        QVERIFY(!fs::exists(mRoot + "/Tarvo/SN0000"));
        QVERIFY(!fs::exists(mRoot + "/Tarvo/optoparams.ini"));
        // Back in the root folder, whatever failed.
        QCOMPARE(form->UploadConnection()->GetCurrentDirectory(), std::string("/Tarvo/"));
    }

    // A server that stalls (it never answers QUIT): after a refused upload, Close ends the
    // dialog's connections without waiting for the server.
    void CloseAfterARefusedUploadNeverWaitsForAStalledServer() {
        const auto stalling = ServerWith({"--stall-quit"});
        QVERIFY(stalling->IsRunning());
        const auto form = MakeForm(0, "0000", stalling.get());
        QVERIFY(form->ConnectDownload());
        // The refused upload is what opens the second connection, so that Close has both a
        // download and an upload connection to end.
        QVERIFY(!form->UploadButtonClick());
        QCOMPARE(mErrors.codes, std::vector<int32_t>{70003});
        QVERIFY(form->IsUploadConnected());
        // Atomic because the main thread sets it while the watching thread polls it. The plain
        // flag below is written by that thread and read only after join, so it needs no such care.
        std::atomic<bool> closed{false};
        bool waited = false;
        // Close blocks the main thread if it waits for the server, so the time is taken on another
        // thread: WaitForReal returns false when its limit passes before closed is set, and that
        // makes waited true.
        std::thread watch([&closed, &waited] {
            waited = !testsupport::WaitForReal([&closed] { return closed.load(); });
        });
        form->CloseButtonClick();
        closed = true;
        watch.join();
        QVERIFY2(!waited, "Close waited for the server");
        QVERIFY(form->DownloadConnection() == nullptr);
        QVERIFY(form->UploadConnection() == nullptr);
    }

    void AFailedLoginIsReported_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "wrong";
        QTest::newRow("none configured") << "";
    }
    void AFailedLoginIsReported() {
        QFETCH(QString, password);
        testsupport::LogFolder logs;
        TUpdateServer server = Server();
        server.downloadPassword = password.toStdString();
        // Built directly and not by MakeForm, which would fill in the working password of
        // Server().
        TInternetUpdateForm form(nullptr);
        form.SetServer(server);
        QVERIFY(!form.ConnectDownload());
        QCOMPARE(mErrors.codes, std::vector<int32_t>{70000});
        QVERIFY(form.DownloadConnection() == nullptr);
        NLog::Instance().FlushAll();
        // The word must not occur in the log at all, in the row with the empty password too, so no
        // message on this path may use it in another sense.
        QVERIFY(LogsOf(logs).find("wrong") == std::string::npos);
    }

    // A login refused for the server's certificate or for plain FTP is told by its cause, with
    // the setting that changes it, in place of the bare "failed connection".
    void ALoginRefusedForItsCertificateOrPlainFtpNamesTheCause_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("notice");
        QTest::newRow("plain FTP") << "" << false << "MSG_UPDATE_PLAIN_REFUSED";
        QTest::newRow("untrusted") << "valid" << false << "MSG_UPDATE_CERTIFICATE_UNTRUSTED";
        QTest::newRow("expired") << "expired" << true << "MSG_UPDATE_CERTIFICATE_EXPIRED";
        QTest::newRow("other name") << "other-name" << true << "MSG_UPDATE_CERTIFICATE_OTHER_NAME";
    }
    void ALoginRefusedForItsCertificateOrPlainFtpNamesTheCause() {
        QFETCH(QString, certificate);
        QFETCH(bool, trusted);
        QFETCH(QString, notice);
        testsupport::LogFolder logs;
        TUpdateServer server = Server();
        // Server() allows plain FTP, and with that left on the first row would simply log in.
        server.allowPlain = false;
        std::unique_ptr<testsupport::LocalFtpServer> tls;
        const std::string folder = *mData / "tls";
        if (!certificate.isEmpty()) {
            fs::create_directories(folder);
            std::vector<std::string> options;
            // Without an option the server uses its ordinary certificate, which is the "valid"
            // row; the other two names are passed on as they stand.
            if (certificate != "valid") {
                options = {"--certificate", certificate.toStdString()};
            }
            tls = std::make_unique<testsupport::LocalFtpServer>(
                mRoot, std::vector<std::string>{"dl", kDownloadPassword}, folder, options);
            QVERIFY(tls->IsRunning());
            server.port = tls->GetPort();
            if (trusted) {
                server.caFile = folder + "/ca.pem";
            }
        }
        TInternetUpdateForm form(nullptr);
        form.SetServer(server);
        std::string shown;
        form.SetNotice([&shown](const char* key) { shown = key; });
        QVERIFY(!form.ConnectDownload());
        QCOMPARE(QString::fromStdString(shown), notice);
        // The notice takes the place of the error report: the same failure must not also arrive as
        // a code.
        QVERIFY(mErrors.codes.empty());
        NLog::Instance().FlushAll();
        // The text looked for ends in the first word of a further sentence, so the log has to go
        // on with the cause after naming server and account.
        QVERIFY(LogsOf(logs).find("Could not log in to the update server 127.0.0.1 with the "
                                  "download account: The") != std::string::npos);
    }

    void TheDialogPassesTheLayoutCheck() {
        auto form = MakeForm(0);
        // The label is hidden until an upload has succeeded; shown here, it takes its place in the
        // layout that is checked.
        form->UploadCompleteLabel()->show();
        // exec blocks until the dialog closes, so the check is queued beforehand and runs from the
        // dialog's event loop, while the dialog is open.
        QTimer::singleShot(0, form.get(), [&form] {
            form->UploadCompleteLabel()->show();
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*form);
            QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
            form->reject();
        });
        form->exec();
    }

private:
    // Takes the port from mServer, so it can be called only once init has started the server.
    // Tests change single fields of the returned copy to get a wrong password, another port or a
    // ban on plain FTP.
    TUpdateServer Server() const {
        TUpdateServer server;
        server.host = "127.0.0.1";
        server.port = mServer->GetPort();
        server.downloadUser = "dl";
        server.downloadPassword = kDownloadPassword;
        server.uploadUser = "up";
        server.uploadPassword = kUploadPassword;
        // The local server speaks plain FTP, which the setting allows here.
        server.allowPlain = true;
        return server;
    }
    // A server on the folder with the download and upload accounts, started with the options of
    // ftp_server.py given (none: the test's own server).
    std::unique_ptr<testsupport::LocalFtpServer> ServerWith(
        const std::vector<std::string>& options) const {
        // Accounts are a flat list of name and password in turn. The empty third argument is where
        // the certificate test passes its folder, so servers made here speak plain FTP.
        return std::make_unique<testsupport::LocalFtpServer>(
            mRoot, std::vector<std::string>{"dl", kDownloadPassword, "up", kUploadPassword}, "",
            options);
    }
    // The dialog on the test's server, or on the one given.
    std::unique_ptr<TInternetUpdateForm> MakeForm(int technician,
                                                  const std::string& serial = "1234",
                                                  const testsupport::LocalFtpServer* on = nullptr) {
        auto form = std::make_unique<TInternetUpdateForm>(nullptr);
        TUpdateServer server = Server();
        // The port is all that differs, since both servers run on the same host with the same
        // accounts and folder.
        if (on != nullptr) {
            server.port = on->GetPort();
        }
        form->SetServer(server);
        form->SetMachine(serial, technician);
        // Counting in place of quitting keeps the test process alive and lets a test see how often
        // it was asked.
        form->SetQuit([this] { ++mQuits; });
        return form;
    }
    // Names a file in the server's folder on disk: tests put files there directly, without going
    // through FTP.
    std::string Software(const std::string& name) const {
        return mRoot + "/Tarvo/software/" + name;
    }
    // Joins the log files in whatever order the folder gives them, so callers should search for
    // text within one message. Lines not yet flushed are missing, hence FlushAll before each call.
    static std::string LogsOf(const testsupport::LogFolder& logs) {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(logs.Path())) {
            if (entry.is_regular_file()) {
                all += ReadFile(entry.path().string());
            }
        }
        return all;
    }

    std::unique_ptr<testsupport::TempDir> mData;
    fs::path mPrevious;
    // The folder on disk that the server presents as "/", so the "/Tarvo/" seen over FTP is mRoot
    // + "/Tarvo" here.
    std::string mRoot;
    std::unique_ptr<testsupport::LocalFtpServer> mServer;
    UpdateErrors mErrors;
    int mQuits = 0;
};

TARVO_QT_TEST(InternetUpdateFormTest)

#include "InternetUpdateFormTest.moc"
