/*
 * Turns one parsed host record into a job: frame shape, materials, bevels, tools, drill holes,
 * shelves and lens values for both eyes. ConvertHostRecord runs the steps in a fixed order,
 * because later steps read what earlier ones stored in the job, such as the traced shape, the
 * frame type, the material and the blank diameter. Record fields pass through small helpers that
 * turn an absent value into the job's own unset value, and the job's setters receive the possible
 * sources of a value side by side. Settings, tool tables and messages to the operator come from
 * the sources object. Side 0 is the right eye and side 1 the left one throughout.
 */
#include "Comm/DCSParse/DcsJobConversion.h"

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <utility>

#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSafeFormat.h"

using NUtils::IsUnset;
using NUtils::kUnsetInt;
using NUtils::kUnsetReal;

namespace {

constexpr const char* kConversionLog = "JobScreen";
constexpr int32_t kCutterType = 9;

// The unset mark is compared as the record stores it, before the value is widened to double.
// Absent and marked values both come out as kUnsetReal, which the setters and the IsUnset tests
// below rely on.
double Real(const DcsFloat& value) {
    return value.present && value.value != kDcsUnsetFloat ? static_cast<double>(value.value)
                                                          : kUnsetReal;
}

int32_t Int(const DcsInt& value) {
    return value.present ? value.value : kUnsetInt;
}

bool IsSet(const DcsInt& value) {
    return value.present && value.value != kDcsUnsetInt;
}

// Only rounds: the values must already be in hundredths. 3127.4 becomes 3127 and 3127.5 becomes
// 3128, halves going away from zero. Count and order are kept, so radii and angles still pair up
// by index.
std::vector<int32_t> Hundredths(const std::vector<double>& values) {
    std::vector<int32_t> out;
    out.reserve(values.size());
    for (double v : values) {
        out.push_back(static_cast<int32_t>(std::lround(v)));
    }
    return out;
}

// Every kind other than 'E' counts as not evenly spaced. CheckTraces asks a different question,
// whether the kind is 'U', so a third kind is held to the minimum point count and yet not passed
// on as even.
bool Evenly(const DcsTraceHeader& header) {
    return header.Kind == 'E';
}

// The material maps of one conversion: a material is entered as its index (id - 1); on equal
// keys the lowest id wins.
struct TMaterialMaps {
    NEye::CodeMap plain;
    NEye::CodeMap ar;
    NEye::CodeMap thick;
    NEye::TypeMap byType;
};

TMaterialMaps BuildMaterialMaps(std::vector<TConversionMaterial> materials) {
    // The ascending order decides ties, because emplace leaves an entry that is already there. If
    // ids 3 and 7 both carry code 20, id 3 comes first and code 20 leads to index 2. The vector is
    // a copy, so the caller's order is untouched.
    std::sort(
        materials.begin(), materials.end(),
        [](const TConversionMaterial& a, const TConversionMaterial& b) { return a.Id < b.Id; });
    TMaterialMaps maps;
    for (const TConversionMaterial& m : materials) {
        const int32_t index = m.Id - 1;
        if (!IsUnset(m.Lmatid)) {
            maps.plain.emplace(m.Lmatid, index);
        }
        if (!IsUnset(m.ARLmatid)) {
            maps.ar.emplace(m.ARLmatid, index);
        }
        if (!IsUnset(m.ThickLmatid)) {
            maps.thick.emplace(m.ThickLmatid, index);
        }
        // A type of 0 gets no entry and so can never be matched. The key pairs the type with the
        // Cpid, so one type under two Cpids gives two separate entries.
        if (m.Lmattype != 0 && !IsUnset(m.Lmattype)) {
            maps.byType.emplace(std::make_pair(m.Lmattype, m.Cpid), index);
        }
    }
    return maps;
}

// The job must already hold both eyes, and the finished lenses reached through them must exist as
// well.
NEye& EyeOf(NJob& job, int side) {
    return side == 0 ? *job.GetRightEye() : *job.GetLeftEye();
}

const DCSInEyeStruct& RecordEye(const DCSInStruct& record, int side) {
    return side == 0 ? record.Right : record.Left;
}

const char* EyeName(int side) {
    return side == 0 ? "right" : "left";
}

// An evenly spaced trace of fewer radii than this is a polygon, not a lens outline: one radius
// every 10 degrees.
// Real tracers send hundreds (360, 400, 512, 1000 points).
constexpr size_t kMinTracePoints = 36;
// How far the traced shape's box and circumference may lie from the record's HBOX, VBOX and
// CIRC (mm): real records agree to 0.01 mm.
constexpr double kBoxTolerance = 0.5;
// On a round shape a radius error of 0.16 mm moves the circumference by about 1.0 mm (2 x pi x
// 0.16) but the box by only 0.32 mm, so the circumference needs the wider limit.
constexpr double kCircumferenceTolerance = 1.0;

// The record's traces against a lens outline and against the record's own sizes: a trace too
// coarse makes the job one that cannot be started; sizes that disagree are named. Both are
// logged and shown before Start.
void CheckTraces(const DCSInStruct& record, NJob& job, TConversionOutcome& outcome,
                 TConversionSources& sources) {
    // Both texts gather lines over the two eyes, so the operator gets one message and not one per
    // eye. A text that is not empty is itself the sign that its problem occurred.
    std::string coarse;
    std::string sizes;
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        // A trace whose radii do not match its header's count is not used at all.
        const bool used =
            !e.Radii.empty() &&
            (e.Trace.Count == kDcsUnsetInt || e.Radii.size() == static_cast<size_t>(e.Trace.Count));
        // A header count of 400 with 398 radii passes the eye over, while a header without a count
        // accepts whatever number came. An eye without radii is no problem here, since its shape
        // can come from the other eye's trace.
        if (!used) {
            continue;
        }
        // A trace that gives its angles names its corners (the built-in calibration squares
        // are four); the minimum is for radii at even steps, which sample a curve.
        if (e.Trace.Kind != 'U' && e.Radii.size() < kMinTracePoints) {
            // At even steps 35 radii are refused and 36 pass.
            coarse +=
                NUtils::SafeFormatText(
                    "The %s trace has %d points; at least %d are needed.\n",
                    {NReportArg(EyeName(side)), NReportArg(static_cast<int64_t>(e.Radii.size())),
                     NReportArg(static_cast<int64_t>(kMinTracePoints))})
                    .text;
            // A trace that is refused is not also measured against the record's sizes.
            continue;
        }
        const NEdge& edge = *EyeOf(job, side).GetFinishedLens()->GetEdge();
        // Without points there is no box or circumference to compare.
        if (edge.GetPointCount() == 0) {
            continue;
        }
        const struct {
            const char* label;
            double record;
            double trace;
            double tolerance;
        } checks[] = {{"HBOX", Real(e.HBOX), edge.GetBoxWidth(), kBoxTolerance},
                      {"VBOX", Real(e.VBOX), edge.GetBoxHeight(), kBoxTolerance},
                      {"CIRC", Real(e.CIRC), edge.GetPerimeter(), kCircumferenceTolerance}};
        for (const auto& c : checks) {
            // A size the host did not send cannot disagree. The limit itself still passes: an HBOX
            // of 52.0 against a traced width of 52.5 is accepted, and 52.6 is reported.
            if (IsUnset(c.record) || std::fabs(c.record - c.trace) <= c.tolerance) {
                continue;
            }
            const std::string line =
                NUtils::SafeFormatText("%s eye: %s %.2f mm in the record, %.2f mm traced",
                                       {NReportArg(EyeName(side)), NReportArg(c.label),
                                        NReportArg(c.record), NReportArg(c.trace)})
                    .text;
            NLog::Write(kConversionLog, NLogCategory::Ui, 2, "Trace size disagrees: %s",
                        line.c_str());
            sizes += line + "\n";
        }
    }
    // The number is the host's text, so control characters are escaped before it goes into a log
    // line or a message box.
    const std::string number = NUtils::EscapeControlCharacters(record.Job.value);
    if (!coarse.empty()) {
        NLog::Write(kConversionLog, NLogCategory::Ui, 1, "Job %s refused: %s", number.c_str(),
                    coarse.c_str());
        // The conversion still runs to its end after this; ConvertHostRecord copies the flag into
        // the outcome as its last step.
        job.SetValid(false);
        outcome.TraceRefused = coarse;
        sources.ShowTraceProblem("Trace Refused",
                                 "The trace of job " + number + " outlines no lens:\n" + coarse +
                                     "\nThe job cannot be edged. Please verify the job data.");
    } else if (!sizes.empty()) {
        // Size mismatches only warn and leave the valid flag alone. When the other eye's trace was
        // refused they appear in the log but not in a message, because the refusal takes
        // precedence.
        outcome.TraceSizesDisagree = sizes;
        sources.ShowTraceProblem("Trace Size Mismatch",
                                 "The trace of job " + number +
                                     " does not match the sizes the host sent:\n" + sizes +
                                     "\nPlease verify the job data before pressing START.");
    }
}

void ConvertMaterials(const DCSInStruct& record, NJob& job, const TMaterialMaps& maps) {
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        NEye& eye = EyeOf(job, side);
        // The material codes are looked up per eye, but the CPID is one value of the whole record
        // and serves both.
        eye.SetMaterialFromCodes(Int(e.LMATID), Int(e.LMATTYPE), Int(record.CPID),
                                 Int(e.ZEK_MATERIAL), kUnsetInt, maps.plain, maps.ar, maps.thick,
                                 maps.byType);
    }
    NEye& right = *job.GetRightEye();
    NEye& left = *job.GetLeftEye();
    // Runs only after both eyes have tried their own codes, so a copy cannot replace a material
    // that the other eye found for itself. With two materials or none, nothing is copied.
    if (right.HasMaterial() && !left.HasMaterial()) {
        left.SetMaterial(right.GetMaterial());
    } else if (left.HasMaterial() && !right.HasMaterial()) {
        right.SetMaterial(left.GetMaterial());
    }
}

void ConvertBevel(const DCSInEyeStruct& e, NLens& lens, const TConversionSettings& settings) {
    int32_t code = Int(e.BEVP);
    double value = Real(e.BEVM);
    // Under this format the host's BEVM is dropped in favour of the configured percentage. A BEVP
    // of 3 with a BEVM of 1.5 and a BevelPercent of 40 is stored as code 6 with value 40. BEVC
    // passes through unchanged, and other codes keep their BEVM.
    if (code == 3 && settings.BaseBevelOffsetFormat == 7) {
        code = 6;
        value = settings.BevelPercent;
    }
    lens.SetBevelPlacement(code, value, Real(e.BEVC), settings.DefaultBevel);
}

void ConvertEdgeAngles(const DCSInEyeStruct& e, NEdge& edge, const TConversionSettings& s) {
    int32_t kind = e.EdgeAnglePresent ? e.EdgeAngle : kUnsetInt;
    // HICRV 1 wins over an edge angle kind sent in the same record; the host's angle value is
    // still handed on with it.
    if (IsSet(e.HICRV) && e.HICRV.value == 1) {
        kind = NEdge::kDynamic;
    }
    const double value = e.EdgeAngleValuePresent && e.EdgeAngleValue != kDcsUnsetFloat
                             ? e.EdgeAngleValue
                             : kUnsetReal;
    edge.SetEdgeAngleOr(kind, value, s.DefaultEdgeAngle, s.DefaultEdgeAngleModifier);
    // The groove angle is never the host's: the groove defaults, else the edge defaults.
    edge.SetGrooveAngleOr(s.DefaultGrooveAngle, s.DefaultGrooveAngleModifier, s.DefaultEdgeAngle,
                          s.DefaultEdgeAngleModifier);
    // The rimless angle gets the same host kind and value as the edge angle, HICRV included; only
    // the defaults behind it differ.
    edge.SetRimlessAngleOr(kind, value, s.DefaultRimlessAngle, s.DefaultRimlessAngleModifier);
}

void ConvertSafetyBevels(const DCSInStruct& record, const DCSInEyeStruct& e, NEdge& edge) {
    // Without a POLISH field the edge keeps its present polish value and is only marked to use the
    // default. Any value other than 0 is stored as 1.
    if (IsSet(record.POLISH)) {
        edge.SetPolish(record.POLISH.value != 0 ? 1 : 0);
    }
    edge.SetUseDefaultPolish(!IsSet(record.POLISH));
    const double front = Real(e.FPINB);
    // An explicit 0 differs from a missing value. FPINB 0 switches the bevel off and keeps the
    // default out, FPINB 0.3 switches it on, and no FPINB at all leaves it off but marked to use
    // the default. PINB works the same way for the back.
    edge.SetFrontSafetyBevelOn(!IsUnset(front) && front >= 0.01);
    edge.SetUseDefaultFrontSB(IsUnset(front));
    const double back = Real(e.PINB);
    edge.SetBackSafetyBevelOn(!IsUnset(back) && back >= 0.01);
    edge.SetUseDefaultBackSB(IsUnset(back));
}

void ConvertTools(const DCSInEyeStruct& e, NEye& eye, bool fullRim,
                  const TConversionSources& sources) {
    const int32_t roughToolId = Int(e.ZEK_ROUGH_TOOL);
    const int32_t rough = Int(e.ZEK_ROUGH);
    const int32_t roughSize = Int(e.ZEK_ROUGH_TOOL_MM);
    // The four arguments are candidates from size, catalogue id, holder position and default,
    // where unset means no candidate. The default is withheld once the host names an id or a
    // position, but a size alone does not withhold it: with only ZEK_ROUGH_TOOL_MM sent, the first
    // and the last candidate are both filled.
    eye.SetRoughingToolFromChoices(
        IsUnset(roughSize) ? kUnsetInt : sources.InstalledToolForSize(roughSize, false),
        IsUnset(roughToolId) ? kUnsetInt : sources.CatalogueToolPosition(roughToolId),
        IsUnset(rough) ? kUnsetInt : ReplaceCutterPosition(rough, sources),
        IsUnset(roughToolId) && IsUnset(rough) ? sources.DefaultRoughingChoice(e) : kUnsetInt);

    const int32_t finishToolId = Int(e.ZEK_FINISH_TOOL);
    const int32_t finish = Int(e.ZEK_FINISH);
    const int32_t finishSize = Int(e.ZEK_FINISH_TOOL_MM);
    // Finishing depends on whether the frame is full rim, where roughing always passes false. The
    // frame type must therefore be set before the tools are chosen.
    const int32_t bySize =
        IsUnset(finishSize) ? kUnsetInt : sources.InstalledToolForSize(finishSize, fullRim);
    const int32_t byId =
        IsUnset(finishToolId) ? kUnsetInt : sources.CatalogueToolPosition(finishToolId);
    // As with roughing, a size alone still counts as silence, so the group values stay available
    // when no installed tool has that size.
    const bool hostSilent = IsUnset(finishToolId) && IsUnset(finish);
    eye.SetFinishingToolFromChoices(bySize, byId, finish,
                                    hostSilent ? sources.FinishingToolGroupValue() : kUnsetInt);
    // The cutter reuses the answers for size and id, but the host's holder position is first
    // turned into the profile set up at that position. The tool choice above takes the position as
    // it came.
    eye.SetFinishingCutterFromChoices(
        bySize, byId, IsUnset(finish) ? kUnsetInt : sources.SetupToolProfile(finish),
        hostSilent ? sources.FinishingCutterGroupValue() : kUnsetInt);
}

// The shelving tool: an installed cutter or mill for the size, the catalogue tool, the host's
// holder position; else none when the host says tool 0, unset when it named a tool not found,
// else the default cutter when either eye sent a shelf outline.
void ConvertShelvingTool(const DCSInStruct& record, const DCSInEyeStruct& e,
                         const TConversionSources& sources, NEye& eye) {
    const int32_t toolId = Int(e.ZEK_SHELF_TOOL);
    const int32_t shelf = Int(e.ZEK_SHELF);
    const int32_t size = Int(e.ZEK_SHELF_TOOL_MM);
    int32_t fallback = 0;
    if (toolId == 0) {
        fallback = 0;
    } else if (!IsUnset(toolId) || !IsUnset(shelf)) {
        // Unset keeps "the host named a tool that was not found" apart from 0, which stands for no
        // tool. A size by itself does not lead here.
        fallback = kUnsetInt;
    } else {
        // Both eyes are looked at, so an outline sent for one eye gives the two eyes the same
        // fallback. DefaultCutterPosition may itself answer 0 when no cutter is set up.
        const bool shelfRadii = !record.Right.ShelfRadii.empty() || !record.Left.ShelfRadii.empty();
        fallback = shelfRadii ? DefaultCutterPosition(sources) : 0;
    }
    eye.SetShelvingToolFromChoices(
        IsUnset(size) ? kUnsetInt : sources.InstalledCutterForSize(size),
        IsUnset(toolId) ? kUnsetInt : sources.CatalogueToolPosition(toolId),
        IsUnset(shelf) ? kUnsetInt : ReplaceCutterPosition(shelf, sources), fallback);
}

void ConvertDrills(const DCSInStruct& record, NJob& job) {
    NLens& right = *job.GetRightEye()->GetFinishedLens();
    NLens& left = *job.GetLeftEye()->GetFinishedLens();
    for (const DrillEStruct& entry : record.Drills) {
        DrillEStruct built = entry;
        const NDrillFeature::Uuid uuid = NDrillFeature::NewUuid();
        built.Uuid = uuid;
        const double depth = entry.DepthValue;
        // The sign of the depth selects the kind and is then dropped. A depth of -1.5 is stored as
        // kRemain with 1.5, a depth of 2.0 as kRemove with 2.0, and 0 or no depth as kThru with 0.
        if (depth == kDcsUnsetFloat || depth == 0.0) {
            built.DepthKind = NDrillFeature::kThru;
        } else {
            built.DepthKind = depth < 0.0 ? NDrillFeature::kRemain : NDrillFeature::kRemove;
        }
        built.DepthValue = depth == kDcsUnsetFloat ? 0.0 : std::fabs(depth);
        const NDrillFeature feature(built);
        auto appendUnlessHeld = [](NLens& lens, const NDrillFeature& f) {
            // A hole that the lens already has is not added again, whether it came twice in the
            // record or was on the lens before.
            if (lens.FindEqualDrillFeature(f) == nullptr) {
                lens.AppendDrillFeature(std::make_unique<NDrillFeature>(f));
            }
        };
        if (entry.Eye == 'R' || entry.Eye == 'B') {
            appendUnlessHeld(right, feature);
        }
        if (entry.Eye == 'L') {
            appendUnlessHeld(left, feature);
        }
        // For both eyes the hole goes to the right lens as sent and to the left lens mirrored, so
        // the coordinates of a 'B' entry are those of the right eye.
        if (entry.Eye == 'B') {
            NDrillFeature mirrored(feature);
            mirrored.MirrorForOtherEye();
            appendUnlessHeld(left, mirrored);
        }
    }
    // A hole and its mirror share one UUID across the eyes.
    for (int32_t i = 0; i < right.GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = right.GetDrillFeatureAt(i);
        if (feature == nullptr) {
            continue;
        }
        NDrillFeature mirrored(*feature);
        mirrored.MirrorForOtherEye();
        // This also joins holes that came as separate 'R' and 'L' entries and so received
        // different UUIDs above. The right hole's UUID wins, and a left hole without a counterpart
        // keeps its own.
        if (NDrillFeature* twin = left.FindEqualDrillFeature(mirrored)) {
            twin->SetUuid(feature->GetUuid());
        }
    }
}

// Tells an outline from a list that is empty or holds only zeros; both answer false.
bool AnyPositive(const std::vector<double>& values) {
    for (double v : values) {
        if (v > 0.0) {
            return true;
        }
    }
    return false;
}

void ConvertShelves(const DCSInStruct& record, NJob& job) {
    // Copies, because the lists may be emptied below and the record is read-only.
    std::vector<double> radii[2] = {record.Right.ShelfRadii, record.Left.ShelfRadii};
    std::vector<double> angles[2] = {record.Right.ShelfAngles, record.Left.ShelfAngles};
    // The outlines are dropped only when neither eye has a radius above 0. With 400 zeros on the
    // right and nothing on the left, both counts become 0; with one real outline, both lists stay
    // as sent.
    if (!AnyPositive(radii[0]) && !AnyPositive(radii[1])) {
        for (int side = 0; side < 2; ++side) {
            radii[side].clear();
            angles[side].clear();
        }
    }
    // Counted after the clearing, so a list of zeros is reported to the lens as no shelf.
    const auto count0 = static_cast<int32_t>(radii[0].size());
    const auto count1 = static_cast<int32_t>(radii[1].size());
    for (int side = 0; side < 2; ++side) {
        const int other = 1 - side;
        const DCSInEyeStruct& e = RecordEye(record, side);
        const DCSInEyeStruct& o = RecordEye(record, other);
        NLens& lens = *EyeOf(job, side).GetFinishedLens();
        // Must come before the CanEditShelf test on the next line, which decides where the shape
        // comes from: an editable shelf starts from the frame trace, any other takes the shelf
        // trace of the record.
        lens.SetCanEditShelf(count0, count1);
        if (lens.CanEditShelf()) {
            lens.GetShelf()->SetShapeFromTrace(Hundredths(e.Radii), Hundredths(e.Angles),
                                               Evenly(e.Trace), Hundredths(o.Radii),
                                               Hundredths(o.Angles), Evenly(o.Trace));
        } else {
            lens.GetShelf()->SetShapeFromTrace(Hundredths(radii[side]), Hundredths(angles[side]),
                                               Evenly(e.ShelfTrace), Hundredths(radii[other]),
                                               Hundredths(angles[other]), Evenly(o.ShelfTrace));
        }
    }
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        NLens& lens = *EyeOf(job, side).GetFinishedLens();
        // Reads the frame type, so it must already be final apart from the custom bevels, which
        // are converted later.
        const int32_t fallback =
            job.GetFrameType() == NJob::kRimless ? NShelfPosition::Fixed : NShelfPosition::Bevel;
        lens.SetShelfPlacement(Int(e.SHLFP), Real(e.SHLFM), Real(e.SHLFC), fallback, 2.0);
        const double o0 = Real(e.ZEK_SHELF_OFFSET_0);
        const double o2 = Real(e.ZEK_SHELF_OFFSET_2);
        // Offsets 0 and 2 change roles between the eyes. With offset 0 at 1.0 and offset 2 at 3.0,
        // the right eye gets 1.0 nasal and 3.0 temporal, the left eye 3.0 nasal and 1.0 temporal.
        // Offsets 1 and 3 are top and bottom for both.
        lens.SetShelfHeightNasal(side == 0 ? o0 : o2);
        lens.SetShelfHeightTop(Real(e.ZEK_SHELF_OFFSET_1));
        lens.SetShelfHeightTemporal(side == 0 ? o2 : o0);
        lens.SetShelfHeightBottom(Real(e.ZEK_SHELF_OFFSET_3));
    }
}

void ConvertLensValues(const DCSInEyeStruct& e, NEye& eye) {
    NLens& lens = *eye.GetFinishedLens();
    lens.SetBcocin(Real(e.BCOCIN));
    lens.SetBcocup(Real(e.BCOCUP));
    lens.SetFbocin(Real(e.FBOCIN));
    lens.SetFbocup(Real(e.FBOCUP));
    // The decentration is read back from the lens, so this stays below the four centre values set
    // above.
    lens.SetDx(lens.GetDecentrationXOrUnset());
    lens.SetDy(lens.GetDecentrationYOrUnset());
    lens.SetSpherePower(Real(e.SPH));
    lens.SetCylinderPower(Real(e.CYL));

    NLensCurve& back = *lens.GetBackCurve();
    back.SetBaseCurveFromChoices(Real(e.GBASE), Real(e.GBASEX), Real(e.LAPBASX));
    back.SetCrossCurveFromChoices(Real(e.GCROS), Real(e.GCROSX), Real(e.LAPCRSX));
    back.SetLayoutAxis(Real(e.GAX));
    back.SetPrismOr(Real(e.PRVM), Real(e.GPRVM));
    back.SetPrismAxisOr(Real(e.PRVA), Real(e.GPRVA));

    lens.SetCenterThicknessOr(Real(e.GTHK), Real(e.CTHICK));
    // CheckThick reads this diameter later to find the thickness margin.
    eye.GetBlankLens()->SetDiameterFromPair(Real(e.DIA), Real(e.CRIB));

    // The front curve shares the layout axis and prism axis with the back but gets a prism of 0
    // and no cross curve, so the record's prism amount lies on the back curve alone.
    NLensCurve& front = *lens.GetFrontCurve();
    front.SetBaseCurveOr(Real(e.FRNT), Real(e.IFRNT));
    front.SetCrossCurve(kUnsetReal);
    front.SetLayoutAxis(Real(e.GAX));
    front.SetPrism(0.0);
    front.SetPrismAxisOr(Real(e.PRVA), Real(e.GPRVA));
}

void ConvertCustomFrame(const DCSInStruct& record, NJob& job) {
    for (int side = 0; side < 2; ++side) {
        // Elements are only added below, so those of an earlier conversion would otherwise remain.
        EyeOf(job, side).GetFinishedLens()->GetCustomFrame()->Clear();
    }
    for (int side = 0; side < 2; ++side) {
        NLens& lens = *EyeOf(job, side).GetFinishedLens();
        for (const DCSInCustomBevelStruct& b : RecordEye(record, side).CustomBevels) {
            // One custom bevel on either eye replaces the frame type of the whole job.
            // ConvertShelves has to run before this, or a rimless job would lose its Fixed shelf
            // fallback.
            job.SetFrameType(NJob::kCustom);
            // The angles come in hundredths of a degree and are mirrored as 180 degrees minus the
            // angle, which reverses their order; hence the start is built from the end angle. A
            // range of 3000 to 6000 becomes 120 to 150 degrees, about 2.094 to 2.618 radians.
            const double start = std::numbers::pi - (b.EndAngle / 100.0) * std::numbers::pi / 180.0;
            const double end = std::numbers::pi - (b.StartAngle / 100.0) * std::numbers::pi / 180.0;
            lens.GetCustomFrame()->AddElement(b.Eye, b.Type, start, end);
        }
    }
}

void CheckThick(NJob& job, const TConversionSources& sources) {
    // The material of the active eye decides for both eyes; ConvertHostRecord made the right eye
    // active earlier.
    NEye* active = job.GetActiveEye();
    if (active == nullptr || !active->HasMaterial()) {
        return;
    }
    // Undoes the id - 1 of the material maps: index 2 is the material with id 3.
    const int32_t id = active->GetMaterial() + 1;
    const TConversionMaterial* material = nullptr;
    // The list is held in a local because the pointer to the material found points into it and is
    // used after the loop.
    const std::vector<TConversionMaterial> materials = sources.Materials();
    for (const TConversionMaterial& m : materials) {
        if (m.Id == id) {
            material = &m;
            break;
        }
    }
    NEdge& rightEdge = *job.GetRightEye()->GetFinishedLens()->GetEdge();
    NEdge& leftEdge = *job.GetLeftEye()->GetFinishedLens()->GetEdge();
    // An anti-reflective edge on one eye stops the check for both. The comparison is written
    // negated so that a trigger that is not a number ends it too.
    if (material == nullptr || rightEdge.IsAntiReflective() || leftEdge.IsAntiReflective() ||
        !(material->ThickTrigger > 0.0)) {
        return;
    }
    for (int side = 0; side < 2; ++side) {
        NEye& eye = EyeOf(job, side);
        const double margin =
            eye.GetFinishedLens()->FindMaxThicknessMargin(eye.GetBlankLens()->GetDiameter());
        // Each eye is measured with its own lens and blank, so one may be marked thick and the
        // other not.
        if (!IsUnset(margin) && margin > material->ThickTrigger) {
            eye.GetFinishedLens()->GetEdge()->SetThick(1);
        }
    }
}

}  // namespace

int32_t DefaultCutterPosition(const TConversionSources& sources) {
    // A cutter with profile 1 is preferred wherever it sits; only then does the lowest position
    // with another positive profile count. With profile 3 at position 2 and profile 1 at position
    // 5 the answer is 5, and without the latter it is 2. No such cutter gives 0.
    for (int32_t p = 1; p <= 7; ++p) {
        if (sources.SetupToolType(p) == kCutterType && sources.SetupToolProfile(p) == 1) {
            return p;
        }
    }
    for (int32_t p = 1; p <= 7; ++p) {
        if (sources.SetupToolType(p) == kCutterType && sources.SetupToolProfile(p) > 0) {
            return p;
        }
    }
    return 0;
}

int32_t ReplaceCutterPosition(int32_t position, const TConversionSources& sources) {
    // The range is tested before the setup is asked, so 0, unset and positions above 7 come back
    // unchanged. A position holding a cutter is exchanged for the default one: with the default at
    // 5, position 2 becomes 5, while a position with another tool type stays.
    if (position >= 1 && position <= 7 && sources.SetupToolType(position) == kCutterType) {
        return DefaultCutterPosition(sources);
    }
    return position;
}

TConversionOutcome ConvertHostRecord(const DCSInStruct& record, NJob& job, bool intoCurrentJob,
                                     bool useTraceSizeAdjustment, TConversionSources& sources) {
    TConversionOutcome outcome;
    // Read once, so the whole conversion works with the same settings.
    const TConversionSettings settings = sources.Settings();
    // ConvertDrills only adds holes, so those already on the current job's lenses would mix with
    // the new record's.
    if (intoCurrentJob) {
        job.GetLeftEye()->GetFinishedLens()->ClearDrillFeatures();
        job.GetRightEye()->GetFinishedLens()->ClearDrillFeatures();
    }
    NLog::Write(kConversionLog, NLogCategory::Ui, 4, "Converting and queueing downloaded job %s.",
                NUtils::EscapeControlCharacters(record.Job.value).c_str());

    // Later steps can only take this back: no trace at all, or one that is too coarse, sets it to
    // false.
    job.SetValid(true);
    for (int side = 0; side < 2; ++side) {
        NLens& lens = *EyeOf(job, side).GetFinishedLens();
        // An unset setting leaves the lens with the value it already has.
        if (!IsUnset(settings.BevelPercent)) {
            lens.SetBevelPercent(settings.BevelPercent);
        }
        if (!IsUnset(settings.FixedBevelDist)) {
            lens.SetBevelModifier(settings.FixedBevelDist);
        }
    }
    // A longer number is cut to the length a job can hold; a shorter or empty one is taken whole.
    job.SetNumber(record.Job.value.substr(0, NJob::kNumberLength));
    job.SetEyesToProcess(record.Do);
    job.SetActiveEye('R');

    // Frame shape, each eye from its own trace or the other's mirrored.
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        const DCSInEyeStruct& o = RecordEye(record, 1 - side);
        EyeOf(job, side).GetFinishedLens()->GetEdge()->SetShapeFromTrace(
            Hundredths(e.Radii), Hundredths(e.Angles), Evenly(e.Trace), Hundredths(o.Radii),
            Hundredths(o.Angles), Evenly(o.Trace));
    }
    // One eye with points is enough, because each eye may take the other's trace mirrored. Only
    // when both are empty is the trace missing.
    if (job.GetRightEye()->GetFinishedLens()->GetEdge()->GetPointCount() == 0 &&
        job.GetLeftEye()->GetFinishedLens()->GetEdge()->GetPointCount() == 0) {
        job.SetValid(false);
        outcome.MissingTrace = true;
        sources.ShowMissingTraceData();
    }
    // Must run before the size adjustment below, so that the record's HBOX, VBOX and CIRC are
    // compared with the shape as traced.
    CheckTraces(record, job, outcome, sources);

    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        EyeOf(job, side).GetFinishedLens()->GetEdge()->ApplySizeAdjustment(
            Real(e.BSIZ), Real(e.CSIZ), settings.SizeDimension == 0);
    }
    job.SetFrameTypeFromCodes(Int(record.ETYP), Int(record.FTYP));

    job.SetRemarks(record.REM.value);
    job.SetManufacturer(record.FMFR.value);
    job.SetModel(record.FRAM.value);
    job.SetEyeSize(Int(record.EYESIZ));
    job.SetUpc(record.FUPC.value);
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        EyeOf(job, side).SetFrameCurve(Real(e.FCRV));
        EyeOf(job, side).SetLensType(e.LTYP.value);
    }
    // Comes after the loop so that both eyes already hold their new frame curve.
    sources.RefreshFrameCurve();

    ConvertMaterials(record, job, BuildMaterialMaps(sources.Materials()));

    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        NLens& lens = *EyeOf(job, side).GetFinishedLens();
        ConvertBevel(e, lens, settings);
        for (const LocalBevelStruct& b : e.LocalBevels) {
            // A local bevel without a value is skipped together with its angles.
            if (b.Value == kDcsUnsetFloat) {
                continue;
            }
            lens.AddLocalBevel(b.Angle[0], b.Angle[1], b.Angle[2], b.Angle[3], b.Kind, b.Value);
        }
        ConvertEdgeAngles(e, *lens.GetEdge(), settings);
        ConvertSafetyBevels(record, e, *lens.GetEdge());
    }

    // The host's tool ids go to the screen before the tools are chosen.
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        outcome.HostRoughingTool[side] = Int(e.ZEK_ROUGH_TOOL);
        outcome.HostFinishingTool[side] = Int(e.ZEK_FINISH_TOOL);
        outcome.HostFinishingCutter[side] = Int(e.ZEK_FINISH_TOOL);
        outcome.HostShelvingTool[side] = Int(e.ZEK_SHELF_TOOL);
    }
    for (int side = 0; side < 2; ++side) {
        ConvertTools(RecordEye(record, side), EyeOf(job, side), job.IsFullRimFrame(), sources);
    }
    // When the codes gave no frame type, the right eye's finishing tool decides: a cutter makes it
    // metal, another known type rimless, and an id without a type leaves it open. The tools have
    // been chosen by then, but the shelf fallback below still sees the result.
    if (!job.HasFrameType()) {
        const int32_t toolId = Int(record.Right.ZEK_FINISH_TOOL);
        const int32_t type = IsUnset(toolId) ? kUnsetInt : sources.CatalogueToolType(toolId);
        if (!IsUnset(type)) {
            job.SetFrameType(type == kCutterType ? NJob::kMetal : NJob::kRimless);
        }
    }
    // A record converted into the current job leaves that job's shelving tool as it is.
    if (!intoCurrentJob) {
        for (int side = 0; side < 2; ++side) {
            ConvertShelvingTool(record, RecordEye(record, side), sources, EyeOf(job, side));
        }
    }

    ConvertDrills(record, job);

    const double maxGrooveWidth = sources.GrooveWidthMaximum();
    for (int side = 0; side < 2; ++side) {
        const DCSInEyeStruct& e = RecordEye(record, side);
        double width = Real(e.GWIDTH);
        // Only the host's width is limited: 2.0 with a maximum of 1.2 becomes 1.2. An unset width
        // stays unset and goes to the edge together with the configured one.
        if (!IsUnset(width) && width > maxGrooveWidth) {
            width = maxGrooveWidth;
        }
        NEdge& edge = *EyeOf(job, side).GetFinishedLens()->GetEdge();
        edge.SetGroove(width, settings.GrooveWidth);
        edge.SetGrooveDepthOr(Real(e.GDEPTH), settings.GrooveDepth);
    }

    ConvertShelves(record, job);
    for (int side = 0; side < 2; ++side) {
        ConvertLensValues(RecordEye(record, side), EyeOf(job, side));
    }
    ConvertCustomFrame(record, job);
    // Needs the materials, the anti-reflective state and the blank diameters, so it follows the
    // steps that set them.
    CheckThick(job, sources);
    for (int side = 0; side < 2; ++side) {
        EyeOf(job, side).SetUseTraceSizeAdjustment(useTraceSizeAdjustment);
    }
    // Taken after the last step that can refuse the job; the job is filled in even when this is
    // false.
    outcome.Valid = job.IsValid();

    NLog::Write(kConversionLog, NLogCategory::Tpl, 7, "Left Eye PreSmooth Roughness: %0.4f",
                job.GetLeftEye()->GetFinishedLens()->GetEdge()->GetRoughness());
    NLog::Write(kConversionLog, NLogCategory::Tpl, 7, "Right Eye PreSmooth  Roughness: %0.4f",
                job.GetRightEye()->GetFinishedLens()->GetEdge()->GetRoughness());
    return outcome;
}
