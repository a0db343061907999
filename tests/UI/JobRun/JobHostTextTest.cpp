// The current job as host-record text: a job converted from a host record, written as text of
// each kind, read back by the host link's parser and converted again, keeps what the text carries.

#include "UI/JobRun/JobHostText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Comm/DCSParse/DcsJobConversion.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DcsTestSupport.h"
#include "UI/JobRun/JobRunFakes.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"

using jobrun::F;
using jobrun::FakeSources;
using jobrun::I;
using jobrun::MakeRecord;
using jobrun::T;

namespace {

class JobHostText : public dcstest::DcsTest {
protected:
    // A job of both eyes with its frame, lens curves, edges and a drill hole on the right eye.
    void SetUp() override {
        DcsTest::SetUp();
        auto record = MakeRecord("4711");
        record->FMFR = T("Acme");
        record->FRAM = T("Round");
        record->EYESIZ = I(52);
        record->REM = T("rush");
        record->FTYP = I(1);
        record->ETYP = I(1);
        jobrun::Circle(record->Left, 24.0);
        for (DCSInEyeStruct* eye : {&record->Right, &record->Left}) {
            eye->GBASE = F(4.25F);
            eye->GCROS = F(6.5F);
            eye->GAX = F(90.0F);
            eye->GTHK = F(2.2F);
            eye->FRNT = F(6.0F);
            eye->DIA = F(70.0F);
        }
        record->Drills = {jobrun::Drill('R', "C", 10.0F)};
        ConvertHostRecord(*record, mJob, false, false, mSources);
        ASSERT_TRUE(mJob.IsValid());
    }

    // The file read back as the host link reads the frame editor's job, converted again.
    bool ReadBack(const std::string& path, NJob& job) {
        std::ifstream in(path, std::ios::binary);
        std::string text(1, DcsBytes::FS);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        text.push_back(DcsBytes::RS);
        text.push_back(DcsBytes::GS);
        DcsParseResult result = DcsParseRecord(mContext, text, "", false);
        if (result.Code != 1 || !result.Record) {
            return false;
        }
        ConvertHostRecord(*result.Record, job, false, false, mSources);
        return true;
    }

    FakeSources mSources;
    NJob mJob;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ExpectSameLens(const NLens& a, const NLens& b, const char* eye) {
    SCOPED_TRACE(eye);
    EXPECT_NEAR(a.GetBackCurve()->GetBaseCurve(), b.GetBackCurve()->GetBaseCurve(), 0.005);
    EXPECT_NEAR(a.GetBackCurve()->GetCrossCurve(), b.GetBackCurve()->GetCrossCurve(), 0.005);
    EXPECT_NEAR(a.GetBackCurve()->GetLayoutAxis(), b.GetBackCurve()->GetLayoutAxis(), 0.005);
    EXPECT_NEAR(a.GetFrontCurve()->GetBaseCurve(), b.GetFrontCurve()->GetBaseCurve(), 0.005);
    EXPECT_NEAR(a.GetCenterThickness(), b.GetCenterThickness(), 0.005);
    EXPECT_EQ(a.GetBevelPosition(), b.GetBevelPosition());
    const NEdge& edgeA = *a.GetEdge();
    const NEdge& edgeB = *b.GetEdge();
    ASSERT_EQ(edgeA.GetPointCount(), edgeB.GetPointCount());
    for (uint32_t i = 0; i < edgeA.GetPointCount(); i += 45) {
        EXPECT_NEAR(edgeA.GetShape()->GetPoint(i)->GetRadius(),
                    edgeB.GetShape()->GetPoint(i)->GetRadius(), 0.01)
            << "point " << i;
    }
    EXPECT_EQ(a.GetDrillFeatureCount(), b.GetDrillFeatureCount());
    for (int32_t i = 0; i < a.GetDrillFeatureCount() && i < b.GetDrillFeatureCount(); ++i) {
        const NDrillFeature* fa = a.GetDrillFeature(i);
        const NDrillFeature* fb = b.GetDrillFeature(i);
        ASSERT_TRUE(fa != nullptr && fb != nullptr);
        EXPECT_EQ(fa->GetFeatureType(), fb->GetFeatureType());
        EXPECT_EQ(fa->GetCoordinateSystem(), fb->GetCoordinateSystem());
        EXPECT_NEAR(fa->GetStartX(), fb->GetStartX(), 0.005);
        EXPECT_NEAR(fa->GetStartY(), fb->GetStartY(), 0.005);
        EXPECT_NEAR(fa->GetDiameter(), fb->GetDiameter(), 0.005);
    }
}

// Kinds 1 (the frame editor's job) and 3 (the job kept while a frame is loaded): the job's
// number, eyes, frame and both lenses come back as they went out.
class JobHostTextKinds : public JobHostText, public ::testing::WithParamInterface<int> {};

TEST_P(JobHostTextKinds, ARoundTripKeepsTheJob) {
    const std::string path = mDir / "temp/hfejob.txt";
    ASSERT_TRUE(WriteHostJobFile(mJob, GetParam(), path));
    NJob back;
    ASSERT_TRUE(ReadBack(path, back));
    EXPECT_TRUE(back.IsValid());
    EXPECT_STREQ(back.GetNumber(), "4711");
    // The text names the active eye as the eye to process; the job's own choice travels beside
    // it ("_ORIGINALDO"), which the conversion does not read.
    EXPECT_EQ(back.GetEyesToProcess(), mJob.GetActiveEyeCode());
    EXPECT_NE(ReadText(mDir / "temp/hfejob.txt").find("_ORIGINALDO=B\n"), std::string::npos);
    EXPECT_EQ(back.GetManufacturer(), "Acme");
    EXPECT_EQ(back.GetModel(), "Round");
    EXPECT_EQ(back.GetEyeSize(), 52);
    EXPECT_EQ(back.GetRemarks(), "rush");
    EXPECT_EQ(back.GetFrameType(), mJob.GetFrameType());
    ExpectSameLens(*mJob.GetRightEye()->GetFinishedLens(), *back.GetRightEye()->GetFinishedLens(),
                   "right");
    ExpectSameLens(*mJob.GetLeftEye()->GetFinishedLens(), *back.GetLeftEye()->GetFinishedLens(),
                   "left");
    EXPECT_EQ(back.GetRightEye()->GetFinishedLens()->GetDrillFeatureCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(EditorAndKeptJob, JobHostTextKinds, ::testing::Values(1, 3));

// Kind 2 is a frame file: the frame and its shapes, no job number, with the catalogue's tool
// ids at the job's holder positions; an unknown kind writes nothing.
TEST_F(JobHostText, AFrameFileHoldsTheFrameWithoutTheJob) {
    const std::string path = mDir / "temp/temp.frame";
    ASSERT_TRUE(WriteHostJobFile(mJob, 2, path, [](int32_t position) { return 100 + position; }));
    const std::string text = ReadText(path);
    EXPECT_EQ(text.rfind("FUPC=?\nFMFR=Acme\nFRAM=Round\nEYESIZ=52\n", 0), 0U) << text;
    EXPECT_EQ(text.find("JOB="), std::string::npos);
    EXPECT_NE(text.find("TRCFMT=1;360;E;R;F\n"), std::string::npos);
    EXPECT_NE(text.find("TRCFMT=1;360;E;L;F\n"), std::string::npos);
    EXPECT_NE(text.find("_ZEK_ROUGH_TOOL="), std::string::npos);

    EXPECT_FALSE(WriteHostJobFile(mJob, 4, mDir / "temp/other.txt"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "temp/other.txt"));
}

}  // namespace
