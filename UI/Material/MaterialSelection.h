#pragma once
// What the material screen's parts share: the screen's items in their order (the key focus walks
// them, the translation exports them), the item that holds the key focus, and the material and
// tool on display. The form owns it and hands it to each part.
#include <utility>

#include "UI/Items/Textitemunit.h"

class NMaterial;
class NTool;

struct TMaterialSelection {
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
    NMaterial* material = nullptr;
    NTool* tool = nullptr;
    // A rename through the on-screen keyboard is under way.
    bool editingName = false;
};
