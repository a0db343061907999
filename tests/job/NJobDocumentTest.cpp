// A full two-eye job through the job document: frame shapes, curves, probe data, local bevels,
// custom frame and drill features on both eyes.

#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/io/NXml.h"
#include "support/SphereProbes.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Where two documents part, with some context, so a failure stays readable.
std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    if (i == a.size() && i == b.size()) {
        return "";
    }
    const size_t from = i > 200 ? i - 200 : 0;
    return "at byte " + std::to_string(i) + ":\n" + a.substr(from, 300) + "\n---- versus ----\n" +
           b.substr(from, 300);
}

// A 400-point outline, wider than high, with a bump so no two quadrants agree.
void MakeShape(NEdge& edge, bool mirrored) {
    for (int i = 0; i < 400; ++i) {
        const double a = i * 2.0 * kPi / 400.0;
        const double r = 24.0 + 3.0 * std::cos(2.0 * a) + 0.8 * std::sin(a);
        const double grads = (mirrored ? kPi - a : a) * 200.0 / kPi;
        edge.AddPoint(r, grads);
    }
    edge.Normalize();
}

void FillLens(NLens& lens, bool left) {
    lens.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    // The host sent no shelf outline, so the shelf heights are the operator's and are kept.
    lens.SetCanEditShelf(0, 0);
    lens.SetShelfHeightNasal(0.9);
    lens.SetBevelPosition(NBevelPosition::Fixed);
    lens.SetBevelModifier(1.2);
    lens.SetDiameter(70.0);
    lens.SetSpherePower(-2.25);
    lens.SetCylinderPower(-0.75);
    lens.GetFrontCurve()->SetBaseCurve(5.3);
    lens.GetBackCurve()->SetBaseCurve(5.3);
    MakeShape(*lens.GetEdge(), left);
    lens.GetEdge()->SetEdgeAngle('D', 4.5);
    lens.GetEdge()->SetFrontSafetyBevel(0.3);
    lens.AddLocalBevel(350, 10, 20, 30, 'T', 15.0);
    lens.AddLocalBevel(90, 100, 120, 130, 'F', 8.0);
    lens.GetCustomFrame()->AddElement('B', 1, 0.1, 1.2);
    lens.GetCustomFrame()->AddElement('B', 3, 1.2, 0.1);

    // Probe data as the planning hands it over: 64 points round the lens at radius 22 and two
    // that fix the centre height; the back 3 mm behind the front.
    NProbeData front;
    NProbeData back;
    testsupport::AddSphereProbes(front, back, {64, 22.0, 6.0, 14.0}, 3.0);
    lens.SetFrontProbeData(front);
    lens.SetBackProbeData(back);
    lens.BuildProbedCurvesBySector(*lens.GetFrontProbeData(), *lens.GetBackProbeData(), 0.0);
    lens.RebuildBevelRule(false);
}

DrillEStruct Drill(float x, float y, const char* reference, int32_t hostType) {
    DrillEStruct r;
    r.Uuid = NDrillFeature::NewUuid();
    r.Reference = reference;
    r.StartX = x;
    r.StartY = y;
    r.Diameter = 1.5F;
    r.EndX = x + (hostType == 2 ? 2.0F : 1.0F);
    r.EndY = y + (hostType == 2 ? 3.0F : 0.0F);
    r.DepthKind = hostType == 2 ? 1 : 0;
    r.DepthValue = hostType == 2 ? 0.75 : 0.0;
    r.FeatureType = hostType;
    r.AngleMode = hostType == 2 ? "A" : "F";
    r.LateralAngle = 2.5F;
    r.VerticalAngle = -1.25F;
    return r;
}

void FillJob(NJob& job) {
    job.SetValid(true);
    job.SetNumber("J-2026/0042");
    job.SetRemarks("two-eye job with drill features");
    job.SetFrameType(NJob::kRimless);
    job.SetManufacturer("Maker");
    job.SetModel("Model 7");
    job.SetEyeSize(52);
    job.SetUpc("0012345678905");
    for (NEye* eye : {job.GetRightEye(), job.GetLeftEye()}) {
        const bool left = eye == job.GetLeftEye();
        eye->SetMaterial(left ? 3 : 2);
        eye->SetRoughingTool(1);
        eye->SetFinishingTool(4);
        eye->SetDrillingTool(9);
        eye->SetFrameCurve(4.75);
        eye->SetLensType("SV");
        FillLens(*eye->GetFinishedLens(), left);
        MakeShape(*eye->GetBlankLens()->GetEdge(), left);
    }
    // Right eye: a slot from the host and a notch; the left eye gets their mirrored copies.
    NLens* right = job.GetRightEye()->GetFinishedLens();
    NLens* left = job.GetLeftEye()->GetFinishedLens();
    int32_t id = 1;
    for (const DrillEStruct& record : {Drill(18.0F, 4.0F, "C", 1), Drill(3.0F, -2.0F, "BN", 2)}) {
        NDrillFeature* feature = right->AddDrillFeature(record);
        ASSERT_NE(feature, nullptr);
        feature->SetFeatureId(id);
        left->AddMirroredDrillFeature(*feature)->SetFeatureId(id);
        ++id;
    }
    right->GetDrillFeature(0)->SetSelected(true);
}

}  // namespace

TEST(NJobDocument, FullTwoEyeJobRoundTripsByteForByte) {
    TempDir dir;
    const std::string first = dir / "job.xml";
    const std::string second = dir / "again.xml";

    NJob job;
    FillJob(job);
    ASSERT_TRUE(job.Save(first, "PreCycle"));

    NJob read;
    EXPECT_EQ(read.Load(first, "PreCycle"), NUtils::NXmlStatus::Ok);
    ASSERT_TRUE(read.Save(second, "PreCycle"));
    EXPECT_EQ(FirstDifference(ReadFile(second), ReadFile(first)), "");

    // What the document carries arrived.
    EXPECT_STREQ(read.GetNumber(), "J-2026/0042");
    const NLens* right = read.GetRightEye()->GetFinishedLens();
    const NLens* left = read.GetLeftEye()->GetFinishedLens();
    EXPECT_EQ(right->GetEdge()->GetPointCount(), 400U);
    EXPECT_EQ(read.GetLeftEye()->GetBlankLens()->GetEdge()->GetPointCount(), 400U);
    EXPECT_EQ(right->GetFrontProbeData()->GetCount(), 66);
    EXPECT_TRUE(right->IsProbedBySector());
    EXPECT_EQ(left->GetLocalBevels().size(), 2U);
    ASSERT_EQ(right->GetDrillFeatureCount(), 2);
    ASSERT_EQ(left->GetDrillFeatureCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const NDrillFeature* r = right->GetDrillFeature(i);
        const NDrillFeature* l = left->FindDrillFeatureByUuid(r->GetUuid());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l, left->GetDrillFeature(i));
        EXPECT_EQ(r->GetFeatureId(), i + 1);
    }
    EXPECT_EQ(right->GetDrillFeature(0)->GetFeatureType(), NDrillFeature::kSlot);
    EXPECT_EQ(right->GetDrillFeature(1)->GetFeatureType(), NDrillFeature::kNotch);
    EXPECT_EQ(left->GetDrillFeature(0)->GetStartX(), -18.0);
    EXPECT_EQ(left->GetDrillFeature(1)->GetStartX(), 3.0);
    EXPECT_TRUE(right->GetDrillFeature(0)->IsSelected());

    // Both snapshots in one file, each loading on its own.
    read.GetRightEye()->SetRecut(true);
    read.SetRemarks("after the cycle");
    ASSERT_TRUE(read.Save(first, "PostCycle"));
    NJob pre;
    pre.Load(first, "PreCycle");
    ASSERT_TRUE(pre.Save(second, "PreCycle"));
    NUtils::NXmlDocument a;
    NUtils::NXmlDocument b;
    ASSERT_EQ(a.LoadFile(first), NUtils::NXmlStatus::Ok);
    ASSERT_EQ(b.LoadFile(second), NUtils::NXmlStatus::Ok);
    EXPECT_EQ(FirstDifference(a.GetRoot("Job").FindChild("PreCycle").ToText(),
                              b.GetRoot("Job").FindChild("PreCycle").ToText()),
              "");
    NJob post;
    post.Load(first, "PostCycle");
    EXPECT_EQ(post.GetRemarks(), "after the cycle");
    EXPECT_TRUE(post.GetRightEye()->IsRecut());
}

TEST(NJobDocument, CentreThicknessHoldsThroughReloadsWithAProbePointAtTheCentre) {
    // Probe data of a 3.00 mm lens whose back surface has one point at the lens centre. Each
    // load refits the surfaces from the stored data (radii with three decimals).
    NJob job;
    NLens& lens = *job.GetRightEye()->GetFinishedLens();
    lens.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    NProbeData front;
    NProbeData back;
    testsupport::AddSphereProbes(front, back, {64, 22.0, 6.0, 14.0}, 3.0);
    NProbeData centred;
    for (int32_t i = 0; i < back.GetCount(); ++i) {
        const NProbePoint& p = back.GetPoint(i);
        const double radius = i == 5 ? 0.0 : p.GetRadius();
        centred.AddPoint(p.GetAngle(), radius, 3.0 + testsupport::Sag(radius));
    }
    lens.SetFrontProbeData(front);
    lens.SetBackProbeData(centred);
    EXPECT_TRUE(
        lens.BuildProbedCurvesBySector(*lens.GetFrontProbeData(), *lens.GetBackProbeData(), 0.0));
    EXPECT_NEAR(lens.GetCenterThickness(), 3.0, 1e-6);

    TempDir dir;
    const std::string path = dir / "job.xml";
    ASSERT_TRUE(job.Save(path, "PreCycle"));
    for (int round = 0; round < 2; ++round) {
        NJob read;
        ASSERT_EQ(read.Load(path, "PreCycle"), NUtils::NXmlStatus::Ok);
        EXPECT_NEAR(read.GetRightEye()->GetFinishedLens()->GetCenterThickness(), 3.0, 0.001)
            << "after load " << round + 1;
        ASSERT_TRUE(read.Save(path, "PreCycle"));
    }
}
