// The command line's switches, the settings of "Tarvo.ini", the frame editor's version text and
// the one-instance lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "UI/App/InstanceLock.h"
#include "UI/App/ProgramSettings.h"
#include "UI/App/Switches.h"

namespace {

// Each argument is parsed behind a program name, since the first entry of the list is not read as
// a switch. The refused rows miss by little: a character too many behind or in front, or no slash.
TEST(Switches, AreMatchedWholeAndWithoutCase) {
    const struct {
        const char* argument;
        bool translate;
    } cases[] = {{"/translate", true},   {"/TRANSLATE", true},   {"/Translate", true},
                 {"/translatex", false}, {"x/translate", false}, {"translate", false}};
    for (const auto& c : cases) {
        const TSwitches switches = TSwitches::Parse({"Tarvo", c.argument});
        EXPECT_EQ(switches.Translate, c.translate) << c.argument;
    }
    // The program name is no switch; the others have their own flags.
    EXPECT_FALSE(TSwitches::Parse({"/translate"}).Translate);
    // "/RESTORED" and "/restored" set the same flag, so a repeated switch does no harm, and the
    // plain word "other" is passed over.
    const TSwitches all = TSwitches::Parse(
        {"Tarvo", "/RESTORED", "/canminimize", "/enablereset", "/demo", "/restored", "other"});
    EXPECT_TRUE(all.Restored);
    EXPECT_TRUE(all.CanMinimize);
    EXPECT_TRUE(all.EnableReset);
    EXPECT_TRUE(all.Demo);
    EXPECT_FALSE(all.Translate);
}

// The third number is split by hundreds: 305 gives 305 / 100 = 3 and 305 % 100 = 5, shown as
// ".03.05". A remainder of zero drops the last part, so 300 ends in ".03", and a build of 0 adds
// nothing after "V2.05".
TEST(FrameEditor, VersionTextFollowsTheBuildNumber) {
    EXPECT_EQ(FrameEditorVersionText(2, 5, 0), "= V2.05");
    EXPECT_EQ(FrameEditorVersionText(2, 5, 300), "= V2.05.03");
    EXPECT_EQ(FrameEditorVersionText(2, 5, 305), "= V2.05.03.05");
    EXPECT_EQ(FrameEditorVersionText(10, 12, 1201), "= V10.12.12.01");
}

TEST(FrameEditor, IsInstalledOnlyAtAnAbsolutePathOfAFile) {
    const std::string editor = (std::filesystem::current_path() / "editor.bin").string();
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the first lookup.
    std::ofstream(editor) << "x";
    // The first four rows fail by their path: empty, relative although that file exists in the
    // working folder, absolute but missing, and a folder. The last three are installed, and a
    // version without all three numbers is shown as "= V?".
    const struct {
        std::string path;
        std::string version;
        bool installed;
        const char* text;
    } cases[] = {{"", "2.5.0", false, "<not installed>"},
                 {"editor.bin", "2.5.0", false, "<not installed>"},
                 {editor + ".missing", "2.5.0", false, "<not installed>"},
                 {std::filesystem::current_path().string(), "2.5.0", false, "<not installed>"},
                 {editor, "2.5.305", true, "= V2.05.03.05"},
                 {editor, "", true, "= V?"},
                 {editor, "2.5", true, "= V?"}};
    for (const auto& c : cases) {
        TProgramSettings settings;
        settings.FrameEditor = c.path;
        settings.FrameEditorVersion = c.version;
        const TFrameEditor found = FindFrameEditor(settings);
        EXPECT_EQ(found.Installed, c.installed) << c.path;
        EXPECT_EQ(found.VersionText, c.text) << c.path << " " << c.version;
    }
}

// The first Read needs a working folder without "Tarvo.ini", so it has to come before the file is
// written; the test leaves that file behind.
TEST(ProgramSettings, ReadsTarvoIniAndKeepsDefaultsWithoutIt) {
    const TProgramSettings none = TProgramSettings::Read(".");
    EXPECT_EQ(none.ControlIP, "");
    EXPECT_FALSE(none.AllowPowerOff);
    std::ofstream("Tarvo.ini")
        << "[BR]\nRemotePort=1\nControlIP=10.1.2.3\n[Runtime]\nClockSpeed=1\n"
           "[Tarvo]\nFrameEditor=/opt/fe\nAllowPowerOff=1\n";
    const TProgramSettings read = TProgramSettings::Read(".");
    EXPECT_EQ(read.ControlIP, "10.1.2.3");
    EXPECT_EQ(read.FrameEditor, "/opt/fe");
    EXPECT_TRUE(read.AllowPowerOff);
    // A key that an existing file does not carry keeps its default too.
    EXPECT_EQ(read.ServerLibrary, "");
}

// The data folder itself, however long its path: never a copy cut short.
TEST(ProgramSettings, AreReadFromADataFolderOfALongPath) {
    std::filesystem::path folder = std::filesystem::current_path();
    // Each round adds 41 characters, a separator and 40 letters. The length comes from many short
    // names because file systems commonly limit a single name to 255 bytes.
    while (folder.string().size() < 300) {
        folder /= std::string(40, 'd');
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Tarvo.ini") << "[BR]\nControlIP=10.9.8.7\n";
    EXPECT_EQ(TProgramSettings::Read(folder.string()).ControlIP, "10.9.8.7");
}

TEST(InstanceLock, IsHeldByOneHolderAtATimeAndFreedWithIt) {
    // Held by pointer so that reset() can end the first holder in the middle of the test.
    auto first = std::make_unique<TInstanceLock>(".");
    EXPECT_TRUE(first->IsHeld());
    {
        // This attempt comes from the same process, so the lock must also keep two holders within
        // one process apart; fcntl's record locks, which belong to the process, would not.
        const TInstanceLock second(".");
        EXPECT_FALSE(second.IsHeld()) << "a second instance took the lock";
    }
    first.reset();
    const TInstanceLock third(".");
    EXPECT_TRUE(third.IsHeld()) << "the lock stayed taken after its holder went";
}

// The lock is the kernel's: a holder that is killed lets it go with its process.
TEST(InstanceLock, IsFreedWhenItsHolderIsKilled) {
    // The child sends one byte through this pipe once it has tried the lock, so the parent does
    // not look too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child never returns to the test runner: it leaves by _exit or by the signal, and neither
    // runs the destructor of its lock.
    if (holder == 0) {
        const TInstanceLock lock(".");
        const char held = lock.IsHeld() ? '1' : '0';
        if (::write(ready[1], &held, 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char held = 0;
    // With the parent's own write end closed, this read returns 0 instead of blocking if the child
    // ends without writing.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, '1');
    EXPECT_FALSE(TInstanceLock(".").IsHeld()) << "taken while its holder runs";
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    // kill only sends the signal; waiting for the holder's end makes sure that its descriptors are
    // closed before the lock is tried again.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(TInstanceLock(".").IsHeld()) << "the lock outlived its killed holder";
}

}  // namespace
