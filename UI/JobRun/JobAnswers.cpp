/*
 * Settles without a dialog what a lens-check question does to the edging cycle, whether an
 * unattended Start is due and when a feed-rate text appears; it keeps no state and leaves resuming
 * to the caller.
 */
#include "UI/JobRun/JobAnswers.h"

void AnswerCycleQuestion(uint32_t code, TQuestionCycle* cycle, const TAnswerSettings& settings) {
    if (cycle == nullptr) {
        return;
    }
    switch (code) {
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
            cycle->Stop();
            break;
        // With the setting on, no call is made, so the cycle goes on once the caller resumes it.
        case 12:
            if (!settings.AlwaysReprobeSmaller) {
                cycle->Stop();
            }
            break;
        case 15:
            if (settings.DontGrooveThinEdge) {
                cycle->SetDontGrooveThinEdge();
            } else {
                cycle->Stop();
            }
            break;
        case 16:
            if (settings.DontSafetyBevelThinEdge) {
                cycle->SetDontSafetyBevelThinEdge();
            } else {
                cycle->Stop();
            }
            break;
        default:  // 11 and every code outside 3 to 16: the cycle goes on
            break;
    }
}

bool ShouldAutoStart(bool showing, int32_t automation, bool automationRunning, bool cycleRunning) {
    if (!showing) {
        return false;
    }
    // The other mode's flag is ignored: with automation 1, a running cycle alone does not hold the
    // start back.
    return automation != 0 ? !automationRunning : !cycleRunning;
}

std::optional<std::string> FeedRateText(int32_t percent) {
    if (percent >= 100) {
        return std::nullopt;
    }
    return std::to_string(percent) + "%";
}
