#pragma once
// What the job screen's tool choice shares with its callers: the lookups that turn a host
// record's material codes into the catalogue's materials, and the material box that tells the
// screen when its list opens and closes.

#include <QComboBox>
#include <functional>
#include <utility>

#include "src/job/NEye.h"

class NListOfMaterials;

// Each map gives the material as the job holds it (material number - 1).
struct TMaterialLookups {
    // "Lmatid", "ARLmatid" and "ThickLmatid" truncated to whole numbers; on a shared code the
    // lower-numbered material wins.
    NEye::CodeMap byLmatid;
    NEye::CodeMap byARLmatid;
    NEye::CodeMap byThickLmatid;
    // ("Lmattype", "Cpid") of the materials whose "Lmattype" is not 0; on a shared pair the
    // higher-numbered material wins.
    NEye::TypeMap byTypeAndCpid;
};

// What a host record says of one eye's tools and lens, as the default tool candidates read it.
struct TToolRequest {
    // The record names the tool by holder position or by tool id.
    bool namesRoughingTool = false;
    bool namesFinishingTool = false;
    bool namesShelvingTool = false;
    // The record's shelving tool id is 0: no shelf wanted.
    bool noShelvingTool = false;
    // Either eye of the record carries trace points.
    bool traced = false;
    // The lens is polished; it has a front or a back safety bevel.
    bool polished = false;
    bool safetyBevel = false;
};

// The lookups of a material catalogue (empty without one).
TMaterialLookups BuildMaterialLookups(const NListOfMaterials* materials);

// The material drop-down list: a combo box that reports the opening and the closing of its
// list (a touch opens it; the keypad never does).
class TMaterialComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void SetPopupHooks(std::function<void()> dropDown, std::function<void()> closeUp) {
        mDropDown = std::move(dropDown);
        mCloseUp = std::move(closeUp);
    }
    void showPopup() override {
        if (mDropDown) {
            mDropDown();
        }
        mOpen = true;
        QComboBox::showPopup();
    }
    // Qt also hides a list that never opened (as its window goes); only a list that opened
    // closes up.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (mOpen) {
            mOpen = false;
            if (mCloseUp) {
                mCloseUp();
            }
        }
    }

private:
    bool mOpen = false;
    std::function<void()> mDropDown;
    std::function<void()> mCloseUp;
};
