#pragma once
// What the record writer reads of the current job: a plain copy of the job model's values,
// filled from the job (NJob, its eyes, lenses, edges, drill features and custom frames) by the
// job screen before it writes. Unset values carry the job model's sentinels.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsRecord.h"

struct DcsShapePoint {
    double Angle = 0;   // radians
    double Radius = 0;  // millimetres
};

struct DcsFrameElement {
    char Eye = kDcsUnsetChar;  // 'R', 'L' or 'B'
    int32_t Type = 0;
    double StartAngle = 0;  // radians
    double EndAngle = 0;
};

struct DcsDrillFeature {
    char CoordinateSystem = 'C';
    char CoordinateSide = 'N';
    int32_t FeatureType = 1;
    double StartX = kDcsUnsetFloat;
    double StartY = kDcsUnsetFloat;
    double EndX = kDcsUnsetFloat;
    double EndY = kDcsUnsetFloat;
    double Diameter = kDcsUnsetFloat;
    int32_t Depth = 0;  // depth kind
    double DepthValue = kDcsUnsetFloat;
    char AngleMode = 'F';
    double LateralAngle = kDcsUnsetFloat;
    double VerticalAngle = kDcsUnsetFloat;
};

struct DcsLensCurve {
    double BaseCurve = kDcsUnsetFloat;
    double CrossCurve = kDcsUnsetFloat;
    double LayoutAxis = kDcsUnsetFloat;
    double Prism = kDcsUnsetFloat;
    double PrismAxis = kDcsUnsetFloat;
};

struct DcsEdge {
    std::vector<DcsShapePoint> Shape;
    double Size = kDcsUnsetFloat;
    double Perimeter = kDcsUnsetFloat;
    double GrooveDepth = kDcsUnsetFloat;
    double GrooveWidth = kDcsUnsetFloat;
    int32_t EdgeAngle = 'D';
    double EdgeAngleModifier = kDcsUnsetFloat;
    int32_t RimlessAngle = 'D';
    double RimlessAngleModifier = kDcsUnsetFloat;
    int32_t BackSafetyBevel = 0;
    int32_t FrontSafetyBevel = 0;
    int32_t Polish = 0;
};

struct DcsLens {
    DcsEdge Edge;
    DcsEdge Shelf;                         // the shelf contour
    int32_t BevelPosition = kDcsUnsetInt;  // job model's position (0, 2 … 8; 99 rimless)
    double BevelModifier = kDcsUnsetFloat;
    double BevelPercent = kDcsUnsetFloat;
    double BevelCurve = kDcsUnsetFloat;
    double Diameter = kDcsUnsetFloat;
    double CenterThickness = kDcsUnsetFloat;
    int32_t ShelfPosition = kDcsUnsetInt;
    double ShelfModifier = kDcsUnsetFloat;
    double ShelfPercent = kDcsUnsetFloat;
    double ShelfCurve = kDcsUnsetFloat;
    double ShelfHeightNasal = kDcsUnsetFloat;
    double ShelfHeightTop = kDcsUnsetFloat;
    double ShelfHeightTemporal = kDcsUnsetFloat;
    double ShelfHeightBottom = kDcsUnsetFloat;
    bool CanEditShelf = false;
    DcsLensCurve FrontCurve;
    DcsLensCurve BackCurve;
    std::vector<DcsDrillFeature> DrillFeatures;
    std::vector<DcsFrameElement> CustomFrame;
};

struct DcsEye {
    DcsLens Blank;
    DcsLens Finished;
    int32_t Material = kDcsUnsetInt;
    int32_t RoughingTool = 0;
    int32_t FinishingTool = 0;
    int32_t FinishingCutter = 0;
    int32_t ShelvingTool = 0;
    int32_t GroovingTool = 0;
    int32_t SafetyBevelingTool = 0;
    int32_t DrillingTool = 0;
};

struct DcsJob {
    char ActiveEye = kDcsUnsetChar;      // 'R' or 'L'
    char EyesToProcess = kDcsUnsetChar;  // 'B', 'R', 'L'
    std::string Number, Upc, Manufacturer, Model, Remarks;
    int32_t EyeSize = kDcsUnsetInt;
    int32_t FrameType = kDcsUnsetInt;  // 0 plastic, 1 metal, 2 … 4 rimless kinds
    DcsEye Right;
    DcsEye Left;
    // The ToolID installed at a tool-store position, -1 when none.
    std::function<int32_t(int32_t)> ToolUsage;
};
