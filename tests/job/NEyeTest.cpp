/*
 * Checks one eye of a job: the keys it writes and reads, how tools and material are chosen from
 * host values, and what a recut, a run reset and a full reset change or keep. MakeEye supplies a
 * new eye with two default lenses, and Written reduces its XML to the eye's own keys so that lens
 * changes do not disturb the expected text. Some effects land outside the eye itself: the material
 * codes set flags on the finished lens's edge, and the recut copy fills the blank lens's edge.
 * Several tests reuse one eye from step to step, so their statements depend on order.
 */
#include "src/job/NEye.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/utils/io/NXml.h"

namespace {

using NUtils::kUnsetInt;
using NUtils::NXmlDocument;
using NUtils::NXmlElement;

std::unique_ptr<NEye> MakeEye() {
    // The eye takes over both lenses. It can be neither copied nor moved, so the tests hold it
    // through a pointer and its address stays fixed.
    return std::make_unique<NEye>(std::make_unique<NLens>(), std::make_unique<NLens>());
}

// The eye's own keys; the lens elements are emptied (the lens has its own tests).
std::string Written(const NEye& eye) {
    NXmlDocument document;
    NXmlElement element = document.CreateRoot("Right");
    eye.WriteXml(element);
    // The element found refers to the same tree, so emptying it changes what ToText prints below:
    // <Blank /> in place of the lens content.
    element.FindChild("Blank").RemoveChildElements();
    element.FindChild("Finished").RemoveChildElements();
    return element.ToText();
}

// Callers keep the returned document in a local variable while they read from its root element.
NXmlDocument Parse(const std::string& text) {
    NXmlDocument document;
    EXPECT_EQ(document.LoadText(text), NUtils::NXmlStatus::Ok);
    return document;
}

// Checked while compiling, so giving NEye a copy or move operation stops the build before a test
// can run.
static_assert(!std::is_copy_constructible_v<NEye> && !std::is_move_constructible_v<NEye> &&
                  !std::is_copy_assignable_v<NEye> && !std::is_move_assignable_v<NEye>,
              "the job screen keeps addresses of an eye's fields");

}  // namespace

TEST(NEye, ResetEyeWritesItsAlwaysPresentKeysOnly) {
    const auto eye = MakeEye();
    // Material 0 counts as a material that is set, which is why its key is present. Tools that are
    // unset have no key, but LastFrameType is written even when unset, as the number that stands
    // for kUnsetInt.
    EXPECT_TRUE(eye->HasMaterial());
    EXPECT_EQ(Written(*eye),
              "<Right>\n"
              "\t<Recut>false</Recut>\n"
              "\t<Material>0</Material>\n"
              "\t<LensType />\n"
              "\t<DisplayedTiltReductionWarning>false</DisplayedTiltReductionWarning>\n"
              "\t<UseTraceSizeAdjustment>false</UseTraceSizeAdjustment>\n"
              "\t<LastFrameType>1515870810</LastFrameType>\n"
              "\t<Blank />\n"
              "\t<Finished />\n"
              "</Right>\n");
}

TEST(NEye, FilledEyeWritesEveryKeyInOrderAndReadsBack) {
    const auto eye = MakeEye();
    eye->SetRecut(true);
    eye->SetMaterial(4);
    eye->SetRoughingTool(1);
    eye->SetFinishingTool(2);
    eye->SetFinishingCutter(3);
    eye->SetLastFinishingCutter(9);
    eye->SetShelvingTool(5);
    eye->SetPolishingTool(6);
    eye->SetPolishing2Tool(7);
    eye->SetPolishingMethod(2);
    eye->SetPolishing2Method(1);
    eye->SetSafetyBevelingTool(8);
    eye->SetGroovingTool(10);
    eye->SetDrillingTool(11);
    eye->SetFrameCurve(4.25);
    // The angle brackets test escaping: they must appear as &lt; and &gt; in the text and come
    // back unchanged on reading.
    eye->SetLensType("PAL <1.6>");
    eye->SetDisplayedTiltReductionWarning();
    eye->SetUseTraceSizeAdjustment(true);
    eye->SetLastFrameType(3);
    eye->SetThinSafetyBevelEdgeChoice(6);
    eye->SetSafetyBevelThinEdgesChoice(7);
    // LastFinishingTool was left unset on purpose. Its key still appears because FinishingTool is
    // set, and it carries the unset number, which has to read back as kUnsetInt.
    const std::string written = Written(*eye);
    EXPECT_EQ(written,
              "<Right>\n"
              "\t<Recut>true</Recut>\n"
              "\t<Material>4</Material>\n"
              "\t<RoughingTool>1</RoughingTool>\n"
              "\t<FinishingTool>2</FinishingTool>\n"
              "\t<LastFinishingTool>1515870810</LastFinishingTool>\n"
              "\t<FinishingCutter>3</FinishingCutter>\n"
              "\t<LastFinishingCutter>9</LastFinishingCutter>\n"
              "\t<ShelvingTool>5</ShelvingTool>\n"
              "\t<PolishingTool>6</PolishingTool>\n"
              "\t<Polishing2Tool>7</Polishing2Tool>\n"
              "\t<PolishingMethod>2</PolishingMethod>\n"
              "\t<Polishing2Method>1</Polishing2Method>\n"
              "\t<SafetyBevelingTool>8</SafetyBevelingTool>\n"
              "\t<GroovingTool>10</GroovingTool>\n"
              "\t<DrillingTool>11</DrillingTool>\n"
              "\t<FrameCurve>4.25</FrameCurve>\n"
              "\t<LensType>PAL &lt;1.6&gt;</LensType>\n"
              "\t<DisplayedTiltReductionWarning>true</DisplayedTiltReductionWarning>\n"
              "\t<UseTraceSizeAdjustment>true</UseTraceSizeAdjustment>\n"
              "\t<LastFrameType>3</LastFrameType>\n"
              "\t<ThinSafetyBevelEdgeChoice>6</ThinSafetyBevelEdgeChoice>\n"
              "\t<SafetyBevelThinEdgesChoice>7</SafetyBevelThinEdgesChoice>\n"
              "\t<Blank />\n"
              "\t<Finished />\n"
              "</Right>\n");

    const auto read = MakeEye();
    const NXmlDocument document = Parse(written);
    read->ReadXml(document.GetRoot("Right"));
    EXPECT_EQ(Written(*read), written);
    EXPECT_EQ(read->GetLastFinishingTool(), kUnsetInt);
    int32_t choice = 0;
    EXPECT_TRUE(read->GetThinSafetyBevelEdgeChoice(choice));
    EXPECT_EQ(choice, 6);
}

TEST(NEye, WritesLastToolsOnlyWithTheirCurrentTools) {
    const auto eye = MakeEye();
    eye->SetLastFinishingTool(4);
    eye->SetLastFinishingCutter(5);
    const std::string written = Written(*eye);
    // The shared start of both names covers LastFinishingTool and LastFinishingCutter in one
    // search.
    EXPECT_EQ(written.find("LastFinishing"), std::string::npos);
}

TEST(NEye, FrameCurveUsesSixSignificantDigits) {
    const auto eye = MakeEye();
    struct Case {
        double value;
        const char* text;
    };
    // Trailing zeros are dropped, and very large or small values switch to an exponent: 1234567
    // becomes 1.23457e+06. Digits past the sixth are lost in a save, so 6.123456789 would load as
    // 6.12346.
    for (const Case& c :
         {Case{4.0, "4"}, Case{6.123456789, "6.12346"}, Case{1234567.0, "1.23457e+06"},
          Case{0.00001, "1e-05"}, Case{-2.5, "-2.5"}}) {
        eye->SetFrameCurve(c.value);
        const std::string written = Written(*eye);
        EXPECT_NE(written.find(std::string("<FrameCurve>") + c.text + "</FrameCurve>"),
                  std::string::npos)
            << c.text;
    }
}

TEST(NEye, ReadingAMissingElementFollowsItsExceptions) {
    const auto eye = MakeEye();
    eye->SetDisplayedTiltReductionWarning();
    eye->SetRoughingTool(3);
    eye->SetLensType("kept");
    // An element that does not exist is still read. It clears the material, which a new eye has as
    // 0, and puts LastFrameType at 0 and not at kUnsetInt, while the tool, the lens type and the
    // warning stay.
    eye->ReadXml(NXmlElement());
    EXPECT_FALSE(eye->HasMaterial());
    EXPECT_EQ(eye->GetLastFrameType(), 0);
    EXPECT_TRUE(eye->HasDisplayedTiltReductionWarning());
    EXPECT_EQ(eye->GetRoughingTool(), 3);
    EXPECT_EQ(eye->GetLensType(), "kept");

    // "false" never clears the two read-only-sets flags; "Recut" is true only for "true".
    const NXmlDocument document = Parse(
        "<Left><Recut>TRUE</Recut><DisplayedTiltReductionWarning>false"
        "</DisplayedTiltReductionWarning><UseTraceSizeAdjustment>true"
        "</UseTraceSizeAdjustment><Material> -7x</Material><FrameCurve>3.5d</FrameCurve>"
        "</Left>");
    // Set beforehand, so that the false below can only come from reading "TRUE".
    eye->SetRecut(true);
    eye->ReadXml(document.GetRoot("Left"));
    EXPECT_FALSE(eye->IsRecut());
    EXPECT_TRUE(eye->HasDisplayedTiltReductionWarning());
    EXPECT_TRUE(eye->GetUseTraceSizeAdjustment());
    // Numbers are read up to the first character that does not fit: " -7x" gives -7 after the
    // leading space, and "3.5d" gives 3.5.
    EXPECT_EQ(eye->GetMaterial(), -7);
    EXPECT_EQ(eye->GetFrameCurve(), 3.5);
}

TEST(NEye, ChoicesTakeTheFirstCandidateThatIsSet) {
    const auto eye = MakeEye();
    const int32_t u = kUnsetInt;
    struct Case {
        int32_t a, b, c, d, expected;
    };
    // The eye is shared by all rows, so the second row, with nothing set, also shows that the
    // setters replace the earlier 7 with unset and do not keep it.
    for (const Case& c : {Case{u, u, 7, 3, 7}, Case{u, u, u, u, u}, Case{5, 6, 7, 8, 5},
                          Case{u, u, u, 8, 8}, Case{u, 6, 7, 8, 6}}) {
        eye->SetRoughingToolFromChoices(c.a, c.b, c.c, c.d);
        eye->SetFinishingToolFromChoices(c.a, c.b, c.c, c.d);
        eye->SetFinishingCutterFromChoices(c.a, c.b, c.c, c.d);
        eye->SetShelvingToolFromChoices(c.a, c.b, c.c, c.d);
        EXPECT_EQ(eye->GetRoughingTool(), c.expected);
        EXPECT_EQ(eye->GetFinishingTool(), c.expected);
        EXPECT_EQ(eye->GetFinishingCutter(), c.expected);
        EXPECT_EQ(eye->GetShelvingTool(), c.expected);
    }
}

TEST(NEye, MaterialFromHostCodes) {
    // Each map has its own code and material, so the resulting material tells which map was used.
    const NEye::CodeMap plain{{10, 1}};
    const NEye::CodeMap ar{{20, 2}};
    const NEye::CodeMap thick{{30, 3}};
    const NEye::TypeMap types{{{5, 0}, 4}};
    const int32_t u = kUnsetInt;
    struct Case {
        int32_t code, typeCode, coating, number;
        int32_t material;
        bool ar, thick;
    };
    // A material number comes first and is one-based: 3 gives material 2 even where code 10 would
    // give 1. Without a number the code is looked up in the three maps, and a code found in none
    // of them, such as 99, falls back to the type code. Coating 1 turns the anti-reflective flag
    // on in the row with a number, but code 30 from the thick map leaves it off despite coating 1.
    const Case cases[] = {
        {u, u, u, 3, 2, false, false},         {10, 5, u, 3, 2, false, false},
        {10, 5, u, u, 1, false, false},        {20, 5, u, u, 2, true, false},
        {30, 5, 1, u, 3, false, true},         {99, 5, u, u, 4, false, false},
        {99, 6, u, u, u, false, false},        {u, 5, u, u, 4, false, false},
        {u, u, 1, 3, 2, true, false},          {u, u, 0, 3, 2, false, false},
        {u, u, u, 65536, 65535, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.code << " " << c.typeCode << " " << c.coating << " " << c.number);
        const auto eye = MakeEye();
        // The result is true even for code 99 with type 6, where nothing matches and the material
        // ends up unset.
        EXPECT_TRUE(eye->SetMaterialFromCodes(c.code, c.typeCode, c.coating, c.number, u, plain, ar,
                                              thick, types));
        EXPECT_EQ(eye->GetMaterial(), c.material);
        EXPECT_EQ(eye->GetFinishedLens()->GetEdge()->IsAntiReflective(), c.ar);
        EXPECT_EQ(eye->GetFinishedLens()->GetEdge()->IsThick(), c.thick);
    }
}

TEST(NEye, OutOfRangeMaterialNumberLeavesTheMaterialUnset) {
    // The accepted numbers are 1 to 65536, giving materials 0 to 65535. The range has to be tested
    // before 1 is subtracted, since INT32_MIN - 1 would overflow. A number outside it does not
    // fall back to code 10, although the plain map knows that code.
    for (int32_t number : {0, -1, 65537, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(number);
        const auto eye = MakeEye();
        EXPECT_FALSE(eye->SetMaterialFromCodes(10, kUnsetInt, 1, number, 7, {{10, 1}}, {}, {}, {}));
        EXPECT_FALSE(eye->HasMaterial());
        // The coating request still holds.
        EXPECT_TRUE(eye->GetFinishedLens()->GetEdge()->IsAntiReflective());
    }
}

TEST(NEye, RecutAndRunState) {
    const auto eye = MakeEye();
    // A negative or unset frame type still flags the recut but is not recorded; only the later 2
    // replaces LastFrameType.
    eye->FlagRecut(-1);
    EXPECT_TRUE(eye->IsRecut());
    EXPECT_EQ(eye->GetLastFrameType(), kUnsetInt);
    eye->FlagRecut(kUnsetInt);
    EXPECT_EQ(eye->GetLastFrameType(), kUnsetInt);
    eye->FlagRecut(2);
    EXPECT_EQ(eye->GetLastFrameType(), 2);

    eye->SetMaterial(4);
    eye->SetRoughingTool(3);
    eye->SetDisplayedTiltReductionWarning();
    eye->SetThinSafetyBevelEdgeChoice(6);
    eye->SetSafetyBevelThinEdgesChoice(7);
    eye->GetFinishedLens()->GetFrontProbeData()->AddPoint(0.0, 20.0, 1.0);
    eye->ResetRunState();
    EXPECT_FALSE(eye->IsRecut());
    EXPECT_FALSE(eye->HasDisplayedTiltReductionWarning());
    // 99 is a marker: a getter that returns false must leave the caller's variable as it was.
    int32_t choice = 99;
    EXPECT_FALSE(eye->GetThinSafetyBevelEdgeChoice(choice));
    EXPECT_FALSE(eye->GetSafetyBevelThinEdgesChoice(choice));
    EXPECT_EQ(choice, 99);
    EXPECT_EQ(eye->GetFinishedLens()->GetFrontProbeData()->GetCount(), 0);
    // The material, the tools and LastFrameType belong to the job and not to the run, so they
    // outlive ResetRunState.
    EXPECT_EQ(eye->GetMaterial(), 4);
    EXPECT_EQ(eye->GetRoughingTool(), 3);
    EXPECT_EQ(eye->GetLastFrameType(), 2);

    // The reset keeps LastFrameType too and clears the probe parameter.
    eye->GetProbe2mmInParam().SetValue(true);
    // Goes further than ResetRunState: the material set to 4 above returns to its default 0.
    eye->DefineParameters();
    EXPECT_EQ(eye->GetLastFrameType(), 2);
    EXPECT_FALSE(eye->IsProbe2mmIn());
    EXPECT_EQ(eye->GetMaterial(), 0);
}

TEST(NEye, CopiesTheFinishedShapeToTheBlankOnlyForARecut) {
    const auto eye = MakeEye();
    NEdge* finished = eye->GetFinishedLens()->GetEdge();
    finished->MakeCircle(50.0, 0.0, 0.0, 0.0);
    finished->SetSizeScale(1.1);
    // One point marks the blank's old outline, so a copy made without a recut would show as a
    // changed count.
    eye->GetBlankLens()->GetEdge()->AddPoint(30.0, 0.0);

    eye->CopyFinishedShapeToBlank();
    EXPECT_EQ(eye->GetBlankLens()->GetEdge()->GetPointCount(), 1U);

    eye->FlagRecut(1);
    eye->CopyFinishedShapeToBlank();
    const NEdge* blank = eye->GetBlankLens()->GetEdge();
    // Fatal on purpose, because the loop below indexes points up to 399.
    ASSERT_EQ(blank->GetPointCount(), 400U);
    for (uint32_t i : {0U, 1U, 123U, 399U}) {
        // The blank receives points with the size scale of 1.1 already applied, so its stored
        // radius is compared with the scaled point of the finished edge and not with the plain
        // one.
        const NPoint2D expected = finished->GetScaledPoint(i);
        EXPECT_NEAR(blank->GetShape()->GetPoint(i)->GetRadius(), expected.GetRadius(), 1e-12);
        EXPECT_NEAR(blank->GetShape()->GetPoint(i)->GetAngle(), expected.GetAngle(), 1e-12);
    }
}
