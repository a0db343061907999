#pragma once
// What the job screen's cycle side shares between its files: the log's source and levels, the
// boxes' buttons, the tower lights and the cycle's hints it reacts to.

#include <QString>
#include <string>
#include <vector>

#include "UI/Items/MessageItems.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSafeFormat.h"

namespace NJobCycleCodes {

inline constexpr const char* kSource = "UI\\JobScreen";
// Log levels: what the operator did, and the screen's own trace.
inline constexpr int kUserLevel = 3;
inline constexpr int kEventLevel = 5;
inline constexpr int kDebugLevel = 7;
// Box buttons.
inline constexpr uint32_t kOkButton = 0;
inline constexpr uint32_t kOkCancelButtons = 1;
inline constexpr uint32_t kYesNoButtons = 4;
// Tower lights.
inline constexpr int32_t kRedLight = 0;
// "An unknown cycle error has occurred [%d]."
inline constexpr int32_t kUnknownCycleError = 6000;
inline constexpr int32_t kGreenLight = 2;
// The cycle's hints the screen reacts to.
inline constexpr NHint kFinishedHint = 6;
inline constexpr NHint kQuestionHint = 2001;
inline constexpr NHint kPausedHint = 2002;
inline constexpr NHint kToolPathErrorHint = 2003;
inline constexpr NHint kProbeTestHint = 2004;

// The screen's texts may be translations: their conversions are filled only through the checked
// formatter.
inline std::string FormatTexts(const std::string& format, std::vector<NReportArg> args) {
    return NUtils::SafeFormatText(format, args).text;
}

// The text of the screen's item (its translation, or its English where the translation cannot
// take the values) filled from `args`; without the item, the English `format`.
inline QString FormatItemText(const CTextItem* item, const std::string& format,
                              const std::vector<NReportArg>& args) {
    if (const auto* text = dynamic_cast<const CStringItem*>(item)) {
        return text->Format(args);
    }
    return QString::fromStdString(NUtils::SafeFormatText(format, args).text);
}

// The shown text of the screen's item; without the item, the English `text`.
inline QString ItemText(const CTextItem* item, const std::string& text) {
    if (const auto* shown = dynamic_cast<const CStringItem*>(item)) {
        return shown->GetText();
    }
    return QString::fromStdString(text);
}

}  // namespace NJobCycleCodes
