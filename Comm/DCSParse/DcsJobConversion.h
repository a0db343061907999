#pragma once
// Turns a parsed host record into a job of both eyes: every lens value the host sent, the
// machine's settings where the host is silent, tools and material chosen from the tool store
// and the material list, frame shape, shelf, drill features, local bevels and custom frame
// elements, and the thick decision.
//
// The conversion reads the record and writes only the target job; it keeps no pointer into
// either. Settings, tools, materials and the screen's current choices come in through
// TConversionSources, so the conversion runs without a screen or a machine. Queueing the job
// and handing it to a loader are the caller's (THostJobs).
//
// GUI thread of the job screen (or a test); no lock.

#include <cstdint>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NUnset.h"

class NJob;

// The keys of the settings' "Setup" section the conversion reads. Unset values hold the job
// model's markers.
struct TConversionSettings {
    double FixedBevelDist = NUtils::kUnsetReal;
    double BevelPercent = NUtils::kUnsetReal;
    int32_t SizeDimension = 0;
    int32_t DefaultEdgeAngle = 'F';
    double DefaultEdgeAngleModifier = NUtils::kUnsetReal;
    int32_t DefaultGrooveAngle = NUtils::kUnsetInt;
    double DefaultGrooveAngleModifier = NUtils::kUnsetReal;
    int32_t DefaultRimlessAngle = 'F';
    double DefaultRimlessAngleModifier = NUtils::kUnsetReal;
    int32_t DefaultBevel = 0;
    double GrooveWidth = NUtils::kUnsetReal;
    double GrooveDepth = NUtils::kUnsetReal;
    int32_t BaseBevelOffsetFormat = 0;
};

// One material of the catalogue as the conversion's maps need it (codes unset when absent).
struct TConversionMaterial {
    int32_t Id = 1;  // counted from 1
    int32_t Lmatid = NUtils::kUnsetInt;
    int32_t ARLmatid = NUtils::kUnsetInt;
    int32_t ThickLmatid = NUtils::kUnsetInt;
    int32_t Lmattype = 0;
    int32_t Cpid = 0;
    double ThickTrigger = 0.0;
};

class TConversionSources {
public:
    virtual ~TConversionSources() = default;

    virtual TConversionSettings Settings() const = 0;
    virtual std::vector<TConversionMaterial> Materials() const = 0;

    // Holder positions (1-7); unset when there is no such tool or its position is 0 or less.
    // The catalogue tool filed under the host's tool id.
    virtual int32_t CatalogueToolPosition(int32_t toolId) const = 0;
    // Its tool type; unset when the catalogue has no such tool.
    virtual int32_t CatalogueToolType(int32_t toolId) const = 0;
    // The installed tool for a size (measured on the bevel radius when asked).
    virtual int32_t InstalledToolForSize(int32_t size, bool byBevelRadius) const = 0;
    // The installed cutter or mill for a size.
    virtual int32_t InstalledCutterForSize(int32_t size) const = 0;
    // The set-up's tool type and profile at a holder position (0: none).
    virtual int32_t SetupToolType(int32_t position) const = 0;
    virtual int32_t SetupToolProfile(int32_t position) const = 0;

    // The screen's choices the conversion falls back on.
    virtual int32_t DefaultRoughingChoice(const DCSInEyeStruct& eye) const = 0;
    virtual int32_t FinishingToolGroupValue() const = 0;
    virtual int32_t FinishingCutterGroupValue() const = 0;
    virtual double GrooveWidthMaximum() const = 0;

    // Shows the "No trace data available" box (warning icon); the conversion goes on after it.
    virtual void ShowMissingTraceData() = 0;
    // The screen's frame-curve field follows the job.
    virtual void RefreshFrameCurve() {}
    // A box (warning icon) about the record's trace: refused, or not matching the record's
    // sizes; the conversion goes on after it.
    virtual void ShowTraceProblem(const std::string& /*title*/, const std::string& /*text*/) {}
};

// What the conversion leaves for the screen besides the job.
struct TConversionOutcome {
    bool Valid = true;
    bool MissingTrace = false;
    // Why a trace was refused (the job is not valid), and the sizes of the record the trace
    // disagrees with, one line each; empty when none.
    std::string TraceRefused;
    std::string TraceSizesDisagree;
    // The host's tool ids per eye (index 0 right, 1 left), kept for the tool editors.
    int32_t HostRoughingTool[2] = {NUtils::kUnsetInt, NUtils::kUnsetInt};
    int32_t HostFinishingTool[2] = {NUtils::kUnsetInt, NUtils::kUnsetInt};
    int32_t HostFinishingCutter[2] = {NUtils::kUnsetInt, NUtils::kUnsetInt};
    int32_t HostShelvingTool[2] = {NUtils::kUnsetInt, NUtils::kUnsetInt};
};

// The set-up's default position for a cutter (tool type 9): the first position with profile 1,
// else the first with a profile above 0, else 0.
int32_t DefaultCutterPosition(const TConversionSources& sources);

// A host holder position for roughing or shelving: a position 1-7 whose set-up tool is a cutter
// becomes the default cutter position; anything else is kept.
int32_t ReplaceCutterPosition(int32_t position, const TConversionSources& sources);

// Converts the record into the job. `intoCurrentJob` changes the job in place (its drill
// features are replaced, the shelving tool is kept); otherwise the job is expected fresh from
// its constructor. `useTraceSizeAdjustment` goes to both eyes.
TConversionOutcome ConvertHostRecord(const DCSInStruct& record, NJob& job, bool intoCurrentJob,
                                     bool useTraceSizeAdjustment, TConversionSources& sources);
