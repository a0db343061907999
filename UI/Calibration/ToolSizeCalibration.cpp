/*
 * Carries a tool-size calibration from the choice of kind to the corrected tool, with no dialog
 * code of its own. OfferedKinds and LayoutOf tell the caller what to offer and how to show it,
 * CheckStart vets the entries, and PrepareCalibrationJob rewrites the loaded job before the test
 * cut. After the cut, ApplyCorrection turns the measured value into changes of the tool's
 * parameters, or of the arm height in B-axis mode. The functions share no changing state: the same
 * TRequest ties the steps together, so the correction must get the box size and kind that the cut
 * was made with.
 */
#include "UI/Calibration/ToolSizeCalibration.h"

#include <cmath>
#include <numbers>

#include "UI/Settings/Setup.h"
#include "src/job/DrillEStruct.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"

namespace NToolSize {

namespace {

// Groups the three types that share the wheel kinds. OfferedKinds, PrepareCalibrationJob and
// ApplyCorrection all branch on it, so a type added here changes the offer, the job and the
// correction together.
bool IsWheel(int32_t type) {
    return type == NToolType::Polish || type == NToolType::Cutter || type == NToolType::Corvan;
}

// Takes degrees, as the tool angles and TSlopes are in degrees, while std::sin wants radians.
double Sin(double degrees) {
    return std::sin(degrees * std::numbers::pi / 180.0);
}

double Cos(double degrees) {
    return std::cos(degrees * std::numbers::pi / 180.0);
}

// Makes a relative change: the correction is added to the value the tool holds now, so applying
// the same measurement twice corrects twice.
void Add(NDoubleParam& parameter, double change) {
    parameter.SetValue(parameter.GetValue() + change);
}

// The cutter a polish wheel or safety-bevel tool cuts with: the cutter of its profile less 100,
// else the default cutter, else the first Corvan tool; 0 when none.
int32_t CutterFor(const NSetup& settings, int32_t profile) {
    // A profile of 104, for example, looks for a cutter of profile 4. The lookup for the position
    // runs only once the profile is known to exist.
    if (settings.HasToolType9Profile(profile - 100)) {
        return settings.FindToolType9Profile(profile - 100);
    }
    if (const int32_t cutter = settings.FindCutterPosition(); cutter != 0) {
        return cutter;
    }
    return settings.FindToolType12();
}

int32_t DefaultCutterOrCorvan(const NSetup& settings) {
    if (const int32_t cutter = settings.FindCutterPosition(); cutter != 0) {
        return cutter;
    }
    return settings.FindToolType12();
}

// Positions count from 1 and the array from 0, so position 1 reads ToolTypes[0]. A position
// outside 1 to kPositions gives type 0 instead of reading past the array.
int32_t TypeAt(const NSetup& settings, int32_t position) {
    if (position < 1 || position > NSetup::kPositions) {
        return 0;
    }
    return settings.ToolTypes[position - 1];
}

}  // namespace

const std::vector<TKind>& Kinds() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. A row's index is not its kind: Front Rimless stands at index 2 but has the value
    // 4, so look rows up by value.
    static const std::vector<TKind> kinds = {
        {kBevel, "LST_CALIBRATE_BEVEL", "Bevel"},
        {kRimless, "LST_CALIBRATE_RIMLESS", "Rimless"},
        {kFrontRimless, "LST_CALIBRATE_FRONT_RIMLESS", "Front Rimless"},
        {kHoleSize, "LST_HOLE_SIZE", "Hole Size"},
        {kGrooveDepth, "LST_GROOVE_DEPTH", "Groove Depth"},
        {kBAxisRadius, "LST_B_AXIS_RADIUS", "B Axis Radius"},
        {kSafetyBevel, "LST_SAFETY_BEVEL", "Safety Bevel"},
    };
    return kinds;
}

std::vector<int32_t> OfferedKinds(int32_t toolType, int32_t mode, bool frontRimlessFixed) {
    if (IsWheel(toolType)) {
        // B-axis mode replaces the wheel's whole offer with the one radius kind; a tool that is no
        // wheel gets an empty list in that mode further down.
        if (mode == kBAxisMode) {
            return {kBAxisRadius};
        }
        // The order of the pushes is the order of the rows in Kinds(). A Polish wheel whose front
        // radius is not fixed gets Bevel, Rimless, Front Rimless and Safety Bevel; a Cutter whose
        // front radius is fixed gets just Bevel and Rimless.
        std::vector<int32_t> kinds = {kBevel, kRimless};
        if (!frontRimlessFixed) {
            kinds.push_back(kFrontRimless);
        }
        if (toolType != NToolType::Cutter) {
            kinds.push_back(kSafetyBevel);
        }
        return kinds;
    }
    if (mode == kBAxisMode) {
        return {};
    }
    switch (toolType) {
        case NToolType::Mill:
            return {kRimless};
        case NToolType::DrillMill:
        case NToolType::Drill:
            return {kHoleSize};
        case NToolType::Groove:
            return {kGrooveDepth};
        case NToolType::SafetyBevel:
            return {kSafetyBevel};
        default:
            return {};
    }
}

// Only Hole Size, Groove Depth and Safety Bevel have a layout of their own. Every other value, the
// B-axis radius included, falls through to the common 58 mm layout with a hidden depth row.
TKindLayout LayoutOf(int32_t kind) {
    const bool hole = kind == kHoleSize;
    const bool groove = kind == kGrooveDepth;
    const bool safety = kind == kSafetyBevel;
    TKindLayout layout{};
    layout.instructions2 = hole ? "LBL_DRILL_INSTRUCTIONS2" : "LBL_INSTRUCTIONS2";
    layout.instructions3 = hole     ? "LBL_DRILL_INSTRUCTIONS3"
                           : groove ? "LBL_GROOVE_INSTRUCTIONS3"
                           : safety ? "LBL_SAFETY_BEVEL_INSTRUCTIONS3"
                                    : "LBL_INSTRUCTIONS3";
    // A hole starts at 1.40 with two decimals, while the other kinds start at 58 and show whole
    // millimetres.
    layout.boxSize = hole ? 1.4f : 58.0f;
    layout.boxLabel = hole ? "LBL_HOLE_SIZE" : "LBL_BOX_SIZE";
    layout.boxDecimals = hole ? 2 : 0;
    layout.depthRow = groove ? TDepthRow::Shown : safety ? TDepthRow::Raised : TDepthRow::Hidden;
    layout.depthLabel = safety ? "LBL_FRONT_SB_WIDTH" : "LBL_GROOVE_DEPTH";
    layout.measuredLabel = groove   ? "LBL_MEASURED_DEPTH"
                           : safety ? "LBL_BACK_SB_WIDTH"
                                    : "LBL_MEASURED_SIZE";
    layout.widthHelps = safety;
    layout.depthMin = safety ? -1.0f : 0.0f;
    layout.depthMax = safety ? 2.0f : 1.0f;
    // The measured field holds a different quantity in each case, hence the ranges: -1 to 2 for a
    // back bevel width, -1 to 1 for a groove depth, 0 to 80 for a size.
    layout.measuredMin = safety || groove ? -1.0f : 0.0f;
    layout.measuredMax = safety ? 2.0f : groove ? 1.0f : 80.0f;
    layout.presetDepth = groove;
    return layout;
}

int32_t CheckStart(const TRequest& request, int32_t toolType) {
    const double blank = request.blankDiameter;
    // An unset diameter skips both blank checks, but the groove depth below is still tested.
    if (!NUtils::IsUnset(blank)) {
        // The range is tested first, so a 38 mm blank with a 58 mm box answers 6307 and not 6415.
        // A 60 mm blank with a 62 mm box is within range and answers 6415. Both limits themselves
        // pass, and so does a blank equal to the box.
        if (blank < kBlankMin || blank > kBlankMax) {
            return kBlankOutOfRange;
        }
        if (blank < request.boxSize) {
            return kBoxAboveBlank;
        }
    }
    if (toolType == NToolType::Groove && request.depth < 0.01f) {
        return kBadGrooveDepth;
    }
    return 0;
}

void PrepareCalibrationJob(NJob& job, const TRequest& request, const NSetup& settings,
                           const NListOfTools& tools,
                           const std::function<void()>& positionBlankEdges) {
    // The references are taken without null checks: the job must already have a right eye with a
    // finished lens and an edge.
    NEye& eye = *job.GetRightEye();
    NLens& lens = *eye.GetFinishedLens();
    NEdge& edge = *lens.GetEdge();
    const int32_t p = request.position;
    const int32_t type = TypeAt(settings, p);
    const int32_t profile = settings.GetToolProfile(p);
    const NTool* tool = tools.GetToolAtPosition(p);
    const int32_t kind = request.kind;
    const bool wheel = IsWheel(type);

    // 1. The 58 mm circle cut to the box size (Front Rimless: corrected by the tool's front and
    // bevel radii).
    if (wheel || type == NToolType::Groove || type == NToolType::Mill ||
        type == NToolType::SafetyBevel) {
        // The size is stored as the difference from the 58 mm circle of the test job: a 60 mm box
        // gives 2, a 58 mm box gives 0.
        double size = static_cast<double>(request.boxSize) - 58.0;
        if (kind == kFrontRimless && tool != nullptr) {
            // Twice the radius difference, because the size is a diameter. With a front radius 0.3
            // larger than the bevel radius, the 58 mm box gets 0.6 instead of 0.
            size += 2.0 * tool->GetFrontRadius() - 2.0 * tool->GetBevelRadius();
        }
        edge.SetSizeValue(size);
        edge.SetSize(static_cast<float>(size), 0);
    }
    // 2. Two holes of the hole size, 20 mm either side of the centre.
    if (type == NToolType::DrillMill || type == NToolType::Drill) {
        // One identifier for both holes, made before the loop, so the pair carries the same Uuid.
        const NDrillFeature::Uuid uuid = NDrillFeature::NewUuid();
        for (const float x : {20.0f, -20.0f}) {
            DrillEStruct hole;
            hole.Uuid = uuid;
            hole.Eye = 'R';
            hole.Reference = "C";
            hole.FeatureType = 1;
            hole.Diameter = request.boxSize;
            hole.DepthKind = 0;
            hole.AngleMode = "F";
            hole.LateralAngle = 0.0f;
            hole.VerticalAngle = 0.0f;
            hole.StartX = hole.EndX = x;
            hole.StartY = hole.EndY = 0.0f;
            lens.AddDrillFeature(hole);
        }
        // The next cycle drills every hole of the lens.
        for (int32_t i = 0; i < lens.GetDrillFeatureCount(); ++i) {
            // The loop runs over all features of the lens, not just the two added above, and skips
            // an index that yields no feature.
            if (NDrillFeature* feature = lens.GetDrillFeatureAt(i)) {
                feature->SetFlagged();
            }
        }
    }
    // 3. The frame type.
    if (wheel) {
        // The B-axis radius matches neither branch, so for that kind the job keeps the frame type
        // it came with.
        if (kind == kBevel || kind == kFrontRimless) {
            job.SetFrameTypeFromCodes(1, 2);
        } else if (kind == kRimless || kind == kSafetyBevel) {
            job.SetFrameTypeFromCodes(2, 3);
        }
    } else if (type == NToolType::Groove) {
        job.SetFrameTypeFromCodes(3, 3);
    } else if (type == NToolType::DrillMill || type == NToolType::Drill ||
               type == NToolType::Mill || type == NToolType::SafetyBevel) {
        job.SetFrameTypeFromCodes(2, 3);
    }
    // 4. The tools of the right eye.
    const auto cutters = [&eye](int32_t roughing, int32_t finishing) {
        // The finishing position goes to both the finishing tool and the finishing cutter, so the
        // two cannot drift apart.
        eye.SetRoughingTool(roughing);
        eye.SetFinishingTool(finishing);
        eye.SetFinishingCutter(finishing);
    };
    if (type == NToolType::Mill) {
        cutters(settings.FindCutterPosition(), p);
    } else if (type == NToolType::Polish || type == NToolType::SafetyBevel) {
        // A polish wheel or safety-bevel tool cannot cut the shape itself, so another tool does
        // both cutting passes. When none is found the eye keeps the tools it had.
        if (const int32_t cutter = CutterFor(settings, profile); cutter > 0) {
            cutters(cutter, cutter);
        }
        // For Safety Bevel the tool under test is entered as the safety-beveling tool in step 15
        // instead, so no polishing is set up for it here.
        if (kind != kSafetyBevel) {
            edge.SetPolish(1);
            eye.SetPolishingMethod(0);
            eye.SetPolishing2Method(0);
            eye.SetPolishingTool(p);
            eye.SetPolishing2Tool(NUtils::kUnsetInt);
        }
    } else if (type == NToolType::Groove || type == NToolType::DrillMill ||
               type == NToolType::Drill) {
        if (const int32_t cutter = DefaultCutterOrCorvan(settings); cutter > 0) {
            cutters(cutter, cutter);
        }
        if (type == NToolType::Groove) {
            eye.SetGroovingTool(p);
        } else {
            eye.SetDrillingTool(p);
        }
    } else {
        // A Cutter or Corvan wheel is itself under test and does both roughing and finishing.
        cutters(p, p);
    }
    // 5. The bevel's placement.
    if (kind == kFrontRimless) {
        lens.SetBevelPlacement(1, 4.7, 0.0, settings.DefaultBevel);
    } else {
        lens.SetBevelPlacement(4, 0.0, 0.0, settings.DefaultBevel);
    }
    // 6.-9. The blank the instructions name: material 1, 6.00 base, 3 mm thick.
    eye.SetMaterial(1);
    lens.GetBackCurve()->SetBaseCurve(6.0);
    lens.GetBackCurve()->SetCrossCurve(6.0);
    lens.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    eye.GetBlankLens()->SetDiameterFromPair(request.blankDiameter, NUtils::kUnsetReal);
    // 10.
    if (positionBlankEdges) {
        // Runs after the back curve, the thickness and the blank diameter are set, and before the
        // front curve and the prisms are. Moving it changes the lens that the callback sees.
        positionBlankEdges();
    }
    // 11.-12.
    NLensCurve& back = *lens.GetBackCurve();
    back.SetLayoutAxis(0.0);
    back.SetPrism(0.0);
    back.SetPrismAxis(0.0);
    NLensCurve& front = *lens.GetFrontCurve();
    front.SetBaseCurve(6.0);
    front.SetCrossCurve(NUtils::kUnsetReal);
    front.SetLayoutAxis(0.0);
    front.SetPrism(0.0);
    front.SetPrismAxis(0.0);
    // 13. The edge angles: fixed, and tilted by 30 degrees for the B axis's radius.
    if (request.mode == kBAxisMode) {
        edge.SetEdgeAngle('F', 30.0);
        edge.SetRimlessAngle('F', 30.0);
        edge.SetGrooveAngle('F', 30.0);
    } else {
        edge.SetEdgeAngle('F', 0.0);
        edge.SetRimlessAngle('F', 0.0);
    }
    // 14. The groove.
    edge.SetGroove(settings.GrooveWidth, 0.5);
    edge.SetGrooveDepthOr(request.depth, settings.GrooveDepth);
    // 15. Both safety bevels at the nominal width.
    if (kind == kSafetyBevel) {
        edge.SetFrontSafetyBevel(kNominalSafetyBevel);
        edge.SetBackSafetyBevel(kNominalSafetyBevel);
        eye.SetSafetyBevelingTool(p);
    }
}

TCorrectionResult ApplyCorrection(const TRequest& request, float measured, NTool& tool,
                                  NCoordinateSystem* coordinates, const TSlopes& slopes) {
    const int32_t type = tool.GetType();
    const int32_t kind = request.kind;
    const double b = request.boxSize;
    const double m = measured;
    const double d = b - m;
    // The limit itself passes: a 58 mm box measured as 60.0 is accepted, 60.1 is refused. It
    // stands before every change, so a refusal leaves the tool and the arm height as they were. It
    // covers B-axis mode too.
    if (type != NToolType::Groove && kind != kSafetyBevel && std::abs(d) > kLargeAdjustment) {
        return TCorrectionResult::LargeAdjustment;
    }
    // The mode decides before the tool type does, so in B-axis mode the tool's own parameters are
    // not touched. The measured size goes first and the requested size second.
    if (request.mode == kBAxisMode) {
        if (coordinates == nullptr) {
            return TCorrectionResult::Nothing;
        }
        coordinates->AdjustArmHeightOffset(m, b);
        return TCorrectionResult::Applied;
    }
    const double aF = slopes.front;
    const double aB = slopes.back;
    const double widthBack = m;
    const double widthFront = request.depth;
    const double nominal = kNominalSafetyBevel;
    if (IsWheel(type)) {
        switch (kind) {
            case kBevel:
                // A diameter error is halved for a radius. A 58 mm box measured as 58.4 gives d =
                // -0.4 and takes 0.2 off the radius. Rimless and Front Rimless use the same rule
                // on their own radii.
                Add(tool.mBevelRadius, d / 2.0);
                break;
            case kRimless:
                Add(tool.mRimlessRadius, d / 2.0);
                if (type != NToolType::Polish && NSetup::IsBevelProfileTool(tool)) {
                    // Copies the corrected rimless radius instead of adding d / 2, so the two
                    // radii end equal even if they differed before. It must follow the rimless
                    // correction.
                    tool.mFrontRadius.SetValue(tool.mRimlessRadius.GetValue());
                }
                break;
            case kFrontRimless:
                Add(tool.mFrontRadius, d / 2.0);
                break;
            // The back width corrects the Z position and the front width the front radius, each
            // scaled by the bevel angle and the lens slope. With both slopes 0 and an angle of 45
            // degrees, widths of 0.7 against the nominal 0.5 move Z by -0.141 and the radius by
            // +0.141.
            case kSafetyBevel: {
                const double angle = tool.GetSafetyBevelAngle();
                Add(tool.mSafetyBevelZPosition,
                    (nominal - widthBack) * Sin(angle + aB) / Sin(90.0 - aB));
                Add(tool.mFrontRadius, -(nominal - widthFront) * Sin(45.0 - aF) / Sin(90.0 + aF));
                break;
            }
            default:
                return TCorrectionResult::Nothing;
        }
        return TCorrectionResult::Applied;
    }
    switch (type) {
        case NToolType::Groove:
            // A groove is compared with the requested depth, not the box size. The depth error
            // counts on both sides of the disc: 0.6 measured for 0.5 asked adds 0.2 to the
            // diameter.
            Add(tool.mToolDiameter, 2.0 * (m - static_cast<double>(request.depth)));
            break;
        case NToolType::DrillMill:
        case NToolType::Drill:
            Add(tool.mToolDiameter, -d / 2.0);
            break;
        case NToolType::Mill:
            // A box of 58 measured as 58.3 takes 0.3 off the diameter; the full difference is used
            // here, not half of it.
            Add(tool.mToolDiameter, d);
            break;
        case NToolType::SafetyBevel: {
            const double front = tool.GetFrontSafetyBevelAngle();
            const double back = tool.GetSafetyBevelAngle();
            const double l1 = 90.0 + aF;
            const double l2 = 90.0 - front - aF;
            const double dF = (nominal - widthFront) * Sin(l2) / Sin(l1);
            const double dB = (nominal - widthBack) * Sin(back + aB) / Sin(90.0 - aB);
            // Z moves by half the difference of the two errors, so equal errors front and back
            // leave it alone and only the radius changes.
            const double dZ = (dB - dF) / 2.0;
            Add(tool.mSafetyBevelZPosition, dZ);
            const double t1 = widthFront * Sin(l2) / Sin(l1);
            // t1 is the measured front width projected, and t2 is the front width left after the Z
            // move. With slopes 0, both angles 45, front 0.7 and back 0.5, dZ is 0.071 and t2
            // becomes 0.6.
            const double t2 = Sin(l1) * (t1 - dZ) / Sin(l2);
            const double t3 = Sin(l2) * (t2 - nominal) / Sin(l1);
            // Only what the Z move did not cure reaches the radius: in that example the remaining
            // 0.1 gives t3 = 0.071 and adds 0.05. When both widths are nominal, dZ and t3 are 0
            // and nothing changes.
            Add(tool.mFrontRadius, Cos(90.0 - front) * t3);
            break;
        }
        default:
            return TCorrectionResult::Nothing;
    }
    return TCorrectionResult::Applied;
}

}  // namespace NToolSize
