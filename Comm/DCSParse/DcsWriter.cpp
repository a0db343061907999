/*
 * Turns a job into "label=value" lines and, for kinds 1 and 3, writes them to hfejob.txt.
 * DcsWriteJobText appends to the caller's string in a fixed order: identification, bevel and edge
 * values, tools, shelf and groove, then traces, drills and custom bevels. Most two-eye values go
 * out as "right;left", with "?" for an unset one. Kind 2 leaves out job lines such as DO and JOB
 * and passes most of its tool positions through the job's ToolUsage.
 */
#include "Comm/DCSParse/DcsWriter.h"

#include <cmath>

#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/io/NAtomicFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The negated comparison makes NaN count as unset too, along with FLT_MAX and everything above it.
bool Unset(double v) {
    return !(v < static_cast<double>(kDcsUnsetFloat));
}

std::string Number(double v) {
    return Unset(v) ? "?" : NUtils::FormatC("%.2f", v);
}
std::string Integer(int32_t v) {
    return v == kDcsUnsetInt ? "?" : std::to_string(v);
}
std::string Character(char c) {
    return c == kDcsUnsetChar ? "?" : std::string(1, c);
}
std::string Text(const std::string& t) {
    return t.empty() ? "?" : t;
}

void Line(std::string& out, const char* label, const std::string& value) {
    out += label;
    out += '=';
    out += value;
    out += '\n';
}

void NumberPair(std::string& out, const char* label, double right, double left) {
    Line(out, label, Number(right) + ";" + Number(left));
}

void IntegerPair(std::string& out, const char* label, int32_t right, int32_t left) {
    Line(out, label, Integer(right) + ";" + Integer(left));
}

// Ties go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, whereas llround would give -3.
int64_t RoundHalfUp(double v) {
    return static_cast<int64_t>(std::floor(v + 0.5));
}

// Writes ten values to a line and repeats the label on each: 25 values make lines of 10, 10 and 5.
// An empty list writes nothing.
void ValueLines(std::string& out, const char* label, const std::vector<int64_t>& values) {
    for (size_t i = 0; i < values.size(); i += 10) {
        std::string line = std::string(label) + "=";
        for (size_t j = i; j < values.size() && j < i + 10; ++j) {
            if (j > i)
                line += ';';
            line += std::to_string(values[j]);
        }
        out += line + "\n";
    }
}

// Writes the header, the radii in hundredths and, unless the points are equiangular, the angles in
// hundredths of a degree. An evenly spaced right trace of 400 points starts with
// "TRCFMT=1;400;E;R;F"; an empty shape still gets its header, with count 0.
void WriteTraceBlock(std::string& out, const std::vector<DcsShapePoint>& shape, char eye,
                     bool shelf) {
    const size_t n = shape.size();
    bool equiangular = true;
    if (n > 1) {
        // Angle from one point to the next, from radians to whole hundredths of a degree, so that
        // floating-point noise does not make equal steps differ. With 400 points falling evenly
        // round the circle each step is 90.
        auto step = [&shape](size_t i) {
            return static_cast<int64_t>((shape[i - 1].Angle - shape[i].Angle) * 18000 / kPi + 0.5);
        };
        // An 'E' trace carries no angles, so the first point must lie at exactly 0 as well as all
        // steps being equal; otherwise the start angle would be lost.
        equiangular = shape[0].Angle == 0;
        const int64_t first = step(1);
        for (size_t i = 2; equiangular && i < n; ++i)
            equiangular = step(i) == first;
    }
    out += std::string(shelf ? "SHLFFMT" : "TRCFMT") + "=1;" + std::to_string(n) +
           (equiangular ? ";E;" : ";U;") + eye + ";F\n";
    std::vector<int64_t> values;
    values.reserve(n);
    for (const DcsShapePoint& p : shape)
        values.push_back(RoundHalfUp(p.Radius * 100));
    ValueLines(out, shelf ? "S" : "R", values);
    if (!equiangular) {
        values.clear();
        for (const DcsShapePoint& p : shape)
            values.push_back(RoundHalfUp(p.Angle * 18000 / kPi));
        ValueLines(out, shelf ? "SA" : "A", values);
    }
}

int64_t Hundredths(double v) {
    return std::llround(v * 100);
}

// Lengths are compared in hundredths, the precision they are written with: 1.001 and 1.004 are the
// same, since both are written as 1.00.
bool SameFeature(const DcsDrillFeature& a, const DcsDrillFeature& b) {
    return a.CoordinateSystem == b.CoordinateSystem && a.CoordinateSide == b.CoordinateSide &&
           a.FeatureType == b.FeatureType && Hundredths(a.StartX) == Hundredths(b.StartX) &&
           Hundredths(a.StartY) == Hundredths(b.StartY) &&
           Hundredths(a.EndX) == Hundredths(b.EndX) && Hundredths(a.EndY) == Hundredths(b.EndY) &&
           Hundredths(a.Diameter) == Hundredths(b.Diameter) &&
           Hundredths(a.DepthValue) == Hundredths(b.DepthValue) && a.AngleMode == b.AngleMode;
}

// Of features that compare equal only the last is written, so A, B, A comes out as B, A. The
// search looks at later entries only, which guarantees that one of each remains.
void DrillBlock(std::string& out, const std::vector<DcsDrillFeature>& features, char eye) {
    for (size_t i = 0; i < features.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < features.size() && !later; ++j)
            later = SameFeature(features[i], features[j]);
        if (later)
            continue;
        const DcsDrillFeature& f = features[i];
        // System 'C' takes no side letter and gives "CR"; any other system puts its side letter
        // between its own letter and the 'R'.
        std::string reference(1, f.CoordinateSystem);
        if (f.CoordinateSystem != 'C')
            reference += f.CoordinateSide;
        reference += 'R';
        std::string depth;
        // The sign carries the depth mode: a value of 1.5 is written as -1.50 for mode 2, 1.50 for
        // mode 1 and 0.00 for other modes. An unset depth leaves the field empty, but its
        // semicolons stay.
        if (!Unset(f.DepthValue))
            depth = NUtils::FormatC("%.2f", f.Depth == 2   ? -f.DepthValue
                                            : f.Depth == 1 ? f.DepthValue
                                                           : 0.0);
        std::string angles;
        // Both branches write three fields, so the line has the same number of fields in either
        // mode. An unset angle in mode 'A' becomes 0, not "?".
        if (f.AngleMode == 'A') {
            angles = "A;" + (Unset(f.LateralAngle) ? std::string("0") : Number(f.LateralAngle)) +
                     ";" + (Unset(f.VerticalAngle) ? std::string("0") : Number(f.VerticalAngle));
        } else {
            angles = "F;;";
        }
        out += "DRILLE=" + std::string(1, eye) + ";" + reference + ";" + Number(f.StartX) + ";" +
               Number(f.StartY) + ";" + (Unset(f.Diameter) ? std::string() : Number(f.Diameter)) +
               ";" + Number(f.EndX) + ";" + Number(f.EndY) + ";" + depth + ";" +
               (f.FeatureType == 3 ? "2" : "1") + ";" + angles + "\n";
    }
}

// Mirrors the angles about the vertical axis. Mirroring reverses the direction, so the end angle
// supplies the written start: 90 to 120 degrees becomes 60 to 90. The casts cut off whatever is
// below a hundredth of a degree.
void CustomBevel(std::string& out, const DcsFrameElement& e) {
    double a = 180 - e.EndAngle * 180 / kPi;
    double b = 180 - e.StartAngle * 180 / kPi;
    // An end angle of 270 degrees gives -90, which is written as 270.
    while (a < 0)
        a += 360;
    while (b < 0)
        b += 360;
    out += "_BEVEL=" + std::string(1, e.Eye) + ";" + std::to_string(e.Type) + ";" +
           std::to_string(static_cast<int64_t>(a * 100)) + ";" +
           std::to_string(static_cast<int64_t>(b * 100)) + "\n";
}

}  // namespace

void DcsWriteJobText(const DcsJob& job, std::string& out, int kind) {
    const DcsEye& right = job.Right;
    const DcsEye& left = job.Left;
    // Anything but 'R' selects the left eye. Several tool lines below depend on this eye's tool
    // alone, yet carry the values of both eyes once they are written.
    const DcsEye& active = job.ActiveEye == 'R' ? right : left;
    const DcsLens& rf = right.Finished;
    const DcsLens& lf = left.Finished;
    // Without a ToolUsage function each position gives -1, which is written as "-1" and not as
    // "?".
    auto tool = [&job](int32_t position) -> int32_t {
        return job.ToolUsage ? job.ToolUsage(position) : -1;
    };
    const bool frameKind = kind == 2;

    if (!frameKind)
        Line(out, "DO", Character(job.ActiveEye));
    if (kind == 1 || kind == 3)
        Line(out, "_ORIGINALDO", Character(job.EyesToProcess));
    if (!frameKind)
        Line(out, "JOB", Text(job.Number));
    Line(out, "FUPC", Text(job.Upc));
    Line(out, "FMFR", Text(job.Manufacturer));
    Line(out, "FRAM", Text(job.Model));
    Line(out, "EYESIZ", Integer(job.EyeSize));
    Line(out, "REM", Text(job.Remarks));
    NumberPair(out, "BSIZ", rf.Edge.Size, lf.Edge.Size);
    IntegerPair(out, "BEVP", NLens::BevelPositionHostCodeOf(rf.BevelPosition),
                NLens::BevelPositionHostCodeOf(lf.BevelPosition));
    // The bevel position decides which field BEVM carries: the percentage for 7 and 8, the
    // modifier for 2, 4 and 6. Other positions count as unset, and the line is left out when
    // neither eye has a value.
    auto bevelM = [](const DcsLens& l) -> double {
        switch (l.BevelPosition) {
            case 7:
            case 8:
                return l.BevelPercent;
            case 2:
            case 4:
            case 6:
                return l.BevelModifier;
            default:
                return kDcsUnsetFloat;
        }
    };
    if (!Unset(bevelM(rf)) || !Unset(bevelM(lf)))
        NumberPair(out, "BEVM", bevelM(rf), bevelM(lf));
    // Each eye's own bevel and shelf values, so a left-eye-only value is written too.
    auto bevelC = [](const DcsLens& l) -> double {
        return l.BevelPosition == 4 || l.BevelPosition == 8 ? l.BevelCurve : kDcsUnsetFloat;
    };
    // Tests the position and not the value, so an eye at position 4 or 8 with an unset curve still
    // brings the BEVC line, with "?" in its place.
    auto hasBevelC = [](const DcsLens& l) { return l.BevelPosition == 4 || l.BevelPosition == 8; };
    if (hasBevelC(rf) || hasBevelC(lf))
        NumberPair(out, "BEVC", bevelC(rf), bevelC(lf));
    NumberPair(out, "CIRC", rf.Edge.Perimeter, lf.Edge.Perimeter);
    if (!frameKind)
        NumberPair(out, "DIA", right.Blank.Diameter, left.Blank.Diameter);
    Line(out, "ETYP", Integer(NJob::HostEdgeTypeCodeOf(job.FrameType)));
    Line(out, "FTYP", Integer(NJob::HostFrameTypeCodeOf(job.FrameType)));
    if (!frameKind) {
        IntegerPair(out, "PINB", rf.Edge.BackSafetyBevel, lf.Edge.BackSafetyBevel);
        IntegerPair(out, "FPINB", rf.Edge.FrontSafetyBevel, lf.Edge.FrontSafetyBevel);
        IntegerPair(out, "POLISH", rf.Edge.Polish, lf.Edge.Polish);
        NumberPair(out, "FRNT", rf.FrontCurve.BaseCurve, lf.FrontCurve.BaseCurve);
        NumberPair(out, "GAX", rf.BackCurve.LayoutAxis, lf.BackCurve.LayoutAxis);
        NumberPair(out, "GBASE", rf.BackCurve.BaseCurve, lf.BackCurve.BaseCurve);
        NumberPair(out, "GCROS", rf.BackCurve.CrossCurve, lf.BackCurve.CrossCurve);
        NumberPair(out, "GPRVA", rf.BackCurve.PrismAxis, lf.BackCurve.PrismAxis);
        NumberPair(out, "GPRVM", rf.BackCurve.Prism, lf.BackCurve.Prism);
        NumberPair(out, "GTHK", rf.CenterThickness, lf.CenterThickness);
        // The record counts materials from one above the job's number, so 0 is written as 1. Unset
        // must pass unchanged, because Integer would print unset plus one as a real number.
        auto material = [](int32_t m) { return m == kDcsUnsetInt ? m : m + 1; };
        IntegerPair(out, "_ZEK_MATERIAL", material(right.Material), material(left.Material));
        IntegerPair(out, "_ZEK_ROUGH", right.RoughingTool, left.RoughingTool);
    } else {
        IntegerPair(out, "_ZEK_ROUGH_TOOL", tool(right.RoughingTool), tool(left.RoughingTool));
    }
    if (!frameKind && active.FinishingTool > 0)
        IntegerPair(out, "_ZEK_FINISH", right.FinishingTool, left.FinishingTool);
    if (frameKind) {
        // Frame types 0 and 1 look up the finishing cutter, the others the finishing tool.
        const bool fullRim = job.FrameType == 0 || job.FrameType == 1;
        IntegerPair(out, "_ZEK_FINISH_TOOL",
                    tool(fullRim ? right.FinishingCutter : right.FinishingTool),
                    tool(fullRim ? left.FinishingCutter : left.FinishingTool));
    }
    // The else also serves kind 2 when the active eye has no shelving tool; it then writes the
    // plain tool positions under the other label.
    if (frameKind && active.ShelvingTool != 0)
        IntegerPair(out, "_ZEK_SHELF_TOOL", tool(right.ShelvingTool), tool(left.ShelvingTool));
    else
        IntegerPair(out, "_ZEK_SHELF", right.ShelvingTool, left.ShelvingTool);
    IntegerPair(out, "_SHLFP", rf.ShelfPosition, lf.ShelfPosition);
    // As with BEVM, the position picks the field: the percentage for 2, the modifier for 1, 3, 5
    // and 6.
    auto shelfM = [](const DcsLens& l) -> double {
        switch (l.ShelfPosition) {
            case 2:
                return l.ShelfPercent;
            case 1:
            case 3:
            case 5:
            case 6:
                return l.ShelfModifier;
            default:
                return kDcsUnsetFloat;
        }
    };
    auto hasShelfM = [](const DcsLens& l) {
        return l.ShelfPosition == 1 || l.ShelfPosition == 2 || l.ShelfPosition == 3 ||
               l.ShelfPosition == 5 || l.ShelfPosition == 6;
    };
    if (hasShelfM(rf) || hasShelfM(lf))
        NumberPair(out, "_SHLFM", shelfM(rf), shelfM(lf));
    auto shelfC = [](const DcsLens& l) {
        return l.ShelfPosition == 3 ? l.ShelfCurve : static_cast<double>(kDcsUnsetFloat);
    };
    if (rf.ShelfPosition == 3 || lf.ShelfPosition == 3)
        NumberPair(out, "_SHLFC", shelfC(rf), shelfC(lf));
    if (active.Finished.CanEditShelf) {
        // Offsets 0 and 2 swap nasal and temporal between the eyes, because the nasal side of the
        // right eye and the temporal side of the left face the same way. Top and bottom need no
        // swap.
        NumberPair(out, "_ZEK_SHELF_OFFSET_0", rf.ShelfHeightNasal, lf.ShelfHeightTemporal);
        NumberPair(out, "_ZEK_SHELF_OFFSET_1", rf.ShelfHeightTop, lf.ShelfHeightTop);
        NumberPair(out, "_ZEK_SHELF_OFFSET_2", rf.ShelfHeightTemporal, lf.ShelfHeightNasal);
        NumberPair(out, "_ZEK_SHELF_OFFSET_3", rf.ShelfHeightBottom, lf.ShelfHeightBottom);
    }
    if (active.GroovingTool > 0) {
        if (frameKind)
            IntegerPair(out, "_ZEK_GROOVE", tool(right.GroovingTool), tool(left.GroovingTool));
        else
            IntegerPair(out, "_ZEK_GROOVE", right.GroovingTool, left.GroovingTool);
        NumberPair(out, "GDEPTH", rf.Edge.GrooveDepth, lf.Edge.GrooveDepth);
        NumberPair(out, "GWIDTH", rf.Edge.GrooveWidth, lf.Edge.GrooveWidth);
    }
    if (!frameKind && active.SafetyBevelingTool > 0)
        IntegerPair(out, "_ZEK_SAFETY_BEVEL", right.SafetyBevelingTool, left.SafetyBevelingTool);
    if (!frameKind && active.DrillingTool > 0)
        IntegerPair(out, "_ZEK_DRILL", right.DrillingTool, left.DrillingTool);
    {
        // This line has no right and left values: it holds a letter and a number, both from the
        // active eye. The letter is stored as a character code, so 68 with 12.4 is written as
        // "D;12".
        const DcsEdge& edge = active.Finished.Edge;
        const bool rimless = job.FrameType == 2 || job.FrameType == 3 || job.FrameType == 4;
        const int32_t letter = rimless ? edge.RimlessAngle : edge.EdgeAngle;
        const double value = rimless ? edge.RimlessAngleModifier : edge.EdgeAngleModifier;
        Line(out, "_ZEK_BEVA",
             std::string(1, static_cast<char>(letter)) + ";" +
                 (Unset(value) ? std::string("?") : NUtils::FormatC("%.0f", value)));
    }
    WriteTraceBlock(out, rf.Edge.Shape, 'R', false);
    WriteTraceBlock(out, lf.Edge.Shape, 'L', false);
    // Kinds 1 and 2 write both shelf traces even without a shelving tool; kind 3 needs one on the
    // active eye.
    if (active.ShelvingTool > 0 || kind == 1 || kind == 2) {
        WriteTraceBlock(out, rf.Shelf.Shape, 'R', true);
        WriteTraceBlock(out, lf.Shelf.Shape, 'L', true);
    }
    DrillBlock(out, rf.DrillFeatures, 'R');
    DrillBlock(out, lf.DrillFeatures, 'L');
    for (const DcsFrameElement& e : rf.CustomFrame)
        CustomBevel(out, e);
    // Elements marked 'B' are written from the right eye's list only, so one that stands in both
    // lists appears once.
    for (const DcsFrameElement& e : lf.CustomFrame)
        if (e.Eye != 'B')
            CustomBevel(out, e);
}

// Refuses kind 2 and unknown kinds before building any text, so an existing file is not touched by
// them; the frame text is available only through DcsWriteJobText.
bool DcsWriteJobFile(const DcsContext& context, const DcsJob& job, int kind) {
    if (kind != 1 && kind != 3)
        return false;
    std::string text;
    DcsWriteJobText(job, text, kind);
    return NUtils::WriteFileAtomically(
        context.DataPath(std::string(NFolders::kTemp) + "/hfejob.txt"), text);
}

// Answers false when the program has no context, and nothing is written then.
bool DcsWriteJobFile(const DcsJob& job, int kind) {
    const DcsContext* context = DcsProgramContextFor("DcsWriteJobFile");
    return context != nullptr && DcsWriteJobFile(*context, job, kind);
}
