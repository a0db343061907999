#include "src/utils/terminal/NRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NParamGroup.h"
#include "src/utils/terminal/NTerminalVariable.h"
#include "support/TerminalSession.h"

using NUtils::NParamGroup;
using NUtils::NRegistry;
using NUtils::NRegistryFolder;
using NUtils::NTerminalFolder;
using NUtils::NTerminalParam;
using testsupport::TerminalSession;

class NRegistryTest : public testsupport::LoggedTest {};

namespace {

// The folder a path names from the registry root, or null.
NTerminalFolder* FolderAt(const std::string& path) {
    return NRegistry::Instance()->Navigate(NUtils::NTerminalFolderLocation(path));
}

NTerminalParam* ParamAt(const std::string& path) {
    return dynamic_cast<NTerminalParam*>(NRegistry::Instance()->FindVariable(path));
}

// A cycle-like tree: "cycle/<name>" holding "state", with the subgroup "status" holding
// "ErrorCode" and "StopRequested".
struct CycleGroups {
    explicit CycleGroups(const std::string& name) : group("cycle/" + name) {
        state.Init("idle", "state");
        errorCode.Init(0, 0, 2147483647, "ErrorCode", true);
        stop.Init(false, "StopRequested");
        group.AddParam(&state);
        group.AddGroup(&status);
        status.AddParam(&errorCode);
        status.AddParam(&stop);
    }
    ~CycleGroups() { NRegistry::UnregisterGroup(&group); }

    NStringParam state;
    NIntParam errorCode;
    NBoolParam stop;
    NParamGroup group;
    NParamGroup status{"status"};
};

}  // namespace

TEST_F(NRegistryTest, IsOneRootFolderNamedRoot) {
    NRegistry* registry = NRegistry::Instance();
    EXPECT_EQ(registry, NRegistry::Instance());
    EXPECT_EQ(registry->GetName(), "root");
    EXPECT_TRUE(registry->IsRoot());
    EXPECT_EQ(registry->GetPath(), "");
    // A connection without a root of its own starts there.
    TerminalSession session;
    EXPECT_EQ(session.Connection().GetRootFolder(), registry);
    EXPECT_EQ(session.Connection().GetCurrentFolder(), registry);
}

TEST_F(NRegistryTest, RegistersGroupsAlongTheirPaths) {
    CycleGroups cycle("RegAlong");
    NRegistry::RegisterGroup(&cycle.group, 4);

    NTerminalFolder* edger = FolderAt("/cycle/RegAlong");
    ASSERT_NE(edger, nullptr);
    ASSERT_EQ(edger->GetObjectCount(), 1);
    EXPECT_EQ(edger->GetObject(0)->GetName(), "state");
    // Subgroups always get master ID -1, the group's own parameters the given one.
    EXPECT_EQ(ParamAt("/cycle/RegAlong/state")->GetMasterId(), 4);
    EXPECT_EQ(ParamAt("/cycle/RegAlong/status/ErrorCode")->GetMasterId(), -1);
    EXPECT_EQ(ParamAt("/cycle/RegAlong/status/StopRequested")->GetParam(), &cycle.stop);
    EXPECT_EQ(ParamAt("/cycle/RegAlong/status/ErrorCode")->GetPath(),
              "/cycle/RegAlong/status/ErrorCode");

    // A second registration changes nothing.
    NRegistry::RegisterGroup(&cycle.group, 9);
    EXPECT_EQ(edger->GetObjectCount(), 1);
    EXPECT_EQ(FolderAt("/cycle/RegAlong/status")->GetObjectCount(), 2);
    EXPECT_EQ(ParamAt("/cycle/RegAlong/state")->GetMasterId(), 4);

    // Unregistering leaves the folders, empty.
    NRegistry::UnregisterGroup(&cycle.group);
    EXPECT_EQ(edger->GetObjectCount(), 0);
    ASSERT_NE(FolderAt("/cycle/RegAlong/status"), nullptr);
    EXPECT_EQ(FolderAt("/cycle/RegAlong/status")->GetObjectCount(), 0);
    EXPECT_EQ(cycle.errorCode.GetObserverCount(), 0u);
}

TEST_F(NRegistryTest, GroupsWithTheSamePathShareFolders) {
    // Made first so that it outlives the groups that still hold it at their end.
    NIntParam extra(1);
    extra.SetName("extra");
    CycleGroups first("Shared");
    CycleGroups second("Shared");
    second.status.AddParam(&extra);
    NRegistry::RegisterGroup(&first.group, -1);
    NRegistry::RegisterGroup(&second.group, -1);
    int sharedFolders = 0;
    for (int i = 0; i < FolderAt("/cycle")->GetFolderCount(); ++i) {
        sharedFolders += FolderAt("/cycle")->GetFolder(i)->GetName() == "Shared" ? 1 : 0;
    }
    EXPECT_EQ(sharedFolders, 1);
    EXPECT_EQ(FolderAt("/cycle/Shared/status")->GetObjectCount(), 3);
    EXPECT_EQ(ParamAt("/cycle/Shared/status/ErrorCode")->GetParam(), &first.errorCode);
    EXPECT_EQ(ParamAt("/cycle/Shared/status/extra")->GetParam(), &extra);

    // Removal goes by name: the second group's ErrorCode removes the first one's wrapper.
    EXPECT_TRUE(
        NRegistry::RemoveParam(NRegistryFolder("/cycle/Shared/status/"), &second.errorCode));
    EXPECT_EQ(ParamAt("/cycle/Shared/status/ErrorCode"), nullptr);
    EXPECT_EQ(first.errorCode.GetObserverCount(), 0u);
    EXPECT_FALSE(
        NRegistry::RemoveParam(NRegistryFolder("/cycle/Shared/status/"), &second.errorCode));
    EXPECT_FALSE(NRegistry::RemoveParam(NRegistryFolder("/cycle/Nowhere/"), &extra));
    NRegistry::UnregisterGroup(&second.group);
}

TEST_F(NRegistryTest, SplitsGroupPathsLikeTerminalPaths) {
    NIntParam deep(1);
    deep.SetName("deep");
    NParamGroup eleven("d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11");
    eleven.AddParam(&deep);
    NIntParam doubled(2);
    doubled.SetName("doubled");
    NParamGroup slashes("s1//s2/");
    slashes.AddParam(&doubled);
    NIntParam top(3);
    top.SetName("topLevelParam");
    NParamGroup nameless("");
    nameless.AddParam(&top);

    NRegistry::RegisterGroup(&eleven, -1);
    NRegistry::RegisterGroup(&slashes, -1);
    NRegistry::RegisterGroup(&nameless, -1);
    NTerminalFolder* tenth = FolderAt("/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10");
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(tenth->GetFolderCount(), 0);
    EXPECT_NE(tenth->FindObject("deep"), nullptr);
    EXPECT_NE(ParamAt("/s1/s2/doubled"), nullptr);
    EXPECT_EQ(FolderAt("/s1")->GetFolderCount(), 1);
    EXPECT_EQ(NRegistry::Instance()->FindObject("topLevelParam")->GetPath(), "/topLevelParam");

    NRegistry::UnregisterGroup(&eleven);
    NRegistry::UnregisterGroup(&slashes);
    NRegistry::UnregisterGroup(&nameless);
    EXPECT_EQ(tenth->FindObject("deep"), nullptr);
    EXPECT_EQ(NRegistry::Instance()->FindObject("topLevelParam"), nullptr);
}

TEST_F(NRegistryTest, UnregisteringAnUnknownGroupChangesNothing) {
    CycleGroups known("Known");
    CycleGroups unknown("NeverRegistered");
    NRegistry::RegisterGroup(&known.group, -1);
    NRegistry::UnregisterGroup(&unknown.group);
    EXPECT_EQ(FolderAt("/cycle/NeverRegistered"), nullptr);
    EXPECT_EQ(FolderAt("/cycle/Known/status")->GetObjectCount(), 2);
}

TEST_F(NRegistryTest, ShowsRegisteredParametersToATerminal) {
    CycleGroups cycle("Term");
    NRegistry::RegisterGroup(&cycle.group, -1);
    TerminalSession session;
    EXPECT_EQ(session.Run("var /cycle/Term/status/ErrorCode set value 5"),
              "MSG: OK: value updated\r\n");
    EXPECT_EQ(cycle.errorCode.GetValue(), 5);
    session.Run("cd cycle/Term/status");
    EXPECT_EQ(session.Run("ls"),
              " OK:  0 folder(s) and 2 object(s)\r\n"
              "ErrorCode           <VAR_INT>      5\r\n"
              "StopRequested       <VAR_BOOL>     false\r\n"
              "\r\n");
}
