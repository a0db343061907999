#pragma once
// The setup screen's strings and message boxes: one table, added to the screen's items in its
// order (the translation files follow it), each found again by its key.

#include <cstdint>
#include <map>
#include <string>

#include "UI/Items/Textitemunit.h"

class CMsgBox;
class CStringItem;

class TSetupTexts {
public:
    // Adds the strings and boxes to `items`; the versions panel's title fits `versionsWidth`.
    void Create(TItemList& items, int32_t versionsWidth);

    // Null for a key the table lacks.
    CMsgBox* Box(const std::string& key) const;
    CStringItem* String(const std::string& key) const;
    // Shows the box of the key with the given flags and answers the button pressed (0 for a key
    // the table lacks).
    int ShowBox(const std::string& key, uint32_t flags) const;

private:
    std::map<std::string, CMsgBox*> mBoxes;
    std::map<std::string, CStringItem*> mStrings;
};
