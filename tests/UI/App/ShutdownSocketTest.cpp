// The shutdown request socket: only the user may reach it, a request is taken once, and anything
// other than the request is ignored.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "UI/App/ShutdownSocket.h"
#include "support/ProgramWait.h"

namespace {

// Each test makes a listener on the working folder with a handler that only marks an atomic, and
// SendRequest plays the second program that asks it to end. The handler's mark is waited for, up
// to ten seconds, because a request that was taken need not have been handled yet.
TEST(ShutdownListener, OnlyTheUserMayReachItAndARequestIsTakenOnce) {
    std::atomic<int> requests{0};
    TShutdownListener listener(".", [&requests] { ++requests; });
    ASSERT_TRUE(listener.Start());
    struct stat folder {};
    struct stat socket {};
    ASSERT_EQ(::stat("run", &folder), 0);
    ASSERT_EQ(::stat(listener.SocketPath().c_str(), &socket), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(socket.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));

    // Not the request: ignored.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the field is copied, so the zero from address{} stays at the end of
        // the path.
        std::strncpy(address.sun_path, "run/shutdown.sock", sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::write(fd, "REBOOT\n", 7), 7);
        char answer[4] = {};
        // read gives 0 when the listener hangs up and -1 on an error; either means no answer came.
        EXPECT_LE(::read(fd, answer, 3), 0) << "an unknown request was answered";
        ::close(fd);
    }
    EXPECT_EQ(requests.load(), 0);

    EXPECT_TRUE(TShutdownListener::SendRequest("."));
    EXPECT_TRUE(testsupport::EventuallyWithin([&] { return requests.load() == 1; }, 10000));
    // The listener still stands, so a missing socket can't explain this refusal.
    EXPECT_FALSE(TShutdownListener::SendRequest(".")) << "a second request was taken";
    EXPECT_EQ(requests.load(), 1);
}

TEST(ShutdownListener, ASocketLeftBehindIsReplacedAndNoProgramMeansNoAnswer) {
    // This must come before a listener is made in the folder.
    EXPECT_FALSE(TShutdownListener::SendRequest(".")) << "a request went nowhere yet was taken";
    {
        TShutdownListener first(".", [] {});
        ASSERT_TRUE(first.Start());
    }
    std::atomic<bool> taken{false};
    TShutdownListener second(".", [&taken] { taken = true; });
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(TShutdownListener::SendRequest("."));
    EXPECT_TRUE(testsupport::EventuallyWithin([&] { return taken.load(); }, 10000));
}

}  // namespace
