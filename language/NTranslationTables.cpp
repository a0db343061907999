/*
 * Fills and searches a two-level map of C strings, whose keys classcomp orders and matches by
 * their characters instead of their addresses.
 */
#include "language/NTranslationTables.h"

namespace NTranslation {

namespace {

const char kEmpty[] = "";

// Turns 'b' (98) into 'B' (66); the bytes of multi-byte UTF-8 characters pass unchanged.
unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

bool classcomp::operator()(const char* a, const char* b) const {
    for (;; ++a, ++b) {
        const unsigned char x = Folded(*a);
        const unsigned char y = Folded(*b);
        if (x != y) {
            return x < y;
        }
        // Both strings end here, so they are equal and neither is less, as std::map requires. A
        // mere prefix has already returned above, its NUL sorting first.
        if (x == 0) {
            return false;
        }
    }
}

void Build(LanguageTable& table, int32_t& needsBuilding, std::span<const TRow> rows) {
    needsBuilding = 0;
    for (const TRow& row : rows) {
        // emplace keeps the pointers of the pair's first row; the text is the latest row's.
        SectionTexts& texts = table.try_emplace(row.section).first->second;
        texts.try_emplace(row.key, nullptr).first->second = row.text;
    }
}

const char* Find(const LanguageTable& table, const char* section, const char* key) {
    const auto texts = table.find(section);
    if (texts == table.end()) {
        return kEmpty;
    }
    const auto text = texts->second.find(key);
    // Build stores a row's null text as it is; it reads as a miss here.
    return text == texts->second.end() || text->second == nullptr ? kEmpty : text->second;
}

}  // namespace NTranslation
