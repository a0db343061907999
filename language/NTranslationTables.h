#pragma once
// The built-in translation tables: one per language, each answering a lookup by section (a
// screen's short English name, "Tool Screen") and key (one control's text key,
// "FRM_TOOL_SCREEN") with its UTF-8 text, or with the empty text when it holds nothing for the
// pair, on which the control keeps its English text.
//
// The rows are constants generated at build time from language/*.tsv. A table is built from
// its rows on its language's first lookup, in row order, so a pair given twice answers its
// later text; building stores pointers to the rows and copies no string. Sections and keys
// compare without letter case, folding ASCII letters only. The English table stays empty: the
// screens carry their English texts themselves; so does the Korean one, whose texts are the
// error messages' only.
//
// Lookups and building run on the GUI thread only.

#include <cstdint>
#include <map>
#include <span>

namespace NTranslation {

// Less-than on two NUL-terminated strings that folds the letters a to z to upper case and
// compares the folded bytes as unsigned values.
struct classcomp {
    bool operator()(const char* a, const char* b) const;
};

// Key -> text of one section, and section -> its texts.
using SectionTexts = std::map<const char*, const char*, classcomp>;
using LanguageTable = std::map<const char*, SectionTexts, classcomp>;

struct TRow {
    const char* section;
    const char* key;
    const char* text;
};

// A table's lookup: section and key (never null) -> the text, valid until the program ends;
// never null, the empty text on a miss.
using LookupFunction = const char* (*)(const char* section, const char* key);

// Clears the flag first, then inserts every row in order; a later row of a pair replaces only
// the text of the earlier one.
void Build(LanguageTable& table, int32_t& needsBuilding, std::span<const TRow> rows);
// The stored text of the pair, or the empty text; inserts nothing.
const char* Find(const LanguageTable& table, const char* section, const char* key);

}  // namespace NTranslation

#define TARVO_TRANSLATION_UNIT(Name)                          \
    namespace Name {                                          \
    extern NTranslation::LanguageTable Table;                 \
    extern int32_t NeedsBuilding;                             \
    void BuildTable();                                        \
    const char* Lookup(const char* section, const char* key); \
    }

TARVO_TRANSLATION_UNIT(English)
TARVO_TRANSLATION_UNIT(Chinese)
TARVO_TRANSLATION_UNIT(French)
TARVO_TRANSLATION_UNIT(German)
TARVO_TRANSLATION_UNIT(Italian)
TARVO_TRANSLATION_UNIT(Portuguese)
TARVO_TRANSLATION_UNIT(Spanish)
TARVO_TRANSLATION_UNIT(Korean)

#undef TARVO_TRANSLATION_UNIT
