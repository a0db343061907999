#pragma once
// What the material screen's parts share: the screen's items and the item that holds the key focus
// (TScreenItems), and the material and tool on display. The form owns it and hands it to each
// part.
#include <QPushButton>
#include <QRect>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/ScreenItems.h"

class NMaterial;
class NTool;

struct TMaterialSelection : TScreenItems {
    NMaterial* material = nullptr;
    NTool* tool = nullptr;
    // A rename through the on-screen keyboard is under way.
    bool editingName = false;
};

// A push button of the screen on `owner` at `where`, out of the key focus, with its caption item
// `key` among the screen's items.
inline QPushButton* AddMaterialButton(TMaterialSelection& selection, QWidget* owner,
                                      const char* name, const char* caption, const char* key,
                                      QRect where) {
    auto* made = new QPushButton(caption, owner);
    made->setObjectName(name);
    made->setGeometry(where);
    made->setFocusPolicy(Qt::NoFocus);
    selection.Add<CButtonItem>(key, made);
    return made;
}
