// Tool-size calibration (offscreen platform): the kinds each tool offers, each kind's layout
// and limits, the start's checks, the calibration job made from a 58 mm circle, the measured
// value's corrections against hand-computed values; and the dialog over the built-in tool
// catalogue: its list and rows per kind, the panel, the safety-bevel cut depth that never
// touches the stored depths, the hardware monitor's target handed back, Enter's correction and
// the layout check in each layout.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "Calibration/ToolSizeDialogRig.h"
#include "LayoutCheck.h"
#include "Misc/RecordingErrorHandler.h"
#include "Qt/QtTestMain.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Calibration/ToolSizeCalibration.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/NumberItems.h"
#include "UI/Screens/CalibrationJobs.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/ToolPictures.h"
#include "UiTestSupport.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/job/DrillEStruct.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/FakeCycleMachine.h"
#include "support/TempDir.h"

namespace {

using namespace NToolSize;
using namespace toolsizetest;

// Test job "002" as the host sends it: the right eye a circle of 58 mm.
std::unique_ptr<NJob> TestJob() {
    // A new job is built on each call, so a test can resize edges or add holes without the next
    // one seeing it. Just the right eye gets a shape; the checks below read that eye alone. The 58
    // here is the reference for the sizes expected later: a box of 55 gives 55 - 58 = -3.
    auto job = std::make_unique<NJob>();
    job->GetRightEye()->GetFinishedLens()->GetEdge()->MakeCircle(58.0, 0.0, 0.0, 0.0);
    return job;
}

// An absolute bound, strict, and false if either value is NaN. It suits values that are set or
// copied. Where a float entry such as 57.6f goes through arithmetic, the tests use 1e-5 instead,
// because a float near 58 is already off by up to about 2e-6.
bool Near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

// The layout check of a shown dialog; a picture of it stays in the build's test output.
bool LaidOut(QWidget& form, const char* name) {
    const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(form);
    std::printf("layout %s: %s\n", name, uitest::DescribeLayout(findings).c_str());
    // The findings are printed one by one because the caller's QVERIFY sees just a bool; the log
    // is where the control and its problem can be read.
    for (const uitest::TLayoutFinding& finding : findings) {
        std::printf("  %s: %s\n", finding.control.c_str(), finding.problem.c_str());
    }
    const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
    // QPixmap::save does not create folders, so the folder has to exist first. Neither result is
    // looked at: a picture that can't be written leaves the verdict to the findings alone.
    QDir().mkpath(folder);
    form.grab().save(folder + "/tool-size-" + name + ".png");
    return findings.empty();
}

}  // namespace

// Exercises the calculations with no dialog: the kinds on offer, layouts, start checks, the
// prepared job and the corrections. QtTest runs the private slots in the order they are declared,
// and a failing QVERIFY or QCOMPARE leaves its slot at once, so the later rows of a loop don't run
// after a failure.
class ToolSizeCalibrationTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs this slot with the test by the _data suffix and runs the test once for each
    // row. The column names and types must match the QFETCH lines there, since a mismatch shows up
    // when the test runs, not when it is built.
    void KindsOfferedPerToolTypeAndMode_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<std::vector<int32_t>>("kinds");
        const std::vector<int32_t> cutter = {kBevel, kRimless, kFrontRimless};
        // The same type 9 loses Front Rimless when the fixed flag is set; the next row has the
        // flag off and gets all three kinds.
        QTest::newRow("cutter 1/4") << 9 << 0 << true << std::vector<int32_t>{kBevel, kRimless};
        QTest::newRow("cutter 2") << 9 << 0 << false << cutter;
        // Type 12 offers what an unfixed cutter does, with Safety Bevel added at the end. That
        // place matters to the dialog test, which reaches Safety Bevel by stepping three times
        // from the first kind.
        QTest::newRow("Corvan") << 12 << 0 << false
                                << std::vector<int32_t>{kBevel, kRimless, kFrontRimless,
                                                        kSafetyBevel};
        QTest::newRow("polish 1-4")
            << 3 << 0 << true << std::vector<int32_t>{kBevel, kRimless, kSafetyBevel};
        QTest::newRow("groover") << 5 << 0 << false << std::vector<int32_t>{kGrooveDepth};
        QTest::newRow("drill-mill") << 6 << 0 << false << std::vector<int32_t>{kHoleSize};
        QTest::newRow("drill") << 7 << 0 << false << std::vector<int32_t>{kHoleSize};
        // A mill is sized by its rimless cut, so it gets one kind although it is neither a drill
        // nor a cutter. Its correction goes to the tool diameter, as the "mill" row of the
        // corrections shows.
        QTest::newRow("mill") << 8 << 0 << false << std::vector<int32_t>{kRimless};
        QTest::newRow("safety bevel") << 13 << 0 << false << std::vector<int32_t>{kSafetyBevel};
        // With mode -1 the tool's usual kinds give way to the single B-axis kind, whether the
        // fixed flag is set or not: it is set in this row and off in the next.
        QTest::newRow("cutter, B axis") << 9 << -1 << true << std::vector<int32_t>{kBAxisRadius};
        QTest::newRow("Corvan, B axis") << 12 << -1 << false << std::vector<int32_t>{kBAxisRadius};
        // A drill has nothing to offer in the B-axis mode, so the answer is an empty list and not
        // an error. The row without a tool expects the same.
        QTest::newRow("drill, B axis") << 7 << -1 << false << std::vector<int32_t>{};
        QTest::newRow("no tool") << 0 << 0 << false << std::vector<int32_t>{};
    }
    void KindsOfferedPerToolTypeAndMode() {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(bool, fixed);
        QFETCH(std::vector<int32_t>, kinds);
        // Vectors compare element by element, so the order of the kinds is part of the contract,
        // not just which ones are there.
        QCOMPARE(OfferedKinds(type, mode, fixed), kinds);
    }

    void EachKindsLayoutAndLimits() {
        // One expected layout per row, with the limits last. The depth limits and the measured
        // limits are separate pairs because they differ for Groove Depth: 0 to 1 for the depth
        // entered, -1 to 1 for the depth measured.
        struct Row {
            int32_t kind;
            const char* box;
            float size;
            uint8_t decimals;
            TDepthRow depth;
            const char* depthLabel;
            const char* measured;
            const char* third;
            float depthMin, depthMax, measuredMin, measuredMax;
        };
        // Safety Bevel is the one row that raises the depth row and widens it to -1 to 2, because
        // that entry then takes a second measured width. Where the depth row is hidden, its label
        // and its 0 to 1 limits are still expected to be filled in.
        const Row rows[] = {
            {kBevel, "LBL_BOX_SIZE", 58, 0, TDepthRow::Hidden, "LBL_GROOVE_DEPTH",
             "LBL_MEASURED_SIZE", "LBL_INSTRUCTIONS3", 0, 1, 0, 80},
            {kHoleSize, "LBL_HOLE_SIZE", 1.4f, 2, TDepthRow::Hidden, "LBL_GROOVE_DEPTH",
             "LBL_MEASURED_SIZE", "LBL_DRILL_INSTRUCTIONS3", 0, 1, 0, 80},
            {kGrooveDepth, "LBL_BOX_SIZE", 58, 0, TDepthRow::Shown, "LBL_GROOVE_DEPTH",
             "LBL_MEASURED_DEPTH", "LBL_GROOVE_INSTRUCTIONS3", 0, 1, -1, 1},
            {kSafetyBevel, "LBL_BOX_SIZE", 58, 0, TDepthRow::Raised, "LBL_FRONT_SB_WIDTH",
             "LBL_BACK_SB_WIDTH", "LBL_SAFETY_BEVEL_INSTRUCTIONS3", -1, 2, -1, 2},
            {kBAxisRadius, "LBL_BOX_SIZE", 58, 0, TDepthRow::Hidden, "LBL_GROOVE_DEPTH",
             "LBL_MEASURED_SIZE", "LBL_INSTRUCTIONS3", 0, 1, 0, 80},
        };
        for (const Row& row : rows) {
            const TKindLayout layout = LayoutOf(row.kind);
            // The kind's number serves as the failure message, since a loop over rows does not
            // otherwise tell which one failed.
            const QByteArray name = QByteArray::number(row.kind);
            // Wrapping the label in a QString makes this a comparison of text; two const char
            // pointers would be compared by address.
            QVERIFY2(QString(layout.boxLabel) == row.box, name);
            QCOMPARE(layout.boxSize, row.size);
            QCOMPARE(layout.boxDecimals, row.decimals);
            QVERIFY2(layout.depthRow == row.depth, name);
            QVERIFY2(QString(layout.depthLabel) == row.depthLabel, name);
            QVERIFY2(QString(layout.measuredLabel) == row.measured, name);
            QVERIFY2(QString(layout.instructions3) == row.third, name);
            // The second instruction depends on the kind in one case only: Hole Size has its own
            // wording, the other rows share one.
            QVERIFY2(QString(layout.instructions2) ==
                         (row.kind == kHoleSize ? "LBL_DRILL_INSTRUCTIONS2" : "LBL_INSTRUCTIONS2"),
                     name);
            QCOMPARE(layout.depthMin, row.depthMin);
            QCOMPARE(layout.depthMax, row.depthMax);
            QCOMPARE(layout.measuredMin, row.measuredMin);
            QCOMPARE(layout.measuredMax, row.measuredMax);
        }
    }

    void StartChecks() {
        // The columns are the tool type, the three entries and the code expected back, where 0
        // means that the start may go on.
        struct Row {
            int32_t type;
            float blank, box, depth;
            int32_t error;
        };
        // The unset marker is narrowed to float because the row holds floats; the check has to
        // recognise it as unset after that narrowing and not as a diameter out of range.
        const float unset = static_cast<float>(NUtils::kUnsetReal);
        // Each failing row breaks a single rule, so its code can't come from another check. The
        // blank of 39 has a box of 38, for example: the box still fits, and only the blank's range
        // can refuse it. The pairs 58 and 57.99, and 0.01 and 0.005, sit on either side of a
        // limit.
        const Row rows[] = {
            {9, 76, 58, 0.5f, 0},
            {9, 39, 38, 0.5f, kBlankOutOfRange},
            {9, 81, 58, 0.5f, kBlankOutOfRange},
            {9, unset, 58, 0.5f, 0},  // empty: the job takes no blank diameter
            {9, 58, 58, 0.5f, 0},     // equal passes
            {9, 57.99f, 58, 0.5f, kBoxAboveBlank},
            {5, 76, 58, 0.005f, kBadGrooveDepth},
            {5, 76, 58, 0.01f, 0},
            {9, 76, 58, 0.0f, 0},  // only a groover needs a depth
        };
        for (const Row& row : rows) {
            // A new request for each row keeps one row's entries out of the next; fields not set
            // here stay at their defaults.
            TRequest request;
            request.blankDiameter = row.blank;
            request.boxSize = row.box;
            request.depth = row.depth;
            QCOMPARE(CheckStart(request, row.type), row.error);
        }
    }

    void CalibrationJobForEachTool() {
        // Box 55 for a cutter's Bevel: size -3 (format 0), the circle scaled to 55 mm.
        {
            // Each block has its own catalogue and job, so tools placed or radii changed in one
            // case can't decide the tools chosen in another.
            Catalogue c;
            c.Place(kCutterBevel, 1);
            auto job = TestJob();
            TRequest request;
            request.position = 1;
            request.kind = kBevel;
            request.boxSize = 55;
            int placed = 0;
            // The callback counts its calls: it has to run exactly once during the preparation.
            // The blocks below pass an empty one, so the function must also cope with having
            // nothing to call.
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, [&placed] { ++placed; });
            const NEdge& edge = *job->GetRightEye()->GetFinishedLens()->GetEdge();
            QVERIFY(Near(edge.GetSize(), -3.0));
            QCOMPARE(edge.GetSizeFormat(), 0);
            // The width of the scaled shape is held to 1e-3, a looser bound than the size itself,
            // which has to be -3 to within 1e-6.
            QVERIFY(std::abs(edge.GetBoxWidth() - 55.0) < 1e-3);
            QCOMPARE(job->GetFrameType(), NJob::kMetal);
            QCOMPARE(job->GetRightEye()->GetFinishingTool(), 1);
            QCOMPARE(placed, 1);
            // Mode 'F' with a modifier of 0 is the angle setting expected for an ordinary cut. The
            // B-axis block below expects the same mode with 30.
            QCOMPARE(edge.GetEdgeAngle(), int32_t{'F'});
            QVERIFY(Near(edge.GetEdgeAngleModifier(), 0.0));
            QVERIFY(!edge.HasFrontSafetyBevel());
            const NLens& lens = *job->GetRightEye()->GetFinishedLens();
            // The test gives the request no blank diameter or thickness, so the 3.0 and 76.0
            // expected here have to come from defaults, not from an entry.
            QVERIFY(Near(lens.GetCenterThickness(), 3.0));
            QVERIFY(Near(job->GetRightEye()->GetBlankLens()->GetDiameter(), 76.0));
        }
        // Front Rimless: front radius 10.1 and bevel radius 10.0 widen the box by 0.2.
        {
            Catalogue c;
            NTool* tool = c.Place(kCutterSteep, 1);
            // The difference of the radii counts twice because the box is a full width and both
            // sides move: 2 * (10.1 - 10.0) = 0.2. The request's box is left at its default, which
            // adds nothing to the size.
            tool->mFrontRadius.SetValue(10.1);
            tool->mBevelRadius.SetValue(10.0);
            auto job = TestJob();
            TRequest request;
            request.position = 1;
            request.kind = kFrontRimless;
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, {});
            QVERIFY(Near(job->GetRightEye()->GetFinishedLens()->GetEdge()->GetSize(), 0.2));
            QCOMPARE(job->GetFrameType(), NJob::kMetal);
        }
        // Hole Size 1.4 with a drill at 4: two holes at +-20, Rimless, the default cutter; every
        // hole of the lens flagged for the cycle, one the job had drilled already too.
        {
            Catalogue c;
            // The request names position 4, but a drill can't cut the lens to shape. The cutter at
            // position 1 has to be found without being named, and it is expected below as the
            // roughing and finishing tool.
            c.Place(kCutterBevel, 1);
            c.Place(kDrill, 4);
            auto job = TestJob();
            DrillEStruct drilled;
            drilled.Eye = 'R';
            drilled.Reference = "C";
            drilled.FeatureType = 1;
            drilled.Diameter = 2.0f;
            drilled.StartY = drilled.EndY = 10.0f;
            NLens& lens = *job->GetRightEye()->GetFinishedLens();
            lens.AddDrillFeature(drilled);
            // The flag is cleared first so that finding it set afterwards proves that the
            // preparation set it. Without this line the check below could pass on a flag left by
            // AddDrillFeature.
            lens.GetDrillFeatureAt(0)->ClearFlagged();
            TRequest request;
            request.position = 4;
            request.kind = kHoleSize;
            // For this kind the box entry is the diameter of the holes; the lens keeps its own
            // size.
            request.boxSize = 1.4f;
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, {});
            const NEye& eye = *job->GetRightEye();
            // One hole that was there plus two new ones: the job's own hole is kept, not replaced.
            QCOMPARE(lens.GetDrillFeatureCount(), 3);
            QVERIFY(lens.GetDrillFeatureAt(0)->IsCutNeeded());
            const double xs[] = {20.0, -20.0};
            for (int i = 0; i < 2; ++i) {
                // The index starts at 1 to step over the job's own hole at 0; the new ones follow
                // it, first the one at +20, then the one at -20.
                const NDrillFeature* hole = lens.GetDrillFeature(i + 1);
                // This has to come before the checks that read the hole: QVERIFY leaves the test
                // on a null pointer, where the next line would dereference it.
                QVERIFY(hole != nullptr);
                QVERIFY(hole->IsCutNeeded());
                QVERIFY(Near(hole->GetDiameter(), 1.4f));
                QVERIFY(Near(hole->GetStartX(), xs[i]));
                QVERIFY(Near(hole->GetStartY(), 0.0));
            }
            QCOMPARE(job->GetFrameType(), NJob::kRimless);
            QCOMPARE(eye.GetDrillingTool(), 4);
            QCOMPARE(eye.GetRoughingTool(), 1);
            QCOMPARE(eye.GetFinishingTool(), 1);
            QCOMPARE(eye.GetFinishingCutter(), 1);
            // Zero and unset both mean that the edge is not resized, so either is accepted.
            QVERIFY(Near(lens.GetEdge()->GetSize(), 0.0) ||
                    NUtils::IsUnset(lens.GetEdge()->GetSize()));
        }
        // A polish wheel of profile 103 at 2 cuts with the cutter of profile 3 at 1, polishing.
        {
            Catalogue c;
            // The wheel at 2 is the tool being calibrated, yet it needs another tool to shape the
            // lens first. The checks therefore expect position 1 for roughing and cutting and
            // position 2 for polishing alone.
            c.Place(kCutterSteep2, 1);
            c.Place(kPolish103, 2);
            auto job = TestJob();
            TRequest request;
            request.position = 2;
            request.kind = kBevel;
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, {});
            const NEye& eye = *job->GetRightEye();
            QCOMPARE(eye.GetRoughingTool(), 1);
            QCOMPARE(eye.GetFinishingCutter(), 1);
            QCOMPARE(eye.GetPolishingTool(), 2);
            QVERIFY(eye.GetFinishedLens()->GetEdge()->IsPolish());
        }
        // B Axis Radius: every angle fixed at 30 degrees; the test job's frame type stays.
        {
            Catalogue c;
            c.Place(kCutterBevel, 1);
            auto job = TestJob();
            // The frame type is made rimless beforehand so that a change would show: the Bevel
            // case above sets metal, so a preparation that chose a frame type here as well could
            // be caught.
            job->SetFrameTypeFromCodes(2, 3);
            TRequest request;
            request.position = 1;
            request.mode = kBAxisMode;
            request.kind = kBAxisRadius;
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, {});
            const NEdge& edge = *job->GetRightEye()->GetFinishedLens()->GetEdge();
            QCOMPARE(job->GetFrameType(), NJob::kRimless);
            // The three angle settings are checked as pairs of mode and modifier. The pairs must
            // have the same type, or the braced list can't be deduced for the loop.
            for (const auto& [mode, value] :
                 {std::pair{edge.GetEdgeAngle(), edge.GetEdgeAngleModifier()},
                  std::pair{edge.GetRimlessAngle(), edge.GetRimlessAngleModifier()},
                  std::pair{edge.GetGrooveAngle(), edge.GetGrooveAngleModifier()}}) {
                QCOMPARE(mode, int32_t{'F'});
                QVERIFY(Near(value, 30.0));
            }
        }
        // Safety Bevel on a Corvan tool: both bevels on, the tool bevels, no polishing.
        {
            Catalogue c;
            // No other tool is placed, so the tool at 3 has to do both jobs: the checks expect
            // position 3 for finishing and for safety bevelling.
            c.Place(kCorvan, 3);
            auto job = TestJob();
            TRequest request;
            request.position = 3;
            request.kind = kSafetyBevel;
            PrepareCalibrationJob(*job, request, c.settings, *c.tools, {});
            const NEye& eye = *job->GetRightEye();
            const NEdge& edge = *eye.GetFinishedLens()->GetEdge();
            QVERIFY(edge.HasFrontSafetyBevel());
            QVERIFY(edge.HasBackSafetyBevel());
            QCOMPARE(eye.GetSafetyBevelingTool(), 3);
            QVERIFY(!edge.IsPolish());
            QCOMPARE(job->GetFrameType(), NJob::kRimless);
            QCOMPARE(eye.GetFinishingTool(), 3);
        }
    }

    void MeasuredValueCorrections() {
        // Each row names one tool parameter through a pointer to member and the change expected in
        // it, so a single loop can cover radii, diameters and the Z position. A correction that
        // moves two parameters takes two rows with the same entries.
        struct Row {
            const char* name;
            int32_t toolId;
            int32_t kind;
            float box, measured, depth;
            NDoubleParam NTool::*parameter;
            double change;
            TCorrectionResult result;
        };
        // The rows show how the divisor and the sign depend on the tool. Bevel: (58 - 57.6) / 2 =
        // 0.2 on a radius. Mill: 58 - 57.5 = 0.5 on the diameter, not halved. Groover: 2 * (0.6 -
        // 0.5) = 0.2, growing when the groove is too deep, with the box left out. Drill: (1.6 -
        // 1.4) / 2 = 0.1, growing when the hole is too large. A difference of exactly 2 is still
        // applied; 2.1 is refused and changes nothing.
        const Row rows[] = {
            {"bevel", kCutterBevel, kBevel, 58, 57.6f, 0.5f, &NTool::mBevelRadius, 0.2,
             TCorrectionResult::Applied},
            {"rimless", kCutterSteep, kRimless, 58, 58.4f, 0.5f, &NTool::mRimlessRadius, -0.2,
             TCorrectionResult::Applied},
            {"rimless keeps front", kCutterSteep, kRimless, 58, 58.4f, 0.5f, &NTool::mFrontRadius,
             0.0, TCorrectionResult::Applied},
            {"front rimless", kCutterSteep, kFrontRimless, 58, 57.0f, 0.5f, &NTool::mFrontRadius,
             0.5, TCorrectionResult::Applied},
            {"difference 2.1", kCutterBevel, kBevel, 58, 55.9f, 0.5f, &NTool::mBevelRadius, 0.0,
             TCorrectionResult::LargeAdjustment},
            {"difference 2", kCutterBevel, kBevel, 58, 56.0f, 0.5f, &NTool::mBevelRadius, 1.0,
             TCorrectionResult::Applied},
            {"groover", kGroover, kGrooveDepth, 58, 0.6f, 0.5f, &NTool::mToolDiameter, 0.2,
             TCorrectionResult::Applied},
            {"drill", kDrill, kHoleSize, 1.4f, 1.6f, 0.5f, &NTool::mToolDiameter, 0.1,
             TCorrectionResult::Applied},
            {"mill", kMill, kRimless, 58, 57.5f, 0.5f, &NTool::mToolDiameter, 0.5,
             TCorrectionResult::Applied},
            {"safety bevel nominal Z", kCorvan, kSafetyBevel, 58, 0.5f, 0.5f,
             &NTool::mSafetyBevelZPosition, 0.0, TCorrectionResult::Applied},
            {"safety bevel nominal radius", kCorvan, kSafetyBevel, 58, 0.5f, 0.5f,
             &NTool::mFrontRadius, 0.0, TCorrectionResult::Applied},
            // The wheel's formulas at slopes of 10 degrees front and back (A = 60): by hand,
            // 0.1 sin 50 / sin 100 and -0.2 sin 35 / sin 100.
            {"wheel safety bevel Z", kCorvan, kSafetyBevel, 58, 0.4f, 0.3f,
             &NTool::mSafetyBevelZPosition, 0.0777862, TCorrectionResult::Applied},
            {"wheel safety bevel radius", kCorvan, kSafetyBevel, 58, 0.4f, 0.3f,
             &NTool::mFrontRadius, -0.1164850, TCorrectionResult::Applied},
            // The safety-bevel tool's steps (AF = AB = 45), worked through by hand.
            {"tool safety bevel Z", kSafetyBevelTool, kSafetyBevel, 58, 0.4f, 0.3f,
             &NTool::mSafetyBevelZPosition, -0.0291212, TCorrectionResult::Applied},
            {"tool safety bevel radius", kSafetyBevelTool, kSafetyBevel, 58, 0.4f, 0.3f,
             &NTool::mFrontRadius, -0.0617755, TCorrectionResult::Applied},
        };
        for (const Row& row : rows) {
            Catalogue c;
            NTool* tool = c.Place(row.toolId, 1);
            // The nominal rows measure exactly 0.5, a value that a float holds without error, so
            // the direct comparison is reliable. They run with default slopes and expect no
            // change; the other safety-bevel rows get the slopes their hand calculation assumes.
            const bool sloped = row.measured != 0.5f && row.kind == kSafetyBevel;
            if (row.toolId == kCorvan) {
                // A check on the catalogue, not on the correction: the expected numbers were
                // worked out for these angles. If a tool's angle changed, this line would fail
                // first and point at the cause.
                QVERIFY(Near(tool->GetSafetyBevelAngle(), 60.0));
            } else if (row.toolId == kSafetyBevelTool) {
                QVERIFY(Near(tool->GetSafetyBevelAngle(), 45.0));
                QVERIFY(Near(tool->GetFrontSafetyBevelAngle(), 45.0));
            }
            TRequest request;
            request.position = 1;
            request.kind = row.kind;
            request.boxSize = row.box;
            request.depth = row.depth;
            // Read before the call, because the rows state a change and not a final value; the
            // catalogue's own radii can then differ from tool to tool.
            const double before = (tool->*row.parameter).GetValue();
            const double frontBefore = tool->mFrontRadius.GetValue();
            // The two slopes carry opposite signs for the same 10 degrees, front positive and back
            // negative.
            const TSlopes slopes = sloped ? TSlopes{10.0, -10.0} : TSlopes{};
            // No coordinate system is passed, since the corrections in this table go into the tool
            // itself. The B-axis test below is the one that supplies it.
            QVERIFY2(ApplyCorrection(request, row.measured, *tool, nullptr, slopes) == row.result,
                     row.name);
            const double change = (tool->*row.parameter).GetValue() - before;
            // The bound of 1e-5 leaves room for the float entries and for the hand-computed
            // values, which are rounded to seven decimals. The message carries the change actually
            // found.
            QVERIFY2(std::abs(change - row.change) < 1e-5,
                     (std::string(row.name) + ": " + std::to_string(change)).c_str());
            if (row.toolId == kCutterBevel && row.kind == kRimless) {
                QVERIFY(Near(tool->mFrontRadius.GetValue(), tool->mRimlessRadius.GetValue()));
            } else if (row.kind == kRimless && row.parameter != &NTool::mFrontRadius) {
                // For the steep cutter and the mill a rimless correction must leave the front
                // radius alone. The cutter of profile 1, tested after the loop, does the opposite.
                QVERIFY(Near(tool->mFrontRadius.GetValue(), frontBefore));
            }
        }
        // A cutter of profile 1: its front radius follows the new rimless radius.
        Catalogue c;
        NTool* bevel = c.Place(kCutterBevel, 1);
        // The box is left at its default, which has to act as 58 here: (58 - 58.4) / 2 = -0.2, the
        // change checked below.
        TRequest request;
        request.kind = kRimless;
        const double rimless = bevel->mRimlessRadius.GetValue();
        QVERIFY(ApplyCorrection(request, 58.4f, *bevel, nullptr, {}) == TCorrectionResult::Applied);
        QVERIFY(std::abs(bevel->mRimlessRadius.GetValue() - (rimless - 0.2)) < 1e-5);
        QVERIFY(Near(bevel->mFrontRadius.GetValue(), bevel->mRimlessRadius.GetValue()));
    }

    void BAxisRadiusCorrectsTheArmHeight() {
        Catalogue c;
        NTool* cutter = c.Place(kCutterBevel, 1);
        // The fake machine owns the coordinate system that the reference below points into, so it
        // has to live as long as the checks.
        testsupport::FakeCycleMachine machine;
        NCoordinateSystem& coordinates = *machine.GetCoordinateSystem();
        const double before = coordinates.GetArmHeightOffset();
        // Kept to prove that the correction goes to one place only: in this mode the arm height
        // changes and the cutter's radius must not.
        const double bevel = cutter->GetBevelRadius();
        TRequest request;
        request.mode = kBAxisMode;
        request.kind = kBAxisRadius;
        QVERIFY(ApplyCorrection(request, 58.3f, *cutter, &coordinates, {}) ==
                TCorrectionResult::Applied);
        // The whole difference is used, not half of it, and it is subtracted: 58.3 - 58 = 0.3, so
        // a lens measured too large lowers the offset by 0.3.
        QVERIFY(std::abs(coordinates.GetArmHeightOffset() - (before - 0.3)) < 1e-5);
        QVERIFY(Near(cutter->GetBevelRadius(), bevel));
    }
};

// ---- The dialog -----------------------------------------------------------------------------

class CalibrateToolSizeFormTest : public QObject {
    Q_OBJECT

private slots:
    void ListAndRowsFollowTheKind() {
        // A Corvan tool offers four kinds; each choice lays the rows out anew.
        Dialog d(3, {{kCorvan, 3}});
        d.Show();
        // The inner parentheses are needed: the commas inside the braces would otherwise split the
        // macro's arguments.
        QCOMPARE(d.form->OfferedKinds(),
                 (std::vector<int32_t>{kBevel, kRimless, kFrontRimless, kSafetyBevel}));
        QCOMPARE(d.form->GetKind(), kBevel);
        QCOMPARE(d.Text("BoxSizeLabel"), QString("Box Size:"));
        QCOMPARE(d.form->GetEdit("BoxSizeEdit")->text(), QString("58"));
        QVERIFY(!d.form->GetEdit("GrooveDepthEdit")->isVisible());
        // The measured entry is closed until a cut has finished, so no correction can be typed in
        // against a lens that hasn't been cut.
        QVERIFY(!d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        QCOMPARE(d.Text("Instructions3"),
                 QString("When cycle is complete, enter measured lens size."));
        QVERIFY(LaidOut(*d.form, "bevel"));

        // Three steps on: Safety Bevel, the depth row raised over the measured row.
        CTextItem* kind = d.form->FindItem("EDT_CALIBRATE");
        // Each key press moves one place along the offered list: Bevel to Rimless, to Front
        // Rimless, to Safety Bevel. The test relies on the order of the kinds as much as on the
        // key.
        for (int i = 0; i < 3; ++i) {
            kind->KeyPress(39);
        }
        QCOMPARE(d.form->GetKind(), kSafetyBevel);
        QLineEdit* depth = d.form->GetEdit("GrooveDepthEdit");
        QLineEdit* measured = d.form->GetEdit("MeasuredSizeEdit");
        QVERIFY(depth->isVisible());
        // Visible but closed: for this kind the depth row holds a measured width, so it has to
        // wait for the cut like the row below it. For a groover the same row is an entry made
        // before the start, and it is open.
        QVERIFY(!depth->isEnabled());
        // The raised position is checked relative to the measured row, since the two belong
        // together; the groover's row further down is checked at its own fixed place.
        QCOMPARE(depth->y(), measured->y() - 37);
        QCOMPARE(d.Text("GrooveDepthLabel"), QString("Front SB Width:"));
        QCOMPARE(d.Text("MeasuredSizeLabel"), QString("Back SB Width:"));
        QCOMPARE(d.Text("Instructions3"),
                 QString("When cycle is complete, enter measured safety bevel width."));
        // FindItem returns the base item type, and the cast is not checked at run time. The name
        // has to be that of a number entry, or reading the limits is undefined.
        auto* measuredItem = static_cast<CFloatEditItem*>(d.form->FindItem("EDT_MEASURED_SIZE"));
        auto* depthItem = static_cast<CFloatEditItem*>(d.form->FindItem("EDT_GROOVE_DEPTH"));
        QCOMPARE(measuredItem->GetMinimum(), -1.0f);
        QCOMPARE(measuredItem->GetMaximum(), 2.0f);
        QCOMPARE(depthItem->GetMinimum(), -1.0f);
        QCOMPARE(depthItem->GetMaximum(), 2.0f);
        QVERIFY(LaidOut(*d.form, "safety-bevel"));

        // A drill: Hole Size only, 1.4 with two decimals.
        Dialog drill(4, {{kDrill, 4}});
        drill.Show();
        QCOMPARE(drill.form->OfferedKinds(), std::vector<int32_t>{kHoleSize});
        QCOMPARE(drill.Text("BoxSizeLabel"), QString("Hole Size:"));
        // Two decimals turn 1.4 into "1.40", whereas the box size of 58 above has none.
        QCOMPARE(drill.form->GetEdit("BoxSizeEdit")->text(), QString("1.40"));
        QCOMPARE(drill.Text("Instructions2"),
                 QString("Enter hole size, and press START to begin cycle."));
        QVERIFY(LaidOut(*drill.form, "hole-size"));

        // A groover: the depth row in its place, preset to 0.5; measured -1 to 1.
        Dialog groover(5, {{kGroover, 5}});
        groover.Show();
        QCOMPARE(groover.form->GetKind(), kGrooveDepth);
        QLineEdit* grooveDepth = groover.form->GetEdit("GrooveDepthEdit");
        QVERIFY(grooveDepth->isVisible());
        QVERIFY(grooveDepth->isEnabled());
        QCOMPARE(grooveDepth->y(), 193);
        QCOMPARE(grooveDepth->text(), QString("0.50"));
        QCOMPARE(groover.Text("MeasuredSizeLabel"), QString("Measured Depth:"));
        auto* grooveMeasured =
            static_cast<CFloatEditItem*>(groover.form->FindItem("EDT_MEASURED_SIZE"));
        QCOMPARE(grooveMeasured->GetMinimum(), -1.0f);
        QCOMPARE(grooveMeasured->GetMaximum(), 1.0f);
        QVERIFY(LaidOut(*groover.form, "groove-depth"));

        // The B axis's mode takes the installed cutter of the lowest position.
        Dialog bAxis(1, {{kCorvan, 2}, {kCutterSteep, 5}});
        // Position 2 is lower than 5 but holds a Corvan tool, so the selection has to pass over it
        // and take the cutter at 5, although a Corvan tool would offer the B-axis kind as well.
        bAxis.form->SelectTool(-1);
        bAxis.Show();
        QCOMPARE(bAxis.form->GetPosition(), 5);
        QCOMPARE(bAxis.form->OfferedKinds(), std::vector<int32_t>{kBAxisRadius});
    }

    // The position's tool shows the picture and the type and style texts the tool screen shows
    // for it, the picture from the data folder's "images"; the Corvan tool, which the tool
    // screen's lists lack, under the catalogue's own names. Without the file, no picture.
    void TheToolShowsTheToolScreensPictureAndTexts() {
        struct TCase {
            int32_t id;
            const char* type;
            const char* style;
            const char* picture;
        };
        const TCase cases[] = {
            {kCutterSteep, "Cutter 20mm", "Steep-Bend 1", "Tool Image 9001 - Standard Bevel.png"},
            {kPolish103, "Polish 20mm", "Steep-Bend 2",
             "Tool Image 3103 - polish wheel, 20mm, Steep-bend2, SB.M.png"},
            {kGroover, "Groove", "8.0 mm", "Tool Image 5002 - 8.0 groover.png"},
            {kCorvan, "Corvan", "Bevel", "Tool Image 12001 - 0.375in 4 Flute Drill.png"},
        };
        const std::filesystem::path images =
            std::filesystem::path(TARVO_FIXTURES_DIR) / ".." / ".." / "data" / "images";
        for (const TCase& c : cases) {
            Dialog d(2, {{c.id, 2}});
            // The dialog's catalogue owns the temporary folder, so the dialog is built first, the
            // pictures are copied next, and only then is it shown. The copy is not recursive: it
            // takes the files directly inside the folder.
            std::filesystem::copy(images, d.catalogue.dir / "images");
            d.Show();
            QCOMPARE(d.Text("ToolTypeLabel"), QString(c.type));
            QCOMPARE(d.Text("ToolStyleLabel"), QString(c.style));
            const TToolPicture* picture = d.form->GetToolImage();
            QVERIFY2(picture->isVisible(), c.picture);
            // The full path is compared, so the picture has to come from the catalogue's own data
            // folder and not from the source tree it was copied from.
            QCOMPARE(
                QString::fromStdString(picture->GetFile()),
                QString::fromStdString(d.catalogue.dir / (std::string("images/") + c.picture)));
            QVERIFY(!picture->GetImage().isNull());
            // One tool is enough for the layout check, and its fixed name would make the others
            // overwrite the same picture file.
            if (c.id == kCutterSteep) {
                QVERIFY(LaidOut(*d.form, "picture"));
            }
        }
        Dialog bare(1, {{kCutterSteep, 1}});
        // Nothing was copied for this dialog. The texts must still appear, so they can't depend on
        // the picture being found.
        bare.Show();
        QCOMPARE(bare.Text("ToolTypeLabel"), QString("Cutter 20mm"));
        QVERIFY(!bare.form->GetToolImage()->isVisible());
    }

    void StartChecksAndTheTestJobsRequest() {
        // Declared before the dialog and therefore destroyed after it, so errors raised while the
        // dialog goes away still have a handler to reach.
        misctest::RecordingErrorHandler errors("error-history.log");
        Dialog d(5, {{kGroover, 5}});
        d.Show();
        // The panel's state is worked out in this call; the test makes it before it looks at a
        // state, so that the state belongs to the conditions just set up.
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Ready);
        QVERIFY(d.form->GetStartPanel()->isEnabled());
        auto* blank = static_cast<CFloatEditItem*>(d.form->FindItem("EDT_BLANK_DIAMETER"));
        auto* depth = static_cast<CFloatEditItem*>(d.form->FindItem("EDT_GROOVE_DEPTH"));
        // Blank below the box size: 6415, focus on the blank, the panel back.
        blank->SetValue(57.0f);
        d.form->StartPanelClick();
        QCOMPARE(errors.Codes(), std::vector<int32_t>{kBoxAboveBlank});
        // The cast gives both sides of QCOMPARE the same pointer type, which the macro requires.
        QCOMPARE(d.form->GetCurrentItem(), static_cast<CTextItem*>(blank));
        QVERIFY(d.form->GetStartPanel()->isEnabled());
        blank->SetValue(85.0f);
        d.form->StartPanelClick();
        QCOMPARE(errors.Codes().back(), kBlankOutOfRange);
        // The blank has to be valid again, or its own error would come first and the depth would
        // not be reached.
        blank->SetValue(70.0f);
        depth->SetValue(0.0f);
        d.form->StartPanelClick();
        QCOMPARE(errors.Codes().back(), kBadGrooveDepth);
        QCOMPARE(d.form->GetCurrentItem(), static_cast<CTextItem*>(depth));
        // Three starts have been refused so far and none of them may have asked for the test job:
        // the checks come before the request.
        QCOMPARE(d.jobs.requests, 0);
        // All well: the test job is asked for and the entries wait.
        depth->SetValue(0.5f);
        d.form->StartPanelClick();
        // Still three codes, so the accepted start reported nothing.
        QCOMPARE(errors.Codes().size(), size_t{3});
        QCOMPARE(d.jobs.requests, 1);
        // Once the job is asked for, the entries it is made from are closed, so they can't change
        // between the request and the cut.
        QVERIFY(!d.form->GetEdit("BoxSizeEdit")->isEnabled());
        QVERIFY(!d.form->GetEdit("CalibrateEdit")->isEnabled());
        QVERIFY(!d.form->GetStartPanel()->isEnabled());
        // A busy machine turns the panel red; a free one without a start yellow.
        d.parts.Lock();
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running);
        QCOMPARE(d.form->GetStartPanel()->text(), QString("Stop"));
        d.parts.Unlock();
        d.form->RefreshStartPanel();
        // Off and not Ready, although the machine is free again: the test job asked for above
        // hasn't been delivered, and a second start must not be possible meanwhile.
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Off);
        Dialog idle(1, {{kCutterBevel, 1}});
        // A machine that is free but refuses to start is a state of its own: the panel offers a
        // reset together with the start.
        idle.parts.refusal = 6001;
        idle.Show();
        idle.form->RefreshStartPanel();
        QVERIFY(idle.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::NeedsReset);
        QCOMPARE(idle.form->GetStartPanel()->text(), QString("Reset & Start"));
        // Without a link the panel goes off, even though the refusal is still set. The simulator
        // test below also has no link but gets Ready, because a simulator is available there.
        idle.machine.offline = true;
        idle.form->RefreshStartPanel();
        QVERIFY(idle.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Off);
    }

    void TheStoredSafetyBevelDepthsNeverChange() {
        Dialog d(3, {{kCorvan, 3}, {kPolishFixed, 2}});
        NTool* corvan = d.catalogue.tools->GetTool(kCorvan);
        NTool* polish = d.catalogue.tools->GetTool(kPolishFixed);
        // The tool at position 3 is already selected when its depths are set, so the values are
        // written underneath a cut depth that is in force. Four different numbers make a mix-up of
        // tools or sides show.
        corvan->mSafetyBevelFrontDepth.SetValue(0.1);
        corvan->mSafetyBevelBackDepth.SetValue(0.2);
        polish->mSafetyBevelFrontDepth.SetValue(0.3);
        polish->mSafetyBevelBackDepth.SetValue(0.4);
        // While it is selected the tool cuts at 0.5; its parameters keep their values.
        QVERIFY(Near(corvan->GetSafetyBevelFrontDepth(), 0.5));
        QVERIFY(Near(corvan->GetSafetyBevelBackDepth(), 0.5));
        // GetStoredValue reads past the temporary depth: the getter answers 0.5 while the stored
        // value stays 0.1.
        QVERIFY(Near(corvan->mSafetyBevelFrontDepth.GetStoredValue(), 0.1));
        // Selections back and forth: each tool left answers its own depths again.
        d.form->SelectTool(2);
        d.form->SelectTool(3);
        d.form->SelectTool(2);
        QVERIFY(Near(corvan->GetSafetyBevelFrontDepth(), 0.1));
        QVERIFY(Near(corvan->GetSafetyBevelBackDepth(), 0.2));
        QVERIFY(Near(polish->GetSafetyBevelFrontDepth(), 0.5));
        // What a save writes is the tool's own depth.
        QVERIFY(Near(polish->mSafetyBevelFrontDepth.GetStoredValue(), 0.3));
        QVERIFY(Near(polish->mSafetyBevelBackDepth.GetStoredValue(), 0.4));
        // Destroying the dialog has to end the temporary depth of the tool still selected; no
        // other selection comes to do it.
        d.form.reset();
        QVERIFY(Near(polish->GetSafetyBevelFrontDepth(), 0.3));
        QVERIFY(Near(polish->GetSafetyBevelBackDepth(), 0.4));
        QVERIFY(Near(corvan->GetSafetyBevelFrontDepth(), 0.1));
    }

    void TheMonitorsTargetIsHandedBack() {
        Dialog d(1, {{kCutterBevel, 1}});
        // Building the dialog must not take the monitor over yet; that happens when it is shown.
        QCOMPARE(d.monitor.target.data(), &d.screen);
        d.Show();
        QCOMPARE(d.monitor.target.data(), static_cast<QObject*>(d.form.get()));
        d.form->close();
        QCOMPARE(d.monitor.target.data(), &d.screen);
        // Shown again and deleted while shown: the target is the screen's, never a dead dialog.
        d.Show();
        QCOMPARE(d.monitor.target.data(), static_cast<QObject*>(d.form.get()));
        // The dialog is destroyed without close() being called, so handing the target back can't
        // be left to the closing path alone.
        d.form.reset();
        QCOMPARE(d.monitor.target.data(), &d.screen);
    }

    void EnterAppliesTheMeasuredValue() {
        misctest::RecordingErrorHandler errors("error-history.log");
        uitest::ScriptedBoxes boxes;
        Dialog d(1, {{kCutterBevel, 1}});
        NTool* cutter = d.catalogue.tools->GetTool(kCutterBevel);
        d.Show();
        // The radius the catalogue gave the cutter. Both later checks are made against it, so a
        // refused value that had changed the radius a little would also spoil the second result.
        const double bevel = cutter->GetBevelRadius();
        // The cut is done: the measured entry opens with the box size.
        d.form->CycleComplete(false);
        QVERIFY(d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        QVERIFY(!d.form->GetEdit("BoxSizeEdit")->isEnabled());
        QCOMPARE(d.form->GetCurrentItem(), d.form->FindItem("EDT_MEASURED_SIZE"));
        // The entry starts at the box size, so pressing Enter without typing would mean no
        // difference and no change.
        QCOMPARE(d.form->GetEdit("MeasuredSizeEdit")->text(), QString("58.00"));
        // 2.1 too far: the warning, nothing changed, the entry stays open.
        auto* measured = static_cast<CFloatEditItem*>(d.form->GetCurrentItem());
        measured->SetValue(55.9f);
        // A difference above 2 is met with a message box and no correction. The entry stays open
        // so that a mistyped value can be put right without another cut.
        d.form->HandleKey(13);
        QCOMPARE(boxes.Shown().size(), size_t{1});
        QCOMPARE(boxes.Shown().front().caption, std::string("Calibration Warning"));
        QVERIFY(Near(cutter->GetBevelRadius(), bevel));
        QVERIFY(d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        // 57.6: the bevel radius grows by 0.2, back to set-up with the box as the blank.
        measured->SetValue(57.6f);
        d.form->HandleKey(13);
        QVERIFY(std::abs(cutter->GetBevelRadius() - (bevel + 0.2)) < 1e-5);
        QVERIFY(!d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        QVERIFY(d.form->GetEdit("BoxSizeEdit")->isEnabled());
        // The lens just cut is now 58 across, so it is the natural blank for the next run, and the
        // start check accepts a blank equal to the box.
        QCOMPARE(d.form->GetEdit("BlankDiameterEdit")->text(), QString("58"));
        QCOMPARE(d.form->GetEdit("MeasuredSizeEdit")->text(), QString());
        // Enter elsewhere applies nothing.
        d.form->HandleKey(13);
        QVERIFY(std::abs(cutter->GetBevelRadius() - (bevel + 0.2)) < 1e-5);
        // The large-difference warning goes through a message box, so the error handler must have
        // stayed empty.
        QVERIFY(errors.Codes().empty());
    }

    // Without a machine link the cycle simulator cuts the test lens: its pause points are
    // released, its questions asked by the job screen, a planning error it reports stops the run
    // and returns to set-up, and its end opens the measured entry.
    void WithoutALinkTheSimulatorRunsTheCut() {
        Dialog d(1, {{kCutterBevel, 1}});
        // Offline and with a simulator available: the two together make the panel Ready. Both are
        // set before the dialog is shown.
        d.machine.offline = true;
        d.jobs.simulator = true;
        // The codes that the fake job screen answers with stop; a question with another code is
        // answered to go on.
        d.jobs.stopAnswers = {7006};
        // The simulator's data file takes its name from the job number, which is checked below as
        // "/002.xml".
        d.session.Job().SetNumber("002");
        d.Show();
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Ready);
        const auto start = [&d] {
            d.form->StartPanelClick();
            QVERIFY(d.jobs.pending != nullptr);
            // The stored callback is taken out before it runs, so it can't be delivered twice, and
            // a non-null value later on means a new request.
            std::exchange(d.jobs.pending, nullptr)();
            // Work that the dialog has queued for itself is delivered here, with no event loop
            // running. Without this call the checks after start() could look at a run that hasn't
            // begun.
            QCoreApplication::sendPostedEvents();
        };
        start();
        QCOMPARE(d.jobs.runs, 1);
        QVERIFY(d.jobs.dataFile.ends_with("/002.xml"));
        QVERIFY(d.form->IsRunning());
        QVERIFY(d.session.IsWithCycle());
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running);
        QCOMPARE(d.form->GetStartPanel()->text(), QString("Stop"));
        QVERIFY(LaidOut(*d.form, "simulated-cut"));
        using TEvent = TCalibrationJobs::TSimulatorEvent;
        // A pause is answered within the report itself, with no posted events in between. The
        // questions below are looked at only after posted events have been delivered.
        d.jobs.Report(TEvent::Paused);
        QCOMPARE(d.jobs.resumes, 1);
        // A question answered to go on: the run goes on.
        d.jobs.Report(TEvent::Question, 17);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.jobs.asked, std::vector<int32_t>{17});
        QVERIFY(d.form->IsRunning());
        QCOMPARE(d.jobs.stops, 0);
        // The planning's error: shown by the job screen, the run stopped, back to set-up.
        d.jobs.Report(TEvent::Question, 7006);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.jobs.asked, (std::vector<int32_t>{17, 7006}));
        // The stop has to reach the simulator as well: the session and the dialog leaving the run
        // is not enough, and both are checked next.
        QCOMPARE(d.jobs.stops, 1);
        QVERIFY(!d.form->IsRunning());
        QVERIFY(!d.session.IsWithCycle());
        QVERIFY(d.form->GetEdit("BoxSizeEdit")->isEnabled());
        QVERIFY(!d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Ready);

        // The next run ends: the measured entry opens, the run is let go.
        start();
        QCOMPARE(d.jobs.runs, 2);
        d.jobs.Report(TEvent::Completed);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!d.form->IsRunning());
        // The first stop came from the error, the second from this normal end: a finished run has
        // to be let go too, and its event callback dropped.
        QCOMPARE(d.jobs.stops, 2);
        QVERIFY(d.jobs.events == nullptr);
        QVERIFY(d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        d.form->RefreshStartPanel();
        // While a measured value is awaited no new cut may start, so the panel is off.
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Off);

        // The red panel pressed while the test job is still awaited gives the start up.
        d.form->CycleComplete(true);
        d.form->StartPanelClick();
        QVERIFY(d.jobs.pending != nullptr);
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running);
        d.form->StartPanelClick();
        QVERIFY(d.form->GetEdit("BoxSizeEdit")->isEnabled());
        // The job arrives after the start was given up. The callback can still be called, but it
        // must not begin a cut, so the count of runs stays at 2.
        std::exchange(d.jobs.pending, nullptr)();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.jobs.runs, 2);
        QVERIFY(!d.form->IsRunning());
    }

    // A question of the cut goes to the job screen's routines; an answer that stops asks the
    // cycle to stop as the red panel does.
    void AQuestionAnsweredToStopStopsTheCut() {
        Dialog d(1, {{kCutterBevel, 1}});
        // Only code 12 stops the cut; 14 is answered to go on, so the two questions below show
        // both outcomes.
        d.jobs.stopAnswers = {12};
        d.Show();
        // The lock makes the machine count as busy, which is what the dialog shows as Running. No
        // start is needed to get there.
        d.parts.Lock();
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running);
        TCalibrationJobs::TQuestion question;
        question.code = 14;
        d.form->CycleQuestion(question);
        d.form->RefreshStartPanel();
        QVERIFY(d.form->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running);
        question.code = 12;
        d.form->CycleQuestion(question);
        QCOMPARE(d.jobs.asked, (std::vector<int32_t>{14, 12}));
        d.form->RefreshStartPanel();
        // The machine is still locked, so the panel leaves Running because of the stop that was
        // asked for and not because the machine became free. Unlocking before this check would
        // hide the difference.
        QVERIFY(d.form->GetPanelState() != TCalibrateToolSizeForm::TPanel::Running);
        d.parts.Unlock();
    }

    void AStoppedCutReturnsToSetUp() {
        Dialog d(1, {{kCutterBevel, 1}});
        d.Show();
        // No measured value is asked for after a stopped cut, since there is no finished lens to
        // measure. The focus goes back to the choice of kind.
        d.form->CycleComplete(true);
        QVERIFY(!d.form->GetEdit("MeasuredSizeEdit")->isEnabled());
        QVERIFY(d.form->GetEdit("BoxSizeEdit")->isEnabled());
        QCOMPARE(d.form->GetCurrentItem(), d.form->FindItem("EDT_CALIBRATE"));
    }

    // After a run with B Axis Radius: the cutter's size, then the B axis's radius, each in a
    // modal dialog, the automation off meanwhile and on again afterwards.
    void TheBAxisRadiusProcedureOpensTheDialogTwice() {
        Catalogue c;
        // The Corvan tool sits at the lower position, so expecting position 5 from both dialogs
        // shows that the procedure looks for a cutter and not for the first occupied place.
        c.Place(kCorvan, 2);
        c.Place(kCutterSteep, 5);
        // Set to 1 beforehand, so that both the 0 seen inside the dialogs and the 1 afterwards can
        // be told from a value nobody touched.
        c.settings.Automation = 1;
        testsupport::FakeCycleMachine parts;
        TScreenContext context;
        context.settings = &c.settings;
        context.machine = &parts;
        TCalibrationForm screen(context, std::make_unique<FakeToolSizeMachine>());
        uitest::ScriptedBoxes boxes;
        struct Seen {
            int32_t position;
            int32_t mode;
            int32_t automation;
        };
        std::vector<Seen> seen;
        // Each dialog, once shown, is noted and closed as the operator closes it.
        struct Closer : QObject {
            // A callback, so the filter itself needs to know nothing of the test's variables. The
            // filter overrides a virtual function and has no signals of its own, so this local
            // class does without Q_OBJECT, which moc doesn't support there.
            std::function<void(TCalibrateToolSizeForm*)> shown;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // Installed on the application, the filter sees the events of other objects too;
                // the cast picks out the dialogs of interest and gives null for the rest.
                auto* dialog = dynamic_cast<TCalibrateToolSizeForm*>(watched);
                if (dialog != nullptr && event->type() == QEvent::Show) {
                    shown(dialog);
                }
                // False lets the event go on to the dialog, which still has to handle being shown.
                return false;
            }
        } closer;
        closer.shown = [&](TCalibrateToolSizeForm* dialog) {
            seen.push_back({dialog->GetPosition(), dialog->GetMode(), c.settings.Automation});
            // The key is queued because the Show event arrives while the dialog is still opening;
            // it is delivered once the dialog's modal loop runs. With the dialog as the context
            // object, the call is dropped if the dialog is destroyed first.
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->HandleKey(27); }, Qt::QueuedConnection);
        };
        qApp->installEventFilter(&closer);
        // This returns only after both modal dialogs have closed, so the filter has to be in place
        // beforehand; without it nobody would close them and the test would hang.
        screen.CalibrateBAxisRadius();
        qApp->removeEventFilter(&closer);
        QCOMPARE(seen.size(), size_t{2});
        // First the cutter's own size, then the B axis with the same cutter. The order matters
        // because an error left in the cutter's size would end up in the B-axis result.
        QCOMPARE(seen[0].position, 5);
        QCOMPARE(seen[0].mode, kToolMode);
        QCOMPARE(seen[1].position, 5);
        QCOMPARE(seen[1].mode, kBAxisMode);
        QCOMPARE(seen[0].automation, 0);
        QCOMPARE(seen[1].automation, 0);
        QCOMPARE(c.settings.Automation, 1);
        const auto shown = boxes.Shown();
        QCOMPARE(shown.size(), size_t{2});
        QCOMPARE(shown[0].caption, std::string("Tool Size Calibration"));
        QCOMPARE(shown[1].caption, std::string("B Axis Calibration"));
    }
};

// Both classes carry Q_OBJECT inside a .cpp file, so their meta-object code comes in through the
// .moc include at the end, which has to stay after the class definitions.
TARVO_QT_TEST(ToolSizeCalibrationTest)
TARVO_QT_TEST(CalibrateToolSizeFormTest)

#include "ToolSizeCalibrationTest.moc"
