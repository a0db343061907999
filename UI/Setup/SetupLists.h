#pragma once
// The setup screen's lists filled from the catalogue each time the screen shows: the default
// material, the safety-bevel tool and the carving tool. A tool list that finds its setting
// naming no tool of its kind shows the tool it takes in its place; the setting keeps the stored
// value until the operator chooses one.

#include <cstdint>
#include <memory>
#include <vector>

#include "UI/Items/SettingRows.h"

class CListEntry;
class NSetup;

class TSetupLists {
public:
    TSetupLists(NSetup& settings, const NSettingRows::TRowBuilder& rows);
    ~TSetupLists();

    // The three lists as the catalogue is now, before the rows load.
    void Fill();
    // The screen is left: the safety-bevel and carving settings go back to their stored values
    // where the operator did not choose another than the list took in their place.
    void KeepStoredTools();
    // The same for a save while the screen stays (before a hand-over): the lists still show
    // their own choice, and a later store of the rows is kept back in the same way.
    void KeepStoredToolsShown();

private:
    // A tool list's setting as stored before the list's own choice and as the list showed it.
    struct TListDefault {
        int32_t stored = 0;
        int32_t shown = 0;
        bool armed = false;
        void Found(int32_t value) {
            if (!armed) {
                stored = value;
                armed = true;
            }
        }
        void Shown(int32_t value) { shown = value; }
        void Keep(int32_t& setting, bool staying = false) {
            if (armed && setting == shown) {
                setting = stored;
            }
            armed = armed && staying;
        }
    };

    const NSettingRows::TBuiltRow* Row(const char* key) const { return mRows.Find(key); }
    // The default-material choices from the material catalogue, as it is now.
    void FillDefaultMaterialList();
    // The installed tools that can safety-bevel, and the installed mills for carving; each row
    // hides with too few to choose from.
    void FillSafetyBevelToolList();
    void FillCarvingToolList();

    NSetup& mSettings;
    const NSettingRows::TRowBuilder& mRows;
    // The choices of this showing (never translated: no item of the list).
    std::vector<std::unique_ptr<CListEntry>> mMaterialEntries;
    std::vector<std::unique_ptr<CListEntry>> mSafetyBevelEntries;
    std::vector<std::unique_ptr<CListEntry>> mCarvingEntries;
    // The safety-bevel tool's and the carving tool's.
    TListDefault mListDefaults[2];
};
