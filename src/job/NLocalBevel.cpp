/*
 * Converts local bevels between host angles, values in memory and "LocalBevel" elements.
 * MakeLocalBevel unrolls four angles into a rising sequence, WriteXml stores the six values as
 * text, and ReadLocalBevels collects elements through ReadXml until one is absent or incomplete.
 * Neither making nor reading a bevel calls IsValid, so that check is left to the caller.
 */
#include "src/job/NLocalBevel.h"

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"

bool NLocalBevel::IsValid() const {
    return TiltAngle > 0.0 && TiltAngle < 90.0 && Angle1 <= 360.0 && Angle2 <= 360.0 &&
           Angle3 <= 360.0 && Angle4 <= 360.0;
}

void NLocalBevel::WriteXml(NUtils::NXmlElement& element) const {
    element.AppendChild("Angle1").SetText(NUtils::FormatC("%.2f", Angle1));
    element.AppendChild("Angle2").SetText(NUtils::FormatC("%.2f", Angle2));
    element.AppendChild("Angle3").SetText(NUtils::FormatC("%.2f", Angle3));
    element.AppendChild("Angle4").SetText(NUtils::FormatC("%.2f", Angle4));
    // The type is stored as a single character, so the default 'F' gives the text "F". A type of 0
    // gives an empty text, which ReadXml turns back into 0.
    const char type[2] = {static_cast<char>(Type), '\0'};
    element.AppendChild("Type").SetText(type);
    element.AppendChild("TiltAngle").SetText(NUtils::FormatC("%.2f", TiltAngle));
}

// All six texts are gathered before the first member is set, so a missing child leaves the bevel
// unchanged. A child that exists without a text is accepted as empty.
bool NLocalBevel::ReadXml(const NUtils::NXmlElement& element) {
    const char* names[] = {"Angle1", "Angle2", "Angle3", "Angle4", "Type", "TiltAngle"};
    std::string texts[6];
    for (int i = 0; i < 6; ++i) {
        const NUtils::NXmlElement child = element.FindChild(names[i]);
        if (!child) {
            return false;
        }
        texts[i] = child.GetTextOr("");
    }
    Angle1 = NUtils::ParseLeadingDouble(texts[0]);
    Angle2 = NUtils::ParseLeadingDouble(texts[1]);
    Angle3 = NUtils::ParseLeadingDouble(texts[2]);
    Angle4 = NUtils::ParseLeadingDouble(texts[3]);
    Type = texts[4].empty() ? 0 : static_cast<unsigned char>(texts[4][0]);
    TiltAngle = NUtils::ParseLeadingDouble(texts[5]);
    return true;
}

// For example, 350, 10, 20, 30 becomes 350, 370, 380, 390, and a first angle of -10 gives the same
// because it is first turned into 350. On false the result is left untouched.
bool MakeLocalBevel(double angle1, double angle2, double angle3, double angle4, int32_t type,
                    double tiltAngle, NLocalBevel& result) {
    if (NUtils::IsUnset(tiltAngle)) {
        return false;
    }
    double a[4] = {angle1, angle2, angle3, angle4};
    for (double& v : a) {
        if (v < 0.0) {
            v += 360.0;
        }
    }
    if (a[1] < a[0]) {
        a[1] += 360.0;
        a[2] += 360.0;
        a[3] += 360.0;
    } else if (a[2] < a[1]) {
        a[2] += 360.0;
        a[3] += 360.0;
    } else if (a[3] < a[2]) {
        a[3] += 360.0;
    }
    result = NLocalBevel(a[0], a[1], a[2], a[3], type, tiltAngle);
    return true;
}

std::vector<NLocalBevel> ReadLocalBevels(const NUtils::NXmlElement& element) {
    std::vector<NLocalBevel> bevels;
    for (int n = 0;; ++n) {
        const NUtils::NXmlElement child = element.FindChild("LocalBevel", n);
        NLocalBevel bevel;
        // No count is taken beforehand: the first index without a child ends the loop.
        if (!child || !bevel.ReadXml(child)) {
            break;
        }
        bevels.push_back(bevel);
    }
    return bevels;
}
