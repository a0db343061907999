/*
 * Pins the text the writer makes for a frame job. Most tests start from one small job, change a
 * few fields, pass it to DcsWriteJobText with a kind of 1, 2 or 3 and compare the resulting lines.
 * Paired values come out as right;left, a missing one as "?", and trace radii and angles as whole
 * hundredths of a unit or a degree. One test frames the text as a record and parses it again. The
 * last two write the job file under the data folder's temp directory, with and without injected
 * write faults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsWriter.h"
#include "Comm/DcsTestSupport.h"
#include "src/utils/io/NAtomicFile.h"

using namespace dcstest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Steps by 2π/count from angle 0 and leaves out the closing point at 2π, so 400 points lie exactly
// 0.9 degrees apart.
std::vector<DcsShapePoint> Circle(int count, double radius) {
    std::vector<DcsShapePoint> shape;
    for (int i = 0; i < count; ++i)
        shape.push_back({i * 2 * kPi / count, radius});
    return shape;
}

// Both eyes get the same values except for one radius, so a paired line shows equal halves while
// the two traces can still be told apart.
DcsJob SmallJob() {
    DcsJob job;
    job.ActiveEye = 'R';
    job.EyesToProcess = 'B';
    job.Number = "4711";
    job.Manufacturer = "Acme";
    job.Model = "Rx/7";
    job.EyeSize = 52;
    job.FrameType = 1;
    for (DcsEye* eye : {&job.Right, &job.Left}) {
        eye->Finished.Edge.Size = 52;
        eye->Finished.Edge.Perimeter = 160.456;
        eye->Finished.BevelPosition = 3;
        eye->Finished.ShelfPosition = 0;
        eye->Blank.Diameter = 70;
        eye->RoughingTool = 1;
        eye->FinishingTool = 2;
        eye->Material = 0;
        // Quarter-turn steps make this an equal-angle trace. 25.005 lies halfway between two
        // hundredths and is expected as 2501, so plain truncation to 2500 would fail the test.
        eye->Finished.Edge.Shape = {{0, 25}, {kPi / 2, 26}, {kPi, 25.005}, {3 * kPi / 2, 26}};
    }
    job.Left.Finished.Edge.Shape[1].Radius = 24;
    // Position 1 resolves to tool 14 and every other position to -1. With RoughingTool 1 and
    // FinishingTool 2, the two lookups therefore give different results.
    job.ToolUsage = [](int32_t position) { return position == 1 ? 14 : -1; };
    return job;
}

}  // namespace

TEST(DcsWriter, WritesTheFrameEditorJobLines) {
    std::string text;
    DcsWriteJobText(SmallJob(), text, 1);
    // Comparing the entire text fixes the order of the lines too. Some values are shifted on the
    // way out: BevelPosition 3 becomes BEVP=4 and Material 0 becomes 1, while 160.456 is rounded
    // to 160.46.
    EXPECT_EQ(text,
              "DO=R\n_ORIGINALDO=B\nJOB=4711\nFUPC=?\nFMFR=Acme\nFRAM=Rx/7\nEYESIZ=52\nREM=?\n"
              "BSIZ=52.00;52.00\nBEVP=4;4\nCIRC=160.46;160.46\nDIA=70.00;70.00\n"
              "ETYP=1\nFTYP=2\nPINB=0;0\nFPINB=0;0\nPOLISH=0;0\nFRNT=?;?\nGAX=?;?\nGBASE=?;?\n"
              "GCROS=?;?\nGPRVA=?;?\nGPRVM=?;?\nGTHK=?;?\n_ZEK_MATERIAL=1;1\n_ZEK_ROUGH=1;1\n"
              "_ZEK_FINISH=2;2\n_ZEK_SHELF=0;0\n_SHLFP=0;0\n_ZEK_BEVA=D;?\n"
              "TRCFMT=1;4;E;R;F\nR=2500;2600;2501;2600\n"
              "TRCFMT=1;4;E;L;F\nR=2500;2400;2501;2600\n"
              "SHLFFMT=1;0;E;R;F\nSHLFFMT=1;0;E;L;F\n");
}

TEST(DcsWriter, FrameKindWritesNoJobLinesAndToolIdsInsteadOfPositions) {
    std::string text;
    DcsWriteJobText(SmallJob(), text, 2);
    // The newline before each tag ties the match to the start of a line. It cannot match the very
    // first line, which the prefix check after the loop covers.
    for (const char* absent : {"DO=", "JOB=", "DIA=", "GBASE=", "_ZEK_ROUGH=", "_ZEK_FINISH="})
        EXPECT_EQ(text.find(std::string("\n") + absent), std::string::npos) << absent;
    EXPECT_EQ(text.rfind("FUPC=?\nFMFR=Acme\n", 0), 0U);
    // Roughing position 1 goes through ToolUsage and appears as tool 14 under a tag of its own.
    EXPECT_NE(text.find("\n_ZEK_ROUGH_TOOL=14;14\n"), std::string::npos);
    // A metal frame is full-rim: the finishing cutter's tool (none here).
    EXPECT_NE(text.find("\n_ZEK_FINISH_TOOL=-1;-1\n"), std::string::npos);
}

TEST(DcsWriter, EquiangularShapeOf400PointsHasNoAngleLines) {
    DcsJob job = SmallJob();
    job.Right.Finished.Edge.Shape = Circle(400, 29);
    std::string text;
    DcsWriteJobText(job, text, 3);
    const size_t header = text.find("TRCFMT=1;400;E;R;F\n");
    ASSERT_NE(header, std::string::npos);
    size_t lines = 0;
    // Counts the R lines between the right trace's header and the left one's, which has 4 points.
    // 400 radii in 40 lines means ten to a line.
    for (size_t p = text.find("\nR=2900;", header);
         p != std::string::npos && p < text.find("TRCFMT=1;4;", header);
         p = text.find("\nR=", p + 1))
        ++lines;
    EXPECT_EQ(lines, 40U);
    EXPECT_EQ(text.find("\nA="), std::string::npos);
}

TEST(DcsWriter, UnequalAnglesAreWrittenAndReadBack) {
    DcsJob job = SmallJob();
    job.Right.Finished.Edge.Shape = {{0, 28.28}, {kPi / 3, 28.28}, {kPi, 30}};
    std::string text;
    DcsWriteJobText(job, text, 3);
    // The angles 0, 60 and 180 degrees are unevenly spaced, so the header carries U instead of E
    // and an A line follows: π/3 is written as 6000.
    EXPECT_NE(text.find("TRCFMT=1;3;U;R;F\nR=2828;2828;3000\nA=0;6000;18000\n"), std::string::npos);
}

TEST(DcsWriter, BevelAndShelfValuesOfTheLeftEyeAloneAreWritten) {
    DcsJob job = SmallJob();
    // The right eye keeps its unset values, so each of these lines must appear for the left eye's
    // sake with "?" in the right half.
    job.Left.Finished.BevelPosition = 4;
    job.Left.Finished.BevelCurve = 6;
    job.Left.Finished.BevelModifier = 1.5;
    job.Left.Finished.ShelfPosition = 3;
    job.Left.Finished.ShelfModifier = 0.25;
    job.Left.Finished.ShelfCurve = 5;
    std::string text;
    DcsWriteJobText(job, text, 3);
    EXPECT_NE(text.find("\nBEVM=?;1.50\n"), std::string::npos);
    EXPECT_NE(text.find("\nBEVC=?;6.00\n"), std::string::npos);
    EXPECT_NE(text.find("\n_SHLFM=?;0.25\n"), std::string::npos);
    EXPECT_NE(text.find("\n_SHLFC=?;5.00\n"), std::string::npos);
    // Neither eye with such values: no lines.
    std::string plain;
    DcsWriteJobText(SmallJob(), plain, 3);
    EXPECT_EQ(plain.find("BEVM="), std::string::npos);
    EXPECT_EQ(plain.find("_SHLFM="), std::string::npos);
}

TEST(DcsWriter, WritesEachDistinctDrillOnceAndBothEyeBevelsOnce) {
    DcsJob job = SmallJob();
    DcsDrillFeature hole;
    hole.CoordinateSystem = 'B';
    hole.CoordinateSide = 'N';
    hole.StartX = 19.7;
    hole.StartY = -1.7;
    hole.EndX = 19.7;
    hole.EndY = -1.7;
    hole.Diameter = 1.0;
    hole.Depth = 2;
    hole.DepthValue = 0.5;
    DcsDrillFeature notch = hole;
    notch.CoordinateSystem = 'C';
    notch.FeatureType = 3;
    notch.AngleMode = 'A';
    notch.LateralAngle = 5;
    // An unset float leaves its field empty: the notch's line has nothing between the semicolons
    // where diameter and depth would stand.
    notch.Diameter = kDcsUnsetFloat;
    notch.DepthValue = kDcsUnsetFloat;
    DcsDrillFeature same = hole;
    // 19.701 and 19.7 both print as 19.70, so this feature gives the same line as the hole and
    // must not appear a second time.
    same.StartX = 19.701;
    job.Right.Finished.DrillFeatures = {hole, notch, same};
    job.Right.Finished.CustomFrame = {{'B', 1, kPi / 2, kPi}};
    // Angles are mirrored as 180 minus the angle, which swaps start and end: 90 to 180 degrees
    // becomes 0;9000, and 0 to 45 becomes 13500;18000. The B entry is the same in both eyes and is
    // expected once.
    job.Left.Finished.CustomFrame = {{'B', 1, kPi / 2, kPi}, {'L', 2, 0, kPi / 4}};
    std::string text;
    DcsWriteJobText(job, text, 3);
    const size_t drills = text.find("DRILLE=");
    ASSERT_NE(drills, std::string::npos);
    // The substring runs to the end of the text, so nothing may follow the bevel lines. The notch
    // comes before the hole although it was added after it.
    EXPECT_EQ(text.substr(drills),
              "DRILLE=R;CR;19.70;-1.70;;19.70;-1.70;;2;A;5.00;0\n"
              "DRILLE=R;BNR;19.70;-1.70;1.00;19.70;-1.70;-0.50;1;F;;\n"
              "_BEVEL=B;1;0;9000\n"
              "_BEVEL=L;2;13500;18000\n");
    // What the writer wrote reads back.
    std::string record = Framed([&text] {
        std::string crlf;
        // The writer ends lines with LF alone; the record is built with CR LF line ends.
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    }());
    DcsContext context;
    ASSERT_EQ(DcsParseReply(context, record, "", false), 1);
    auto parsed = context.Queue().PopFront();
    ASSERT_EQ(parsed->Drills.size(), 2U);
    EXPECT_EQ(parsed->Drills[1].Reference, "BNR");
    // The depth keeps the sign it was written with: the job's 0.5 went out as -0.50 and is read as
    // -0.5, not turned back.
    EXPECT_FLOAT_EQ(static_cast<float>(parsed->Drills[1].DepthValue), -0.5F);
    EXPECT_EQ(parsed->FRAM.value, "Rx/7");
}

TEST(DcsWriter, JobFileGoesToTheFrameEditorExchangeFile) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "temp");
    DcsContext context;
    context.SetDataFolder(dir.Path());
    EXPECT_TRUE(DcsWriteJobFile(context, SmallJob(), 1));
    EXPECT_EQ(testsupport::ReadFile(dir / "temp/hfejob.txt").rfind("DO=R\n_ORIGINALDO=B\n", 0), 0U);
    // Kind 2 is refused here, though DcsWriteJobText accepts it.
    EXPECT_FALSE(DcsWriteJobFile(context, SmallJob(), 2));
}

TEST(DcsWriter, JobFileThatCannotBeWrittenLeavesThePreviousOneWhole) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "temp");
    DcsContext context;
    context.SetDataFolder(dir.Path());
    testsupport::WriteFile(dir / "temp/hfejob.txt", "previous\n");
    for (NUtils::NWriteFault fault :
         {NUtils::NWriteFault::FailCreate, NUtils::NWriteFault::FailWrite}) {
        // Set again on each pass, so creating the file and writing to it are each made to fail
        // once.
        NUtils::InjectWriteFault(fault);
        EXPECT_FALSE(DcsWriteJobFile(context, SmallJob(), 1));
        EXPECT_EQ(testsupport::ReadFile(dir / "temp/hfejob.txt"), "previous\n");
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "temp"))
        ++files;
    EXPECT_EQ(files, 1U) << "a temporary file was left behind";
}
