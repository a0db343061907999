// The setup screen's Save / Restore commands (offscreen platform) in a data folder of their own:
// Backup System with and without a USB drive and with nothing to back up, and Restore System:
// the chooser's order and dates, the hand-over of the chosen archive to the restore program as
// its one argument, a restore program that does not start; Update from a USB drive with signed
// and refused installers; remote support's wait; Internet Update's versions and its login under
// its own window; the access lock before each hand-over; and the choosers' layout.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Backup/InternetUpdateForm.h"
#include "UI/Backup/RestoreBackupForm.h"
#include "UI/Backup/UpdateSoftwareForm.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UI/Shell/Blankscreen.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/devices/NUsbDrive.h"
#include "support/ClosedPort.h"
#include "support/LocalFtpServer.h"
#include "support/LogFolder.h"
#include "support/PackageSigner.h"
#include "support/SilentPort.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;

struct BackupRig {
    testsupport::TempDir data;
    fs::path previous = fs::current_path();
    NUtils::NUsbDriveSettings usbBefore = NUtils::GetUsbDriveSettings();
    jobtest::FakeEnvironment environment;
    uitest::ScriptedBoxes boxes;
    std::unique_ptr<screentest::ScreenRig> rig;
    TSetupForm* screen = nullptr;
    int quits = 0;

    // `accessLock`: the lock the screen is handed (none: every hand-over passes).
    explicit BackupRig(TPasswordForm* accessLock = nullptr) {
        fs::current_path(data.Path());
        fs::create_directories("setup");
        // No USB drive unless a test mounts one.
        testsupport::WriteFile(data / "mounts", "");
        NUtils::SetUsbDriveSettings({data / "mounts", data / "sys", data / "media"});
        rig = std::make_unique<screentest::ScreenRig>(environment);
        rig->context.accessLock = accessLock;
        screen = rig->Show<TSetupForm>(TScreenId::Setup);
        screen->Backup().SetBackupClock([] { return NBackup::TStamp{2015, 6, 12, 14, 30}; });
        screen->Backup().SetQuit([this] { ++quits; });
    }
    ~BackupRig() {
        rig.reset();
        NUtils::SetUsbDriveSettings(usbBefore);
        fs::current_path(previous);
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& box : boxes.Shown()) {
            titles.push_back(box.caption);
        }
        return titles;
    }
};

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFile(path, text);
}

// A USB stick of the fake mount table: a removable disk "sdb" mounted below the media folder.
void MountStick(BackupRig& r) {
    const std::string mountPoint = r.data / "media/stick";
    fs::create_directories(mountPoint);
    fs::create_directories(r.data / "sys/sdb/sdb1");
    testsupport::WriteFile(r.data / "sys/sdb/removable", "1\n");
    testsupport::WriteFile(r.data / "mounts", "/dev/sdb1 " + mountPoint + " vfat rw 0 0\n");
}

// Answers the modal chooser once it is up: `pick` is the row to select (-1: none); then Restore.
void AnswerChooser(int pick, std::vector<QString>* rows = nullptr) {
    QTimer::singleShot(0, [pick, rows] {
        auto* chooser = dynamic_cast<TRestoreBackupForm*>(QApplication::activeModalWidget());
        QVERIFY(chooser != nullptr);
        if (rows != nullptr) {
            for (int i = 0; i < chooser->FileList()->count(); ++i) {
                rows->push_back(chooser->FileList()->item(i)->text());
            }
        }
        if (pick >= 0) {
            chooser->FileList()->setCurrentRow(pick);
            chooser->RestoreButtonClick();
        }
        if (chooser->isVisible()) {
            chooser->reject();
        }
    });
}

// A key pressed on the access lock just after the last digit of the code, still on its way when
// that digit is handled: as the window system does, it goes to the window that has the focus
// when it comes to be handled, in a later pass of the event loop.
class KeyAfterTheCode : public QObject {
public:
    explicit KeyAfterTheCode(TPasswordForm& lock) : mLock(lock) { lock.installEventFilter(this); }
    ~KeyAfterTheCode() override { mLock.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TKeyCodeEvent::EventType() && ++mCodes == 6) {
            QTimer::singleShot(0, [this] {
                QWidget* window = QApplication::activeModalWidget();
                QWidget* focus = window != nullptr && window->focusWidget() != nullptr
                                     ? window->focusWidget()
                                     : window;
                if (focus != nullptr) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(focus, &press);
                }
                delivered = true;
            });
        }
        return false;
    }
    bool delivered = false;

private:
    TPasswordForm& mLock;
    int mCodes = 0;
};

// Answers the modal installer chooser once it is up with its first row and Update.
void ChooseFirstInstaller(std::vector<QString>* rows) {
    QTimer::singleShot(0, [rows] {
        auto* chooser = dynamic_cast<TUpdateSoftwareForm*>(QApplication::activeModalWidget());
        QVERIFY(chooser != nullptr);
        for (int i = 0; i < chooser->FileList()->count(); ++i) {
            rows->push_back(chooser->FileList()->item(i)->text());
        }
        chooser->FileList()->setCurrentRow(0);
        chooser->UpdateButtonClick();
        if (chooser->isVisible()) {
            chooser->reject();
        }
    });
}

// An installer that notes where it ran from and its arguments.
void WriteInstaller(const std::string& path) {
    Write(path,
          "#!/bin/sh\nprintf '%s|' \"$0\" \"$#\" > installed.partial\n"
          "mv installed.partial installed\n");
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

class SetupBackupTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    // From the button without a drive: the notice first, then the archive named by the clock,
    // serial 0000 without a machine.
    void BackupFromTheButtonWithoutADrive() {
        BackupRig r;
        testsupport::WriteFile("setup/optoparams.ini", "[Setup]\n");
        QVERIFY(r.screen->BackupSystemClick(true));
        QVERIFY(fs::exists("backups/TarvoBackup_2015-06-12_1430_SN0000.zip"));
        QCOMPARE(r.Titles(), std::vector<std::string>{"Backup"});
        QVERIFY(!r.screen->Backup().GetLastBackup().copyTried);
        // The weekly run says nothing about the drive.
        QVERIFY(r.screen->BackupSystemClick(false));
        QCOMPARE(r.boxes.Shown().size(), size_t(1));
    }

    void BackupIsCopiedToTheDrive() {
        BackupRig r;
        MountStick(r);
        testsupport::WriteFile("setup/optoparams.ini", "[Setup]\n");
        QVERIFY(r.screen->BackupSystemClick(true));
        QVERIFY(r.screen->Backup().GetLastBackup().copied);
        QVERIFY(fs::exists(r.data / "media/stick/TarvoBackup_2015-06-12_1430_SN0000.zip"));
        QVERIFY(r.boxes.Shown().empty());
    }

    // Nothing to back up: the failure is shown, nothing is copied.
    void AFailedBackupIsReported() {
        BackupRig r;
        MountStick(r);
        fs::remove_all("setup");
        QVERIFY(!r.screen->BackupSystemClick(false));
        QCOMPARE(r.Titles(), std::vector<std::string>{"Backup Error"});
        QVERIFY(fs::is_empty(r.data / "media/stick"));
    }

    void RestoreWithoutBackupsSaysSo() {
        BackupRig r;
        r.screen->Backup().RevertixClick();
        QCOMPARE(r.Titles(), std::vector<std::string>{"Restore System"});
        QCOMPARE(r.quits, 0);
    }

    // Newest first with the dates from the names; the chosen archive goes to the restore
    // program as its one argument, relative to the data folder, and the program ends.
    void RestoreHandsTheChosenArchiveOver() {
        BackupRig r;
        for (const char* stamp : {"_2015-06-10_0900", "_2015-06-12_0900", "_2015-06-11_0900"}) {
            Write(std::string("backups/TarvoBackup") + stamp + "_SN1.zip", "z");
        }
        const std::string program = r.data / "restore";
        testsupport::WriteFile(program,
                               "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > args.partial\n"
                               "mv args.partial args\n");
        fs::permissions(program, fs::perms::owner_all);
        r.screen->Backup().SetRestoreProgram(program);
        std::vector<QString> rows;
        AnswerChooser(1, &rows);
        r.screen->Backup().RevertixClick();
        QCOMPARE(rows, (std::vector<QString>{"2015-06-12 09:00", "2015-06-11 09:00",
                                             "2015-06-10 09:00"}));
        QVERIFY(testsupport::WaitForReal([] { return fs::exists("args"); }));
        QCOMPARE(testsupport::ReadFile("args"),
                 std::string("1|backups/TarvoBackup_2015-06-11_0900_SN1.zip|"));
        QCOMPARE(r.quits, 1);
        // The question before overwriting came, and the settings were written first.
        QCOMPARE(r.Titles(), std::vector<std::string>{"Restore Backup"});
        QVERIFY(fs::exists(NSetup::Program().FilePath()));
    }

    // The program ends for the restore as its Exit does, without asking again: the restore
    // program waits for it to let go of the data folder.
    void TheProgramEndsForTheRestoreWithoutAsking() {
        BackupRig r;
        Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
        const std::string program = r.data / "restore";
        testsupport::WriteFile(program, "#!/bin/sh\n: > started\n");
        fs::permissions(program, fs::perms::owner_all);
        r.screen->Backup().SetRestoreProgram(program);
        r.screen->Backup().SetQuit(nullptr);
        int asked = 0;
        int left = 0;
        int ended = 0;
        TBlankForm::SetCloseQuestion([&asked](QWidget*) {
            ++asked;
            return TShutdownAnswer::Cancel;
        });
        TBlankForm::SetLeave([&left] { ++left; });
        TBlankForm::SetTerminate([&ended] { ++ended; });
        AnswerChooser(0);
        r.screen->Backup().RevertixClick();
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetLeave(nullptr);
        TBlankForm::SetTerminate(nullptr);
        QVERIFY(testsupport::WaitForReal([] { return fs::exists("started"); }));
        QCOMPARE(asked, 0);
        QCOMPARE(left, 1);
        QCOMPARE(ended, 1);
    }

    // A restore program that does not start is reported, and the program goes on.
    void AFailedStartKeepsTheProgram() {
        BackupRig r;
        Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
        r.screen->Backup().SetRestoreProgram(r.data / "missing");
        AnswerChooser(0);
        r.screen->Backup().RevertixClick();
        QCOMPARE(r.quits, 0);
        QCOMPARE(r.Titles(), (std::vector<std::string>{"Restore Backup", "Restore System"}));
    }

    // Restore without a chosen row asks for one; the chooser stays.
    void RestoreWithoutAChoiceAsksForOne() {
        BackupRig r;
        Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
        TRestoreBackupForm chooser(nullptr, r.screen);
        QVERIFY(chooser.FindBackups());
        chooser.show();
        chooser.RestoreButtonClick();
        QVERIFY(chooser.isVisible());
        QVERIFY(chooser.GetSelectedBackup().empty());
        QCOMPARE(r.boxes.Shown().back().text,
                 std::string("No backup was selected.\nPlease select a backup to restore."));
    }

    // Frames go to the frame library and jobs into "jobs/" (replacing), each reported; the
    // chosen installer runs from the program's own verified copy, and the program ends.
    void UpdateImportsAndRunsASignedInstaller() {
        BackupRig r;
        MountStick(r);
        testsupport::PackageSigner maker;
        r.screen->Backup().SetPackageKey(maker.PublicKey());
        std::vector<std::string> frames;
        r.rig->parts.setup.importFrameFile = [&frames](const std::string& path) {
            frames.push_back(path);
        };
        const std::string stick = r.data / "media/stick";
        Write(stick + "/Frames/Acme Round 52 Eye.frame", "frame");
        Write(stick + "/Jobs/0101.job", "new");
        Write("jobs/0101.job", "old");
        WriteInstaller(stick + "/TarvoSetup-V3.1.run");
        WriteInstaller(stick + "/TarvoSetup-V3.1.2.run");
        maker.Sign(stick + "/TarvoSetup-V3.1.2.run");
        std::vector<QString> rows;
        ChooseFirstInstaller(&rows);
        r.screen->Backup().UpdateSoftwareClick();
        QCOMPARE(frames, std::vector<std::string>{stick + "/Frames/Acme Round 52 Eye.frame"});
        QCOMPARE(testsupport::ReadFile("jobs/0101.job"), std::string("new"));
        QCOMPARE(r.Titles(), (std::vector<std::string>{"Frame Update", "Job Update"}));
        QCOMPARE(rows, (std::vector<QString>{"V3.1.2", "V3.1"}));
        QVERIFY(testsupport::WaitForReal([] { return fs::exists("installed"); }));
        // The installer runs from the descriptor it was verified from, which it finds at 3.
        QCOMPARE(testsupport::ReadFile("installed"), std::string("/proc/self/fd/3|0|"));
        QVERIFY(fs::exists(r.data / "temp/update/TarvoSetup-V3.1.2.run"));
        QCOMPARE(r.quits, 1);
    }

    // An installer whose signature does not verify never runs, and the program goes on.
    void UpdateRefusesAPackageThatDoesNotVerify_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("tampered") << "tampered";
        QTest::newRow("truncated") << "truncated";
    }
    void UpdateRefusesAPackageThatDoesNotVerify() {
        QFETCH(QString, kind);
        BackupRig r;
        MountStick(r);
        testsupport::PackageSigner maker;
        r.screen->Backup().SetPackageKey(maker.PublicKey());
        const std::string installer = r.data / "media/stick/TarvoSetup-V3.1.run";
        WriteInstaller(installer);
        if (kind != "unsigned") {
            maker.Sign(installer);
        }
        const std::string body = testsupport::ReadFile(installer);
        if (kind == "tampered") {
            testsupport::WriteFile(installer, body + "touch pwned\n");
        } else if (kind == "truncated") {
            testsupport::WriteFile(installer, body.substr(0, body.size() / 2));
        }
        std::vector<QString> rows;
        ChooseFirstInstaller(&rows);
        r.screen->Backup().UpdateSoftwareClick();
        QCOMPARE(r.Titles(), std::vector<std::string>{"Update Error"});
        QCOMPARE(r.boxes.Shown().back().text,
                 std::string("The update is not signed by the maker or is damaged.\nSoftware "
                             "was not updated."));
        QCOMPARE(r.quits, 0);
        QVERIFY(!fs::exists(r.data / "temp/update/TarvoSetup-V3.1.run"));
    }

    // A drive with nothing to take says so; without a drive nothing is shown.
    void UpdateWithNothingOnTheDrive() {
        BackupRig r;
        r.screen->Backup().UpdateSoftwareClick();
        QVERIFY(r.boxes.Shown().empty());
        MountStick(r);
        r.screen->Backup().UpdateSoftwareClick();
        QCOMPARE(r.Titles(), std::vector<std::string>{"Update Error"});
    }

    // The wait ends when the remote-support program's process runs (its name compared without
    // regard to case); it gives up when the started program ends without it, and times out
    // when it never comes. Without a process name of its own, the started program (a script:
    // its shell) and what it starts count, also once it has ended. The program is looked for
    // among every process of the computer, so its name is this test program's own: another
    // run of this test beside it must not be taken for it.
    void RemoteSupportWaitsForItsProgram_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("process");
        QTest::addColumn<bool>("up");
        const QString viewer = QString("FakeViewer%1").arg(::getpid());
        const QString sought = QString("fakeVIEWER%1").arg(::getpid());
        QTest::newRow("comes up")
            << QString("cp /bin/sleep %1\n./%1 300 &\necho $! > pid\n").arg(viewer) << sought
            << true;
        QTest::newRow("ends without it") << "echo $$ > pid\nexit 0\n" << sought << false;
        QTest::newRow("never comes") << "echo $$ > pid\nexec /bin/sleep 300\n" << sought << false;
        QTest::newRow("a script") << "/bin/sleep 300 &\necho $! > pid\nwait\n"
                                  << "" << true;
        QTest::newRow("a launcher") << "/bin/sleep 300 &\necho $! > pid\nexit 0\n"
                                    << "" << true;
    }
    void RemoteSupportWaitsForItsProgram() {
        QFETCH(QString, script);
        QFETCH(QString, process);
        QFETCH(bool, up);
        BackupRig r;
        // Program time runs fast: the time-out comes soon.
        NUtils::NClock::SetSpeed(200.0);
        const std::string program = r.data / "quicksupport";
        Write(program, "#!/bin/sh\n" + script.toStdString());
        fs::permissions(program, fs::perms::owner_all);
        r.rig->parts.setup.remoteSupport = program;
        r.rig->parts.setup.remoteSupportProcess = process.toStdString();
        const bool launched = r.screen->RemoteSupport().LaunchRemoteSupportClick();
        // The started program is ended before anything is compared, so that a failed
        // comparison leaves no process behind.
        QVERIFY(testsupport::WaitForReal([] {
            return !testsupport::ReadFile("pid").empty() &&
                   testsupport::ReadFile("pid").back() == '\n';
        }));
        ::kill(std::stoi(testsupport::ReadFile("pid")), SIGKILL);
        QCOMPARE(launched, up);
        QCOMPARE(r.Titles(),
                 up ? std::vector<std::string>{} : std::vector<std::string>{"Remote Access"});
    }

    void RemoteSupportWithoutItsProgramDoesNothing() {
        BackupRig r;
        r.rig->parts.setup.remoteSupport = r.data / "missing";
        QVERIFY(!r.screen->RemoteSupport().LaunchRemoteSupportClick());
        QVERIFY(r.boxes.Shown().empty());
    }

    // Restore, update, remote access and the internet update ask the access lock first; refused,
    // they do nothing.
    void TheAccessLockGuardsTheHandOvers() {
        NSetup& settings = NSetup::Program();
        settings.ProtectSetup = 1;
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        for (int i = 0; i < 3; ++i) {
            script.Type("<");
        }
        {
            BackupRig r(&lock);
            MountStick(r);
            Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
            Write(r.data / "media/stick/Jobs/0101.job", "new");
            const std::string program = r.data / "program";
            WriteInstaller(program);
            r.screen->Backup().SetRestoreProgram(program);
            r.rig->parts.setup.remoteSupport = program;
            r.screen->Backup().RevertixClick();
            r.screen->Backup().UpdateSoftwareClick();
            QVERIFY(!r.screen->RemoteSupport().LaunchRemoteSupportClick());
            r.screen->Backup().InternetUpdateButtonClick();
            QCOMPARE(script.GetShownCount(), 4);
            QVERIFY(r.screen->Backup().GetInternetUpdateForm() == nullptr);
            QVERIFY(r.boxes.Shown().empty());
            QVERIFY(!fs::exists("jobs/0101.job"));
            QVERIFY(!fs::exists("installed"));
            QCOMPARE(r.quits, 0);
        }
    }

    // The Enter that confirms the access code ends at the lock: the restore chooser opened
    // next does not take it for its own Restore.
    void TheKeyThatConfirmsTheCodeEndsAtTheLock() {
        NSetup& settings = NSetup::Program();
        settings.ProtectSetup = 1;
        NSetup::CopyText(settings.Password, sizeof settings.Password,
                         NAccessCodes::HashPassword("640158"));
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        script.Type("640158");
        KeyAfterTheCode enter(lock);
        {
            BackupRig r(&lock);
            Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
            bool chooser = false;
            QTimer leave;
            QObject::connect(&leave, &QTimer::timeout, [&] {
                auto* form = dynamic_cast<TRestoreBackupForm*>(QApplication::activeModalWidget());
                if (form != nullptr && enter.delivered) {
                    chooser = true;
                    form->reject();
                }
            });
            leave.start(10);
            r.screen->Backup().RevertixClick();
            QVERIFY(lock.IsUnlocked());
            QVERIFY(chooser);
            QVERIFY(r.boxes.Shown().empty());
            QCOMPARE(r.quits, 0);
        }
    }

    // Internet Update logs in with the configured accounts and shows the server's versions; Close
    // logs out.
    void InternetUpdateShowsTheServersVersions() {
        const std::string why = testsupport::LocalFtpServer::WhyUnavailable();
        if (!why.empty()) {
            QSKIP(("No local FTP server: " + why).c_str());
        }
        BackupRig r;
        const std::string root = r.data / "server";
        Write(root + "/Tarvo/software/v32.xml",
              "<root><build><version>3.2.0</version><description>Faster roughing.</description>"
              "<filename>TarvoSetup-V3.2.0.run</filename></build></root>");
        Write(root + "/Tarvo/software/v33.xml",
              "<root><build><version>3.3.1</version><description>d</description>"
              "<filename>TarvoSetup-V3.3.1.run</filename></build></root>");
        testsupport::LocalFtpServer server(root, {"dl", "pw1", "up", "pw2"});
        QVERIFY(server.IsRunning());
        TUpdateServer& update = r.rig->parts.setup.updateServer;
        update.host = "127.0.0.1";
        update.port = server.GetPort();
        update.downloadUser = "dl";
        update.downloadPassword = "pw1";
        update.uploadUser = "up";
        update.uploadPassword = "pw2";
        update.allowPlain = true;
        QStringList rows;
        auto* poll = new QTimer(r.screen);
        QObject::connect(poll, &QTimer::timeout, [&rows, poll] {
            auto* form = dynamic_cast<TInternetUpdateForm*>(QApplication::activeModalWidget());
            if (form == nullptr || form->VersionList()->count() == 0) {
                return;
            }
            poll->stop();
            for (int i = 0; i < form->VersionList()->count(); ++i) {
                rows.push_back(form->VersionList()->item(i)->text());
            }
            form->VersionList()->setCurrentRow(0);
            const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
            QDir().mkpath(output);
            form->grab().save(output + "/internet-update-versions.png");
            form->CloseButtonClick();
        });
        poll->start(10);
        r.screen->Backup().InternetUpdateButtonClick();
        delete poll;
        // The operator sees only the versions of class 0 and 1.
        QCOMPARE(rows, QStringList{"3.2.0"});
        QVERIFY(!r.screen->Backup().GetInternetUpdateForm()->IsDownloadConnected());
        QVERIFY(r.screen->Backup().GetInternetUpdateForm()->DownloadConnection() == nullptr);
    }

    // Internet Update against a server that stalls (it never answers QUIT): Upload Backup is
    // refused for the machine without a serial number, and Close then ends the dialog at once.
    void InternetUpdateClosesAfterARefusedUploadWhileTheServerStalls() {
        const std::string why = testsupport::LocalFtpServer::WhyUnavailable();
        if (!why.empty()) {
            QSKIP(("No local FTP server: " + why).c_str());
        }
        BackupRig r;
        const std::string root = r.data / "server";
        fs::create_directories(root + "/Tarvo/software");
        testsupport::LocalFtpServer server(root, {"dl", "pw1", "up", "pw2"}, "", {"--stall-quit"});
        QVERIFY(server.IsRunning());
        TUpdateServer& update = r.rig->parts.setup.updateServer;
        update.host = "127.0.0.1";
        update.port = server.GetPort();
        update.downloadUser = "dl";
        update.downloadPassword = "pw1";
        update.uploadUser = "up";
        update.uploadPassword = "pw2";
        update.allowPlain = true;
        bool refused = false;
        std::atomic<bool> closed{false};
        bool waited = false;
        auto* poll = new QTimer(r.screen);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* form = dynamic_cast<TInternetUpdateForm*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                return;
            }
            poll->stop();
            refused = !form->UploadButtonClick() && form->IsUploadConnected();
            std::thread watch([&closed, &waited] {
                waited = !testsupport::WaitForReal([&closed] { return closed.load(); });
            });
            form->CloseButtonClick();
            closed = true;
            watch.join();
        });
        poll->start(10);
        r.screen->Backup().InternetUpdateButtonClick();
        delete poll;
        QVERIFY(refused);
        QVERIFY(closed);
        QVERIFY2(!waited, "Close waited for the server");
        QVERIFY(r.screen->Backup().GetInternetUpdateForm()->UploadConnection() == nullptr);
        QVERIFY(r.screen->Backup().GetInternetUpdateForm()->isHidden());
    }

    // Internet Update shows its dialog before it logs in, and the login runs under the dialog's
    // own wait: against a server that takes the connection and never answers, the dialog is up
    // and takes the Close touch (Escape, its close box), which ends the login at once and leaves
    // no connection and no report; a login refused at once is reported while the dialog shows,
    // which then closes.
    void InternetUpdateLogsInUnderItsOwnWindow_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("stalled, Close") << "Close";
        QTest::newRow("stalled, Escape") << "Escape";
        QTest::newRow("stalled, close box") << "close box";
        QTest::newRow("refused") << "";
    }
    void InternetUpdateLogsInUnderItsOwnWindow() {
        QFETCH(QString, leave);
        const bool stalls = !leave.isEmpty();
        BackupRig r;
        testsupport::LogFolder logs;
        jobtest::RecordingErrors errors;
        testsupport::SilentPort silent;
        QVERIFY(silent.Port() != 0);
        TUpdateServer& update = r.rig->parts.setup.updateServer;
        update.host = "127.0.0.1";
        update.port = static_cast<uint16_t>(stalls ? silent.Port() : testsupport::ClosedPort());
        update.downloadUser = "dl";
        update.downloadPassword = "pw1";
        update.uploadUser = "up";
        update.uploadPassword = "pw2";
        update.allowPlain = true;
        bool shownWhileLoggingIn = false;
        bool hiddenByTheTouch = false;
        bool shownWithTheReport = false;
        errors.whileShown = [&shownWithTheReport] {
            auto* form = dynamic_cast<TInternetUpdateForm*>(QApplication::activeModalWidget());
            shownWithTheReport = form != nullptr && form->isVisible();
        };
        auto* poll = new QTimer(r.screen);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* form = dynamic_cast<TInternetUpdateForm*>(QApplication::activeModalWidget());
            // The login is under way: its connection is made, not yet logged in.
            if (form == nullptr || !form->isVisible() || form->DownloadConnection() == nullptr ||
                form->IsDownloadConnected()) {
                return;
            }
            poll->stop();
            shownWhileLoggingIn = true;
            if (leave == "Close") {
                QTest::mouseClick(form->CloseButton(), Qt::LeftButton);
            } else if (leave == "Escape") {
                QTest::keyClick(form, Qt::Key_Escape);
            } else if (leave == "close box") {
                form->close();
            }
            hiddenByTheTouch = !form->isVisible();
        });
        poll->start(5);
        r.screen->Backup().InternetUpdateButtonClick();
        delete poll;
        TInternetUpdateForm* form = r.screen->Backup().GetInternetUpdateForm();
        QVERIFY2(form != nullptr && (shownWhileLoggingIn || !stalls),
                 "the dialog was not up while it logged in");
        QVERIFY(form->isHidden());
        QVERIFY(form->DownloadConnection() == nullptr);
        QVERIFY(!form->IsDownloadConnected());
        QVERIFY(r.boxes.Shown().empty());
        if (stalls) {
            QVERIFY(hiddenByTheTouch);
            QVERIFY(errors.codes.empty());
            // Ended by the touch, not by the login's time-out.
            QCOMPARE(logs.Count(NLogCategory::Ui, "with the download account: Cancelled."),
                     size_t{1});
        } else {
            QCOMPARE(errors.codes, std::vector<int32_t>{70000});
            QVERIFY2(shownWithTheReport, "the failed login was not reported over the dialog");
            QCOMPARE(logs.Count(NLogCategory::Ui,
                                "Could not log in to the update server 127.0.0.1 with the download "
                                "account: The"),
                     size_t{1});
        }
    }

    void TheChoosersPassTheLayoutCheck_data() { uitest::AddLanguageRows(); }
    void TheChoosersPassTheLayoutCheck() {
        QFETCH(int, language);
        uitest::LanguageScope scope(language);
        BackupRig r;
        Write("backups/TarvoBackup_2015-06-12_0900_SN1.zip", "z");
        TRestoreBackupForm chooser(CLanguage::Current());
        QVERIFY(chooser.FindBackups());
        chooser.show();
        std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(chooser);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        chooser.grab().save(output + QString("/restore-chooser-%1.png").arg(language));
        Write("stick/TarvoSetup-V3.1.2.run", "x");
        TUpdateSoftwareForm installers(CLanguage::Current());
        QVERIFY(installers.FindInstallers("stick"));
        installers.show();
        findings = uitest::CheckLayout(installers);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        installers.grab().save(output + QString("/update-chooser-%1.png").arg(language));
        TInternetUpdateForm internet(CLanguage::Current());
        internet.show();
        internet.UploadCompleteLabel()->show();
        findings = uitest::CheckLayout(internet);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        internet.grab().save(output + QString("/internet-update-%1.png").arg(language));
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(SetupBackupTest)

#include "SetupBackupTest.moc"
