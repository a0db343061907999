// The download window (offscreen platform) against a local HTTP server: a whole download lands
// at its place; Cancel and Escape report 1007, and no server, an HTTP error or a body shorter than
// announced 1008, each leaving no file; and its layout.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "Misc/ProgramErrors.h"
#include "Qt/QtTestMain.h"
#include "UI/Backup/DownloadForm.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NErrorHandlerBase.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The server of tests/fixtures/http_server.py, for as long as this lives.
class LocalHttpServer {
public:
    // Starts the script with pipes as its standard input and output, then takes the port from the
    // first line it prints. On a failure the port is 0, which is why the tests check Port() before
    // they use the server.
    LocalHttpServer() {
        int toServer[2];
        int fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        // The child drops the parent's ends. If it kept the write end of its own input, it would
        // never see that input end.
        posix_spawn_file_actions_addclose(&actions, toServer[1]);
        posix_spawn_file_actions_addclose(&actions, fromServer[0]);
        std::string python = "/usr/bin/python3";
        std::string script = std::string(TARVO_FIXTURES_DIR) + "/http_server.py";
        char* argv[] = {python.data(), script.data(), nullptr};
        if (::posix_spawn(&mPid, python.c_str(), &actions, nullptr, argv, environ) != 0) {
            // After a failed spawn the pid is not specified; -1 keeps the read loop and the
            // destructor from using it.
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(toServer[0]);
        ::close(fromServer[1]);
        mStdin = toServer[1];
        ::fcntl(mStdin, F_SETFD, FD_CLOEXEC);
        std::string line;
        pollfd wait{fromServer[0], POLLIN, 0};
        // The 15 seconds apply to each wait, not to the whole loop. The line may arrive in pieces,
        // so reading goes on until the newline.
        while (mPid > 0 && line.find('\n') == std::string::npos && ::poll(&wait, 1, 15000) > 0) {
            char buffer[64];
            const ssize_t n = ::read(fromServer[0], buffer, sizeof buffer);
            // Zero means that the server closed its output, for instance because it ended before
            // it printed a port.
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(fromServer[0]);
        // atoi stops at the newline and gives 0 for an empty line.
        mPort = std::atoi(line.c_str());
    }
    ~LocalHttpServer() {
        ::close(mStdin);
        // The check matters: kill with a pid of -1 would signal every process this user may
        // signal. Waiting afterwards leaves no zombie behind.
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    int Port() const { return mPort; }
    // The prefix follows the port directly, so it has to bring its own slash.
    std::string Url(const char* prefix) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + prefix;
    }

private:
    pid_t mPid = -1;
    int mStdin = -1;
    int mPort = 0;
};

// Keeps the number of each report in order, so a test can check both which error came and that it
// came once.
class RecordingErrors : public NErrorHandlerBase {
public:
    RecordingErrors() : NErrorHandlerBase("", "") {}
    int Report(int32_t number, uint32_t, const char*, int32_t,
               const std::vector<NReportArg>&) override {
        codes.push_back(number);
        return 1;
    }
    std::vector<int32_t> codes;
};

}  // namespace

class DownloadFormTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. The folder and the error list are shared by them
    // all, so what an earlier run left is removed here.
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        mPrevious = fs::current_path();
        fs::current_path(mDir.Path());
        fs::remove_all("temp");
        mErrors.codes.clear();
        NProgramErrors::SetHandler(&mErrors);
    }
    // Runs after a failed test too. The handler is taken out and the folder left while mErrors and
    // mDir still exist.
    void cleanup() {
        NProgramErrors::SetHandler(nullptr);
        fs::current_path(mPrevious);
    }

    void AWholeDownloadLandsAtItsPlace() {
        LocalHttpServer server;
        QVERIFY(server.Port() > 0);
        TDownloadForm form(nullptr);
        form.SetServer(server.Url("/full"));
        // The dialog ends as Rejected even after a complete download; GetOutcome tells success
        // from failure.
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QCOMPARE(int(form.GetOutcome()), int(NUtils::NHttpOutcome::Done));
        // 256 * 1200 = 307200 bytes, the whole body expected from "/full".
        QCOMPARE(fs::file_size(TDownloadForm::kTarget), std::uintmax_t(256 * 1200));
        QVERIFY(mErrors.codes.empty());
        QCOMPARE(form.ProgressBar()->value(), form.ProgressBar()->maximum());
    }

    void FailuresAreReportedAndLeaveNoFile_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("code");
        QTest::newRow("cancel") << "/slow" << 1007;
        // The word after the space is not part of the path: the test cuts it off and takes it as
        // the sign to press Escape instead of Cancel.
        QTest::newRow("escape") << "/slow escape" << 1007;
        QTest::newRow("no server") << "closed" << 1008;
        QTest::newRow("not found") << "/missing" << 1008;
        QTest::newRow("short body") << "/short" << 1008;
    }
    void FailuresAreReportedAndLeaveNoFile() {
        QFETCH(QString, where);
        QFETCH(int, code);
        LocalHttpServer server;
        QVERIFY(server.Port() > 0);
        TDownloadForm form(nullptr);
        // "/slow escape" is cut to "/slow" here. The temporary string behind c_str() lives until
        // the end of this statement, long enough for Url to build its result.
        form.SetServer(where == "closed"
                           ? "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort())
                           : server.Url(where.split(' ').front().toStdString().c_str()));
        if (where.startsWith("/slow")) {
            // Cancel once the bar has moved: the download is under way.
            auto* poll = new QTimer(&form);
            const bool escape = where.endsWith("escape");
            // exec() blocks below, so the cancelling has to come from a timer that fires inside
            // its event loop. A value above 0 shows that part of the body has arrived.
            QObject::connect(poll, &QTimer::timeout, &form, [&form, escape] {
                if (form.ProgressBar()->value() > 0) {
                    if (escape) {
                        QTest::keyClick(&form, Qt::Key_Escape);
                    } else {
                        form.CancelButtonClick();
                    }
                }
            });
            poll->start(10);
        }
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        // The whole list is compared, so a missing report or a second one fails as well.
        QCOMPARE(mErrors.codes, std::vector<int32_t>{code});
        QVERIFY(!fs::exists(TDownloadForm::kTarget));
        QVERIFY(!fs::exists(std::string(TDownloadForm::kTarget) + ".partial"));
    }

    void TheWindowPassesTheLayoutCheck() {
        TDownloadForm form(nullptr);
        form.SetServer("http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()));
        // Queued before exec() blocks, the check runs once the dialog's event loop has started and
        // the window is shown. The closed port then makes the download fail, which ends exec().
        QTimer::singleShot(0, &form, [&form] {
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
            // A failure here returns from the lambda only; it is still recorded against the test.
            QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        });
        form.exec();
    }

private:
    testsupport::TempDir mDir;
    fs::path mPrevious;
    RecordingErrors mErrors;
};

TARVO_QT_TEST(DownloadFormTest)

#include "DownloadFormTest.moc"
