// The "Edge" element of the job document (also the "Shelf" element of a lens). Every value is
// element text; a real that is not set is left out, and one outside its limits is written as
// stored.

#include <optional>
#include <string>

#include "src/job/NEdge.h"
#include "src/job/NJobXmlFields.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NXml.h"

namespace {

using NJobXml::AddSetReal;
using NJobXml::AddText;
using NJobXml::StoredReal;
using NJobXml::TrueFalse;
using NUtils::NXmlElement;

// Any other mode, such as not set, writes no element, and ReadMode then leaves the mode it finds
// as it is.
void AddMode(NXmlElement& element, const char* name, int32_t mode) {
    if (mode == NEdge::kFixed) {
        AddText(element, name, "Fixed");
    } else if (mode == NEdge::kDynamic) {
        AddText(element, name, "Dynamic");
    }
}

const char* Flag(bool on) {
    return on ? "1" : "0";
}

// Keeps a missing child (nullopt) apart from one without text (an empty string), so that callers
// can leave a setting alone when its element is absent.
std::optional<std::string> ChildText(const NXmlElement& element, const char* name) {
    const NXmlElement child = element.FindChild(name);
    if (!child) {
        return std::nullopt;
    }
    return child.GetTextOr("");
}

// The words must match exactly, case included. A missing child compares unequal to both, so it
// leaves the mode unchanged just as an unknown word does.
void ReadMode(const NXmlElement& element, const char* name, int32_t& mode) {
    const auto text = ChildText(element, name);
    if (text == "Fixed") {
        mode = NEdge::kFixed;
    } else if (text == "Dynamic") {
        mode = NEdge::kDynamic;
    }
}

bool EqualsIgnoringCase(const std::string& text, const char* word) {
    return NUtils::XmlNamesEqual(text, word);
}

}  // namespace

// The size scale is not stored: ReadXml computes it again from Size and SizeFormat, so the two
// have to stay in step with the outline written at the end.
void NEdge::WriteXml(NXmlElement& element) const {
    AddSetReal(element, "Size", StoredReal(mSize));
    if (!NUtils::IsUnset(mSizeFormat)) {
        AddText(element, "SizeFormat", std::to_string(mSizeFormat));
    }
    AddMode(element, "EdgeAngle", mEdgeAngle);
    AddSetReal(element, "EdgeAngleModifier", StoredReal(mEdgeAngleModifier));
    AddMode(element, "GrooveAngle", mGrooveAngle);
    AddSetReal(element, "GrooveAngleModifier", StoredReal(mGrooveAngleModifier));
    AddMode(element, "RimlessAngle", mRimlessAngle);
    AddSetReal(element, "RimlessAngleModifier", StoredReal(mRimlessAngleModifier));
    AddText(element, "Thick", Flag(IsThick()));
    AddText(element, "AR", Flag(IsAntiReflective()));
    AddText(element, "Polish", Flag(IsPolish()));
    AddText(element, "UseDefaultPolish", TrueFalse(mUseDefaultPolish));
    AddText(element, "FrontSB", Flag(HasFrontSafetyBevel()));
    AddText(element, "UseDefaultFrontSB", TrueFalse(mUseDefaultFrontSB));
    AddSetReal(element, "FrontSBWidth", StoredReal(mFrontSBWidth));
    AddText(element, "BackSB", Flag(HasBackSafetyBevel()));
    AddText(element, "UseDefaultBackSB", TrueFalse(mUseDefaultBackSB));
    AddSetReal(element, "BackSBWidth", StoredReal(mBackSBWidth));
    AddSetReal(element, "GrooveWidth", StoredReal(mGrooveWidth));
    AddSetReal(element, "GrooveDepth", StoredReal(mGrooveDepth));
    AddText(element, "EvenlySpaced", TrueFalse(mEvenlySpaced));
    // The outline sits in a nested child that is also called Edge, and ReadXml looks for it under
    // that name. Its points are the stored ones, without the size scale.
    NXmlElement shape = element.AppendChild("Edge");
    mShape->WriteXml(shape);
}

bool NEdge::ReadXml(const NXmlElement& element) {
    // The shape comes first: the size scale is computed on the outline just read.
    bool sound = mShape->ReadXml(element.FindChild("Edge"));
    if (const auto evenly = ChildText(element, "EvenlySpaced")) {
        mEvenlySpaced = EqualsIgnoringCase(*evenly, "true");
    } else {
        ComputeEvenlySpaced();
    }

    const auto size = ChildText(element, "Size");
    const auto format = ChildText(element, "SizeFormat");
    // A size means nothing without its format, so with either one missing both the Size setting
    // and the scale stay as they were.
    if (size && format) {
        const double value = NUtils::ParseLeadingDouble(*size);
        // SetSize changes the scale but not the Size setting, so the setting is stored here. It
        // keeps the value read even when the perimeter cannot be reached.
        mSize.SetValue(value);
        // SetSize stands before sound so that it runs even after a refused outline; the other way
        // round, && would skip it and leave the old scale in place.
        sound = SetSize(static_cast<float>(value), NUtils::ParseLeadingInt(*format)) && sound;
    }

    ReadMode(element, "EdgeAngle", mEdgeAngle);
    ReadMode(element, "GrooveAngle", mGrooveAngle);
    ReadMode(element, "RimlessAngle", mRimlessAngle);

    const std::pair<const char*, NDoubleParam*> reals[] = {
        {"EdgeAngleModifier", &mEdgeAngleModifier},
        {"GrooveAngleModifier", &mGrooveAngleModifier},
        {"RimlessAngleModifier", &mRimlessAngleModifier},
        {"FrontSBWidth", &mFrontSBWidth},
        {"BackSBWidth", &mBackSBWidth},
    };
    for (const auto& [name, param] : reals) {
        // An absent element keeps the present value, so reading into an edge that is already in
        // use merges the two.
        if (const auto text = ChildText(element, name)) {
            param->SetValue(NUtils::ParseLeadingDouble(*text));
        }
    }

    const std::pair<const char*, NBoolParam*> flags[] = {
        {"Thick", &mThick},     {"AR", &mAR},         {"Polish", &mPolish},
        {"FrontSB", &mFrontSB}, {"BackSB", &mBackSB},
    };
    for (const auto& [name, param] : flags) {
        if (const auto text = ChildText(element, name)) {
            param->SetValue(NUtils::ParseLeadingInt(*text) != 0);
        }
    }

    // Unlike the flags above, a missing element here means false rather than no change, and the
    // text has to be exactly "true" in lower case.
    mUseDefaultPolish = ChildText(element, "UseDefaultPolish") == "true";
    mUseDefaultFrontSB = ChildText(element, "UseDefaultFrontSB") == "true";
    mUseDefaultBackSB = ChildText(element, "UseDefaultBackSB") == "true";

    const std::pair<const char*, NDoubleParam*> groove[] = {
        {"GrooveWidth", &mGrooveWidth},
        {"GrooveDepth", &mGrooveDepth},
    };
    for (const auto& [name, param] : groove) {
        if (const auto text = ChildText(element, name)) {
            const double value = NUtils::ParseLeadingDouble(*text);
            // An element that is there but parses as not set gives 0.5, while a missing element
            // leaves the width or depth alone. A stored 0.8 is taken as 0.8.
            param->SetValue(NUtils::IsUnset(value) ? 0.5 : value);
        }
    }
    return sound;
}
