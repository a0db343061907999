#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Comm/DCS/DcsLinkTestSupport.h"
#include "Comm/Frames/CDatabase.h"

using namespace dcstest;

class DcsLinkConcurrency : public DcsLinkTest {
protected:
    void TearDown() override {
        mLink.reset();
        if (mHost)
            mHost->Stop();
        mContext.SetFrameMerger(nullptr);
        DcsLinkTest::TearDown();
    }
    std::unique_ptr<labhost::LabHost> mHost;
};

TEST_F(DcsLinkConcurrency, FileJobsAndHostSessionsQueueWholeRecords) {
    labhost::Options options;
    mHost = std::make_unique<labhost::LabHost>(options);
    mHost->AddJob("123", SmallJobLines());
    ASSERT_TRUE(mHost->Start());
    mSettings.RemoteDevicePort = mHost->GetPort();
    Apply();
    Link().StartHostLink();

    // The frame library completes host records on the worker while the screen reads its tree.
    std::filesystem::create_directories(mDir / "Frames/ZEK");
    testsupport::WriteFile(mDir / "Frames/ZEK/ZEK Square 48 Eye.frame",
                           "FMFR=ZEK\nFRAM=Square\nEYESIZ=48\nGBASE=4;4\n");
    CDatabase library(mContext);
    mContext.SetFrameMerger(&library);

    std::atomic<bool> done{false};
    std::thread screen([&] {
        while (!done) {
            Link().RequestJob("004", 0, false);
            CFrameTree tree;
            library.BuildFrameTree(tree);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int fromHost = 0;
    for (int round = 0; round < 5; ++round) {
        mReceiver.Clear();
        ASSERT_EQ(Link().RequestJob("123", 0, false), 1);
        Link().WaitIdle(60000);
        if (mReceiver.Has(4))
            ++fromHost;
    }
    done = true;
    screen.join();
    EXPECT_EQ(fromHost, 5);
    size_t records = 0;
    while (auto record = mContext.Queue().PopFront()) {
        ++records;
        EXPECT_EQ(record->Right.Radii, std::vector<double>(4, 2828)) << record->Job.value;
        if (record->Job.value == "123") {
            EXPECT_FLOAT_EQ(record->Right.GBASE.value, 4.0F);
        }
    }
    EXPECT_GE(records, 5U);
}
