#pragma once
// The translated choices of a list: each entry a text item standing for an int value, gathered
// in a group that list and combo items show and search by value. A group never owns its
// entries; the screen's item list does.

#include <cstdint>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CListGroup;

class CListEntry : public CDisplayItem {
public:
    // Width and height from the control that shows the choice; added to the group when given.
    CListEntry(const std::string& key, const QString& english, int32_t value, CListGroup* group,
               QWidget* control);
    CListEntry(const std::string& key, const QString& english, int32_t value, CListGroup* group,
               int32_t width, int32_t height);

    int32_t GetValue() const { return mValue; }
    // The screens that offer installed tools write the tool's holder position here.
    void SetValue(int32_t value) { mValue = value; }
    const QString& GetText() const { return mShownText; }

    // An entry without English text writes no row.
    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;

private:
    int32_t mValue;
    QString mShownText;
    QString mSheetEnglish;
    QString mTranslation;
};

class CListGroup {
public:
    void Add(CListEntry* entry) { mEntries.push_back(entry); }
    // Forgets the entries; they stay alive.
    void Clear() { mEntries.clear(); }
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    CListEntry* GetEntry(int index) const { return mEntries.at(static_cast<size_t>(index)); }
    // The position of the first entry with that value, or -1.
    int IndexOfValue(int32_t value) const;

private:
    std::vector<CListEntry*> mEntries;
};
