// The built-in translation tables: the lookup contract every language shares, and the rows
// that the tables must answer byte for byte.

#include "language/NTranslationTables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "src/utils/core/NSafeFormat.h"

namespace {

// Checks the per-language translation tables through their lookups, which take a section and a key
// and answer a text or "". A table maps each section to its own map of keys and texts, is filled
// by its first lookup and then stays for the whole process, so the tests share it. The ones that
// read a table directly look something up in it first, which lets them run alone or in another
// order. The sum of pairs over the sections, taken before and after a run of misses, shows growth
// that the number of sections alone would hide.
size_t PairCount(const NTranslation::LanguageTable& table) {
    size_t count = 0;
    for (const auto& [section, texts] : table) {
        count += texts.size();
    }
    return count;
}

// Comparing the returned pointers with EXPECT_EQ asks for more than equal text: each spelling must
// reach the same stored entry, not a second row that happens to hold the same words.
TEST(TranslationTables, SectionsAndKeysMatchWithoutLetterCase) {
    const char* stored = Chinese::Lookup("Tool Screen", "FRM_TOOL_SCREEN");
    EXPECT_STREQ(stored, "工具屏幕");
    EXPECT_EQ(Chinese::Lookup("tool screen", "frm_tool_screen"), stored);
    EXPECT_EQ(Chinese::Lookup("TOOL SCREEN", "Frm_Tool_Screen"), stored);
    // Stored with mixed case, asked in upper case and in lower case.
    EXPECT_STREQ(Chinese::Lookup("Material Screen", "GBX_DRILLING"), "钻孔/研磨");
    EXPECT_STREQ(German::Lookup("material screen", "lst_spiral_method_stepping"), "Tipp-Betrieb");
    EXPECT_STREQ(French::Lookup("calibration screen", "str_x_position"), "X=%0.2f mm");
}

TEST(TranslationTables, AMissAnswersTheEmptyTextAndAddsNothing) {
    for (NTranslation::LookupFunction lookup :
         {&Chinese::Lookup, &French::Lookup, &German::Lookup, &Italian::Lookup, &Portuguese::Lookup,
          &Spanish::Lookup}) {
        // Without this, running the test alone would take the sizes below from an unbuilt Chinese
        // table, and the first miss would then fill it and look like growth. The pair itself does
        // not matter here, as looking up anything starts the building.
        lookup("Job Screen", "LST_DRILL_TYPE_NONE");  // built
    }
    struct TCase {
        const char* section;
        const char* key;
    };
    // The misses cover the two levels of the search: some fail at the section, others find the
    // section and fail at the key. "Calibration Screen" with "FRM_TOOL_SCREEN" proves that a key
    // found in one section is not searched for in the others.
    const TCase misses[] = {
        {"Calibration Screen", "FRM_TOOL_SCREEN"},  // the key of another section
        {"Tool Screen", "LBL_NO_SUCH_LABEL"},       // a section without that key
        {"No Such Screen", "FRM_TOOL_SCREEN"},
        {"Job Screen", "BTN_TOOL"},  // a pair outside every table
        {"", "FRM_TOOL_SCREEN"},
        {"Tool Screen", ""},
        {"", ""},
        {"Tool Screen ", "FRM_TOOL_SCREEN"},  // no trimming either
    };
    // Both sizes are needed. A lookup that inserted on a miss, as operator[] of a map does, would
    // add a section for "No Such Screen", but for "LBL_NO_SUCH_LABEL" it would add only a pair
    // inside the existing "Tool Screen".
    const size_t sections = Chinese::Table.size();
    const size_t pairs = PairCount(Chinese::Table);
    for (const TCase& miss : misses) {
        // Puts the pair into the message of each failed check in this pass of the loop, the German
        // and Spanish ones included, which print no pair of their own.
        SCOPED_TRACE(std::string(miss.section) + " / " + miss.key);
        const char* answer = Chinese::Lookup(miss.section, miss.key);
        // A miss must answer a real empty string, never null, so that callers can use the result
        // without testing it.
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "");
        EXPECT_STREQ(German::Lookup(miss.section, miss.key), "");
        EXPECT_STREQ(Spanish::Lookup(miss.section, miss.key), "");
    }
    EXPECT_EQ(Chinese::Table.size(), sections);
    EXPECT_EQ(PairCount(Chinese::Table), pairs);
}

// This test changes the French table that the other tests use too. The rebuild at its end puts the
// removed section back, so leaving that step out would make later French lookups in "Setup Screen"
// fail.
TEST(TranslationTables, ATableIsBuiltOnceOnItsFirstLookup) {
    const char* first = French::Lookup("Setup Screen", "LST_LANG_FRENCH");
    EXPECT_STREQ(first, "Français");
    // The flag drops to 0 once the table is built, and the next lookup reads it to decide that
    // only a search is needed.
    EXPECT_EQ(French::NeedsBuilding, 0);
    EXPECT_EQ(French::Lookup("Setup Screen", "LST_LANG_FRENCH"), first);

    // A later lookup only searches: a section taken out stays out...
    French::Table.erase("Setup Screen");
    // The lookup answers "" because the flag is still 0: the decision to build rests on the flag,
    // not on what the table holds.
    EXPECT_STREQ(French::Lookup("Setup Screen", "LST_LANG_FRENCH"), "");
    // ...until the table is built again, which answers the very same text.
    French::NeedsBuilding = 1;
    // The same address after a rebuild shows that the table stores pointers to texts that live
    // outside it. That is also why the pointer kept from the first lookup outlasts the erased
    // section.
    EXPECT_EQ(French::Lookup("Setup Screen", "LST_LANG_FRENCH"), first);
    EXPECT_EQ(French::NeedsBuilding, 0);
}

// A language without rows must still behave like the others: its lookup runs, marks the table as
// built and answers "" for whatever is asked.
TEST(TranslationTables, EnglishAndKoreanHoldNothing) {
    struct TEmpty {
        NTranslation::LookupFunction lookup;
        // The table and the flag are held by reference because both are read after the lookups. A
        // copy made here would keep the state from before the first lookup, when the table may not
        // have been built yet.
        const NTranslation::LanguageTable& table;
        const int32_t& needsBuilding;
    };
    const TEmpty empties[] = {{&English::Lookup, English::Table, English::NeedsBuilding},
                              {&Korean::Lookup, Korean::Table, Korean::NeedsBuilding}};
    for (const TEmpty& empty : empties) {
        // Pairs the other tables hold among them.
        for (const char* key : {"FRM_TOOL_SCREEN", "STR_FEED_RATE", "BTN_TOOL"}) {
            EXPECT_STREQ(empty.lookup("Tool Screen", key), "") << key;
        }
        EXPECT_STREQ(empty.lookup("Keypad", "BTN_0"), "");
        EXPECT_STREQ(empty.lookup("", ""), "");
        // An empty table counts as built as well, so emptiness must not be taken as the sign that
        // building is still due.
        EXPECT_EQ(empty.needsBuilding, 0);
        EXPECT_TRUE(empty.table.empty());
    }
}

// Build and Find are called directly on a local table and flag, so the rows can be chosen freely
// and no language's shared table is touched.
TEST(TranslationTables, BuildingLetsThePairsLastRowWin) {
    // Named arrays give each string an address of its own to compare with. They are static, so
    // they outlive the table that points at them.
    static const char kFirst[] = "first";
    static const char kSecond[] = "second";
    static const char kSection[] = "Material Screen";
    static const char kKey[] = "HNT_TAKE_OFF";
    // The first row creates "Material Screen" with one key, the second creates "Tool Screen", and
    // the third matches the first without regard to case and replaces only its text. That leaves 2
    // sections and 2 pairs from 3 rows.
    const NTranslation::TRow rows[] = {
        {kSection, kKey, kFirst},
        {"Tool Screen", "LBL_TYPE", "type"},
        {"MATERIAL SCREEN", "hnt_take_off", kSecond},
    };
    NTranslation::LanguageTable table;
    int32_t needsBuilding = 1;
    // Build takes the flag by reference and clears it itself, so a caller does not have to reset
    // it afterwards.
    NTranslation::Build(table, needsBuilding, rows);
    EXPECT_EQ(needsBuilding, 0);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(PairCount(table), 2u);
    // Compares addresses: the answer has to be the very pointer given in the third row, not an
    // equal copy.
    EXPECT_EQ(NTranslation::Find(table, "Material Screen", "HNT_TAKE_OFF"), kSecond);
    // The pair keeps the section and key of its first row; nothing was copied.
    const auto section = table.find("material screen");
    // Stops the test when the section is missing, because the lines below dereference the iterator
    // and the end of a map must not be dereferenced.
    ASSERT_NE(section, table.end());
    // Writing to an existing map entry leaves its key as it was, so the spelling stays "Material
    // Screen" although the winning row said "MATERIAL SCREEN". Since the map holds pointers to its
    // keys, the strings of the rows must live as long as the table.
    EXPECT_EQ(section->first, kSection);
    EXPECT_EQ(section->second.begin()->first, kKey);
}

// The maps rely on this order for both levels. Two names are the same key exactly when neither
// sorts before the other, so each equality is checked in both directions, and an order that said
// yes both ways would break the map.
TEST(TranslationTables, TheComparisonFoldsAsciiLettersOnly) {
    const NTranslation::classcomp less;
    EXPECT_FALSE(less("GBX_Drilling", "GBX_DRILLING"));
    EXPECT_FALSE(less("GBX_DRILLING", "GBX_Drilling"));
    // '_' (0x5F) lies between the upper- and lower-case letters: folded, "a" sorts before it.
    EXPECT_TRUE(less("Aa", "A_"));
    // Folding goes to upper case: 'a' becomes 0x41, below 0x5F. Folding to lower case would
    // compare 0x61 and turn both results around, which changes the order in which a table is
    // walked.
    EXPECT_FALSE(less("A_", "Aa"));
    // A name that is the beginning of another sorts first, so "ab" and "abc" stay two different
    // keys.
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_FALSE(less("abc", "ab"));
    // Bytes beyond ASCII compare unsigned and unfolded.
    EXPECT_TRUE(less("z", "\xc3\xa9"));
    // The two strings share the byte 0xC3 and differ in the second, 0xA9 against 0x89, so the
    // first is the greater. If accented letters were folded they would be equal, and the next
    // check would fail. Keys with such letters therefore have to be asked in their stored case.
    EXPECT_FALSE(less("\xc3\xa9", "\xc3\x89"));
    EXPECT_TRUE(less("\xc3\x89", "\xc3\xa9"));
}

// One expected answer. The language is used only in the failure message; the function pointer
// selects the table.
struct TQuoted {
    const char* language;
    NTranslation::LookupFunction lookup;
    const char* section;
    const char* key;
    const char* text;
};

// The rows favour texts that are easily damaged: a single space, trailing and doubled spaces, line
// breaks, quotes, accented and Chinese characters, and percent signs both single and doubled. Some
// keys appear in two sections with different texts, such as the Chinese "STR_FEED_RATE", so that
// answering from the wrong section is noticed.
const TQuoted kQuoted[] = {
    {"zh", &Chinese::Lookup, "Tool Screen", "FRM_TOOL_SCREEN", "工具屏幕"},
    {"zh", &Chinese::Lookup, "Job Screen", "FRM_JOB_SCREEN", "作业屏幕"},
    {"zh", &Chinese::Lookup, "Calibration Screen", "STR_FEED_RATE", "输送：%d%%"},
    {"zh", &Chinese::Lookup, "Tool Screen", "STR_FEED_RATE", "进给：%d%%"},
    {"zh", &Chinese::Lookup, "Material Screen", "GBX_DRILLING", "钻孔/研磨"},
    {"zh", &Chinese::Lookup, "Job Screen", "LST_DRILL_TYPE_NONE", " "},
    {"zh", &Chinese::Lookup, "Keypad", "BTN_0", "0"},
    {"zh", &Chinese::Lookup, "Job Screen", "LST_MILL_DIA_3_8in", "3/8\""},
    {"zh", &Chinese::Lookup, "Busy Box", "LBL_PLEASE_WAIT", "!!! 请等待!!! "},
    {"zh", &Chinese::Lookup, "Job Screen", "STR_CYCLE_TIME", "循环时间：%d:%02d"},
    {"zh", &Chinese::Lookup, "Material Screen", "HNT_COOLING_METHOD",
     "冷却方法\n循环用冷却方法。可能的值是“空气”、“喷雾器”或“无”。"},
    {"zh", &Chinese::Lookup, "Calibration Screen", "BTN_JOB", "作业"},
    {"zh", &Chinese::Lookup, "Tool Screen", "BTN_JOB", "工件"},
    {"zh", &Chinese::Lookup, "Calibration Screen", "BTN_CALIBRATION", "校准"},
    {"zh", &Chinese::Lookup, "Tool Screen", "BTN_CALIBRATION", "校正"},
    {"fr", &French::Lookup, "Calibration Screen", "STR_X_POSITION", "X=%0.2f mm"},
    {"fr", &French::Lookup, "Calibration Screen", "STR_C_POSITION", "C=%0.2f\u00ba"},
    {"fr", &French::Lookup, "Maintenance Screen", "STR_PERCENT_OF_CYCLE", "% de cycles"},
    {"fr", &French::Lookup, "Tool Screen", "LBL_DEFAULT_TOOL", "* outil par défaut"},
    {"fr", &French::Lookup, "Job Screen", "LST_DRILL_TYPE_NONE", " "},
    {"fr", &French::Lookup, "Setup Screen", "LST_LANG_FRENCH", "Français"},
    {"fr", &French::Lookup, "Calibration Screen", "LBL_PROBE_XY", "X && Y du palpeur de mesure"},
    {"fr", &French::Lookup, "Material Screen", "STR_OUT_OF_RANGE_MSG",
     "Cette valeur est en dehors de la plage autorisée.\n\nValeur actuelle :  %%0.%df\n\n"
     "Valeur minimale:  %%0.%df\n\nValeur maximale:  %%0.%df\n\nVeuillez vérifier la valeur "
     "saisie."},
    {"de", &German::Lookup, "Calibration Screen", "STR_X_POSITION", "X=%0.2f mm"},
    {"de", &German::Lookup, "Tool Screen", "STR_X_POSITION", "X=%0.2f mm"},
    {"de", &German::Lookup, "Job Screen", "STR_CYCLE_TIME", "Zykluszeit: %d:%02d"},
    {"de", &German::Lookup, "Tool Screen", "LBL_DEFAULT_TOOL", "* Standard-Werkzeug"},
    {"de", &German::Lookup, "Job Screen", "LST_DRILL_TYPE_NONE", " "},
    {"de", &German::Lookup, "Maintenance Screen", "STR_PERCENT_OF_CYCLE", "% der Zyklen"},
    {"de", &German::Lookup, "Keypad", "BTN_PERIOD", "."},
    {"de", &German::Lookup, "Calibration Screen", "STR_FEED_RATE", "Vorschub %d%%"},
    {"de", &German::Lookup, "Tool Screen", "STR_FEED_RATE", "Vorschub: %d%%"},
    {"de", &German::Lookup, "Material Screen", "STR_OUT_OF_RANGE_MSG",
     "Der Wert liegt außerhalb des zulässigen Bereichs.\nAktueller Wert: %%0.%df\n"
     "Mindestwert: %%0.%df\nHöchstwert: %%0.%df\nBitte überprüfen Sie den eingegebenen Wert."},
    {"it", &Italian::Lookup, "Keypad", "BTN_ENTER", "Inserisci"},
    {"pt", &Portuguese::Lookup, "Keypad", "BTN_ENTER", "Enter"},
    {"es", &Spanish::Lookup, "Keypad", "BTN_ENTER", "Intro"},
    {"it", &Italian::Lookup, "keypad", "btn_plus_minus", "+/-"},
    {"it", &Italian::Lookup, "Password Form", "MSG_INVALID_PASSWORD",
     "Pwd non valida.\nInserita pwd non valida.\nReinserire password."},
    {"pt", &Portuguese::Lookup, "Password Form", "STR_CODE", "Código: %s"},
    {"pt", &Portuguese::Lookup, "Password Form", "STR_ENTER_CALIBRATION_PASSWORD",
     "Introd.password  calib. p. continuar."},
    {"it", &Italian::Lookup, "Shutdown", "FRM_SHUTDOWN", "Arresto"},
    {"it", &Italian::Lookup, "Shutdown", "BTN_SHUTDOWN", "Arresto"},
    {"it", &Italian::Lookup, "Busy Box", "LBL_PLEASE_WAIT", "!!! Attendere !!!"},
    {"es", &Spanish::Lookup, "Busy Box", "LBL_PLEASE_WAIT", "¡¡¡Por favor, espere!!!"},
    {"pt", &Portuguese::Lookup, "Communications Log", "BTN_OK", "OK"},
    {"es", &Spanish::Lookup, "Communications Log", "BTN_OK", "Aceptar"},
    {"pt", &Portuguese::Lookup, "Splash Screen", "FRM_SPLASH_SCREEN", "Écran projeção"},
    {"pt", &Portuguese::Lookup, "Spindle Ref To Chuck", "HLP_X_MEASUREMENT",
     "Medida X \nIntroduza a medida X como indicado no desenho.\n\nIsto será usado para definir "
     "automaticamente os parâmetros de ciclo."},
    {"it", &Italian::Lookup, "spindle ref to chuck", "lbl_y_measurement", "Misura Y"},
    {"es", &Spanish::Lookup, "Spindle Warmup", "STR_TIME_REMAINING", "Restan %d:%02d"},
    {"it", &Italian::Lookup, "Select Frame", "MSG_DELETE_FRAME",
     "Eliminare montatura? \nSi desidera eliminare la montatura selezionata? \nUna volta "
     "eliminata, la montatura non può essere ripristinata."},
    {"pt", &Portuguese::Lookup, "LMATID", "LBL_INSTRUCTIONS",
     "O valor LMATID para CR-39 foi modificado.  Os valores LMATID no écran devem ser preenchidos "
     "automaticamente?"},
    {"it", &Italian::Lookup, "Add Material", "LBL_INSTRUCTIONS",
     "Selezionare materiale da usare per valori di default:"},
    {"es", &Spanish::Lookup, "Add Material", "BTN_OK", "Aceptar"},
};

TEST(TranslationTables, QuotedRowsAnswerByteForByte) {
    for (const TQuoted& row : kQuoted) {
        // EXPECT rather than ASSERT lets the loop go on, so one run lists every row that differs.
        EXPECT_STREQ(row.lookup(row.section, row.key), row.text)
            << row.language << ": " << row.section << " / " << row.key;
    }
}

}  // namespace

// The navigation words of the Italian, Portuguese and Spanish tables: each section its own
// abbreviation, asked in any letter case; Korean, the section "" and the start-up steps these
// tables leave out answer the empty text.
TEST(TranslationTables, ItalianPortugueseAndSpanishAnswerEachSectionsOwnText) {
    struct TCase {
        NTranslation::LookupFunction lookup;
        const char* section;
        const char* key;
        const char* text;
    };
    // "BTN_SETUP" is "Imp." on the Italian "Job Screen" but "Impostaz." on its "Calibration
    // Screen": texts must not be merged across sections even when they mean the same. The rows
    // with an empty text are expected misses.
    const TCase cases[] = {
        {&Italian::Lookup, "Job Screen", "BTN_SETUP", "Imp."},
        {&Italian::Lookup, "JOB SCREEN", "BTN_SETUP", "Imp."},
        {&Italian::Lookup, "job screen", "btn_setup", "Imp."},
        {&Italian::Lookup, "Calibration Screen", "BTN_SETUP", "Impostaz."},
        {&Italian::Lookup, "Diagnostics Screen", "BTN_DIAGNOSTICS", "Dialogo"},
        {&Italian::Lookup, "Calibration Screen", "BTN_DIAGNOSTICS", "Diag."},
        {&Italian::Lookup, "Maintenance Screen", "BTN_DIAGNOSTICS", "Diagn."},
        {&Portuguese::Lookup, "Setup Screen", "BTN_SETUP", "Config."},
        {&Portuguese::Lookup, "Tool Screen", "BTN_SETUP", "Conf."},
        {&Portuguese::Lookup, "Diagnostics Screen", "BTN_DIAGNOSTICS", "Diagnost."},
        {&Spanish::Lookup, "Maintenance Screen", "BTN_SETUP", "Configur."},
        {&Spanish::Lookup, "Frame Screen", "BTN_SETUP", "Conf."},
        {&Spanish::Lookup, "Frame Screen", "BTN_FRAME", "Montura"},
        {&Korean::Lookup, "Job Screen", "BTN_SETUP", ""},
        {&Korean::Lookup, "Keypad", "BTN_ENTER", ""},
        {&Italian::Lookup, "", "BTN_SETUP", ""},
        {&Portuguese::Lookup, "", "", ""},
        {&Italian::Lookup, "Splash Screen", "STR_INIT_MACHINE", ""},
    };
    for (const TCase& c : cases) {
        const char* answer = c.lookup(c.section, c.key);
        ASSERT_NE(answer, nullptr) << c.section << " / " << c.key;
        EXPECT_STREQ(answer, c.text) << c.section << " / " << c.key;
    }
}

// Every text of every table that is a format fills from values of its own conversions' kinds,
// the range messages' two passes included: nothing is read past a value or a text.
TEST(TranslationTables, EveryFormatFillsFromItsValues) {
    struct TLanguage {
        const char* name;
        NTranslation::LookupFunction lookup;
        // A reference to the live table: the array is made before the lookups that build the
        // tables, so a copy could be empty and the loop would check nothing.
        const NTranslation::LanguageTable& table;
    };
    const TLanguage languages[] = {
        {"zh", &Chinese::Lookup, Chinese::Table},       {"fr", &French::Lookup, French::Table},
        {"de", &German::Lookup, German::Table},         {"it", &Italian::Lookup, Italian::Table},
        {"pt", &Portuguese::Lookup, Portuguese::Table}, {"es", &Spanish::Lookup, Spanish::Table},
    };
    // Makes one value for each conversion, in the same order, choosing its type by the
    // conversion's last character: "%02d" ends in 'd' and gets an integer, "%0.2f" ends in 'f' and
    // gets a double. A conversion must not be empty, since back() needs a character.
    const auto valuesFor = [](const std::vector<std::string>& conversions) {
        std::vector<NReportArg> values;
        for (const std::string& c : conversions) {
            const char kind = c.back();
            if (kind == 's') {
                values.emplace_back(std::string("text"));
            } else if (kind == 'f') {
                values.emplace_back(12.5);
            } else if (kind == 'c') {
                values.emplace_back(int64_t{'A'});
            } else {
                // Integer conversions get 7. In the range messages this number becomes the
                // precision of the format made by the first pass.
                values.emplace_back(int64_t{7});
            }
        }
        return values;
    };
    // Counts the formats that were really filled, so that the test cannot pass by skipping every
    // text.
    size_t formats = 0;
    for (const TLanguage& language : languages) {
        // The loop below walks the map directly, and walking does not build it; this lookup does.
        language.lookup("Job Screen", "STR_CYCLE_TIME");  // built
        for (const auto& [section, texts] : language.table) {
            for (const auto& [key, text] : texts) {
                std::vector<std::string> conversions;
                // Plain texts and those that cannot be read as a format are passed over, since
                // there is nothing to fill in them.
                if (!NUtils::ListTextConversions(text, conversions) || conversions.empty()) {
                    continue;
                }
                ++formats;
                const std::string where = std::string(language.name) + ": " + section + " / " + key;
                NUtils::NSafeFormatResult filled =
                    NUtils::SafeFormatText(text, valuesFor(conversions));
                ASSERT_TRUE(filled.Ok()) << where << ": " << filled.error;
                // A text that holds "%%0.%df" is a format again after the first pass.
                if (NUtils::ListTextConversions(filled.text, conversions) && !conversions.empty() &&
                    std::string(text).find("%%0.%d") != std::string::npos) {
                    // The first pass turns "%%0.%df" into "%0.7f": the doubled percent sign
                    // becomes one and the 7 replaces "%d". The values are made anew from the
                    // conversions of that result, which now ask for a double instead of an
                    // integer.
                    filled = NUtils::SafeFormatText(filled.text, valuesFor(conversions));
                    ASSERT_TRUE(filled.Ok()) << where << " (second pass): " << filled.error;
                    // 12.5 printed by "%0.7f" gives "12.5000000", which contains "12.50". This
                    // shows that the number itself arrived in the message, beyond the formatting
                    // having reported no error.
                    EXPECT_NE(filled.text.find("12.50"), std::string::npos) << where;
                }
            }
        }
    }
    EXPECT_GT(formats, 0U);
}

// Pairs the Chinese, French and German tables hold that the Italian, Portuguese and Spanish ones
// leave out: their items keep the English text.
TEST(TranslationTables, ItalianPortugueseAndSpanishLeaveOutTheirAbsentPairs) {
    const std::pair<const char*, const char*> absent[] = {
        {"Splash Screen", "STR_INIT_MACHINE"},
        {"Splash Screen", "STR_STARTING_UI"},
        {"Restore Backup", "MSG_UNABLE_TO_LOAD_DLL"},
    };
    for (const auto& [section, key] : absent) {
        // The German table must hold the pair first. Otherwise a misspelled section or key would
        // also answer "" below, and the test would pass without proving anything.
        ASSERT_STRNE(German::Lookup(section, key), "") << key;
        for (NTranslation::LookupFunction lookup :
             {&Italian::Lookup, &Portuguese::Lookup, &Spanish::Lookup}) {
            EXPECT_STREQ(lookup(section, key), "") << section << " / " << key;
        }
    }
    // The same key in two sections of these tables: each section's own text.
    EXPECT_STRNE(Spanish::Lookup("Update Software", "LBL_INSTRUCTIONS"),
                 Spanish::Lookup("Restore Backup", "LBL_INSTRUCTIONS"));
    EXPECT_STREQ(Spanish::Lookup("Update Software", "BTN_CANCEL"), "Cancelar");
}
