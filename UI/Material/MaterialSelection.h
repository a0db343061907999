#pragma once
// What the material screen's parts share: the screen's items and the item that holds the key focus
// (TScreenItems), and the material and tool on display. The form owns it and hands it to each
// part.
#include <utility>

#include "UI/Items/ScreenItems.h"

class NMaterial;
class NTool;

struct TMaterialSelection : TScreenItems {
    NMaterial* material = nullptr;
    NTool* tool = nullptr;
    // A rename through the on-screen keyboard is under way.
    bool editingName = false;
};
