#pragma once
// The message catalogue as constant tables, generated at build time from catalogue.tsv. The
// texts are UTF-8, live for the whole program and are referred to, never copied.

#include <cstddef>
#include <cstdint>

namespace NCatalogueData {

struct NSeverityRow {
    int32_t code;
    // -1 error, -2 warning, -3 information, -4 question
    int32_t severity;
};

struct NTextRow {
    // 0 English, 1 French, 2 German, 3 Italian, 4 Spanish, 5 Portuguese, 6 Chinese, 7 Korean
    int32_t language;
    int32_t code;
    // 0 the title, 1 the text
    int32_t kind;
    const char* text;
};

extern const NSeverityRow kSeverities[];
extern const size_t kSeverityCount;
extern const NTextRow kTexts[];
extern const size_t kTextCount;

}  // namespace NCatalogueData
