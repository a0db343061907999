// The job screen's files: previous-job files named through the sanitizer with their sections,
// queueing a previous job, the next job's round trip, pruning the previous-jobs folder.

#include "UI/JobRun/JobFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "src/job/NJob.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NXml.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The job is shared so that tests can put it straight into a TJobQueue, whose entries are shared
// pointers. Everything except the number keeps the job's defaults.
std::shared_ptr<NJob> Job(const std::string& number) {
    auto job = std::make_shared<NJob>();
    job->SetNumber(number);
    return job;
}

// Counts regular files directly in the folder: subfolders add nothing and are not entered. The
// iterator throws when the folder does not exist, so a caller unsure of that has to check first.
size_t CountFiles(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
}

TEST(JobFiles, JobNumbersReachFileNamesOnlyThroughTheSanitizer) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    // Comparing the optional with a string also covers presence, since an empty optional equals no
    // string.
    EXPECT_EQ(NJobFiles::PreviousJobPath(folder, "1234"), folder + "/1234.xml");
    const auto escaped = NJobFiles::PreviousJobPath(folder, "../../etc/passwd");
    ASSERT_TRUE(escaped.has_value());
    // The exact name is left open; what counts is that no separator survives in it. With the raw
    // number the parent would be "previousjobs/../../etc" and the comparison would fail.
    EXPECT_EQ(fs::path(*escaped).parent_path(), fs::path(folder)) << *escaped;
    std::string error;
    EXPECT_FALSE(NJobFiles::PreviousJobPath(folder, "..", &error).has_value());
    EXPECT_FALSE(error.empty());

    NJob dots;
    dots.SetNumber("...");
    EXPECT_FALSE(NJobFiles::SaveJobSection(dots, folder, NJobFiles::kPostCycle, &error));
    // Both outcomes pass: a folder that was never made, or one that was made but stayed empty. The
    // existence check comes first because CountFiles throws on a missing folder.
    EXPECT_FALSE(fs::exists(folder) && CountFiles(folder) != 0) << "no file for such a number";

    NJob slash;
    slash.SetNumber("a/../../b");
    ASSERT_TRUE(NJobFiles::SaveJobSection(slash, folder, NJobFiles::kPostCycle));
    EXPECT_EQ(CountFiles(folder), 1U);
    // The previousjobs folder itself does not count, being no regular file. Used raw, the number
    // would give previousjobs/a/../../b.xml, which resolves to b.xml right here.
    EXPECT_EQ(CountFiles(dir.Path()), 0U) << "nothing written beside the folder";
}

// Pairs of numbers the sanitizer once gave one name (dropped, cut or replaced bytes): each number
// keeps a file of its own, or is refused.
TEST(JobFiles, TwoJobNumbersNeverShareAPreviousJobFile) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    // A lone 0xB3 is not valid UTF-8. With the leading "A" the number is 128 bytes long, and the
    // second pair sets it against one of 127 bytes that differs in length alone.
    const std::string high(127, '\xB3');
    const std::pair<std::string, std::string> pairs[] = {
        {"A" + high, "A"},
        {"A" + high, "A" + std::string(126, '\xB3')},
        {"JOB-1" + high, "JOB-2" + high},
        {"JOB-1" + std::string(110, '\xB3'), "JOB-2" + std::string(110, '\xB3')},
        {"JOB-1\xB3", "JOB-1\xB4"},
        {"12\t34", "1234"},
        {"-5", "5"},
        {"a/b", "a_b"},
        {"x.", "x"},
        {"a..b", "a.b"},
        {"J\x01", "J"},
        {"50%", "50%25"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first + " / " + second);
        const auto a = NJobFiles::PreviousJobPath(folder, first);
        const auto b = NJobFiles::PreviousJobPath(folder, second);
        // A refused number has no path and so cannot collide; the names are compared when both
        // numbers got one.
        if (a && b) {
            EXPECT_NE(*a, *b);
        }
        for (const auto& path : {a, b}) {
            if (path) {
                EXPECT_EQ(fs::path(*path).parent_path(), fs::path(folder)) << *path;
            }
        }
    }
    // Saved under numbers that once met, two jobs keep their own files.
    for (const char* number : {"JOB-1\xB3", "JOB-1\xB4", "-5", "5"}) {
        ASSERT_TRUE(NJobFiles::SaveJobSection(*Job(number), folder, NJobFiles::kPostCycle));
    }
    // Four successful saves must leave four files; two numbers sharing a name would have
    // overwritten each other and left three.
    EXPECT_EQ(CountFiles(folder), 4U);
}

TEST(JobFiles, CycleFileHoldsBothSectionsAndCreatesTheFolder) {
    TempDir dir;
    // Neither "new" nor "previousjobs" exists yet, so the save has to create two levels.
    const std::string folder = dir / "new/previousjobs";
    auto job = Job("J7");
    ASSERT_TRUE(NJobFiles::SaveCycleSections(*job, folder));
    NUtils::NXmlDocument document;
    // Parsing comes first to prove the file well formed; the text searches below would also
    // succeed on a broken document.
    ASSERT_EQ(document.LoadFile(folder + "/J7.xml"), NUtils::NXmlStatus::Ok);
    const std::string text = ReadFile(folder + "/J7.xml");
    const size_t pre = text.find("<PreCycle");
    const size_t post = text.find("<PostCycle");
    ASSERT_NE(pre, std::string::npos);
    ASSERT_NE(post, std::string::npos);
    EXPECT_LT(pre, post);

    NJob back;
    EXPECT_EQ(back.Load(folder + "/J7.xml", NJobFiles::kPreCycle), NUtils::NXmlStatus::Ok);
    EXPECT_STREQ(back.GetNumber(), "J7");
}

TEST(JobFiles, PreviousJobUnderAnotherNumberIsCopiedToTheJobsOwnNumber) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    auto job = Job("123");
    fs::create_directories(folder);
    // Saved through the job itself, not SaveJobSection, so that the file name (0123) can differ
    // from the number stored inside (123).
    ASSERT_TRUE(job->Save(folder + "/0123.xml", NJobFiles::kPostCycle));
    NJobFiles::TJobQueue queue;
    // The number passed in matches the file name, yet the copy and the queued job must follow the
    // number read from the file.
    const auto queued = NJobFiles::QueuePreviousJob(folder + "/0123.xml", "0123", folder, queue);
    ASSERT_TRUE(queued);
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_STREQ(queue.front()->GetNumber(), "123");
    EXPECT_EQ(ReadFile(folder + "/123.xml"), ReadFile(folder + "/0123.xml"));
}

TEST(JobFiles, UnreadablePreviousJobIsNeitherQueuedNorCopied) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    fs::create_directories(folder);
    // Cut off after the opening tags: the number 123 is already legible, so a lenient reader could
    // queue the job or create 123.xml. The checks below rule out both.
    WriteFile(folder + "/0123.xml", "<Job Number=\"123\"><PostCycle>");
    NJobFiles::TJobQueue queue;
    std::string error;
    EXPECT_FALSE(NJobFiles::QueuePreviousJob(folder + "/0123.xml", "0123", folder, queue, &error));
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder + "/123.xml"));

    // A missing file is refused in the same way, here without the optional error argument.
    EXPECT_FALSE(NJobFiles::QueuePreviousJob(folder + "/missing.xml", "9", folder, queue));
    EXPECT_TRUE(queue.empty());
}

TEST(JobFiles, NextJobBecomesCurrentThroughTheExchangeFile) {
    TempDir dir;
    NJob current;
    current.SetNumber("OLD");
    NJobFiles::TJobQueue queue{Job("N1"), Job("N2")};
    // A value other than the number shows that more of the job than its number makes the trip
    // through the file.
    queue.front()->SetEyesToProcess('L');
    ASSERT_TRUE(NJobFiles::LoadNextJob(current, queue, dir / "temp"));
    EXPECT_STREQ(current.GetNumber(), "N1");
    EXPECT_EQ(current.GetEyesToProcess(), 'L');
    // Only the front entry is consumed; N2 moves up and waits for the next call.
    ASSERT_EQ(queue.size(), 1U);
    EXPECT_STREQ(queue.front()->GetNumber(), "N2");
    EXPECT_TRUE(fs::exists(dir / "temp/nextjob.xml"));

    queue.clear();
    // Filled beforehand so that the check below proves the call clears old text. A false result
    // with an empty error means there was nothing to load, while a real failure leaves a message.
    std::string error = "x";
    EXPECT_FALSE(NJobFiles::LoadNextJob(current, queue, dir / "temp", &error));
    EXPECT_TRUE(error.empty()) << "an empty queue is no failure";
    EXPECT_STREQ(current.GetNumber(), "N1");
}

class FailedNextJobSave : public ::testing::TestWithParam<NUtils::NWriteFault> {};

TEST_P(FailedNextJobSave, KeepsBothJobs) {
    TempDir dir;
    NJob current;
    current.SetNumber("CUR");
    current.SetEyesToProcess('R');
    NJobFiles::TJobQueue queue{Job("NEXT")};
    NUtils::InjectWriteFault(GetParam());
    std::string error;
    // EXPECT rather than ASSERT: a failure here must not end the test before the next line clears
    // the fault.
    EXPECT_FALSE(NJobFiles::LoadNextJob(current, queue, dir / "temp", &error));
    // The fault is set through a free function and does not go away with this test's objects, so
    // it is cleared before the retry and before later tests write files.
    NUtils::InjectWriteFault(NUtils::NWriteFault::None, 0);
    EXPECT_FALSE(error.empty());
    EXPECT_STREQ(current.GetNumber(), "CUR") << "the current job is untouched";
    EXPECT_EQ(current.GetEyesToProcess(), 'R');
    ASSERT_EQ(queue.size(), 1U) << "the next job stays queued";
    EXPECT_STREQ(queue.front()->GetNumber(), "NEXT");

    ASSERT_TRUE(NJobFiles::LoadNextJob(current, queue, dir / "temp")) << "a retry succeeds";
    EXPECT_STREQ(current.GetNumber(), "NEXT");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedNextJobSave,
                         ::testing::Values(NUtils::NWriteFault::FailCreate,
                                           NUtils::NWriteFault::FailWrite,
                                           NUtils::NWriteFault::CrashMidWrite));

TEST(JobFiles, UnreadableExchangeFolderKeepsBothJobs) {
    TempDir dir;
    // A file where the temporary folder should be: nothing can be written there.
    WriteFile(dir / "temp", "not a folder");
    NJob current;
    current.SetNumber("CUR");
    NJobFiles::TJobQueue queue{Job("NEXT")};
    // No fault is injected here; the file system itself refuses, because "temp" is a file and
    // cannot hold nextjob.xml.
    EXPECT_FALSE(NJobFiles::LoadNextJob(current, queue, dir / "temp"));
    EXPECT_STREQ(current.GetNumber(), "CUR");
    EXPECT_EQ(queue.size(), 1U);
}

// Makes `count` job files aged one second apart (the first oldest), named by their age.
void MakeAgedFiles(const std::string& folder, int count) {
    fs::create_directories(folder);
    // An hour back leaves room for the ages: even file 500 of 501 is still about 51 minutes old,
    // so files written afterwards are newer than the whole series.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Zero padding makes name order equal age order; unpadded, job10 would sort before job9.
        std::snprintf(name, sizeof name, "job%04d.xml", i);
        const std::string path = folder + "/" + name;
        WriteFile(path, "<Job/>");
        // Set after the write, which would otherwise stamp the file with the current time.
        fs::last_write_time(path, base + std::chrono::seconds(i));
    }
}

TEST(JobFiles, PruningFiveHundredAndOneFilesDeletesExactlyTheOldest) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    MakeAgedFiles(folder, 501);
    WriteFile(folder + "/notes.txt", "kept");
    // The default limit is 500, so 501 job files lose one. Were notes.txt counted, there would be
    // 502 files and two deletions.
    EXPECT_EQ(NJobFiles::PrunePreviousJobs(folder), 1U);
    EXPECT_FALSE(fs::exists(folder + "/job0000.xml"));
    EXPECT_TRUE(fs::exists(folder + "/job0001.xml"));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt")) << "only .xml files count";
    EXPECT_EQ(NJobFiles::PrunePreviousJobs(folder), 0U) << "500 stay";
}

TEST(JobFiles, PruningTiesGoInNameOrder) {
    TempDir dir;
    const std::string folder = dir / "previousjobs";
    MakeAgedFiles(folder, 4);
    const auto oldest = fs::last_write_time(folder + "/job0000.xml");
    fs::last_write_time(folder + "/job0002.xml", oldest);
    WriteFile(folder + "/a-tie.xml", "<Job/>");
    fs::last_write_time(folder + "/a-tie.xml", oldest);
    // Five files with a limit of 2 means three go. Age decides before name: job0002 shares the
    // oldest time and is deleted, while job0001, one second younger, stays despite its earlier
    // name.
    EXPECT_EQ(NJobFiles::PrunePreviousJobs(folder, 2), 3U);
    EXPECT_FALSE(fs::exists(folder + "/a-tie.xml"));
    EXPECT_FALSE(fs::exists(folder + "/job0000.xml"));
    EXPECT_FALSE(fs::exists(folder + "/job0002.xml"));
    EXPECT_TRUE(fs::exists(folder + "/job0001.xml"));
    EXPECT_TRUE(fs::exists(folder + "/job0003.xml"));

    MakeAgedFiles(folder, 2);  // job0000, job0001 again, both older than job0003
    fs::last_write_time(folder + "/job0001.xml", fs::last_write_time(folder + "/job0000.xml"));
    // Three files remain for two places, and the two oldest have equal times, so the name alone
    // picks job0000.
    EXPECT_EQ(NJobFiles::PrunePreviousJobs(folder, 2), 1U);
    EXPECT_FALSE(fs::exists(folder + "/job0000.xml")) << "first by name of the two oldest";
    EXPECT_TRUE(fs::exists(folder + "/job0001.xml"));
}

TEST(JobFiles, CsvDumpsAreDeletedAndNothingElse) {
    TempDir dir;
    WriteFile(dir / "a.csv", "1");
    WriteFile(dir / "B.CSV", "2");
    WriteFile(dir / "job.xml", "3");
    // B.CSV is included in the two, so the extension is matched regardless of case.
    EXPECT_EQ(NJobFiles::DeleteCsvFiles(dir.Path()), 2U);
    EXPECT_TRUE(fs::exists(dir / "job.xml"));
    // A folder that does not exist yields zero instead of an exception.
    EXPECT_EQ(NJobFiles::DeleteCsvFiles(dir / "missing"), 0U);
}

}  // namespace
