/*
 * Checks how phases store tool paths and finishing data in a shared XML job file, one branch per
 * lens side, without disturbing what else the file holds. Most tests write through TestPhase, then
 * reopen the file with a fresh NXmlDocument or an NDataPhase, so results come from disk and not
 * from the writer's memory. SetDataFile picks both the file and the side ('L' or 'R'), so it
 * precedes the writes and reads. The last test lets a job save and phase writes compete for one
 * file from two threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "phases/PlanFixture.h"
#include "phases/TestPhase.h"
#include "src/job/NJob.h"
#include "src/phases/NSimplePhases.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/io/NXml.h"
#include "support/TempDir.h"

using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using phasetest::TestPhase;

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a phase
// opens the file. Earlier content is replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Goes down from the Job root one child per name, so {"ToolPath", "Right"} gives
// Job/ToolPath/Right. An element that is not there tests as false, which the checks for removed
// data rely on.
NXmlElement Find(const NXmlDocument& doc, std::initializer_list<const char*> path) {
    NXmlElement e = doc.GetRoot("Job");
    for (const char* name : path) {
        e = e.FindChild(name);
    }
    return e;
}

// The small values sit on either side of the rounding limit at three decimals: 0.0004 is stored as
// 0.000 and -0.0006 as -0.001. The angles kPi and kPi / 2 are radians here and come back from the
// file as 180 and 90 degrees.
std::vector<NToolPathPoint> TwoPoints() {
    std::vector<NToolPathPoint> points(2);
    points[0].SetAll(1.0, 0.0004, -0.0006, 0.0, kPi, kPi / 2.0, 1.0, 0.0);
    points[1].SetAll(2.5, 0.0, 1.0, 0.0, 0.0, 0.0, 2.5, 0.0);
    return points;
}

}  // namespace

class NPhaseDataDocumentTest : public ::testing::Test {
protected:
    testsupport::TempDir mDir;
    // Built from mDir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string mFile = mDir / "J1.xml";
};

TEST_F(NPhaseDataDocumentTest, ToolPathBranchKeepsTheRestOfTheJobFile) {
    WriteText(mFile,
              "<?xml version=\"1.0\"?><Job Number=\"7\"><PreCycle><A>1</A></PreCycle>"
              "<ToolPath><Left><Roughing><Count>1</Count></Roughing></Left>"
              "<Right><Old/></Right></ToolPath></Job>");
    TestPhase phase(NPhaseType::kRoughing);
    phase.SetDataFile(mFile, 'R');
    // Empties only the side chosen in SetDataFile: Right loses Old, while Left and PreCycle stay.
    phase.ClearDataDocument();
    phase.SetToolPath(TwoPoints());
    phase.WriteToolPathData();
    // Writing again without a new SetToolPath still adds an element, so a write does not use up
    // the phase's points.
    phase.WriteToolPathData();
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadFile(mFile), NUtils::NXmlStatus::Ok);
    EXPECT_EQ(Find(doc, {"PreCycle", "A"}).GetTextOr(""), "1");
    EXPECT_EQ(Find(doc, {"ToolPath", "Left", "Roughing", "Count"}).GetTextOr(""), "1");
    EXPECT_FALSE(Find(doc, {"ToolPath", "Right", "Old"})) << "the right side was cleared";
    EXPECT_EQ(Find(doc, {"ToolPath", "Right"}).GetChildCount("Roughing"), 2)
        << "every write appends an element";
    const NXmlElement roughing = Find(doc, {"ToolPath", "Right", "Roughing"});
    EXPECT_EQ(roughing.FindChild("Count").GetTextOr(""), "2");
    EXPECT_EQ(roughing.FindChild("X").GetTextOr(""), "1.000;2.500;");
    EXPECT_EQ(roughing.FindChild("Y").GetTextOr(""), "0.000;0.000;");
    EXPECT_EQ(roughing.FindChild("Z").GetTextOr(""), "-0.001;1.000;");
    EXPECT_EQ(roughing.FindChild("B").GetTextOr(""), "180.000;0.000;");
    EXPECT_EQ(roughing.FindChild("C").GetTextOr(""), "90.000;0.000;");
    // Looked up by position, so adding or reordering children ahead of it breaks this check.
    EXPECT_EQ(roughing.GetChild(8).GetName(), "ZRotationalOffset");
}

TEST_F(NPhaseDataDocumentTest, APhaseWithoutPointsOrFileWritesNothing) {
    TestPhase phase(NPhaseType::kRoughing);
    phase.SetDataFile(mFile, 'L');
    phase.WriteToolPathData();
    EXPECT_FALSE(std::filesystem::exists(mFile));
    // The reverse case: points are set but no file is named.
    TestPhase unnamed(NPhaseType::kRoughing);
    unnamed.SetToolPath(TwoPoints());
    unnamed.WriteToolPathData();
    EXPECT_FALSE(std::filesystem::exists(mFile));
}

// A job file that cannot be parsed is never replaced by a document of the phases' data.
TEST_F(NPhaseDataDocumentTest, AJobFileThatDoesNotParseIsKept) {
    // The PreCycle end tag lacks its closing bracket and Job is never closed, so parsing fails.
    const std::string damaged = "<Job Number=\"7\"><PreCycle><A>1</A></PreCycle";
    WriteText(mFile, damaged);
    TestPhase phase(NPhaseType::kRoughing);
    phase.SetDataFile(mFile, 'R');
    phase.ClearDataDocument();
    phase.SetToolPath(TwoPoints());
    phase.WriteToolPathData();
    // Three default points, not an empty shape, because an empty one would write nothing anyway
    // and prove nothing about the damaged file.
    phase.WriteDataPoints(NShape(3), true, nullptr);
    EXPECT_EQ(ReadText(mFile), damaged);
}

TEST_F(NPhaseDataDocumentTest, FinishingDataSurviveAWriteAndARead) {
    phasetest::PlanJob job;
    NTool* tool = job.tools->GetToolAtPosition(1);
    NShape shape;
    // Working, base and final positions differ at each point, so lists swapped on writing or
    // reading would show. For k = 2 the radii are 20.2, 12 and 11 and the angles 1.0, 0.5 and 0.25
    // radians; that point is also the only corner.
    for (int k = 0; k < 5; ++k) {
        NPoint p;
        p.SetPolar(20.0 + 0.1 * k, 0.5 * k);
        p.SetBasePolar(10.0 + k, 0.25 * k);
        p.SetFinalPolar(9.0 + k, 0.125 * k);
        p.SetTilt(0.1 * k);
        p.SetIndex(k);
        if (k == 2) {
            p.SetCorner();
        }
        shape.push_back(p);
    }
    TestPhase writer(NPhaseType::kFinishingData);
    writer.SetDataFile(mFile, 'L');
    writer.WriteDataPoints(shape, true, tool);

    NDataPhase reader(NPhaseType::kFinishingData, nullptr, job.eye.get());
    reader.SetDataFile(mFile, 'L');
    reader.ReadFinishingData();
    const NShape& read = reader.GetWorkingShape();
    ASSERT_EQ(read.size(), shape.size());
    for (size_t k = 0; k < shape.size(); ++k) {
        // The tolerance is half a unit of the third decimal. For angles it is 0.0005 degrees
        // turned into radians, about 0.0000087.
        EXPECT_NEAR(read[k].GetRadius(), shape[k].GetRadius(), 0.0005);
        EXPECT_NEAR(read[k].GetAngle(), shape[k].GetAngle(), 0.0005 * kPi / 180.0);
        EXPECT_NEAR(read[k].GetBaseRadius(), shape[k].GetBaseRadius(), 0.0005);
        EXPECT_NEAR(read[k].GetFinalAngle(), shape[k].GetFinalAngle(), 0.0005 * kPi / 180.0);
        EXPECT_NEAR(read[k].GetTilt(), shape[k].GetTilt(), 0.0005 * kPi / 180.0);
        EXPECT_EQ(read[k].GetIndex(), k);
        EXPECT_EQ(read[k].IsCorner(), k == 2);
    }
    EXPECT_TRUE(reader.IsBevelled());
    EXPECT_NEAR(reader.GetBladeRadius(), tool->GetBevelRadius(), 0.005);

    NDataPhase other(NPhaseType::kFinishingData, nullptr, job.eye.get());
    other.SetDataFile(mFile, 'R');
    other.ReadFinishingData();
    EXPECT_TRUE(other.GetWorkingShape().empty()) << "the other eye has none";
}

// Planning never erases stored finishing data: an empty shape writes nothing.
TEST_F(NPhaseDataDocumentTest, AnEmptyFinishingShapeKeepsTheStoredData) {
    phasetest::PlanJob job;
    NShape shape(4);
    for (int k = 0; k < 4; ++k) {
        shape[k].SetPolar(20.0, k);
    }
    TestPhase writer(NPhaseType::kFinishingData);
    writer.SetDataFile(mFile, 'R');
    writer.WriteDataPoints(shape, false, job.tools->GetToolAtPosition(1));
    // The second write carries no points, so the four from the first must still be read back.
    writer.WriteDataPoints(NShape(), false, job.tools->GetToolAtPosition(1));
    NDataPhase reader(NPhaseType::kFinishingData, nullptr, job.eye.get());
    reader.SetDataFile(mFile, 'R');
    reader.ReadFinishingData();
    EXPECT_EQ(reader.GetWorkingShape().size(), 4u);
    EXPECT_FALSE(reader.IsBevelled());
}

TEST_F(NPhaseDataDocumentTest, ACountBeyondTheListsReadsOnlyWhatIsThere) {
    // Count claims nine points but each list holds two, so the reader must stop at two.
    WriteText(
        mFile,
        "<Job><Data><Right><FinishingData><Count>9</Count><Radius>1;2;</Radius>"
        "<Angle>0;90;</Angle><BaseR>1;2;</BaseR><BaseA>0;0;</BaseA><FinalR>1;2;</FinalR>"
        "<FinalA>0;0;</FinalA><Tilt>0;0;</Tilt><Wrap>0;0;</Wrap><Index>0;1;</Index>"
        "<Corner>0;1;</Corner><BevelLens>yes</BevelLens></FinishingData></Right></Data></Job>");
    phasetest::PlanJob job;
    NDataPhase reader(NPhaseType::kFinishingData, nullptr, job.eye.get());
    reader.SetDataFile(mFile, 'R');
    reader.ReadFinishingData();
    EXPECT_EQ(reader.GetWorkingShape().size(), 2u);
    EXPECT_FALSE(reader.IsBevelled()) << "only \"true\" is true";
}

// The job save and the phases' writes hold one lock per file, so neither loses the other's part.
TEST(NPhaseDataDocumentLock, JobSavesAndPhaseWritesInterleaveWithoutLosingEither) {
    // Declared first so that it is destroyed last, after the thread using the file has been
    // joined.
    testsupport::TempDir dir;
    const std::string file = dir / "J2.xml";
    NJob job;
    constexpr int kRounds = 15;
    std::thread saver([&] {
        for (int k = 0; k < kRounds; ++k) {
            // A failed assertion returns from the lambda only, so it ends the saving loop while
            // the phase goes on writing.
            ASSERT_TRUE(job.Save(file, "PreCycle"));
        }
    });
    TestPhase phase(NPhaseType::kRoughing);
    phase.SetDataFile(file, 'R');
    // Nothing clears the branch between rounds, so each write must add one Roughing element to
    // those already there.
    for (int k = 0; k < kRounds; ++k) {
        phase.SetToolPath(TwoPoints());
        phase.WriteToolPathData();
    }
    // Joining first means the file is loaded after both writers have finished; destroying a thread
    // still joinable would also end the program.
    saver.join();
    NXmlDocument doc;
    ASSERT_EQ(doc.LoadFile(file), NUtils::NXmlStatus::Ok);
    EXPECT_TRUE(Find(doc, {"PreCycle"}));
    // If a save read the file before a phase write and stored its copy afterwards, that element
    // would vanish and the count would fall below 15.
    EXPECT_EQ(Find(doc, {"ToolPath", "Right"}).GetChildCount("Roughing"), kRounds);
}
