#pragma once
// Two pseudo-terminals joined by socat, standing in for a serial cable: the program under test
// opens one end by its path, the test writes and reads the other. socat ends with the object.
//
//   testsupport::PtyPair pair(dir);
//   if (!pair.IsReady()) GTEST_SKIP() << "socat not available";
//   reader.Open(pair.DevicePath());
//   pair.Write("12345\r\n");

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace testsupport {

class PtyPair {
public:
    explicit PtyPair(const std::string& folder)
        : mDevice(folder + "/device"), mPeer(folder + "/peer") {
        const std::string a = "pty,raw,echo=0,link=" + mDevice;
        const std::string b = "pty,raw,echo=0,link=" + mPeer;
        char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                        const_cast<char*>(b.c_str()), nullptr};
        if (::posix_spawnp(&mPid, "socat", nullptr, nullptr, argv, environ) != 0) {
            mPid = 0;
            return;
        }
        for (int i = 0;
             i < 500 && !(std::filesystem::exists(mDevice) && std::filesystem::exists(mPeer));
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mPeerFd = ::open(mPeer.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPair() {
        if (mPeerFd >= 0) {
            ::close(mPeerFd);
        }
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsReady() const { return mPid > 0 && mPeerFd >= 0; }
    const std::string& DevicePath() const { return mDevice; }
    bool Write(const std::string& bytes) {
        return ::write(mPeerFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    std::string mDevice;
    std::string mPeer;
    pid_t mPid = 0;
    int mPeerFd = -1;
};

}  // namespace testsupport
