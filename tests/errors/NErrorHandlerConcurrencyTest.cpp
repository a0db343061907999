// Reports from several threads at once: one box at a time, none answered unseen, every one
// recorded whole.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ErrorsTestSupport.h"
#include "src/utils/core/NClock.h"
#include "support/LogFolder.h"

namespace {

using errorstest::HandlerFixture;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(NErrorHandlerConcurrency, ASecondReportWaitsForTheOpenBoxAndIsShownAfterIt) {
    HandlerFixture f;
    f.service.SetHold(true);
    std::atomic<int> firstAnswer{0};
    std::atomic<int> secondAnswer{0};
    std::thread first(
        [&] { firstAnswer = f.handler->Report(11105, NMessageBox::kOk, "first.cpp", 1, {}); });
    ASSERT_TRUE(f.service.WaitForShown(1, 5000));
    // An OK-only notice while the box is open: it must neither be dropped nor answered unseen.
    std::thread second(
        [&] { secondAnswer = f.handler->Report(11107, NMessageBox::kOk, "second.cpp", 2, {}); });
    EXPECT_FALSE(f.service.WaitForShown(2, 50));
    EXPECT_EQ(secondAnswer.load(), 0);
    f.service.ReleaseOne();
    ASSERT_TRUE(f.service.WaitForShown(2, 5000));
    f.service.ReleaseOne();
    first.join();
    second.join();
    EXPECT_EQ(firstAnswer.load(), NMessageBox::kAnswerOk);
    EXPECT_EQ(secondAnswer.load(), NMessageBox::kAnswerOk);
    EXPECT_EQ(f.service.GetMostOpenAtOnce(), 1u);
    const std::string history = f.History();
    EXPECT_EQ(Count(history, "CODE:  "), 2u);
    EXPECT_LT(history.find("[Error]11105"), history.find("[Error]11107"));
}

// The thread that puts boxes on screen must not wait for another thread's box: that box needs
// it to be shown and answered, so waiting would hang the program.
TEST(NErrorHandlerConcurrency, TheDisplayThreadsReportGoesOnTopOfAnotherThreadsOpenBox) {
    HandlerFixture f;
    f.service.SetHold(true);
    std::thread worker([&] { f.handler->ErrorCode(6015, 0, "monitor.cpp", 1); });
    ASSERT_TRUE(f.service.WaitForShown(1, 5000));
    std::atomic<int> displayAnswer{0};
    std::thread display([&] {
        f.service.SetDisplayThread(std::this_thread::get_id());
        displayAnswer = f.handler->Report(6250, NMessageBox::kYesNo, "job.cpp", 2, {11.0});
    });
    const bool shownOnTop = f.service.WaitForShown(2, 5000);
    f.service.SetHold(false);
    display.join();
    worker.join();
    EXPECT_TRUE(shownOnTop);
    EXPECT_EQ(displayAnswer.load(), NMessageBox::kAnswerYes);
    EXPECT_EQ(f.service.GetMostOpenAtOnce(), 2u);
    EXPECT_EQ(Count(f.History(), "CODE:  "), 2u);

    // A thread that only needs every box closed still waits for them, also on the display
    // thread: a box may be listing the pending errors being replaced.
    f.service.SetHold(true);
    std::thread again([&] { f.handler->ErrorCode(6015, 0, "monitor.cpp", 3); });
    ASSERT_TRUE(f.service.WaitForShown(3, 5000));
    std::atomic<bool> replaced{false};
    NPlcErrorList list;
    std::thread display2([&] {
        f.service.SetDisplayThread(std::this_thread::get_id());
        f.handler->SetPlcErrorList(&list);
        replaced = true;
    });
    NUtils::NClock::Sleep(50);
    EXPECT_FALSE(replaced.load());
    f.service.ReleaseOne();
    display2.join();
    again.join();
    EXPECT_TRUE(replaced.load());
    f.handler->SetPlcErrorList(nullptr);
}

TEST(NErrorHandlerConcurrency, ManyThreadsReportingKeepEveryRecordWhole) {
    HandlerFixture f;
    NPlcErrorList pending;
    f.handler->SetPlcErrorList(&pending);
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&f, &pending, t] {
            for (int i = 0; i < kEach; ++i) {
                pending.AppendPlcError(101 + i % 80);
                if ((i + t) % 2 == 0) {
                    f.handler->Report(1000, NMessageBox::kOk, "job.cpp", t,
                                      {std::string("J") + std::to_string(i)});
                } else {
                    f.handler->ErrorCode(40102, 0, "monitor.cpp", t);
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    f.handler->SetPlcErrorList(nullptr);
    EXPECT_EQ(f.service.GetShown().size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(f.service.GetMostOpenAtOnce(), 1u);
    // Every record is one block: rule, CODE, FILE, LINE, TIME, TEXT, indented lines, RESPONSE.
    const std::string history = f.History();
    const std::regex record(
        "-{80}\nCODE:  \\[(Warning|Error)\\](1000|40102)\nFILE:  (job|monitor)\\.cpp\nLINE:  "
        "[0-3]\nTIME:  [^\n]*\nTEXT:  [^\n]*\n(       [^\n]*\n)+RESPONSE:  OK\n");
    const std::string header = history.substr(0, history.find(std::string(80, '-')));
    std::string rest = history.substr(header.size());
    size_t records = 0;
    std::smatch m;
    while (!rest.empty() &&
           std::regex_search(rest, m, record, std::regex_constants::match_continuous)) {
        ++records;
        rest = m.suffix();
    }
    EXPECT_TRUE(rest.empty()) << "a record is broken near: " << rest.substr(0, 200);
    EXPECT_EQ(records, static_cast<size_t>(kThreads * kEach));
}

}  // namespace

namespace {

// A dialog whose own event loop makes a further report while it is open, as a screen's timer
// may do on the GUI thread.
class NestingService : public NMessageService {
public:
    NErrorHandler* handler = nullptr;
    std::vector<std::string> captions;
    int Show(const std::string& caption, const std::string&, uint32_t) override {
        captions.push_back(caption);
        if (captions.size() == 1) {
            handler->Report(11107, NMessageBox::kOk, "timer.cpp", 5, {});
        }
        return NMessageBox::kAnswerOk;
    }
};

TEST(NErrorHandlerConcurrency, AReportFromInsideTheOpenBoxOnItsThreadIsShownOnTop) {
    testsupport::TempDir dir;
    testsupport::LogFolder logs;
    NestingService service;
    NErrorHandler handler(dir / "error.log", service, errorstest::kTime);
    service.handler = &handler;
    EXPECT_EQ(handler.Report(11105, NMessageBox::kOk, "monitor.cpp", 1, {}),
              NMessageBox::kAnswerOk);
    EXPECT_EQ(service.captions, (std::vector<std::string>{"Machine health.", "Machine health."}));
    const std::string history = testsupport::ReadFile(dir / "error.log");
    EXPECT_EQ(Count(history, "CODE:  "), 2u);
    // The inner box closed first, so its record comes first.
    EXPECT_LT(history.find("[Error]11107"), history.find("[Error]11105"));
}

}  // namespace
