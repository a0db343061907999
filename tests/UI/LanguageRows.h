#pragma once
// The languages of the built-in tables as data rows of a QtTest function, so every layout check
// walks the same languages in the same order.

#include <QString>
#include <QTest>

namespace uitest {

struct TLanguageRow {
    const char* name;  // the row's name in the test's output
    int id;            // the language manager's id
    const char* tag;   // a short name for file names
};

// English first, then every language with a table of its own.
inline constexpr TLanguageRow kLanguageRows[] = {
    {"English", 0, "en"}, {"Chinese", 6, "zh"},    {"French", 1, "fr"},  {"German", 2, "de"},
    {"Italian", 3, "it"}, {"Portuguese", 5, "pt"}, {"Spanish", 4, "es"},
};

// The columns `language` (int, the id) and `tag` (QString), with one row per language; English
// only when asked for.
inline void AddLanguageRows(bool withEnglish = true) {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tag");
    for (const TLanguageRow& row : kLanguageRows) {
        if (withEnglish || row.id != 0) {
            QTest::newRow(row.name) << row.id << QString(row.tag);
        }
    }
}

}  // namespace uitest
