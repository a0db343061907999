// The lens's drill-feature list and the hole outline a feature builds on a lens.

#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/utils/io/NXml.h"

namespace {

using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using Points = std::vector<NUtils::NPoint3D>;

// Start and end coincide, so two records with the same startX differ at most in their UUID bytes.
// Reference "C" makes x count from the centre, which the mirroring test relies on when it expects
// the sign to flip.
DrillEStruct Record(float startX, uint8_t uuidByte = 1) {
    DrillEStruct r;
    // One value fills the whole UUID, so a test can rebuild it from a single number: fill(2) gives
    // the UUID of the feature made with uuidByte 2.
    r.Uuid.fill(uuidByte);
    r.Reference = "C";
    r.StartX = startX;
    r.StartY = 2.0F;
    r.Diameter = 1.4F;
    r.EndX = startX;
    r.EndY = 2.0F;
    r.DepthKind = 0;
    r.DepthValue = 0.0;
    r.FeatureType = 1;
    r.AngleMode = "F";
    r.LateralAngle = 0.0F;
    r.VerticalAngle = 0.0F;
    return r;
}

// Three features with identifiers 1, 2, 3.
void AddThree(NLens& lens) {
    // StartX becomes 10, 20 and 30. The values must differ, or AddDrillFeature would take the
    // later records for duplicates and return null.
    for (int i = 1; i <= 3; ++i) {
        NDrillFeature* f =
            lens.AddDrillFeature(Record(10.0F * static_cast<float>(i), static_cast<uint8_t>(i)));
        ASSERT_NE(f, nullptr);
        // Adding a host record leaves the identifier unset, so it is assigned here. The removal
        // test needs the run 1, 2, 3 to see the renumbering.
        f->SetFeatureId(i);
    }
}

// A lens whose surfaces lie near z = 0: front curve 4 D, back curve 6 D, 2 mm thick.
void MakeSurfaces(NLens& lens) {
    // Base and cross curve get the same value on each side, so neither surface is steeper in one
    // direction than in another.
    lens.GetFrontCurve()->SetBaseCurve(4.0);
    lens.GetFrontCurve()->SetCrossCurve(4.0);
    lens.GetBackCurve()->SetBaseCurve(6.0);
    lens.GetBackCurve()->SetCrossCurve(6.0);
    lens.SetCenterThicknessOr(2.0, NUtils::kUnsetReal);
    // This has to come last. A new lens has no bevel rule, and the outline tests read their
    // expected surface heights through GetBevel().
    lens.RebuildBevelRule(false);
}

// Makes an untilted through hole: mode 'A' takes the lateral angle as given, here 0. Start and end
// are the same point; the slot and notch cases move the end afterwards and then change the type.
NDrillFeature Hole(double x, double y, double diameter) {
    NDrillFeature f;
    f.SetFeatureType(NDrillFeature::kHole);
    f.SetStartX(x);
    f.SetStartY(y);
    f.SetEndX(x);
    f.SetEndY(y);
    f.SetDiameter(diameter);
    f.SetAngleMode('A', true);
    f.SetLateralAngle(0.0);
    return f;
}

}  // namespace

TEST(NLensDrillFeatures, HostDuplicatesAreDroppedWhateverTheirUuid) {
    NLens lens;
    // The first record enters the list. The next two are refused with null, the second of them
    // although its UUID differs, because the UUID takes no part in the comparison.
    ASSERT_NE(lens.AddDrillFeature(Record(5.0F, 1)), nullptr);
    EXPECT_EQ(lens.AddDrillFeature(Record(5.0F, 1)), nullptr);
    EXPECT_EQ(lens.AddDrillFeature(Record(5.0F, 2)), nullptr);
    EXPECT_EQ(lens.GetDrillFeatureCount(), 1);

    // Any difference in what the host describes makes another feature.
    DrillEStruct other = Record(5.0F);
    // Each variant changes a single field of the stored record, first the vertical angle and then
    // the reference, so the count rises from 1 to 3.
    other.VerticalAngle = 1.0F;
    EXPECT_NE(lens.AddDrillFeature(other), nullptr);
    other = Record(5.0F);
    other.Reference = "BN";
    EXPECT_NE(lens.AddDrillFeature(other), nullptr);
    EXPECT_EQ(lens.GetDrillFeatureCount(), 3);

    // An empty feature (type 0) is no duplicate.
    lens.GetDrillFeatureAt(0)->SetFeatureType(NDrillFeature::kNone);
    // The two getters differ for an empty feature: GetDrillFeature hides it behind null, while
    // GetDrillFeatureAt still returns the list entry.
    EXPECT_EQ(lens.GetDrillFeature(0), nullptr);
    EXPECT_NE(lens.GetDrillFeatureAt(0), nullptr);
    // This equals the record first stored at index 0, which no longer counts now that its type is
    // 0. The list grows to four entries, so index 4 below is the first one past the end.
    EXPECT_NE(lens.AddDrillFeature(Record(5.0F)), nullptr);
    EXPECT_EQ(lens.GetDrillFeatureAt(4), nullptr);
    EXPECT_EQ(lens.GetDrillFeature(-1), nullptr);
}

TEST(NLensDrillFeatures, FindsByUuidAndByEquality) {
    NLens lens;
    AddThree(lens);
    NDrillFeature::Uuid uuid;
    uuid.fill(2);
    // AddThree gave the second feature UUID byte 2, so the search must return the list's own
    // object at index 1, not a copy.
    EXPECT_EQ(lens.FindDrillFeatureByUuid(uuid), lens.GetDrillFeature(1));
    uuid.fill(9);
    EXPECT_EQ(lens.FindDrillFeatureByUuid(uuid), nullptr);

    // The probe copies the third feature and then takes a foreign UUID and a selection mark.
    // Neither counts for equality, so it still matches; changing the diameter from 1.4 to 2.0 ends
    // the match.
    NDrillFeature probe(*lens.GetDrillFeature(2));
    probe.SetUuid(uuid);
    probe.SetSelected(true);
    EXPECT_EQ(lens.FindEqualDrillFeature(probe), lens.GetDrillFeature(2));
    probe.SetDiameter(2.0);
    EXPECT_EQ(lens.FindEqualDrillFeature(probe), nullptr);
}

TEST(NLensDrillFeatures, MirroredCopyKeepsTheUuidAndFlipsCentredX) {
    NLens right;
    NLens left;
    // 12.5 is exact in both float and double, so the mirrored coordinates can be compared without
    // a tolerance.
    NDrillFeature* source = right.AddDrillFeature(Record(12.5F, 7));
    ASSERT_NE(source, nullptr);
    NDrillFeature* copy = left.AddMirroredDrillFeature(*source);
    EXPECT_EQ(copy->GetStartX(), -12.5);
    EXPECT_EQ(copy->GetEndX(), -12.5);
    EXPECT_EQ(copy->GetUuid(), source->GetUuid());
    EXPECT_EQ(left.FindDrillFeatureByUuid(source->GetUuid()), copy);

    // Only the reference and the UUID differ from the first record. The reference alone makes it a
    // new feature, so AddDrillFeature does not return null here.
    DrillEStruct boxed = Record(12.5F, 8);
    boxed.Reference = "BT";
    NDrillFeature* boxedSource = right.AddDrillFeature(boxed);
    NDrillFeature* boxedCopy = left.AddMirroredDrillFeature(*boxedSource);
    // With reference "BT" the mirrored copy keeps x at 12.5, unlike the copy measured from the
    // centre.
    EXPECT_EQ(boxedCopy->GetStartX(), 12.5);
    EXPECT_EQ(boxedCopy->GetCoordinateCode(), "BT");
    // No duplicate test for a mirrored copy.
    EXPECT_NE(left.AddMirroredDrillFeature(*source), nullptr);
    // The three entries are the first mirrored copy, the boxed one and the repeated copy of the
    // first source.
    EXPECT_EQ(left.GetDrillFeatureCount(), 3);
}

TEST(NLensDrillFeatures, SelectionStepsAroundTheList) {
    NLens lens;
    AddThree(lens);
    struct Case {
        int selected, next, previous;
    };
    // With nothing selected both steps answer -1. Otherwise they wrap around: from index 2 the
    // next is 0, and from index 0 the previous is 2.
    for (const Case& c : {Case{-1, -1, -1}, Case{0, 1, 2}, Case{1, 2, 0}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.selected);
        // All cases share one lens, so the selection of the case before must be cleared or two
        // features would be selected at once.
        lens.ClearDrillFeatureSelection();
        if (c.selected >= 0) {
            lens.GetDrillFeature(c.selected)->SetSelected(true);
        }
        EXPECT_EQ(lens.HasSelectedDrillFeature(), c.selected >= 0);
        EXPECT_EQ(lens.GetSelectedDrillFeature(),
                  c.selected >= 0 ? lens.GetDrillFeature(c.selected) : nullptr);
        EXPECT_EQ(lens.GetNextDrillFeatureIndex(), c.next);
        EXPECT_EQ(lens.GetPreviousDrillFeatureIndex(), c.previous);
    }
}

TEST(NLensDrillFeatures, RemovingTheSelectedFeatureKeepsIdentifiersConsecutive) {
    NLens lens;
    AddThree(lens);
    NDrillFeature* third = lens.GetDrillFeature(2);
    // Keeps the address of the third feature's stored StartX. If removal moved the features in
    // memory, the address compared below would differ.
    const double* thirdStartX = third->GetStartXRef();
    lens.RemoveSelectedDrillFeature();  // none selected: nothing happens
    EXPECT_EQ(lens.GetDrillFeatureCount(), 3);

    lens.GetDrillFeature(1)->SetSelected(true);
    lens.RemoveSelectedDrillFeature();
    ASSERT_EQ(lens.GetDrillFeatureCount(), 2);
    // The feature with identifier 2 is gone. Identifier 1 stays as it was, and the former 3 moves
    // down to 2 to close the gap.
    EXPECT_EQ(lens.GetDrillFeature(0)->GetFeatureId(), 1);
    EXPECT_EQ(lens.GetDrillFeature(1)->GetFeatureId(), 2);
    // The remaining features did not move.
    EXPECT_EQ(lens.GetDrillFeature(1), third);
    EXPECT_EQ(third->GetStartXRef(), thirdStartX);

    // A feature without identifier keeps it when another is removed.
    NDrillFeature* unnumbered = lens.AddDrillFeature(Record(40.0F, 4));
    // Removing identifier 1 lowers the third feature from 2 to 1. The unset identifier must be
    // passed over in this step, since a changed marker value would no longer read as unset.
    lens.GetDrillFeature(0)->SetSelected(true);
    lens.RemoveSelectedDrillFeature();
    EXPECT_EQ(unnumbered->GetFeatureId(), NUtils::kUnsetInt);
    EXPECT_EQ(third->GetFeatureId(), 1);
}

TEST(NLensDrillFeatures, ReadingReplacesTheListAndResetEmptiesIt) {
    NLens lens;
    AddThree(lens);
    NXmlDocument document;
    ASSERT_EQ(document.LoadText("<Finished><DrillFeature><FeatureType>1</FeatureType>"
                                "<StartX>1.5</StartX></DrillFeature><DrillFeature><FeatureType>2"
                                "</FeatureType></DrillFeature></Finished>"),
              NUtils::NXmlStatus::Ok);
    // The list holds three features before reading and two afterwards, so the old entries are
    // dropped and not added to.
    lens.ReadXml(document.GetRoot("Finished"));
    ASSERT_EQ(lens.GetDrillFeatureCount(), 2);
    EXPECT_EQ(lens.GetDrillFeature(0)->GetStartX(), 1.5);
    EXPECT_EQ(lens.GetDrillFeature(1)->GetFeatureType(), NDrillFeature::kSlot);
    // The second element has no StartX. A missing child leaves the value unset instead of 0, which
    // would be a valid position.
    EXPECT_EQ(lens.GetDrillFeature(1)->GetStartX(), NUtils::kUnsetReal);

    NXmlElement written = document.CreateRoot("Finished");
    lens.WriteXml(written);
    EXPECT_EQ(written.GetChildCount("DrillFeature"), 2);

    lens.Reset();
    EXPECT_EQ(lens.GetDrillFeatureCount(), 0);
}

TEST(NLensDrillFeatures, HoleOutlinesHaveTheirPointCountsAndHeights) {
    NLens lens;
    MakeSurfaces(lens);
    const NBevel* bevel = lens.GetBevel();
    ASSERT_NE(bevel, nullptr);

    NDrillFeature hole = Hole(10.0, 5.0, 2.0);
    Points bottom, top;
    hole.ComputeHoleGeometry(lens, bottom, top);
    // The 21 points are the centre at index 0 followed by 20 points on the circle, 18 degrees
    // apart.
    ASSERT_EQ(bottom.size(), 21U);
    ASSERT_EQ(top.size(), 21U);
    // The bevel rule takes a position as radius and angle in radians, so the hole's x and y are
    // converted first.
    const double theta = std::atan2(5.0, 10.0);
    const double r = std::hypot(10.0, 5.0);
    // The bottom of a through hole lies 0.5 mm beyond the front surface, towards smaller z, so the
    // hole passes fully through it.
    const double zb = bevel->GetFrontZ(r, theta) - 0.5;
    // Without tilt the points keep their x and y; the top lies 10 mm higher.
    EXPECT_NEAR(bottom[0].GetX(), 10.0, 1e-12);
    EXPECT_NEAR(bottom[0].GetY(), 5.0, 1e-12);
    EXPECT_NEAR(bottom[0].GetZ(), zb, 1e-12);
    for (size_t i = 1; i < 21; ++i) {
        // Index 0 is the centre, hence i - 1. For i = 6 the angle is 5 * 0.1 * pi, a quarter turn,
        // and the bottom point is (10, 6).
        const double a = static_cast<double>(i - 1) * 2.0 * kPi * 0.05;
        EXPECT_NEAR(bottom[i].GetX(), 10.0 + std::cos(a), 1e-12);
        EXPECT_NEAR(bottom[i].GetY(), 5.0 + std::sin(a), 1e-12);
        EXPECT_NEAR(top[i].GetZ() - bottom[i].GetZ(), 10.0, 1e-12);
    }

    // Remove and Remain measure from the back and the front surface.
    hole.SetDepth(NDrillFeature::kRemove);
    hole.SetDepthValue(0.7);
    // ComputeHoleGeometry appends to both lists, so they are emptied before each reuse; otherwise
    // index 0 would still show the previous outline.
    bottom.clear();
    top.clear();
    hole.ComputeHoleGeometry(lens, bottom, top);
    EXPECT_NEAR(bottom[0].GetZ(), bevel->GetBackZ(r, theta) - 0.7, 1e-12);
    hole.SetDepth(NDrillFeature::kRemain);
    bottom.clear();
    top.clear();
    hole.ComputeHoleGeometry(lens, bottom, top);
    EXPECT_NEAR(bottom[0].GetZ(), bevel->GetFrontZ(r, theta) + 0.7, 1e-12);

    NDrillFeature slot = Hole(-8.0, 3.0, 1.5);
    slot.SetEndX(-4.0);
    slot.SetFeatureType(NDrillFeature::kSlot);
    NDrillFeature notch = Hole(5.0, -5.0, 1.0);
    notch.SetEndX(7.0);
    notch.SetEndY(-8.0);
    notch.SetFeatureType(NDrillFeature::kNotch);
    NDrillFeature empty = Hole(5.0, 5.0, 1.0);
    empty.SetFeatureType(NDrillFeature::kNone);
    struct Case {
        const NDrillFeature* feature;
        size_t count;
    };
    // A slot has its centre and two half circles of 10 points, a notch its centre and four
    // corners, and an empty feature just the single centre point.
    for (const Case& c : {Case{&slot, 21}, Case{&notch, 5}, Case{&empty, 1}}) {
        Points b{NUtils::NPoint3D(1, 2, 3)};  // appended to, not replaced
        Points t;
        c.feature->ComputeHoleGeometry(lens, b, t);
        EXPECT_EQ(b.size(), c.count + 1);
        EXPECT_EQ(t.size(), c.count);
    }
    // The slot's two half circles lie on the far sides of its centres.
    bottom.clear();
    top.clear();
    slot.ComputeHoleGeometry(lens, bottom, top);
    // The slot runs along x from (-8, 3) to (-4, 3) with radius 0.75. Index 1 begins the half
    // circle around the start, index 11 the one around the end.
    EXPECT_NEAR(bottom[1].GetX(), -8.0, 1e-12);
    EXPECT_NEAR(bottom[1].GetY(), 3.0 + 0.75, 1e-12);
    EXPECT_NEAR(bottom[11].GetX(), -4.0, 1e-12);
    EXPECT_NEAR(bottom[11].GetY(), 3.0 - 0.75, 1e-12);
    // The notch's corners.
    bottom.clear();
    top.clear();
    notch.ComputeHoleGeometry(lens, bottom, top);
    // Start (5, -5) and end (7, -8) are opposite corners of the notch. The two corners checked
    // here mix them: start x with end y, and end x with start y.
    EXPECT_NEAR(bottom[2].GetX(), 5.0, 1e-12);
    EXPECT_NEAR(bottom[2].GetY(), -8.0, 1e-12);
    EXPECT_NEAR(bottom[4].GetX(), 7.0, 1e-12);
    EXPECT_NEAR(bottom[4].GetY(), -5.0, 1e-12);
}

TEST(NLensDrillFeatures, HoleTiltsAboutItsPivotInTheRadialPlane) {
    NLens lens;
    MakeSurfaces(lens);
    NDrillFeature hole = Hole(0.0, 12.0, 2.0);  // on the positive y axis
    hole.SetLateralAngle(30.0);
    Points bottom, top;
    hole.ComputeHoleGeometry(lens, bottom, top);
    ASSERT_EQ(bottom.size(), 21U);
    // The axis from the bottom centre to the top centre leans 30 degrees inwards, radially.
    const double t = 30.0 * kPi / 180.0;
    // At (0, 12) the radial plane is the y-z plane, so x must not change. The axis is 10 mm long:
    // at 30 degrees the top lies 5 mm nearer the centre and 8.66 mm higher.
    EXPECT_NEAR(top[0].GetX() - bottom[0].GetX(), 0.0, 1e-12);
    EXPECT_NEAR(top[0].GetY() - bottom[0].GetY(), -10.0 * std::sin(t), 1e-12);
    EXPECT_NEAR(top[0].GetZ() - bottom[0].GetZ(), 10.0 * std::cos(t), 1e-12);
    // Through holes pivot on the front surface, 0.5 mm above the bottom.
    const double front = lens.GetBevel()->GetFrontZ(12.0, kPi / 2.0);
    // The pivot stays where it is, so the bottom below it swings the other way: 0.5 * sin 30 moves
    // it outwards to y = 12.25.
    EXPECT_NEAR(bottom[0].GetY(), 12.0 + 0.5 * std::sin(t), 1e-12);
    EXPECT_NEAR(bottom[0].GetZ(), front - 0.5 * std::cos(t), 1e-12);

    // Following the front surface tilts by its slope at the hole.
    hole.SetAngleMode('F', true);
    bottom.clear();
    top.clear();
    hole.ComputeHoleGeometry(lens, bottom, top);
    // GetBaseCurveAngle works in degrees both for its argument and its result, whereas GetFrontZ
    // above takes radians. The lateral angle of 30 is still set but has no part in this mode.
    const double slope = lens.GetBevel()->GetBaseCurveAngle(12.0, 90.0) * kPi / 180.0;
    // Without a real slope the next check would also hold for a hole that is not tilted at all.
    EXPECT_GT(slope, 0.0);
    EXPECT_NEAR(top[0].GetY() - bottom[0].GetY(), -10.0 * std::sin(slope), 1e-9);
}

TEST(NLensDrillFeatures, NoOutlineOffTheLensOrWithoutSurfaces) {
    NLens flat;  // no curves set
    NDrillFeature hole = Hole(10.0, 0.0, 2.0);
    Points bottom, top;
    // Without curves nothing is appended. The same lists go into the second call below, which must
    // leave them empty too.
    hole.ComputeHoleGeometry(flat, bottom, top);
    EXPECT_TRUE(bottom.empty());

    NLens lens;
    MakeSurfaces(lens);
    NDrillFeature far = Hole(200.0, 0.0, 2.0);  // the surfaces climb past 50 mm out there
    far.ComputeHoleGeometry(lens, bottom, top);
    EXPECT_TRUE(bottom.empty());
    EXPECT_TRUE(top.empty());
}
