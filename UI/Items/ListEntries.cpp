/*
 * Gives each choice of a list its shown text and finds a choice by its value. An entry registers
 * itself with its group as a bare pointer, so it must outlive its use there or the group must be
 * cleared first. The English text stays apart from the shown one.
 */
#include "UI/Items/ListEntries.h"

#include <QWidget>

CListEntry::CListEntry(const std::string& key, const QString& english, int32_t value,
                       CListGroup* group, QWidget* control)
    : CListEntry(key, english, value, group, control != nullptr ? control->width() : 0,
                 control != nullptr ? control->height() : 0) {}

CListEntry::CListEntry(const std::string& key, const QString& english, int32_t value,
                       CListGroup* group, int32_t width, int32_t height)
    : mValue(value), mShownText(english), mSheetEnglish(english) {
    mKey = key;
    mWidth = width;
    mHeight = height;
    if (group != nullptr) {
        group->Add(this);
    }
}

void CListEntry::ExportTexts(CLanguage& language, int& row) {
    if (!mSheetEnglish.isEmpty()) {
        StandardExport(language, row, mSheetEnglish, mTranslation);
    }
}

void CListEntry::ImportTexts(CLanguage& language, int& row) {
    StandardImport(language, row, mShownText, mSheetEnglish, mTranslation);
}

// Translates from the kept English, not from the shown text, so a second change of language still
// finds its key. An empty lookup leaves the shown text alone.
void CListEntry::Translate(const TLookup& lookup) {
    if (lookup) {
        mShownText = StandardTranslate(lookup, mSheetEnglish, mTranslation);
    }
}

int CListGroup::IndexOfValue(int32_t value) const {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i]->GetValue() == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
