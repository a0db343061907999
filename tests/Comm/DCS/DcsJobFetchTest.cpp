/*
 * Asks the host link for jobs while no host is configured, so a job must come from a built-in
 * record, from a file in the test's folder, or not at all. The fixture applies the settings,
 * starts the link and makes the job folders; a test then writes its files and calls RequestJob. A
 * job that is found answers 1, with a record in the context's queue or a status that names a file.
 * A refusal answers 0, and the tests that look for its cause find a numbered report in mReporter.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Comm/DCS/DcsLinkTestSupport.h"
#include "src/utils/io/NStoredNames.h"

using namespace dcstest;

class DcsJobFetch : public DcsLinkTest {
protected:
    void SetUp() override {
        // The base set-up writes HostPort 3, so it has to run before that value is overwritten,
        // and Apply must hand the settings to the context before the link starts.
        DcsLinkTest::SetUp();
        mSettings.HostPort = 0;  // no host: what is not local is an error
        Apply();
        Link().StartHostLink();
        std::filesystem::create_directories(mDir / "jobs");
        std::filesystem::create_directories(mDir / "previousjobs");
    }
};

TEST_F(DcsJobFetch, BuiltInRecordsAreServedAtOnce) {
    // No job file was written, so 004, 003 and 002 come from the program itself. The first two
    // records are popped before the next request, so the checks read the record just asked for.
    EXPECT_EQ(Link().RequestJob("004", 7, false), 1);
    auto record = mContext.Queue().PopFront();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Job.value, "004");
    EXPECT_EQ(record->FRAM.value, "ZEK Square");
    EXPECT_EQ(record->Right.Radii, std::vector<double>(4, 2828));
    EXPECT_EQ(Link().RequestJob("003", 7, false), 1);
    record = mContext.Queue().PopFront();
    EXPECT_EQ(record->Drills.size(), 4U);
    EXPECT_EQ(record->Left.Radii.size(), 400U);
    EXPECT_EQ(Link().RequestJob("002", 7, true), 1);
    // The two requests made with false end in code 4, the one made with true in code 6. Value 0
    // goes with a built-in record; the local file in the next test gives 1.
    EXPECT_EQ(mReceiver.Codes(), (std::vector<int>{4, 4, 6}));
    EXPECT_EQ(mReceiver.Statuses()[0].Value, 0);
}

TEST_F(DcsJobFetch, LocalJobFileIsUsedWithoutTheHost) {
    testsupport::WriteFile(mDir / "jobs/0123.job", "EYESIZ=50\r\nFRAM=Local\r\n");
    EXPECT_EQ(Link().RequestJob("0123", 0, false), 1);
    auto record = mContext.Queue().PopFront();
    ASSERT_NE(record, nullptr);
    // The file has no JOB line, so this number comes from the request.
    EXPECT_EQ(record->Job.value, "0123");
    EXPECT_EQ(record->FRAM.value, "Local");
    EXPECT_EQ(mReceiver.Codes(), std::vector<int>{4});
    EXPECT_EQ(mReceiver.Statuses()[0].Value, 1);
    EXPECT_NE(LogText().find("*** DCS Download From Disk Session Start ("), std::string::npos);
}

TEST_F(DcsJobFetch, WithLocalJobsStartingWithZeroOtherNumbersAreNotLookedUp) {
    testsupport::WriteFile(mDir / "jobs/123.job", "EYESIZ=50\r\n");
    // 123.job exists, but under the default setting a number without a leading zero is not looked
    // up on disk. With no host to ask, the request ends in report 1000.
    EXPECT_EQ(Link().RequestJob("123", 0, false), 0);
    ASSERT_EQ(mReporter.Reports().size(), 1U);
    EXPECT_EQ(mReporter.Reports()[0].Number, 1000);
    EXPECT_EQ(mReporter.Reports()[0].Text, "123");
    // The file and the number stay the same; the setting alone turns the refusal into a success.
    mSettings.LocalJobsStartWithZero = 0;
    Apply();
    EXPECT_EQ(Link().RequestJob("123", 0, false), 1);
}

TEST_F(DcsJobFetch, InternalJobModeUsesThePreviousJobFile) {
    mContext.SetJobScreenModes(true, false, false);
    testsupport::WriteFile(mDir / "previousjobs/55.xml", "<Job/>");
    // In this mode success is told by status 7, whose text is the path of the file. A number
    // without a file, such as 56, answers 0 with report 1001.
    EXPECT_EQ(Link().RequestJob("55", 0, false), 1);
    ASSERT_EQ(mReceiver.Statuses().size(), 1U);
    EXPECT_EQ(mReceiver.Statuses()[0].Code, 7);
    EXPECT_EQ(mReceiver.Statuses()[0].Text, mDir / "previousjobs/55.xml");
    EXPECT_EQ(Link().RequestJob("56", 0, false), 0);
    EXPECT_EQ(mReporter.Reports().at(0).Number, 1001);
    // The chosen frame still loads.
    testsupport::WriteFile(mDir / "temp/framejob.txt", "FRAM=Chosen\n");
    EXPECT_EQ(Link().RequestJob("FRAME", 0, false), 1);
    EXPECT_EQ(mContext.Queue().PopFront()->FRAM.value, "Chosen");
}

// A number finds its own previous-job file, named as the job screen names it, and never the file
// of another number that sanitizes alike.
TEST_F(DcsJobFetch, InternalJobModeFindsEachNumbersOwnPreviousJobFile) {
    mContext.SetJobScreenModes(true, false, false);
    // Each pair would fall together if a file name were made by dropping, replacing, decoding or
    // trimming characters: "12/34" with '/' turned into '_' is "12_34", and "%2D5" decoded is
    // "-5".
    const struct {
        const char* asked;
        const char* other;
    } cases[] = {{"-5", "5"}, {"12/34", "12_34"}, {"%2D5", "-5"}, {"12 ", "12"}, {"J\xB3", "J"}};
    for (const auto& c : cases) {
        const auto other = NUtils::PreviousJobFileName(c.other);
        const auto own = NUtils::PreviousJobFileName(c.asked);
        ASSERT_TRUE(other && own) << c.asked;
        testsupport::WriteFile(mDir / ("previousjobs/" + *other), "<Job/>");
        // Reports and statuses pile up over the rounds, so each check compares with the count
        // taken just before its request.
        const size_t reports = mReporter.Reports().size();
        EXPECT_EQ(Link().RequestJob(std::string(c.asked), 0, false), 0) << c.asked;
        ASSERT_EQ(mReporter.Reports().size(), reports + 1) << c.asked;
        EXPECT_EQ(mReporter.Reports().back().Number, 1001) << c.asked;
        testsupport::WriteFile(mDir / ("previousjobs/" + *own), "<Job/>");
        const size_t statuses = mReceiver.Statuses().size();
        EXPECT_EQ(Link().RequestJob(std::string(c.asked), 0, false), 1) << c.asked;
        ASSERT_EQ(mReceiver.Statuses().size(), statuses + 1) << c.asked;
        EXPECT_EQ(mReceiver.Statuses().back().Text, mDir / ("previousjobs/" + *own)) << c.asked;
        // The next round must start with an empty folder, or a file left from this one could
        // answer it.
        std::filesystem::remove_all(mDir / "previousjobs");
        std::filesystem::create_directories(mDir / "previousjobs");
    }
}

// A number finds its own local job file, never that of another number that sanitizes alike.
TEST_F(DcsJobFetch, ANumberFindsItsOwnLocalJobFile) {
    // None of these numbers starts with a zero. With the default setting they would not be looked
    // up on disk, and the refusals below would prove nothing.
    mSettings.LocalJobsStartWithZero = 0;
    Apply();
    const struct {
        const char* asked;
        const char* other;
    } cases[] = {{"-5", "5"}, {"12/34", "12_34"}, {"%2D5", "-5"}, {"12 ", "12"}};
    for (const auto& c : cases) {
        const auto other = NUtils::JobFileName(c.other);
        const auto own = NUtils::JobFileName(c.asked);
        ASSERT_TRUE(other && own) << c.asked;
        EXPECT_NE(*other, *own) << c.asked;
        testsupport::WriteFile(mDir / ("jobs/" + *other), "EYESIZ=50\r\nFRAM=Other\r\n");
        // Not found on disk, and no host: an error, not the other number's job.
        EXPECT_EQ(Link().RequestJob(std::string(c.asked), 0, false), 0) << c.asked;
        EXPECT_EQ(mContext.Queue().PopFront(), nullptr) << c.asked;
        testsupport::WriteFile(mDir / ("jobs/" + *own), "EYESIZ=50\r\nFRAM=Own\r\n");
        EXPECT_EQ(Link().RequestJob(std::string(c.asked), 0, false), 1) << c.asked;
        const auto record = mContext.Queue().PopFront();
        ASSERT_NE(record, nullptr) << c.asked;
        EXPECT_EQ(record->FRAM.value, "Own") << c.asked;
        std::filesystem::remove_all(mDir / "jobs");
        std::filesystem::create_directories(mDir / "jobs");
    }
    // A plain number keeps its plain name.
    EXPECT_EQ(NUtils::JobFileName("0123"), std::optional<std::string>("0123.job"));
}

TEST_F(DcsJobFetch, FrameEditorFilesAreRead) {
    testsupport::WriteFile(mDir / "temp/hfejob.txt", "FRAM=Edited\n");
    testsupport::WriteFile(mDir / "temp/framejob.txt", "FRAM=Chosen\n");
    // No number at all reads hfejob.txt and ends in code 5; the word FRAME reads framejob.txt and
    // ends in code 4. Both files exist throughout, so a mix-up would show in the FRAM value.
    EXPECT_EQ(Link().RequestJob(std::nullopt, 0, false), 1);
    EXPECT_EQ(mContext.Queue().PopFront()->FRAM.value, "Edited");
    EXPECT_EQ(Link().RequestJob("FRAME", 0, false), 1);
    auto record = mContext.Queue().PopFront();
    EXPECT_EQ(record->FRAM.value, "Chosen");
    EXPECT_EQ(record->Job.value, "FRAME");
    EXPECT_EQ(mReceiver.Codes(), (std::vector<int>{5, 4}));
}

TEST_F(DcsJobFetch, JobNumbersThatCouldBreakTheRecordOrAPathAreRefused) {
    // A quote would close the JOB="..." field early, CR LF would start a new line in the record,
    // and "../" would leave the job folder. The thirteen digits are refused as well.
    for (const char* job : {"12\"3", "1\r\n2", "../../etc", "1234567890123"}) {
        EXPECT_EQ(Link().RequestJob(std::string(job), 0, false), 0) << job;
    }
    EXPECT_EQ(mReporter.Reports().size(), 4U);
    EXPECT_TRUE(mContext.Queue().IsEmpty());
}
