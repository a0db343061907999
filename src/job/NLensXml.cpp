// The lens element of the job document ("Blank" or "Finished").

#include <string>

#include "src/job/NBevel.h"
#include "src/job/NJobXmlFields.h"
#include "src/job/NLens.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"

using NJobXml::AddSetReal;
using NJobXml::ReadPresentReal;
using NJobXml::StoredReal;
using NUtils::IsUnset;
using NUtils::NXmlElement;

namespace {

// One row ties a stored code to its word in the job document. The tables serve both directions:
// TextOf goes from code to word when saving, ReadParameters from word to code when loading, so a
// new row takes effect in both.
struct CodeText {
    int32_t code;
    const char* text;
};

// In the order the reader compares them.
constexpr CodeText kBevelTexts[] = {
    {NBevelPosition::Automatic, "Automatic"}, {NBevelPosition::Front, "Front"},
    {NBevelPosition::Back, "Back"},           {NBevelPosition::Center, "Center"},
    {NBevelPosition::Base, "Base"},           {NBevelPosition::BasePct, "BasePct"},
    {NBevelPosition::Executive, "Executive"}, {NBevelPosition::Fixed, "Fixed"},
    {NBevelPosition::Percent, "Percent"},
};

// Kept apart from the bevel table because the same word stands for a code of another enumeration:
// "Base" is NBevelPosition::Base there and NShelfPosition::Base here.
constexpr CodeText kShelfTexts[] = {
    {NShelfPosition::Back, "Back"},   {NShelfPosition::Base, "Base"},
    {NShelfPosition::Bevel, "Bevel"}, {NShelfPosition::Center, "Center"},
    {NShelfPosition::Fixed, "Fixed"}, {NShelfPosition::Percent, "Percent"},
};

// The table's length is deduced from the array, so a new row needs no size changed elsewhere. A
// code without a row gives null, which WriteText takes as the sign to leave the element out.
template <size_t N>
const char* TextOf(const CodeText (&table)[N], int32_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

// A null text adds no child at all, rather than an empty one, so the reader finds the key absent.
void WriteText(NXmlElement& element, const char* name, const char* text) {
    if (text != nullptr) {
        element.AppendChild(name).SetText(text);
    }
}

// The text of a key that is present (the child exists and has a text).
std::optional<std::string> Key(const NXmlElement& element, const char* name) {
    return element.FindChild(name).GetText();
}

}  // namespace

// What is saved depends on the name the element already carries, so the caller must name it before
// this call. "Finished" and "Blank" are searched for anywhere in the name. Drill features, edge,
// shelf and a filled custom frame are written whatever the name is.
void NLens::WriteXml(NXmlElement& element) const {
    const std::string name = element.GetName();
    const bool finished = name.find("Finished") != std::string::npos;
    const bool blank = name.find("Blank") != std::string::npos;

    if (finished) {
        AddSetReal(element, "CenterThickness", StoredReal(mCenterThickness), 2);
    }
    if (blank) {
        AddSetReal(element, "Diameter", StoredReal(mDiameter), 0);
    }
    if (finished) {
        AddSetReal(element, "LBLHI", StoredReal(mLblhi), 2);
        AddSetReal(element, "BCOCIN", StoredReal(mBcocin), 2);
        AddSetReal(element, "BCOCUP", StoredReal(mBcocup), 2);
        AddSetReal(element, "FBOCIN", StoredReal(mFbocin), 2);
        AddSetReal(element, "FBOCUP", StoredReal(mFbocup), 2);
        AddSetReal(element, "Dx", StoredReal(mDx), 2);
        AddSetReal(element, "Dy", StoredReal(mDy), 2);
        AddSetReal(element, "SpherePower", StoredReal(mSpherePower), 2);
        AddSetReal(element, "CylinderPower", StoredReal(mCylinderPower), 2);
        // An unset or unlisted code writes nothing here, and a later load then leaves the lens's
        // bevel position as it finds it.
        WriteText(element, "BevelPosition", TextOf(kBevelTexts, mBevelPosition));
        // Standard is the one rimless position that has a word in the document. The reader accepts
        // only that word and otherwise leaves the member alone.
        if (mRimlessPosition == NBevelPosition::Standard) {
            WriteText(element, "RimlessPosition", "Standard");
        }
        AddSetReal(element, "BevelModifier", StoredReal(mBevelModifier), 2);
        AddSetReal(element, "BevelPercent", StoredReal(mBevelPercent), 1);
        AddSetReal(element, "BevelCurve", StoredReal(mBevelCurve), 2);
        // The two limits are passed as they are, without StoredReal, and the reader likewise
        // assigns them to their members without a setter.
        AddSetReal(element, "FrontBevelLimit", mFrontBevelLimit, 2);
        AddSetReal(element, "BackBevelLimit", mBackBevelLimit, 2);
        // Here a missing element carries meaning: the reader sets the shelf position to unset when
        // it finds none, so a code without a word comes back as unset.
        WriteText(element, "ShelfPosition", TextOf(kShelfTexts, mShelfPosition));
        AddSetReal(element, "ShelfModifier", StoredReal(mShelfModifier), 2);
        AddSetReal(element, "ShelfPercent", StoredReal(mShelfPercent), 0);
        AddSetReal(element, "ShelfCurve", StoredReal(mShelfCurve), 2);
        // The shelf heights count only while the operator may edit the shelf: the reader drops
        // them otherwise (it sets them unset). Written without the edit flag, the default
        // heights of a new job would come back unset after a save and a load, so they are
        // left out and a reset lens keeps its own.
        if (mCanEditShelf) {
            AddSetReal(element, "ShelfHeightNasal", StoredReal(mShelfHeightNasal), 2);
            AddSetReal(element, "ShelfHeightTop", StoredReal(mShelfHeightTop), 2);
            AddSetReal(element, "ShelfHeightTemporal", StoredReal(mShelfHeightTemporal), 2);
            AddSetReal(element, "ShelfHeightBottom", StoredReal(mShelfHeightBottom), 2);
        }
        // Both states are written out. The reader keeps the lens's current flag when the child is
        // missing, so leaving out "false" would let an earlier true survive the load.
        WriteText(element, "CanEditShelf", mCanEditShelf ? "true" : "false");
    }
    // Each feature gets its own child under the same name. Their order in the document is the
    // order of the list, and ReadXml rebuilds the list by that index.
    for (const auto& feature : mDrillFeatures) {
        NXmlElement child = element.AppendChild("DrillFeature");
        feature->WriteXml(child);
    }
    if (finished) {
        for (const NLocalBevel& bevel : mLocalBevels) {
            NXmlElement child = element.AppendChild("LocalBevel");
            bevel.WriteXml(child);
        }
        // The curves, like the edge, shelf, probe data and custom frame below, are used without a
        // null test, so the lens must own all of these objects before it is saved or loaded.
        NXmlElement front = element.AppendChild("FrontCurve");
        mFrontCurve->WriteXml(front);
        NXmlElement back = element.AppendChild("BackCurve");
        mBackCurve->WriteXml(back);
    }
    NXmlElement edge = element.AppendChild("Edge");
    mEdge->WriteXml(edge);
    NXmlElement shelf = element.AppendChild("Shelf");
    mShelf->WriteXml(shelf);
    if (finished) {
        NXmlElement frontData = element.AppendChild("FrontProbeData");
        mFrontProbeData->WriteXml(frontData);
        NXmlElement backData = element.AppendChild("BackProbeData");
        mBackProbeData->WriteXml(backData);
    }
    // An empty custom frame leaves no trace in the document, while the edge and the shelf are
    // written in any case.
    if (mCustomFrame->HasElements()) {
        NXmlElement custom = element.AppendChild("CustomFrame");
        mCustomFrame->WriteXml(custom);
    }
}

// Takes the single values over into the lens as it stands, without resetting it first. Numbers go
// through the lens's setters, except the two bevel limits, so any rule a setter applies also holds
// for loaded values. The order of the reads therefore matters where one setter depends on another
// value.
void NLens::ReadParameters(const NXmlElement& element) {
    ReadPresentReal(element, "CenterThickness",
                    [this](double v) { SetCenterThicknessOr(v, NUtils::kUnsetReal); });
    ReadPresentReal(element, "Diameter", [this](double v) { SetDiameter(v); });
    ReadPresentReal(element, "LBLHI", [this](double v) { SetLblhi(v); });
    ReadPresentReal(element, "BCOCIN", [this](double v) { SetBcocin(v); });
    ReadPresentReal(element, "BCOCUP", [this](double v) { SetBcocup(v); });
    ReadPresentReal(element, "FBOCIN", [this](double v) { SetFbocin(v); });
    ReadPresentReal(element, "FBOCUP", [this](double v) { SetFbocup(v); });
    ReadPresentReal(element, "Dx", [this](double v) { SetDx(v); });
    ReadPresentReal(element, "Dy", [this](double v) { SetDy(v); });
    ReadPresentReal(element, "SpherePower", [this](double v) { SetSpherePower(v); });
    ReadPresentReal(element, "CylinderPower", [this](double v) { SetCylinderPower(v); });
    // The comparison is exact, including case: "Front" sets the code, while "front" matches no row
    // and leaves the position unchanged.
    if (const auto text = Key(element, "BevelPosition")) {
        for (const auto& entry : kBevelTexts) {
            if (*text == entry.text) {
                mBevelPosition = entry.code;
                break;
            }
        }
    }
    if (const auto text = Key(element, "RimlessPosition"); text && *text == "Standard") {
        mRimlessPosition = NBevelPosition::Standard;
    }
    ReadPresentReal(element, "BevelModifier", [this](double v) { SetBevelModifier(v); });
    ReadPresentReal(element, "BevelPercent", [this](double v) { SetBevelPercent(v); });
    ReadPresentReal(element, "BevelCurve", [this](double v) { SetBevelCurve(v); });
    ReadPresentReal(element, "FrontBevelLimit", [this](double v) { mFrontBevelLimit = v; });
    ReadPresentReal(element, "BackBevelLimit", [this](double v) { mBackBevelLimit = v; });
    // There are three outcomes: a listed word sets its code, an unlisted word keeps the present
    // position, and an absent key makes the position unset.
    if (const auto text = Key(element, "ShelfPosition")) {
        for (const auto& entry : kShelfTexts) {
            if (*text == entry.text) {
                mShelfPosition = entry.code;
                break;
            }
        }
    } else {
        mShelfPosition = NUtils::kUnsetInt;
    }
    ReadPresentReal(element, "ShelfModifier", [this](double v) { SetShelfModifier(v, 0.0); });
    ReadPresentReal(element, "ShelfPercent", [this](double v) { SetShelfPercent(v); });
    ReadPresentReal(element, "ShelfCurve", [this](double v) { SetShelfCurve(v); });
    // Read before the four shelf heights, so that their setters run with this document's flag and
    // not with the one left from an earlier state. Only the exact text "true" switches editing on;
    // "True" or "1" reads as false.
    if (const auto text = Key(element, "CanEditShelf")) {
        mCanEditShelf = *text == "true";
    }
    ReadPresentReal(element, "ShelfHeightNasal", [this](double v) { SetShelfHeightNasal(v); });
    ReadPresentReal(element, "ShelfHeightTop", [this](double v) { SetShelfHeightTop(v); });
    ReadPresentReal(element, "ShelfHeightTemporal",
                    [this](double v) { SetShelfHeightTemporal(v); });
    ReadPresentReal(element, "ShelfHeightBottom", [this](double v) { SetShelfHeightBottom(v); });
}

// Loads in the order the later steps rely on: single values, features and local bevels, curves and
// contours, probe data, then the fit to the probe data, and the bevel and shelf rules at the end.
void NLens::ReadXml(const NXmlElement& element) {
    ReadParameters(element);

    // The loop below appends, so without this a second load into the same lens would add its
    // features to the old ones. The local bevels need no such step because their whole list is
    // replaced by assignment.
    ClearDrillFeatures();
    // The index counts only the children named "DrillFeature", so other elements between them do
    // not disturb it.
    for (int i = 0; i < element.GetChildCount("DrillFeature"); ++i) {
        auto feature = std::make_unique<NDrillFeature>();
        feature->ReadXml(element.FindChild("DrillFeature", i));
        mDrillFeatures.push_back(std::move(feature));
    }
    mLocalBevels = ReadLocalBevels(element);

    mFrontCurve->ReadXml(element.FindChild("FrontCurve"));
    mBackCurve->ReadXml(element.FindChild("BackCurve"));
    mEdge->ReadXml(element.FindChild("Edge"));
    mShelf->ReadXml(element.FindChild("Shelf"));
    mFrontProbeData->ReadXml(element.FindChild("FrontProbeData"));
    mBackProbeData->ReadXml(element.FindChild("BackProbeData"));
    mCustomFrame->ReadXml(element.FindChild("CustomFrame"));

    // The fit needs points on both surfaces. With points on one side only, or on neither, the
    // curves just read from "FrontCurve" and "BackCurve" stay in force.
    if (mFrontProbeData->GetCount() > 0 && mBackProbeData->GetCount() > 0) {
        // Fitted to the points as the job file will hold them after a save, so that the curves
        // taken over from the fit are the same at every later load of the saved job.
        mFrontProbeData->RoundAsWritten();
        mBackProbeData->RoundAsWritten();
        BuildProbedCurvesBySector(*mFrontProbeData, *mBackProbeData, 0.0);
    }
    // The rules are rebuilt last, once the parameters, contours and any fitted curves are in
    // place. Called earlier, they would run on a lens that is partly old and partly loaded.
    RebuildBevelRule(false);
    RebuildShelfRule();
}
