#pragma once
// What a screen's parts share of its items: the items in their order (the key focus walks them,
// the translation exports them) and the item that holds the key focus. The form owns it and
// hands it to each part.
#include <string>
#include <utility>

#include "UI/Items/Textitemunit.h"

struct TScreenItems {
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
    CTextItem* focused = nullptr;
    int focusedIndex = -1;
};
