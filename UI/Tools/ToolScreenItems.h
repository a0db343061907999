#pragma once
// What the tool screen's parts share: the screen's items in their order (the key focus walks
// them, the translation exports them) and the item that holds the key focus. The form owns it
// and hands it to each part.
#include <utility>

#include "UI/Items/Textitemunit.h"

struct TToolScreenItems {
    // Makes an item and appends it to the screen's items (which own it).
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        items.push_back(item);
        return item;
    }

    TItemList items;
    CTextItem* focused = nullptr;
    int focusedIndex = -1;
};
