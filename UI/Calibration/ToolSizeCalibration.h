#pragma once
// Tool-size calibration by a test cut, without its dialog: which kinds a tool offers, how the
// dialog shows each kind, how the built-in test job "002" becomes the calibration job, and how a
// measured value corrects the tool (or the B axis's arm height).
//
// Everything here runs on the GUI thread, before a cycle takes the job or after it has ended.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NCoordinateSystem;
class NJob;
class NListOfTools;
class NSetup;
class NTool;

namespace NToolSize {

// The calibration kinds (the values of the Calibrate list).
inline constexpr int32_t kBAxisRadius = -1;
inline constexpr int32_t kBevel = 0;
inline constexpr int32_t kRimless = 1;
inline constexpr int32_t kHoleSize = 2;
inline constexpr int32_t kGrooveDepth = 3;
inline constexpr int32_t kFrontRimless = 4;
inline constexpr int32_t kSafetyBevel = 5;

// The dialog's modes.
inline constexpr int32_t kToolMode = 0;
inline constexpr int32_t kBAxisMode = -1;

// The safety-bevel width the test cut is made with and the measured widths are compared with.
inline constexpr double kNominalSafetyBevel = 0.5;
// A larger difference between the cut and the measured size is refused as a likely typing error.
inline constexpr double kLargeAdjustment = 2.0;

struct TKind {
    int32_t value;
    const char* key;
    const char* english;
};

// The kinds, in the list's order.
const std::vector<TKind>& Kinds();

// The kinds a tool of that type offers in the mode, in the list's order (empty: none; the
// dialog then refuses to start). `frontRimlessFixed`: the tool's front radius follows its
// rimless radius (a cutter of profile 1 or 4, a polish wheel of profile 1 to 4).
std::vector<int32_t> OfferedKinds(int32_t toolType, int32_t mode, bool frontRimlessFixed);

// How the dialog shows a kind.
enum class TDepthRow { Hidden, Shown, Raised };
struct TKindLayout {
    const char* instructions2;
    // The third instruction line; for Safety Bevel the safety-bevel line shows over the common
    // one.
    const char* instructions3;
    float boxSize;
    const char* boxLabel;
    uint8_t boxDecimals;
    TDepthRow depthRow;
    const char* depthLabel;
    const char* measuredLabel;
    // The safety-bevel hints and helps (front and back width) instead of the size ones.
    bool widthHelps;
    float depthMin, depthMax;
    float measuredMin, measuredMax;
    // The groove depth is preset to 0.5.
    bool presetDepth;
};
TKindLayout LayoutOf(int32_t kind);

// What the operator asked for: the tool's position, the mode, the kind and the entered sizes.
struct TRequest {
    int32_t position = 1;
    int32_t mode = kToolMode;
    int32_t kind = kBevel;
    float boxSize = 58.0f;
    float blankDiameter = 76.0f;
    float depth = 0.5f;
};

// The checks of a start, in order: the blank diameter within its limits (6307), not below the
// box size (6415), a groover's depth at least 0.01 (6417). 0 when all pass. An empty blank
// diameter (not set) passes both of its checks.
inline constexpr int32_t kBlankOutOfRange = 6307;
inline constexpr int32_t kBoxAboveBlank = 6415;
inline constexpr int32_t kBadGrooveDepth = 6417;
inline constexpr float kBlankMin = 40.0f;
inline constexpr float kBlankMax = 80.0f;
int32_t CheckStart(const TRequest& request, int32_t toolType);

// Turns the current job (the test job "002": a 58 mm circle on the right eye) into the
// calibration job of the request. `positionBlankEdges` is the job screen's placing of the
// blank's edges (may be empty).
void PrepareCalibrationJob(NJob& job, const TRequest& request, const NSetup& settings,
                           const NListOfTools& tools,
                           const std::function<void()>& positionBlankEdges);

// The lens's slopes at the cut's radius, in degrees: the front curve's (aF) and the back
// curve's (aB, negative).
struct TSlopes {
    double front = 0.0;
    double back = 0.0;
};

enum class TCorrectionResult { Applied, LargeAdjustment, Nothing };

// Corrects the tool at the request's position (or, in B-axis mode, the arm height) by the
// measured value. `measured`: the measured size, groove depth or back safety-bevel width; for
// Safety Bevel the request's depth is the measured front width. LargeAdjustment (nothing
// changed) for a difference above 2 mm, but for groovers and Safety Bevel.
TCorrectionResult ApplyCorrection(const TRequest& request, float measured, NTool& tool,
                                  NCoordinateSystem* coordinates, const TSlopes& slopes);

}  // namespace NToolSize
