#pragma once
// The tool-detail dialog's value rows: each edits its box on the drawing, bound to the tool's
// number (`toolNumber`); its slot (TPlace::slot) is its place among the dialog's values (slot 1,
// the calibration to bevel, is made apart: its texts follow the tool's type). The rows below the
// drawing carry a caption of their own.

#include <span>

#include "UI/Items/SettingRows.h"

namespace NToolDetailRows {

std::span<const NSettingRows::TSettingRow> ValueRows();

// Whether a row's help ends with the note to leave its value to the support staff.
bool CarriesSupportNote(const NSettingRows::TSettingRow& row);

}  // namespace NToolDetailRows
