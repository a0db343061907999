#pragma once
// Three small rules of the job screen around a running cycle: the answers it gives the edging
// cycle's lens-check questions itself when nobody stands at the machine, whether the automatic
// start presses Start, and the feed-rate override's text.
//
// GUI thread of the job screen; the flags an answer raises are read by the cycle's thread after
// the caller resumes it.

#include <cstdint>
#include <optional>
#include <string>

// What an answer may do to the edging cycle.
class TQuestionCycle {
public:
    virtual ~TQuestionCycle() = default;
    virtual void Stop() = 0;
    // Leave out the groove, or the safety bevel, where the edge is thin.
    virtual void SetDontGrooveThinEdge() = 0;
    virtual void SetDontSafetyBevelThinEdge() = 0;
};

struct TAnswerSettings {
    bool AlwaysReprobeSmaller = false;
    bool DontGrooveThinEdge = false;
    bool DontSafetyBevelThinEdge = false;
};

// Answers a lens-check question (code 3 to 16) for the operator; nothing without a cycle and for
// any other code. The caller resumes the cycle afterwards.
void AnswerCycleQuestion(uint32_t code, TQuestionCycle* cycle, const TAnswerSettings& settings);

// Whether the automatic start presses Start: the screen shows and nothing runs (the automation
// when the setting "Automation" is on, else a cycle).
bool ShouldAutoStart(bool showing, int32_t automation, bool automationRunning, bool cycleRunning);

// The feed-rate field's text ("85%") below 100 percent; none (the field hidden) at 100 or more.
std::optional<std::string> FeedRateText(int32_t percent);
