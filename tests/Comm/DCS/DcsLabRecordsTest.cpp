// Real records of labs and tracers (the shared reference set), served by the lab host over TCP
// to the program's host link: each keeps its own shape unless it names a stored frame, and every
// refusal says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Comm/DCS/DcsLinkTestSupport.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/Frames/CDatabase.h"

using namespace dcstest;
namespace fs = std::filesystem;

namespace {

// A reference record's lines with CR LF line ends (the set stores them with LF).
std::string ReferenceLines(const std::string& name) {
    const std::string path = DcsReference("samples/" + name);
    if (path.empty())
        return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string lines;
    for (char c : text.str()) {
        if (c == '\r')
            continue;
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return lines;
}

// A label's first field in a record's lines ("" when absent).
std::string LabelValue(const std::string& lines, const std::string& label) {
    const std::string key = "\n" + label + "=";
    const size_t at = ("\n" + lines).find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size() - 1;
    const size_t end = lines.find_first_of(";\r\n", start);
    return lines.substr(start, end - start);
}

// A label's value for one eye (0 right, 1 left; a single value stands for both); NAN when
// absent.
double EyeValue(const std::string& lines, const std::string& label, int eye) {
    const std::string key = "\n" + label + "=";
    const size_t at = ("\n" + lines).find(key);
    if (at == std::string::npos)
        return NAN;
    const size_t start = at + key.size() - 1;
    const std::string line = lines.substr(start, lines.find_first_of("\r\n", start) - start);
    const size_t semicolon = line.find(';');
    const std::string field =
        eye == 1 && semicolon != std::string::npos ? line.substr(semicolon + 1) : line;
    return field.empty() || field[0] == '?' ? NAN : std::strtod(field.c_str(), nullptr);
}

// Box width, box height and circumference (mm) of an equiangular trace in hundredths.
struct Box {
    double a = 0, b = 0, c = 0;
};

Box BoxOf(const std::vector<double>& radii) {
    Box box;
    if (radii.empty())
        return box;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    const size_t n = radii.size();
    auto x = [&](size_t i) { return radii[i % n] / 100.0 * std::cos(2 * M_PI * (i % n) / n); };
    auto y = [&](size_t i) { return radii[i % n] / 100.0 * std::sin(2 * M_PI * (i % n) / n); };
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, x(i));
        maxX = std::max(maxX, x(i));
        minY = std::min(minY, y(i));
        maxY = std::max(maxY, y(i));
        box.c += std::hypot(x(i + 1) - x(i), y(i + 1) - y(i));
    }
    box.a = maxX - minX;
    box.b = maxY - minY;
    return box;
}

}  // namespace

class DcsLabRecords : public DcsLinkTest {
protected:
    void SetUp() override {
        DcsLinkTest::SetUp();
        if (SharedDir().empty() || DcsReference("samples/INDEX.md").empty())
            GTEST_SKIP() << "the shared reference set is not here";
        labhost::Options options;
        options.HostMode = labhost::Mode::TcpListen;
        mHost = std::make_unique<labhost::LabHost>(options);
    }
    void StartHost() {
        ASSERT_TRUE(mHost->Start());
        mSettings.RemoteDevicePort = mHost->GetPort();
        Apply();
        Link().StartHostLink();
    }
    void TearDown() override {
        mLink.reset();
        if (mHost)
            mHost->Stop();
        DcsLinkTest::TearDown();
    }
    // Asks for the job and answers the record it queued (null when none came).
    std::unique_ptr<DCSInStruct> Fetch(const std::string& job, int expectedOutcome = 4) {
        mReceiver.Clear();
        EXPECT_EQ(Link().RequestJob(job, 0, false), 1) << job;
        EXPECT_EQ(WaitForOutcome(), expectedOutcome) << job;
        EXPECT_TRUE(Link().WaitIdle(60000));
        return mContext.Queue().PopFront();
    }
    // The record's own trace, parsed without the frame library.
    std::vector<double> OwnRadii(const std::string& lines) {
        std::string record = Framed(lines);
        DcsParseResult parsed = DcsParseRecord(mContext, record, "", false);
        return parsed.Record ? parsed.Record->Right.Radii : std::vector<double>();
    }

    std::unique_ptr<labhost::LabHost> mHost;
};

// Frame-library records carry "000000000000" for a frame without a code. Once one of them is
// stored, the others must still come with their own traces, frame types and holes.
TEST_F(DcsLabRecords, AFrameCodeOfZerosNamesNoStoredFrame) {
    const std::string stored = ReferenceLines("lensprotocol-R1000_1.oma");
    ASSERT_EQ(LabelValue(stored, "FUPC"), "000000000000");
    fs::create_directories(mDir / "Frames");
    CDatabase library(mContext);
    mContext.SetFrameMerger(&library);
    testsupport::WriteFile(mDir / "temp/1559.frame", stored);
    library.ImportFrameFile(mDir / "temp/1559.frame");
    ASSERT_TRUE(fs::exists(mDir / "Frames/SILHOUETTE/SILHOUETTE 1559 51 Eye.frame"));

    struct Case {
        const char* file;
        const char* job;
        int frameType;
        size_t holes;
    } cases[] = {{"lensprotocol-R1000_2.oma", "1575", 1, 0},
                 {"lensprotocol-R1000_3.oma", "7580", 3, 4},
                 {"lensprotocol-R1000_1.oma", "1559", 1, 0}};
    for (const Case& c : cases)
        mHost->AddJob(c.job, ReferenceLines(c.file));
    StartHost();
    for (const Case& c : cases) {
        const std::string lines = ReferenceLines(c.file);
        const std::unique_ptr<DCSInStruct> record = Fetch(c.job);
        ASSERT_NE(record, nullptr) << c.file;
        EXPECT_EQ(record->Right.Radii, OwnRadii(lines)) << c.file << ": its own trace";
        EXPECT_EQ(record->FTYP.value, c.frameType) << c.file;
        EXPECT_EQ(record->Drills.size(), c.holes) << c.file;
        const Box box = BoxOf(record->Right.Radii);
        const double circ = std::stod(LabelValue(lines, "CIRC"));
        // The polygon through the rounded radii runs a little longer than the record's own
        // circumference (0.04 to 0.07 mm for these traces).
        EXPECT_NEAR(box.c, circ, 0.1) << c.file;
        std::printf("%s (job %s): A %.2f B %.2f C %.3f mm, record CIRC %.2f\n", c.file, c.job,
                    box.a, box.b, box.c, circ);
    }
    mContext.SetFrameMerger(nullptr);
}

// Records of an LMS and of a tracer, fetched from the host: each eye's trace gives the box the
// record states (HBOX, VBOX) and its circumference (CIRC, where given).
TEST_F(DcsLabRecords, RealRecordsKeepTheirStatedBoxSizes) {
    const char* files[] = {"lensprotocol-R360_3.oma", "lensprotocol-STHKFMT.oma",
                           "omafiledesigner-gt3000-400pt.oma"};
    // Each served as the job its own JOB line names: the host answers for the job asked.
    auto jobOf = [](const std::string& lines) {
        std::string job = LabelValue(lines, "JOB");
        job.erase(std::remove(job.begin(), job.end(), '"'), job.end());
        return job;
    };
    for (size_t i = 0; i < std::size(files); ++i)
        mHost->AddJob(jobOf(ReferenceLines(files[i])), ReferenceLines(files[i]));
    StartHost();
    for (size_t i = 0; i < std::size(files); ++i) {
        const std::string lines = ReferenceLines(files[i]);
        const std::unique_ptr<DCSInStruct> record = Fetch(jobOf(lines));
        ASSERT_NE(record, nullptr) << files[i];
        for (int side = 0; side < 2; ++side) {
            const Box box = BoxOf(side == 0 ? record->Right.Radii : record->Left.Radii);
            const double hbox = EyeValue(lines, "HBOX", side);
            const double vbox = EyeValue(lines, "VBOX", side);
            const double circ = EyeValue(lines, "CIRC", side);
            const char* eye = side == 0 ? "R" : "L";
            std::printf("%s %s: A %.2f (HBOX %.2f) B %.2f (VBOX %.2f) C %.3f (CIRC %.3f)\n",
                        files[i], eye, box.a, hbox, box.b, vbox, box.c, circ);
            EXPECT_NEAR(box.a, hbox, 0.02) << files[i] << " " << eye;
            EXPECT_NEAR(box.b, vbox, 0.02) << files[i] << " " << eye;
            if (!std::isnan(circ)) {
                EXPECT_NEAR(box.c, circ, 0.01) << files[i] << " " << eye;
            }
        }
    }
}

// The host's "not found" is its answer: the session ends without a job and says the host
// refused, so the screen tells the operator only what the host said. A host that sends nothing
// usable still ends as silence.
TEST_F(DcsLabRecords, AHostsRefusalEndsAsARefusalAndSilenceAsSilence) {
    mHost->AddJob("23546", ReferenceLines("omafiledesigner-gt3000-400pt.oma"));
    StartHost();
    EXPECT_EQ(Fetch("9999", 10), nullptr);
    const std::vector<DcsHostStatus> statuses = mReceiver.Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().Code, 10);
    EXPECT_EQ(statuses.back().Value, kDcsNoJobRefusedByHost);
    const std::vector<Report> reports = mReporter.Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].Number, 1014);
    EXPECT_EQ(reports[0].Text, "9999 (Job not found)");

    mHost->GetFaults().BadCrcReplies = 8;
    EXPECT_EQ(Fetch("23546", 10), nullptr);
    EXPECT_EQ(mReceiver.Statuses().back().Value, 0) << "no answer the operator could read";
}

// 20 radii under a header of 360 give the eye no shape; the log names both counts.
TEST_F(DcsLabRecords, ATraceWithTooFewPointsIsNamedInTheLog) {
    std::string radii;
    for (int i = 0; i < 20; ++i)
        radii +=
            (i % 10 == 0 ? "R=" : ";") + std::to_string(2500 + i) + (i % 10 == 9 ? "\r\n" : "");
    mHost->AddJob("360", "DO=R\r\nTRCFMT=1;360;E;R;F\r\n" + radii);
    StartHost();
    const std::unique_ptr<DCSInStruct> record = Fetch("360");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Right.Radii.size(), 20U);
    EXPECT_NE(LogText().find("The right trace is not used: 360 points expected (TRCFMT), 20 "
                             "received"),
              std::string::npos)
        << LogText();
}

// A number longer than a request can carry is refused as too long, and the message names it.
TEST_F(DcsLabRecords, ALongJobNumberIsRefusedByName) {
    StartHost();
    const std::string number(40, '7');
    EXPECT_EQ(Link().RequestJob(number, 0, false), 0);
    const std::vector<Report> reports = mReporter.Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].Number, 1015) << "told as too long, not as not found";
    EXPECT_EQ(reports[0].Text, number);
    EXPECT_TRUE(mHost->Received().empty());
    // One that would break the request's line is still not repeated.
    EXPECT_EQ(Link().RequestJob("12\"34", 0, false), 0);
    EXPECT_EQ(mReporter.Reports().back().Text, "?");
}
