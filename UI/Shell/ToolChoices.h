#pragma once
// The tool types a tool-store position can hold and the styles of each type, as the tool screen
// offers them: each choice a key, its English text and the tool catalogue's code (type code or
// profile code). Every choice other than "---" names one tool of the built-in catalogue.
//
// The tool screen offers these; the other screens (the material screen's holder panels) ask here
// for the text of a type or a style in the current language, translated under the tool screen's
// section, as the tool screen shows it.

#include <QString>
#include <cstdint>
#include <vector>

class CLanguage;
class NTool;

namespace NToolChoices {

inline constexpr const char* kSection = "Tool Screen";

struct TChoice {
    const char* key;
    const char* english;
    int32_t value;
};

// The styles of one tool type, in the order the operator steps through them.
struct TStyleList {
    int32_t type;
    std::vector<TChoice> styles;
};

// The types, "---" first; there is no choice for the Corvan tool (type 12).
const std::vector<TChoice>& Types();
// The style lists in the order the screen builds them: cutter, polishing wheel, groover,
// drill-mill, mill, Corvan tool, safety-bevel tool.
const std::vector<TStyleList>& StyleLists();

// The index in StyleLists() of the list a type uses, or -1 for a type without one (0, 7 …).
int StyleListOfType(int32_t type);
// The choice of a type, or of a type's style; null when there is none.
const TChoice* FindType(int32_t type);
const TChoice* FindStyle(int32_t type, int32_t style);
// True when both the type and its style have a choice (type 0 needs no style).
bool IsListed(int32_t type, int32_t style);

// The text of a type or of a type's style in the language's current language (English without
// a language or a translation); empty when there is no such choice.
QString TypeText(CLanguage* language, int32_t type);
QString StyleText(CLanguage* language, int32_t type, int32_t style);

// The type and style texts the tool screen shows for a position holding `type` and `style`: the
// choices' texts, or for a tool the choices do not offer (the Corvan tool, a style of the
// catalogue's own) the catalogue's names of `tool`, the style's without a trailing "*". Empty
// texts when neither names it.
struct TToolTexts {
    QString type;
    QString style;
};
TToolTexts PositionTexts(CLanguage* language, int32_t type, int32_t style, const NTool* tool);

}  // namespace NToolChoices
