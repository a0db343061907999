// The tool screen over the started machine at plcsim and the real CorvanServer (offscreen
// platform): the tool store opens and closes with the caption following it, and a store whose
// door sticks leaves the screen's flag and caption as they were.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <memory>
#include <string>

#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

class ToolScreenOnPlc : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        uitest::EnsureApplication("ui_tools_plc");
        NUiMessages::SetService(&mMessages);
        mSaved = NSetup::Program();
        // The positions as the start-up fills them from the catalogue.
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        NSetup::Program().SetToolCatalogue(tools);
        for (int p = 1; p <= NSetup::kPositions; ++p) {
            const NTool* tool = tools->GetToolAtPosition(p);
            NSetup::Program().ToolTypes[p - 1] = tool != nullptr ? tool->GetType() : 0;
            NSetup::Program().ToolProfiles[p - 1] = tool != nullptr ? tool->GetProfile() : 0;
        }
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen = std::make_unique<TToolForm>(mContext);
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        NSetup::Program() = mSaved;
        NSetup::Program().SetToolCatalogue(nullptr);
        CycleRig::TearDown();
    }
    QString Caption() const { return mScreen->ToolStoreButton()->text().simplified(); }

    NScriptedMessageService mMessages;
    NSetup mSaved;
    TScreenContext mContext;
    std::unique_ptr<TToolForm> mScreen;
};

}  // namespace

TEST_F(ToolScreenOnPlc, TheToolStoreOpensAndCloses) {
    ASSERT_TRUE(mScreen->ToolStoreButton()->isEnabled());
    mScreen->ToolStoreClick();
    EXPECT_TRUE(mScreen->IsToolStoreOpen());
    EXPECT_TRUE(mMachine->GetToolStore()->IsExtendedAndOpen());
    EXPECT_EQ(Caption(), QString("Close Tool Store"));
    mScreen->ToolStoreClick();
    EXPECT_FALSE(mScreen->IsToolStoreOpen());
    EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
    EXPECT_EQ(Caption(), QString("Open Tool Store"));
}

TEST_F(ToolScreenOnPlc, AStuckStoreDoorLeavesTheFlagAndCaption) {
    ASSERT_NE(Control("<Fault kind=\"stuck\" part=\"store-door\"/>").find("Ok"), std::string::npos);
    mScreen->ToolStoreClick();
    EXPECT_FALSE(mScreen->IsToolStoreOpen());
    EXPECT_EQ(Caption(), QString("Open Tool Store"));
}
