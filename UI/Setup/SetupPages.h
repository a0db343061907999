#pragma once
// The row tables of the setup screen's pages, in the order the screen registers them (which is
// also the order of the up and down keys), the pages' columns, and the screen's numbers for its
// working copies and its rows' changes. The Preferences and Automation pages' tables stand in
// SetupPreferenceRows.cpp, the Settings and Comm / Password pages' in SetupSettingRows.cpp.

#include <span>
#include <vector>

#include "UI/Items/SettingRows.h"

namespace NSetupPages {

// The pages, in the order of their tabs.
enum TPage : int { kPreferencesPage, kSettingsPage, kCommPage, kAutomationPage };

// The widgets rows stand on: the four pages and the two group boxes of the Comm / Password page.
enum TPanel : int8_t { kPreferences, kSettings, kCommunications, kAutomation, kPassword };

// A value the screen holds in place of a setting of the settings object (TSettingRow::copy).
struct TCopy {
    enum : NSettingRows::TCopyId {
        None = NSettingRows::kNoCopy,
        PivotClampArm,
        ChuckType,
        ClampType,
        CLoadingPosition,
        // Bound through a pointer the host rows move between two settings.
        DevicePort,
        HostAddress,
    };
};

// What a row's change callback does (TSettingRow::change); the screen answers each.
struct TChange {
    enum : NSettingRows::TChangeId {
        None = NSettingRows::kNoChange,
        PivotClampArm,
        CentralVacuum,
        Block180Offset,
        Automation,
        EdgeAngle,
        GrooveAngle,
        RimlessAngle,
        Language,
        HostPort,
        HostConnection,
        ChuckType,
        ClampType,
        DisplayMessages,
    };
};

// The Preferences page's rows up to the Automation row; its rows after it.
std::span<const NSettingRows::TSettingRow> PreferencesRowsToAutomation();
std::span<const NSettingRows::TSettingRow> PreferencesRowsAfterAutomation();
std::span<const NSettingRows::TSettingRow> AutomationRows();
std::span<const NSettingRows::TSettingRow> SettingsRows();
std::span<const NSettingRows::TSettingRow> HostRows();
std::span<const NSettingRows::TSettingRow> ProtectRows();

// The columns of each panel, by TPanel.
std::vector<std::vector<NSettingRows::TColumn>> Columns();

}  // namespace NSetupPages
