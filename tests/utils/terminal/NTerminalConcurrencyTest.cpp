// The terminal tree and the watcher lists used from several threads at once: registration on
// one thread while a connection walks the tree, and watchers coming and going while the program
// changes the parameters they watch.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NParamGroup.h"
#include "src/utils/terminal/NRegistry.h"
#include "support/TerminalSession.h"

using NUtils::NParamGroup;
using NUtils::NRegistry;
using testsupport::TerminalSession;
using testsupport::TerminalTree;

class NTerminalConcurrencyTest : public testsupport::LoggedTest {};

TEST_F(NTerminalConcurrencyTest, ConnectionWalksTheTreeWhileGroupsComeAndGo) {
    std::atomic<bool> done{false};
    std::thread registrar([&done] {
        for (int round = 0; round < 100; ++round) {
            NIntParam value(round);
            value.SetName("value");
            NBoolParam flag(true);
            flag.SetName("flag");
            NParamGroup group("busy/group");
            NParamGroup sub("sub");
            group.AddParam(&value);
            group.AddGroup(&sub);
            sub.AddParam(&flag);
            NRegistry::RegisterGroup(&group, -1);
            value.SetValue(round + 1);
            NRegistry::UnregisterGroup(&group);
        }
        done = true;
    });
    TerminalSession session;
    int lines = 0;
    while (!done || lines < 50) {
        session.Run("ls");
        session.Run("var /busy/group/value print");
        session.Run("var /busy/group/sub/flag watch");
        session.Run("update 3");
        session.Run("cd /busy/group");
        session.Run("cd /.");
        session.Take();
        ++lines;
    }
    registrar.join();
    EXPECT_EQ(NRegistry::Instance()->FindVariable("/busy/group/value"), nullptr);
}

TEST_F(NTerminalConcurrencyTest, WatchersComeAndGoWhileTheProgramChangesValues) {
    TerminalTree tree;
    std::atomic<bool> done{false};
    std::thread program([&tree, &done] {
        for (int i = 0; i < 300; ++i) {
            tree.speed.SetValue(i % 10);
            tree.label.SetValue(i % 2 == 0 ? "even" : "odd");
        }
        done = true;
    });
    TerminalSession steady(&tree.root, 1);
    steady.Run("var machine/speed watch silent");
    int rounds = 0;
    while (!done || rounds < 20) {
        auto passing = std::make_unique<TerminalSession>(&tree.root, 2 + rounds % 5);
        passing->Run("var machine/speed watch silent");
        passing->Run("var machine/label watch");
        passing->Run("set machine/speed 3");
        passing.reset();
        ++rounds;
    }
    program.join();
    EXPECT_EQ(tree.Wrapper("machine/speed")->GetWatcherCount(), 1);
    EXPECT_EQ(tree.Wrapper("machine/label")->GetWatcherCount(), 0);
    EXPECT_NE(steady.Take().find("EVT: var /machine/speed set value"), std::string::npos);
}
