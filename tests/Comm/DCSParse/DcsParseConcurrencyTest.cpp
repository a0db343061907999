#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DcsTestSupport.h"

using namespace dcstest;

// Parses on the host link's worker and on the screen's thread, over one context.
class DcsParseConcurrency : public DcsTest {};

TEST_F(DcsParseConcurrency, HostRefusalIsReportedOnceTheParseHasEnded) {
    // While the operator reads the message, the screen can still parse a job file.
    struct Reporter : DcsErrorReporter {
        DcsContext* context = nullptr;
        bool otherParseFinished = false;
        void ReportError(int32_t, const std::vector<NReportArg>&) override {
            auto other = std::async(std::launch::async, [this] {
                std::string text = Framed("JOB=2\r\n");
                return DcsParseReply(*context, text, "", false);
            });
            otherParseFinished =
                other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        }
    } reporter;
    reporter.context = &mContext;
    mContext.SetErrorReporter(&reporter);
    std::string text = Framed("JOB=1\r\nSTATUS=1;No\r\n");
    EXPECT_EQ(DcsParseReply(mContext, text, "", false), 0);
    EXPECT_TRUE(reporter.otherParseFinished);
    mContext.SetErrorReporter(&mReporter);
}

TEST_F(DcsParseConcurrency, OverlappingParsesKeepTheirOwnFrameOverrides) {
    // Host replies get a stored frame merged in; the screen's file jobs do not. Each record must
    // carry the label groups of its own parse, whatever the other thread parsed meanwhile.
    struct Merger : DcsFrameMerger {
        const DcsContext* context = nullptr;
        DcsFrameOverrides MergeStoredFrame(std::string& record) override {
            DcsFrameOverrides overrides;
            DcsMergeFrameText(*context, record, "GBASE=4;4\nTRCFMT=1;2;E;R;F\nR=3000;3100\n",
                              overrides);
            return overrides;
        }
    } merger;
    merger.context = &mContext;
    mContext.SetFrameMerger(&merger);
    constexpr int kRounds = 200;
    auto parse = [this](const std::string& job, bool merge) {
        for (int i = 0; i < kRounds; ++i) {
            std::string text = Framed("JOB=" + job + "\r\n");
            EXPECT_EQ(DcsParseReply(mContext, text, "", merge), 1);
        }
    };
    std::thread worker(parse, "host", true);
    std::thread screen(parse, "file", false);
    worker.join();
    screen.join();
    mContext.SetFrameMerger(nullptr);

    int fromHost = 0;
    int fromFile = 0;
    while (auto record = mContext.Queue().PopFront()) {
        const DcsFrameOverrides& o = record->FrameOverrides;
        if (record->Job.value == "host") {
            ++fromHost;
            EXPECT_EQ(o.Get(9), 1) << "a merged record lost its trace flag";
            EXPECT_EQ(o.Get(16), 1) << "a merged record lost its base-curve flag";
        } else {
            ++fromFile;
            EXPECT_EQ(o.Flags, DcsFrameOverrides().Flags) << "a file job took a merge's flags";
        }
    }
    EXPECT_EQ(fromHost, kRounds);
    EXPECT_EQ(fromFile, kRounds);
}
