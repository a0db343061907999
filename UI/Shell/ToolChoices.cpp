/*
 * Answers which tool types and styles can be chosen and which text stands for them. Two constant
 * tables are built on first use and never change, so the pointers from FindType and FindStyle stay
 * good while the program runs. The text functions look a code up and pass its choice through a
 * temporary list entry that the language translates. PositionTexts turns to the tool's own names
 * for a pair that IsListed refuses.
 */
#include "UI/Shell/ToolChoices.h"

#include <memory>

#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "src/materials/NTool.h"

namespace NToolChoices {

const std::vector<TChoice>& Types() {
    static const std::vector<TChoice> types = {
        {"LST_TOOL_NONE", "---", 0},
        {"LST_TOOL_CUTTER_20MM", "Cutter 20mm", NToolType::Cutter},
        {"LST_TOOL_POLISH_20MM", "Polish 20mm", NToolType::Polish},
        {"LST_TOOL_GROOVE", "Groove", NToolType::Groove},
        {"LST_TOOL_DRILL_MILL", "Drill/Mill", NToolType::DrillMill},
        {"LST_TOOL_MILL", "Mill", NToolType::Mill},
        {"LST_TOOL_SAFETY_BEVEL", "Safety Bevel", NToolType::SafetyBevel},
    };
    return types;
}

const std::vector<TStyleList>& StyleLists() {
    // A style code means something only together with its type: 2 is "Steep-Bend 1" for a cutter,
    // "Bevel SB.M" for a polishing wheel and "8.0 mm" for a groover. The entries do not follow the
    // codes (a cutter's run 0, 1, 4, 2, 3, 13, 14, 15), so a style has to be found by value, not
    // by position.
    static const std::vector<TStyleList> lists = {
        {NToolType::Cutter,
         {{"LST_CUTTER_NONE", "---", 0},
          {"LST_CUTTER_BEVEL", "Bevel", 1},
          {"LST_CUTTER_SHALLOW_BEVEL", "Shallow", 4},
          {"LST_CUTTER_STEEP_BEND_1", "Steep-Bend 1", 2},
          {"LST_CUTTER_STEEP_BEND_2", "Steep-Bend 2", 3},
          {"LST_CUTTER_TBEVEL", "T-Bevel", 13},
          {"LST_CUTTER_STRATUM_BLADE", "Stratum (PCD)", 14},
          {"LST_CUTTER_BEVEL_LONG_11mm", "Bevel Long \"11mm\"", 15}}},
        {NToolType::Polish,
         {{"LST_POLISH_NONE", "---", 0},
          {"LST_POLISH_BEVEL_SB_F", "Bevel SB.F", 1},
          {"LST_POLISH_BEVEL_SB_M", "Bevel SB.M", 2},
          {"LST_POLISH_STEEP_BEND_2", "Steep-Bend 2", 103},
          {"LST_POLISH_SHALLOW", "Shallow", 104}}},
        {NToolType::Groove,
         {{"LST_GROOVE_DIA_NONE", "---", 0},
          {"LST_GROOVE_DIA_8p0", "8.0 mm", 2},
          {"LST_GROOVE_DIA_8p0_Stratum", "Stratum", 3}}},
        {NToolType::DrillMill,
         {{"LST_DRILL_MILL_DIA_NONE", "---", 0}, {"LST_DRILL_MILL_DIA_1p0", "1.0 mm", 1}}},
        {NToolType::Mill,
         {{"LST_MILL_DIA_NONE", "---", 0},
          {"LST_MILL_DIA_1_8in_2Flute", "1/8\" (2 Flute)", 8},
          {"LST_MILL_DIA_1_8in_2Flute_Stratum", "1/8\" Stratum 2-Flute Mill", 11},
          {"LST_MILL_DIA_1_4in_2Flute", "1/4\" (2 Flute)", 2},
          {"LST_MILL_DIA_1_4in_2Flute_Stratum", "1/4\" Stratum 2-Flute Mill", 10}}},
        {NToolType::Corvan, {{"LST_CORVAN_NONE", "---", 0}, {"LST_CORVAN_BEVEL", "Bevel & SB", 1}}},
        {NToolType::SafetyBevel, {{"LST_SB_NONE", "---", 0}, {"LST_SB_STRATUM", "Stratum", 1}}},
    };
    return lists;
}

int StyleListOfType(int32_t type) {
    const std::vector<TStyleList>& lists = StyleLists();
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].type == type) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

const TChoice* FindIn(const std::vector<TChoice>& choices, int32_t value) {
    for (const TChoice& choice : choices) {
        if (choice.value == value) {
            return &choice;
        }
    }
    return nullptr;
}

QString Translated(CLanguage* language, const TChoice* choice) {
    if (choice == nullptr) {
        return QString();
    }
    auto entry = std::make_unique<CListEntry>(choice->key, QString::fromUtf8(choice->english),
                                              choice->value, nullptr, 0, 0);
    entry->SetSection(kSection);
    if (language != nullptr) {
        // The list holds a plain pointer and the unique_ptr stays the owner, so the entry has to
        // live until its text is read below.
        TItemList list{entry.get()};
        language->TranslateItems(kSection, list);
    }
    return entry->GetText();
}

}  // namespace

const TChoice* FindType(int32_t type) {
    return FindIn(Types(), type);
}

const TChoice* FindStyle(int32_t type, int32_t style) {
    const int list = StyleListOfType(type);
    // The -1 of a type without a list must be caught before the cast, which would turn it into a
    // huge index.
    return list < 0 ? nullptr : FindIn(StyleLists()[static_cast<size_t>(list)].styles, style);
}

bool IsListed(int32_t type, int32_t style) {
    if (FindType(type) == nullptr) {
        return false;
    }
    // Type 0 passes with any style. A cutter passes with style 0, its "---" entry, but not with
    // style 5. The Corvan type has a style list and still fails above, because Types() does not
    // hold it.
    return type == 0 || FindStyle(type, style) != nullptr;
}

QString TypeText(CLanguage* language, int32_t type) {
    return Translated(language, FindType(type));
}

QString StyleText(CLanguage* language, int32_t type, int32_t style) {
    return Translated(language, FindStyle(type, style));
}

TToolTexts PositionTexts(CLanguage* language, int32_t type, int32_t style, const NTool* tool) {
    // Without a tool, an unlisted pair gets whatever the tables hold: a cutter with style 5 gives
    // the cutter's type text and an empty style.
    if (IsListed(type, style) || tool == nullptr) {
        return {TypeText(language, type), StyleText(language, type, style)};
    }
    QString styleName = QString::fromStdString(tool->mProfileName.GetValue());
    if (styleName.endsWith('*')) {
        // At most one mark is taken off, so "A**" becomes "A*".
        styleName.chop(1);
    }
    return {QString::fromStdString(tool->mTypeName.GetValue()), styleName};
}

}  // namespace NToolChoices
