// The window search on a display of its own (Xvfb): a helper program's window is found by the
// helper's program file once a window manager's client list names it, mapped or not as asked;
// without the list the search says so.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/utils/devices/NTopWindows.h"
#include "support/WindowList.h"

extern char** environ;

namespace {

using NTopWindows::FindTopWindow;
using NTopWindows::TAnswer;

// The helper at the end of two pipes; each command waits for its "ok".
class WindowHelper {
public:
    WindowHelper() {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(TARVO_TOP_WINDOW_HELPER), nullptr};
        if (::posix_spawn(&mPid, TARVO_TOP_WINDOW_HELPER, &actions, nullptr, argv, environ) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        mTo = ::fdopen(in[1], "w");
        mFrom = ::fdopen(out[0], "r");
        mStarted = mPid > 0 && Answered();
    }
    ~WindowHelper() {
        if (mTo != nullptr) {
            std::fputs("quit\n", mTo);
            std::fclose(mTo);
        }
        if (mFrom != nullptr) {
            std::fclose(mFrom);
        }
        if (mPid > 0) {
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }
    bool Started() const { return mStarted; }
    bool Do(const char* command) {
        std::fprintf(mTo, "%s\n", command);
        std::fflush(mTo);
        return Answered();
    }

private:
    bool Answered() {
        char line[16] = {};
        return std::fgets(line, sizeof line, mFrom) != nullptr && std::strcmp(line, "ok\n") == 0;
    }
    pid_t mPid = -1;
    FILE* mTo = nullptr;
    FILE* mFrom = nullptr;
    bool mStarted = false;
};

const char* const kHelperFile = "top_window_helper";

}  // namespace

TEST(NTopWindows, AWindowIsFoundByItsProgramOnceListedAndVisibleWhenAskedSo) {
    // No window manager runs on the test's display: no list until the helper writes one.
    ASSERT_TRUE(testsupport::SetWindowList(false));
    WindowHelper helper;
    ASSERT_TRUE(helper.Started());
    EXPECT_EQ(FindTopWindow(kHelperFile, false), TAnswer::NoList)
        << "no window manager publishes the list";

    ASSERT_TRUE(helper.Do("publish"));
    EXPECT_EQ(FindTopWindow(kHelperFile, false), TAnswer::Found) << "an unmapped window counts";
    EXPECT_EQ(FindTopWindow(kHelperFile, true), TAnswer::NotFound) << "but is not visible";
    EXPECT_EQ(FindTopWindow("TOP_WINDOW_HELPER", false), TAnswer::Found) << "case is ignored";
    EXPECT_EQ(FindTopWindow("another_program", false), TAnswer::NotFound);

    EXPECT_EQ(NTopWindows::FindTopWindowOfGroup(::getpgrp(), false), TAnswer::Found)
        << "the helper runs in the test's process group";
    EXPECT_EQ(NTopWindows::FindTopWindowOfGroup(::getpgrp() + 100000, false), TAnswer::NotFound);

    ASSERT_TRUE(helper.Do("map"));
    EXPECT_EQ(FindTopWindow(kHelperFile, true), TAnswer::Found);
    ASSERT_TRUE(helper.Do("unmap"));
    EXPECT_EQ(FindTopWindow(kHelperFile, true), TAnswer::NotFound);
}

TEST(NTopWindows, WithoutADisplayThereIsNoList) {
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(FindTopWindow(kHelperFile, false), TAnswer::NoList);
    if (!display.empty()) {
        ::setenv("DISPLAY", display.c_str(), 1);
    }
}
