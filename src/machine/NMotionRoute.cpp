/*
 * Turns the program writers' calls into steps and passes each through the stages in the order they
 * were added. Send stamps a step with the route's position, feed and mode as they stand before it,
 * and its callers change that state only afterwards. A throwing stage therefore leaves the state
 * unchanged, while a stage that answers false stops the step but lets the state advance. A
 * checking stage has to be added ahead of a writing one to keep refused moves out of the file.
 */
#include "src/machine/NMotionRoute.h"

#include <algorithm>
#include <cmath>

#include "src/utils/core/NFormat.h"

std::string FormatNcLine(const NMotionStep& step) {
    using Kind = NMotionStep::Kind;
    const NCS_AxisPosition& p = step.to;
    switch (step.kind) {
        case Kind::kFeed:
            return NUtils::FormatC("F%0.3f", step.value);
        case Kind::kInverseTimeOn:
            return "G93";
        case Kind::kInverseTimeOff:
            return "G94";
        case Kind::kSetPosition:
            return NUtils::FormatC("G92 X%0.3f Y%0.3f Z%0.3f A%0.3f C%0.3f", p.mX, p.mY, p.mZ, p.mB,
                                   p.mC);
        case Kind::kSpindle:
            return NUtils::FormatC("S%f", step.value);
        case Kind::kMCode:
            return NUtils::FormatC("M%d", static_cast<int>(step.value));
        case Kind::kEnd:
            return "M30";
        case Kind::kMove:
            break;
    }
    // A mask without a case of its own, such as 5 for X and Z, gets the line with all five axes,
    // so the position must hold valid values for the axes outside the mask too.
    switch (step.axisMask) {
        case 1:
            return NUtils::FormatC("G01 X%0.3f F%0.3f", p.mX, step.feed);
        case 2:
            return NUtils::FormatC("G01 Y%0.3f F%0.3f", p.mY, step.feed);
        case 3:
            return NUtils::FormatC("G01 X%0.3f Y%0.3f  F%0.3f", p.mX, p.mY, step.feed);
        case 4:
            return NUtils::FormatC("G01 Z%0.3f F%0.3f", p.mZ, step.feed);
        case 8:
            return NUtils::FormatC("G01 B%0.3f F%0.3f", p.mB, step.feed);
        case 16:
            return NUtils::FormatC("G01 C%0.3f F%0.3f", p.mC, step.feed);
        default:
            return NUtils::FormatC("G01 X%0.6f Y%0.6f Z%0.6f A%0.6f C%0.6f F%0.3f", p.mX, p.mY,
                                   p.mZ, p.mB, p.mC, step.feed);
    }
}

void NMotionRoute::Send(NMotionStep step) {
    step.from = mLastPosition;
    step.feed = mFeed;
    step.inverseTime = mInverseTime;
    for (NMotionStage* stage : mStages) {
        if (!stage->Take(step)) {
            return;
        }
    }
}

void NMotionRoute::Feed(double value) {
    if (mInverseTime) {
        // 0.5 s gives 120; 0.0001 s would give 600000 and is capped, and a zero time takes the cap
        // instead of dividing by zero. No step is sent here.
        mFeed = value != 0.0 ? std::min(60.0 / value, 100000.0) : 100000.0;
        return;
    }
    // 0.2 is raised to 1 and sent as 60; 25 is sent as 1500.
    const double feed = value < 1.0 ? 1.0 : value;
    NMotionStep step;
    step.kind = NMotionStep::Kind::kFeed;
    step.value = feed * 60.0;
    Send(step);
    mFeed = feed * 60.0;
}

void NMotionRoute::InverseTime(bool on) {
    NMotionStep step;
    step.kind = on ? NMotionStep::Kind::kInverseTimeOn : NMotionStep::Kind::kInverseTimeOff;
    Send(step);
    // The stored feed is not converted, so Feed has to be called before the next move: 1500 units
    // per minute would otherwise be read as a segment of 60 / 1500 = 0.04 s.
    mInverseTime = on;
}

void NMotionRoute::SetPosition(const NCS_AxisPosition& position) {
    NMotionStep step;
    step.kind = NMotionStep::Kind::kSetPosition;
    step.to = position;
    Send(step);
}

void NMotionRoute::Move(const NCS_AxisPosition& position, bool alwaysCheck, int32_t axisMask) {
    NMotionStep step;
    step.kind = NMotionStep::Kind::kMove;
    step.to = position;
    step.alwaysCheck = alwaysCheck;
    step.axisMask = axisMask;
    Send(step);
    mLastPosition = position;
}

void NMotionRoute::Spindle(double rpm) {
    NMotionStep step;
    step.kind = NMotionStep::Kind::kSpindle;
    step.value = rpm;
    Send(step);
}

void NMotionRoute::MCode(int32_t code) {
    NMotionStep step;
    step.kind = NMotionStep::Kind::kMCode;
    step.value = code;
    Send(step);
}

void NMotionRoute::End() {
    NMotionStep step;
    step.kind = NMotionStep::Kind::kEnd;
    Send(step);
}

double NMotionTimeEstimate::MCodeSeconds(int32_t code) {
    switch (code) {
        case 204:
        case 205:
            return 0.0;
        case 209:
            return 2.0;
        default:
            return 5.0;
    }
}

// A move at feed 0 adds nothing, which avoids a division by zero. 10 units at 1500 per minute add
// 0.4 s; an inverse-time feed of 120 adds 0.5 s. Outside inverse-time mode a turn of B alone adds
// no time, as Distance leaves B out.
bool NMotionTimeEstimate::Take(const NMotionStep& step) {
    if (step.kind == NMotionStep::Kind::kMCode) {
        mSeconds += MCodeSeconds(static_cast<int32_t>(step.value));
    } else if (step.kind == NMotionStep::Kind::kMove && step.feed > 0.0) {
        // In inverse-time mode the F value is 60 / the segment's time; otherwise it is a feed
        // in units per minute.
        mSeconds +=
            step.inverseTime
                ? 60.0 / step.feed
                : 60.0 * NCoordinateSystemPosition::Distance(step.to, step.from) / step.feed;
    }
    return true;
}

std::string NMotionTrace::GetText() const {
    std::string text;
    for (const NMotionStep& step : mSteps) {
        // FormatNcLine returns no line end, so it is added here, also after the last step.
        text += FormatNcLine(step) + "\n";
    }
    return text;
}
