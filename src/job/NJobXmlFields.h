#pragma once
// The field helpers the job document's writers and readers share: each value is the text of a
// child element, and a value that is not set is left out rather than written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"
#include "src/utils/setup/NParam.h"

namespace NJobXml {

inline void AddText(NUtils::NXmlElement& element, const char* name, const std::string& text) {
    element.AppendChild(name).SetText(text);
}

inline void AddSetInt(NUtils::NXmlElement& element, const char* name, int32_t value) {
    if (!NUtils::IsUnset(value)) {
        AddText(element, name, std::to_string(value));
    }
}

// With the given decimals, two unless said.
inline void AddSetReal(NUtils::NXmlElement& element, const char* name, double value,
                       int decimals = 2) {
    if (!NUtils::IsUnset(value)) {
        AddText(element, name, NUtils::FormatC("%.*f", decimals, value));
    }
}

// What a document keeps of a limited real: its stored value, in or out of its limits (not set
// when the parameter never got one), so that a save and a load give back what was read. The
// typed getters answer a value out of limits as not set; the document must not.
inline double StoredReal(const NDoubleParam& param) {
    return param.IsEmpty() ? NUtils::kUnsetReal : param.GetStoredValue();
}

inline const char* TrueFalse(bool on) {
    return on ? "true" : "false";
}

// The element's text when it is there and not empty.
inline std::optional<std::string> Text(const NUtils::NXmlElement& parent, const char* name) {
    std::optional<std::string> text = parent.FindChild(name).GetText();
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

// The Read helpers leave the field as it is when the element is missing or empty.
inline void ReadInt(const NUtils::NXmlElement& parent, const char* name, int32_t& field) {
    if (const auto text = Text(parent, name)) {
        field = NUtils::ParseLeadingInt(*text);
    }
}

inline void ReadReal(const NUtils::NXmlElement& parent, const char* name, double& field) {
    if (const auto text = Text(parent, name)) {
        field = NUtils::ParseLeadingDouble(*text);
    }
}

inline void ReadText(const NUtils::NXmlElement& parent, const char* name, std::string& field) {
    if (auto text = Text(parent, name)) {
        field = std::move(*text);
    }
}

// Hands the number of an element that is there to set, an empty one included (as the lens's
// fields have always been read).
template <typename Setter>
void ReadPresentReal(const NUtils::NXmlElement& parent, const char* name, Setter set) {
    if (const auto text = parent.FindChild(name).GetText()) {
        set(NUtils::ParseLeadingDouble(*text));
    }
}

// The code of a one-letter field; the text must not be empty.
inline int32_t FirstChar(std::string_view text) {
    return static_cast<unsigned char>(text.front());
}

}  // namespace NJobXml
