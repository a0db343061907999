/*
 * Builds the host link's picture of a job and writes it as a text file. The conversion goes down
 * the job's own structure, from job to eyes, lenses, edges, curves and shapes, with one helper for
 * each level that reads the source and fills a fresh record. A part that is absent yields a
 * default record instead of an error, so the helpers can pass on whatever pointer they get.
 * WriteHostJobFile runs this conversion, has the text made in memory and then puts it on disk in
 * one step.
 */
#include "UI/JobRun/JobHostText.h"

#include "Comm/DCSParse/DcsWriter.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/job/NShelf.h"
#include "src/utils/geometry/NListOfPoint.h"
#include "src/utils/io/NAtomicFile.h"

namespace {

// A missing edge and an edge without a shape both give an empty list, which EdgeOf uses to tell
// that there is no outline.
std::vector<DcsShapePoint> ShapeOf(const NEdge* edge) {
    std::vector<DcsShapePoint> shape;
    const NListOfPoint2D* points = edge != nullptr ? edge->GetShape() : nullptr;
    if (points == nullptr) {
        return shape;
    }
    shape.reserve(points->GetCount());
    for (uint32_t i = 0; i < points->GetCount(); ++i) {
        const NPoint2D* point = points->GetPoint(i);
        // The order in the braces is the order of the record's fields: angle first, then radius.
        shape.push_back({point->GetAngle(), point->GetRadius()});
    }
    return shape;
}

DcsEdge EdgeOf(const NEdge* edge) {
    DcsEdge out;
    if (edge == nullptr) {
        return out;
    }
    out.Shape = ShapeOf(edge);
    out.Size = edge->GetSize();
    // Needs Shape to be filled already. Without points the perimeter is marked unset rather than
    // taken from the edge, so the host is not given a length for an outline that does not exist.
    out.Perimeter = out.Shape.empty() ? static_cast<double>(kDcsUnsetFloat) : edge->GetPerimeter();
    out.GrooveDepth = edge->GetGrooveDepth();
    out.GrooveWidth = edge->GetGrooveWidth();
    out.EdgeAngle = edge->GetEdgeAngle();
    out.EdgeAngleModifier = edge->GetEdgeAngleModifier();
    out.RimlessAngle = edge->GetRimlessAngle();
    out.RimlessAngleModifier = edge->GetRimlessAngleModifier();
    // The yes/no answers become the numbers 1 and 0 in the host record.
    out.BackSafetyBevel = edge->HasBackSafetyBevel() ? 1 : 0;
    out.FrontSafetyBevel = edge->HasFrontSafetyBevel() ? 1 : 0;
    out.Polish = edge->IsPolish() ? 1 : 0;
    return out;
}

// Used for front and back curves alike; a lens without one of them gets the record's default
// values for that side.
DcsLensCurve CurveOf(const NLensCurve* curve) {
    DcsLensCurve out;
    if (curve == nullptr) {
        return out;
    }
    out.BaseCurve = curve->GetBaseCurve();
    out.CrossCurve = curve->GetCrossCurve();
    out.LayoutAxis = curve->GetLayoutAxis();
    out.Prism = curve->GetPrism();
    out.PrismAxis = curve->GetPrismAxis();
    return out;
}

DcsLens LensOf(const NLens* lens) {
    DcsLens out;
    if (lens == nullptr) {
        return out;
    }
    out.Edge = EdgeOf(lens->GetEdge());
    // The shelf passes through the same conversion as the edge, so it brings its own shape, size
    // and perimeter, and the same rule for a missing outline applies to it.
    out.Shelf = EdgeOf(lens->GetShelf());
    out.BevelPosition = lens->GetBevelPosition();
    out.BevelModifier = lens->GetBevelModifier();
    out.BevelPercent = lens->GetBevelPercent();
    out.BevelCurve = lens->GetBevelCurve();
    out.Diameter = lens->GetDiameter();
    out.CenterThickness = lens->GetCenterThickness();
    out.ShelfPosition = lens->GetShelfPosition();
    out.ShelfModifier = lens->GetShelfModifier();
    out.ShelfPercent = lens->GetShelfPercent();
    out.ShelfCurve = lens->GetShelfCurve();
    out.ShelfHeightNasal = lens->GetShelfHeightNasal();
    out.ShelfHeightTop = lens->GetShelfHeightTop();
    out.ShelfHeightTemporal = lens->GetShelfHeightTemporal();
    out.ShelfHeightBottom = lens->GetShelfHeightBottom();
    out.CanEditShelf = lens->CanEditShelf();
    out.FrontCurve = CurveOf(lens->GetFrontCurve());
    out.BackCurve = CurveOf(lens->GetBackCurve());
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens->GetDrillFeature(i);
        // Empty slots are skipped, so the list may be shorter than the count: three slots with the
        // second one null give two records, and the third slot's feature moves to index 1.
        if (feature == nullptr) {
            continue;
        }
        DcsDrillFeature f;
        // The coordinate system, the side and the angle mode are each narrowed to a single
        // character for the host record.
        f.CoordinateSystem = static_cast<char>(feature->GetCoordinateSystem());
        f.CoordinateSide = static_cast<char>(feature->GetCoordinateSide());
        f.FeatureType = feature->GetFeatureType();
        f.StartX = feature->GetStartX();
        f.StartY = feature->GetStartY();
        f.EndX = feature->GetEndX();
        f.EndY = feature->GetEndY();
        f.Diameter = feature->GetDiameter();
        f.Depth = feature->GetDepth();
        f.DepthValue = feature->GetDepthValue();
        f.AngleMode = static_cast<char>(feature->GetAngleMode());
        f.LateralAngle = feature->GetLateralAngle();
        f.VerticalAngle = feature->GetVerticalAngle();
        out.DrillFeatures.push_back(f);
    }
    // A lens without a custom frame leaves the list empty. Elements come by reference, so unlike
    // the drill features they need no null test.
    if (const NCustomFrame* frame = lens->GetCustomFrame()) {
        for (int32_t i = 0; i < frame->GetElementCount(); ++i) {
            const FrameElementStruct& element = frame->GetElement(i);
            // Positional again: eye, type, start angle, end angle. Reordering the record's fields
            // would swap values without an error wherever the types still fit.
            out.CustomFrame.push_back({static_cast<char>(element.Eye), element.Type,
                                       element.StartAngle, element.EndAngle});
        }
    }
    return out;
}

DcsEye EyeOf(const NEye* eye) {
    DcsEye out;
    if (eye == nullptr) {
        return out;
    }
    // Blank and finished lens share one conversion, so a field added to LensOf appears for both.
    out.Blank = LensOf(eye->GetBlankLens());
    out.Finished = LensOf(eye->GetFinishedLens());
    out.Material = eye->GetMaterial();
    out.RoughingTool = eye->GetRoughingTool();
    out.FinishingTool = eye->GetFinishingTool();
    out.FinishingCutter = eye->GetFinishingCutter();
    out.ShelvingTool = eye->GetShelvingTool();
    out.GroovingTool = eye->GetGroovingTool();
    out.SafetyBevelingTool = eye->GetSafetyBevelingTool();
    out.DrillingTool = eye->GetDrillingTool();
    return out;
}

}  // namespace

DcsJob HostJobView(const NJob& job, THostToolUsage toolUsage) {
    DcsJob out;
    // Any code other than 'L' is reported as the right eye, so the host record always names one of
    // the two.
    out.ActiveEye = job.GetActiveEyeCode() == 'L' ? 'L' : 'R';
    const int32_t eyes = job.GetEyesToProcess();
    out.EyesToProcess =
        eyes == 'B' || eyes == 'R' || eyes == 'L' ? static_cast<char>(eyes) : kDcsUnsetChar;
    out.Number = job.GetNumber();
    out.Upc = job.GetUpc();
    out.Manufacturer = job.GetManufacturer();
    out.Model = job.GetModel();
    out.Remarks = job.GetRemarks();
    out.EyeSize = job.GetEyeSize();
    out.FrameType = job.GetFrameType();
    out.Right = EyeOf(job.GetRightEye());
    out.Left = EyeOf(job.GetLeftEye());
    // The usage was passed by value, so it can be moved into the record; a caller that moves its
    // own in avoids a copy on the whole way.
    out.ToolUsage = std::move(toolUsage);
    return out;
}

bool WriteHostJobFile(const NJob& job, int kind, const std::string& path,
                      THostToolUsage toolUsage) {
    // Kinds outside 1 to 3 are refused before any text is made, so a file already at the path
    // stays as it is.
    if (kind < 1 || kind > 3) {
        return false;
    }
    std::string text;
    // The whole text is finished in memory before the path is touched. The answer then depends on
    // the file write alone.
    DcsWriteJobText(HostJobView(job, std::move(toolUsage)), text, kind);
    return NUtils::WriteFileAtomically(path, text);
}
