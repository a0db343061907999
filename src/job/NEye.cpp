// One eye of a job: choices, recut, the host-record material and the eye element.

#include "src/job/NEye.h"

#include <cmath>
#include <optional>

#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NJobXmlFields.h"
#include "src/job/NLens.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NXml.h"

using NJobXml::AddSetInt;
using NJobXml::AddText;
using NJobXml::ReadInt;
using NJobXml::ReadReal;
using NJobXml::ReadText;
using NJobXml::Text;
using NJobXml::TrueFalse;
using NUtils::IsUnset;
using NUtils::kUnsetInt;
using NUtils::NXmlElement;

namespace {

// Reading only ever sets these flags.
void ReadFlagOn(const NXmlElement& parent, const char* name, bool& field) {
    if (Text(parent, name) == "true") {
        field = true;
    }
}

// The first set value of a, b and c wins, and d is returned unchecked, so four values that are not
// set give one that is not set. With a and b not set, c 7 and d 2, the result is 7.
int32_t FirstSet(int32_t a, int32_t b, int32_t c, int32_t d) {
    for (int32_t v : {a, b, c}) {
        if (!IsUnset(v)) {
            return v;
        }
    }
    return d;
}

}  // namespace

// Takes ownership of both lenses. Neither may be null, because DefineParameters resets them
// through these pointers straight away.
NEye::NEye(std::unique_ptr<NLens> blank, std::unique_ptr<NLens> finished)
    : mBlank(std::move(blank)), mFinished(std::move(finished)) {
    mProbe2mmIn.Init(false, "Probe2mmIn");
    // Set here and not in DefineParameters, so a later call of that method keeps the last frame
    // type.
    mLastFrameType = kUnsetInt;
    DefineParameters();
}

NEye::~NEye() = default;

// An eye that has no job answers false.
bool NEye::IsFullRimFrame() const {
    return mJob != nullptr && mJob->IsFullRimFrame();
}

void NEye::DefineParameters() {
    mBlank->Reset();
    mFinished->Reset();
    mRecut = false;
    // Zero is a real material, the one that host number 1 selects in SetMaterialFromCodes. "None
    // chosen" is kUnsetInt, which ReadXml uses for a missing element.
    mMaterial = 0;
    mRoughingTool = kUnsetInt;
    mFinishingTool = kUnsetInt;
    mLastFinishingTool = kUnsetInt;
    mFinishingCutter = kUnsetInt;
    mLastFinishingCutter = kUnsetInt;
    mShelvingTool = kUnsetInt;
    mPolishingTool = kUnsetInt;
    mPolishing2Tool = kUnsetInt;
    mPolishingMethod = kUnsetInt;
    mPolishing2Method = kUnsetInt;
    mSafetyBevelingTool = kUnsetInt;
    mGroovingTool = kUnsetInt;
    mDrillingTool = kUnsetInt;
    mFrameCurve = NUtils::kUnsetReal;
    mLensType.clear();
    mDisplayedTiltReductionWarning = false;
    mUseTraceSizeAdjustment = false;
    mThinSafetyBevelEdgeChoice = kUnsetInt;
    mSafetyBevelThinEdgesChoice = kUnsetInt;
    mProbe2mmIn.SetValue(false);
}

// A lighter reset than DefineParameters: material, tools, methods and frame curve stay, and of the
// lenses just the finished one is touched, to drop its probe results.
void NEye::ResetRunState() {
    mRecut = false;
    mDisplayedTiltReductionWarning = false;
    mThinSafetyBevelEdgeChoice = kUnsetInt;
    mSafetyBevelThinEdgesChoice = kUnsetInt;
    mFinished->ClearProbeResults();
}

void NEye::FlagRecut(int32_t frameType) {
    mRecut = true;
    // A negative frame type still marks the recut but keeps the type remembered before.
    if (frameType >= 0) {
        mLastFrameType = frameType;
    }
}

// Does nothing unless the eye is marked as a recut, so FlagRecut has to come first. The blank then
// gets the finished outline point by point, with the finished edge's size scale already worked
// into the radii.
void NEye::CopyFinishedShapeToBlank() {
    if (!mRecut || !mBlank || !mFinished) {
        return;
    }
    NEdge* blank = mBlank->GetEdge();
    const NEdge* finished = mFinished->GetEdge();
    if (blank == nullptr || finished == nullptr) {
        return;
    }
    // AddPoint appends, so without this the new outline would follow the old one in the same list.
    blank->GetShape()->Clear();
    const uint32_t count = finished->GetPointCount();
    for (uint32_t i = 0; i < count; ++i) {
        const NPoint2D p = finished->GetScaledPoint(i);
        // AddPoint expects grads, 200 to a half turn, and the point's angle is in radians: pi / 2
        // becomes 100.
        blank->AddPoint(p.GetRadius(), p.GetAngle() * 200.0 / kPi);
    }
}

// When no choice has been made, the answer is false and the caller's variable is left untouched.
bool NEye::GetThinSafetyBevelEdgeChoice(int32_t& choice) const {
    if (IsUnset(mThinSafetyBevelEdgeChoice)) {
        return false;
    }
    choice = mThinSafetyBevelEdgeChoice;
    return true;
}

bool NEye::GetSafetyBevelThinEdgesChoice(int32_t& choice) const {
    if (IsUnset(mSafetyBevelThinEdgesChoice)) {
        return false;
    }
    choice = mSafetyBevelThinEdgesChoice;
    return true;
}

// Overwrites the tool in every case: when none of the four is set, a tool chosen earlier is lost.
void NEye::SetRoughingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d) {
    mRoughingTool = FirstSet(a, b, c, d);
}

void NEye::SetFinishingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d) {
    mFinishingTool = FirstSet(a, b, c, d);
}

void NEye::SetFinishingCutterFromChoices(int32_t a, int32_t b, int32_t c, int32_t d) {
    mFinishingCutter = FirstSet(a, b, c, d);
}

void NEye::SetShelvingToolFromChoices(int32_t a, int32_t b, int32_t c, int32_t d) {
    mShelvingTool = FirstSet(a, b, c, d);
}

// The host's material number outranks the codes. Without one, the material code is looked up in
// the plain, anti-reflective and thick maps in that order, and a code found in none of them falls
// through to the type code. The result is false just for a number out of range. The finished lens
// must have an edge.
bool NEye::SetMaterialFromCodes(int32_t materialCode, int32_t materialTypeCode,
                                int32_t coatingRequest, int32_t materialNumber,
                                int32_t defaultMaterial, const CodeMap& codeMap,
                                const CodeMap& arCodeMap, const CodeMap& thickCodeMap,
                                const TypeMap& typeMap) {
    NEdge& edge = *mFinished->GetEdge();
    bool inRange = true;
    // Stays in force when no number is given and neither code finds an entry.
    mMaterial = defaultMaterial;
    if (!IsUnset(materialNumber)) {
        // The host's number is outside input: one that names no material identifier leaves the
        // material unset, so that the operator has to choose one.
        if (materialNumber >= 1 && materialNumber <= kMaxMaterialId + 1) {
            // Host numbers start at 1 and identifiers at 0, so number 1 gives material 0 and
            // number kMaxMaterialId + 1 gives kMaxMaterialId.
            mMaterial = materialNumber - 1;
        } else {
            mMaterial = kUnsetInt;
            inRange = false;
            NLog::Write("NEye", NLogCategory::Dcs, 1,
                        "Host material number %d is outside 1 to %d: material left unset",
                        materialNumber, kMaxMaterialId + 1);
        }
    } else if (!IsUnset(materialCode) && codeMap.count(materialCode) != 0) {
        mMaterial = codeMap.at(materialCode);
    } else if (!IsUnset(materialCode) && arCodeMap.count(materialCode) != 0) {
        mMaterial = arCodeMap.at(materialCode);
        // Codes from this map and the next carry a lens property as well as a material. The
        // property is switched on here but never off, so an earlier setting survives a plain code.
        edge.SetAntiReflective(1);
    } else if (!IsUnset(materialCode) && thickCodeMap.count(materialCode) != 0) {
        mMaterial = thickCodeMap.at(materialCode);
        edge.SetThick(1);
    } else if (!IsUnset(materialTypeCode)) {
        // The map is keyed by pairs, and entries whose second part is not 0 are never found here.
        const auto found = typeMap.find({materialTypeCode, 0});
        if (found != typeMap.end()) {
            mMaterial = found->second;
        }
    }
    // Runs after the material is settled because a thick code above may just have set the thick
    // flag, and a coating request does not turn on anti-reflective for a thick lens. It applies
    // even when the material number was refused.
    if (!IsUnset(coatingRequest) && coatingRequest != 0 && !edge.IsThick()) {
        edge.SetAntiReflective(1);
    }
    return inRange;
}

void NEye::WriteXml(NXmlElement& element) const {
    AddText(element, "Recut", TrueFalse(mRecut));
    AddSetInt(element, "Material", mMaterial);
    AddSetInt(element, "RoughingTool", mRoughingTool);
    AddSetInt(element, "FinishingTool", mFinishingTool);
    // Whether the last tool is written depends on the current one: with no finishing tool set,
    // neither element appears. The cutter below follows the same rule.
    if (!IsUnset(mFinishingTool)) {
        AddText(element, "LastFinishingTool", std::to_string(mLastFinishingTool));
    }
    AddSetInt(element, "FinishingCutter", mFinishingCutter);
    if (!IsUnset(mFinishingCutter)) {
        AddText(element, "LastFinishingCutter", std::to_string(mLastFinishingCutter));
    }
    AddSetInt(element, "ShelvingTool", mShelvingTool);
    AddSetInt(element, "PolishingTool", mPolishingTool);
    AddSetInt(element, "Polishing2Tool", mPolishing2Tool);
    AddSetInt(element, "PolishingMethod", mPolishingMethod);
    AddSetInt(element, "Polishing2Method", mPolishing2Method);
    AddSetInt(element, "SafetyBevelingTool", mSafetyBevelingTool);
    AddSetInt(element, "GroovingTool", mGroovingTool);
    AddSetInt(element, "DrillingTool", mDrillingTool);
    if (!IsUnset(mFrameCurve)) {
        // The %g format keeps six significant digits, so a curve of 4.1234567 is stored as 4.12346
        // and does not read back bit for bit.
        AddText(element, "FrameCurve", NUtils::FormatC("%g", mFrameCurve));
    }
    // Written also when empty.
    element.AppendChild("LensType").SetText(mLensType);
    AddText(element, "DisplayedTiltReductionWarning", TrueFalse(mDisplayedTiltReductionWarning));
    AddText(element, "UseTraceSizeAdjustment", TrueFalse(mUseTraceSizeAdjustment));
    AddText(element, "LastFrameType", std::to_string(mLastFrameType));
    AddSetInt(element, "ThinSafetyBevelEdgeChoice", mThinSafetyBevelEdgeChoice);
    AddSetInt(element, "SafetyBevelThinEdgesChoice", mSafetyBevelThinEdgesChoice);
    NXmlElement blank = element.AppendChild("Blank");
    mBlank->WriteXml(blank);
    NXmlElement finished = element.AppendChild("Finished");
    mFinished->WriteXml(finished);
}

void NEye::ReadXml(const NXmlElement& element) {
    if (const auto text = Text(element, "Recut")) {
        // Unlike the flags read through ReadFlagOn, this one can also be cleared: any text other
        // than "true" makes it false, and a missing element keeps it.
        mRecut = *text == "true";
    }
    // A missing material means none was chosen.
    mMaterial = kUnsetInt;
    ReadInt(element, "Material", mMaterial);
    ReadInt(element, "RoughingTool", mRoughingTool);
    ReadInt(element, "FinishingTool", mFinishingTool);
    ReadInt(element, "LastFinishingTool", mLastFinishingTool);
    ReadInt(element, "FinishingCutter", mFinishingCutter);
    ReadInt(element, "LastFinishingCutter", mLastFinishingCutter);
    ReadInt(element, "ShelvingTool", mShelvingTool);
    ReadInt(element, "PolishingTool", mPolishingTool);
    ReadInt(element, "Polishing2Tool", mPolishing2Tool);
    ReadInt(element, "PolishingMethod", mPolishingMethod);
    ReadInt(element, "Polishing2Method", mPolishing2Method);
    ReadInt(element, "SafetyBevelingTool", mSafetyBevelingTool);
    ReadInt(element, "GroovingTool", mGroovingTool);
    ReadInt(element, "DrillingTool", mDrillingTool);
    ReadReal(element, "FrameCurve", mFrameCurve);
    ReadText(element, "LensType", mLensType);
    ReadFlagOn(element, "DisplayedTiltReductionWarning", mDisplayedTiltReductionWarning);
    ReadFlagOn(element, "UseTraceSizeAdjustment", mUseTraceSizeAdjustment);
    // A document without this element gives frame type 0, not the unset value that the constructor
    // starts with.
    mLastFrameType = 0;
    ReadInt(element, "LastFrameType", mLastFrameType);
    ReadInt(element, "ThinSafetyBevelEdgeChoice", mThinSafetyBevelEdgeChoice);
    ReadInt(element, "SafetyBevelThinEdgesChoice", mSafetyBevelThinEdgesChoice);
    // A missing lens element reads as an empty one (a null element answers nothing).
    mBlank->ReadXml(element.FindChild("Blank"));
    mFinished->ReadXml(element.FindChild("Finished"));
}
