#pragma once
// The row tables of the setup screen's pages, in the order the screen registers them (which is
// also the order of the up and down keys), and the pages' columns.

#include <span>
#include <vector>

#include "UI/Setup/SetupRows.h"

namespace NSetupPages {

// The widgets rows stand on: the four pages and the two group boxes of the Comm / Password page.
enum TPanel : int8_t { kPreferences, kSettings, kCommunications, kAutomation, kPassword };

// The Preferences page's rows up to the Automation row; its rows after it.
std::span<const NSetupRows::TSettingRow> PreferencesRowsToAutomation();
std::span<const NSetupRows::TSettingRow> PreferencesRowsAfterAutomation();
std::span<const NSetupRows::TSettingRow> AutomationRows();
std::span<const NSetupRows::TSettingRow> SettingsRows();
std::span<const NSetupRows::TSettingRow> HostRows();
std::span<const NSetupRows::TSettingRow> ProtectRows();

// The columns of each panel, by TPanel.
std::vector<std::vector<NSetupRows::TColumn>> Columns();

}  // namespace NSetupPages
