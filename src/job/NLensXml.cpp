// The lens element of the job document ("Blank" or "Finished").

#include <string>

#include "src/job/NBevel.h"
#include "src/job/NJobXmlFields.h"
#include "src/job/NLens.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"

using NJobXml::StoredReal;
using NUtils::IsUnset;
using NUtils::NXmlElement;

namespace {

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

constexpr CodeText kShelfTexts[] = {
    {NShelfPosition::Back, "Back"},   {NShelfPosition::Base, "Base"},
    {NShelfPosition::Bevel, "Bevel"}, {NShelfPosition::Center, "Center"},
    {NShelfPosition::Fixed, "Fixed"}, {NShelfPosition::Percent, "Percent"},
};

template <size_t N>
const char* TextOf(const CodeText (&table)[N], int32_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

void WriteReal(NXmlElement& element, const char* name, double value, int decimals) {
    if (IsUnset(value)) {
        return;
    }
    element.AppendChild(name).SetText(NUtils::FormatC("%.*f", decimals, value));
}

void WriteText(NXmlElement& element, const char* name, const char* text) {
    if (text != nullptr) {
        element.AppendChild(name).SetText(text);
    }
}

// The text of a key that is present (the child exists and has a text).
std::optional<std::string> Key(const NXmlElement& element, const char* name) {
    return element.FindChild(name).GetText();
}

template <typename Setter>
void ReadReal(const NXmlElement& element, const char* name, Setter set) {
    if (const auto text = Key(element, name)) {
        set(NUtils::ParseLeadingDouble(*text));
    }
}

}  // namespace

void NLens::WriteXml(NXmlElement& element) const {
    const std::string name = element.GetName();
    const bool finished = name.find("Finished") != std::string::npos;
    const bool blank = name.find("Blank") != std::string::npos;

    if (finished) {
        WriteReal(element, "CenterThickness", StoredReal(mCenterThickness), 2);
    }
    if (blank) {
        WriteReal(element, "Diameter", StoredReal(mDiameter), 0);
    }
    if (finished) {
        WriteReal(element, "LBLHI", StoredReal(mLblhi), 2);
        WriteReal(element, "BCOCIN", StoredReal(mBcocin), 2);
        WriteReal(element, "BCOCUP", StoredReal(mBcocup), 2);
        WriteReal(element, "FBOCIN", StoredReal(mFbocin), 2);
        WriteReal(element, "FBOCUP", StoredReal(mFbocup), 2);
        WriteReal(element, "Dx", StoredReal(mDx), 2);
        WriteReal(element, "Dy", StoredReal(mDy), 2);
        WriteReal(element, "SpherePower", StoredReal(mSpherePower), 2);
        WriteReal(element, "CylinderPower", StoredReal(mCylinderPower), 2);
        WriteText(element, "BevelPosition", TextOf(kBevelTexts, mBevelPosition));
        if (mRimlessPosition == NBevelPosition::Standard) {
            WriteText(element, "RimlessPosition", "Standard");
        }
        WriteReal(element, "BevelModifier", StoredReal(mBevelModifier), 2);
        WriteReal(element, "BevelPercent", StoredReal(mBevelPercent), 1);
        WriteReal(element, "BevelCurve", StoredReal(mBevelCurve), 2);
        WriteReal(element, "FrontBevelLimit", mFrontBevelLimit, 2);
        WriteReal(element, "BackBevelLimit", mBackBevelLimit, 2);
        WriteText(element, "ShelfPosition", TextOf(kShelfTexts, mShelfPosition));
        WriteReal(element, "ShelfModifier", StoredReal(mShelfModifier), 2);
        WriteReal(element, "ShelfPercent", StoredReal(mShelfPercent), 0);
        WriteReal(element, "ShelfCurve", StoredReal(mShelfCurve), 2);
        // The shelf heights count only while the operator may edit the shelf: the reader drops
        // them otherwise (it sets them unset). Written without the edit flag, the default
        // heights of a new job would come back unset after a save and a load, so they are
        // left out and a reset lens keeps its own.
        if (mCanEditShelf) {
            WriteReal(element, "ShelfHeightNasal", StoredReal(mShelfHeightNasal), 2);
            WriteReal(element, "ShelfHeightTop", StoredReal(mShelfHeightTop), 2);
            WriteReal(element, "ShelfHeightTemporal", StoredReal(mShelfHeightTemporal), 2);
            WriteReal(element, "ShelfHeightBottom", StoredReal(mShelfHeightBottom), 2);
        }
        WriteText(element, "CanEditShelf", mCanEditShelf ? "true" : "false");
    }
    for (const auto& feature : mDrillFeatures) {
        NXmlElement child = element.AppendChild("DrillFeature");
        feature->WriteXml(child);
    }
    if (finished) {
        for (const NLocalBevel& bevel : mLocalBevels) {
            NXmlElement child = element.AppendChild("LocalBevel");
            bevel.WriteXml(child);
        }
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
    if (mCustomFrame->HasElements()) {
        NXmlElement custom = element.AppendChild("CustomFrame");
        mCustomFrame->WriteXml(custom);
    }
}

void NLens::ReadParameters(const NXmlElement& element) {
    ReadReal(element, "CenterThickness",
             [this](double v) { SetCenterThicknessOr(v, NUtils::kUnsetReal); });
    ReadReal(element, "Diameter", [this](double v) { SetDiameter(v); });
    ReadReal(element, "LBLHI", [this](double v) { SetLblhi(v); });
    ReadReal(element, "BCOCIN", [this](double v) { SetBcocin(v); });
    ReadReal(element, "BCOCUP", [this](double v) { SetBcocup(v); });
    ReadReal(element, "FBOCIN", [this](double v) { SetFbocin(v); });
    ReadReal(element, "FBOCUP", [this](double v) { SetFbocup(v); });
    ReadReal(element, "Dx", [this](double v) { SetDx(v); });
    ReadReal(element, "Dy", [this](double v) { SetDy(v); });
    ReadReal(element, "SpherePower", [this](double v) { SetSpherePower(v); });
    ReadReal(element, "CylinderPower", [this](double v) { SetCylinderPower(v); });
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
    ReadReal(element, "BevelModifier", [this](double v) { SetBevelModifier(v); });
    ReadReal(element, "BevelPercent", [this](double v) { SetBevelPercent(v); });
    ReadReal(element, "BevelCurve", [this](double v) { SetBevelCurve(v); });
    ReadReal(element, "FrontBevelLimit", [this](double v) { mFrontBevelLimit = v; });
    ReadReal(element, "BackBevelLimit", [this](double v) { mBackBevelLimit = v; });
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
    ReadReal(element, "ShelfModifier", [this](double v) { SetShelfModifier(v, 0.0); });
    ReadReal(element, "ShelfPercent", [this](double v) { SetShelfPercent(v); });
    ReadReal(element, "ShelfCurve", [this](double v) { SetShelfCurve(v); });
    if (const auto text = Key(element, "CanEditShelf")) {
        mCanEditShelf = *text == "true";
    }
    ReadReal(element, "ShelfHeightNasal", [this](double v) { SetShelfHeightNasal(v); });
    ReadReal(element, "ShelfHeightTop", [this](double v) { SetShelfHeightTop(v); });
    ReadReal(element, "ShelfHeightTemporal", [this](double v) { SetShelfHeightTemporal(v); });
    ReadReal(element, "ShelfHeightBottom", [this](double v) { SetShelfHeightBottom(v); });
}

void NLens::ReadXml(const NXmlElement& element) {
    ReadParameters(element);

    ClearDrillFeatures();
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

    if (mFrontProbeData->GetCount() > 0 && mBackProbeData->GetCount() > 0) {
        BuildProbedCurvesBySector(*mFrontProbeData, *mBackProbeData, 0.0);
    }
    RebuildBevelRule(false);
    RebuildShelfRule();
}
