#pragma once
// What the maintenance screen's parts share: the screen's items in their order (the key focus
// walks them, the translation exports them) and the item that holds the key focus. The form owns
// it and hands it to each part.
#include <string>
#include <utility>

#include "UI/Items/Textitemunit.h"

struct TMaintenanceItems {
    // Makes an item and appends it to the screen's items (which own it).
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        items.push_back(item);
        return item;
    }
    // The item of a key; null: none.
    CTextItem* Find(const std::string& key) const {
        for (CTextItem* item : items) {
            if (item != nullptr && item->GetKey() == key) {
                return item;
            }
        }
        return nullptr;
    }

    TItemList items;
    CTextItem* current = nullptr;
    int currentIndex = -1;
};
