#pragma once
// A local FTP server for tests: Debian's pyftpdlib run from tests/fixtures/ftp_server.py on a
// free loopback port, serving one folder to its users. It ends when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class LocalFtpServer {
public:
    static constexpr const char* kPython = "/usr/bin/python3";

    // Empty when the server can run here, else why not.
    static std::string WhyUnavailable() {
        if (::access(kPython, X_OK) != 0)
            return std::string(kPython) + " is missing";
        const int status = Run({kPython, "-c", "import pyftpdlib"});
        if (status != 0)
            return "python3-pyftpdlib is not installed (run scripts/setup.sh)";
        return std::string();
    }

    LocalFtpServer(const std::string& root, const std::string& user, const std::string& password)
        : LocalFtpServer(root, {user, password}) {}

    // `accounts`: user, password, user, password...; every user logs in to `root`. With a
    // `tlsFolder` the server speaks only TLS and writes its certificate to tlsFolder/ca.pem.
    // `options`: further options of ftp_server.py ("--stall-quit").
    LocalFtpServer(const std::string& root, const std::vector<std::string>& accounts,
                   const std::string& tlsFolder = std::string(),
                   const std::vector<std::string>& options = {}) {
        int toServer[2];
        int fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        posix_spawn_file_actions_addclose(&actions, toServer[1]);
        posix_spawn_file_actions_addclose(&actions, fromServer[0]);
        const std::string script = std::string(TARVO_FIXTURES_DIR) + "/ftp_server.py";
        std::vector<std::string> args = {kPython, script};
        if (!tlsFolder.empty()) {
            args.insert(args.end(), {"--tls", tlsFolder});
        }
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(root);
        args.insert(args.end(), accounts.begin(), accounts.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&mPid, kPython, &actions, nullptr, argv.data(), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toServer[0]);
        ::close(fromServer[1]);
        mStdin = toServer[1];
        ::fcntl(mStdin, F_SETFD, FD_CLOEXEC);
        // The first line is the port; wait for it at most 15 s.
        std::string line;
        pollfd wait{fromServer[0], POLLIN, 0};
        while (mPid > 0 && line.find('\n') == std::string::npos && ::poll(&wait, 1, 15000) > 0) {
            char buffer[64];
            const ssize_t n = ::read(fromServer[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(fromServer[0]);
        mPort = static_cast<uint16_t>(std::atoi(line.c_str()));
    }

    ~LocalFtpServer() {
        if (mStdin >= 0)
            ::close(mStdin);  // the server ends when its input closes
        if (mPid <= 0)
            return;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(mPid, nullptr, WNOHANG) == mPid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }

    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    bool IsRunning() const { return mPid > 0 && mPort != 0; }
    uint16_t GetPort() const { return mPort; }

private:
    static int Run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t mPid = -1;
    int mStdin = -1;
    uint16_t mPort = 0;
};

}  // namespace testsupport
