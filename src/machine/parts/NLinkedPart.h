#pragma once
// A part that works through the server link: it keeps the link (not owned), names its log
// source and registers itself as the polling thread's observer of the PLC states it watches.
// Reading a state and calling an action are inert without a link.
//
// Every concrete part calls Unwatch first thing in its destructor: the polling thread must be
// done with the part's update before any of the part is torn down.

#include <cstdint>
#include <string>
#include <vector>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NStateWatches.h"

class NLinkedPart : public NPart, public NObserver {
public:
    ~NLinkedPart() override;

    BnrInterface* GetLink() const { return mLink; }

protected:
    NLinkedPart(BnrInterface* link, const char* logName);

    // Without a link: logs the sentence (level 1) and fails the part with 1012 (PART_ERROR and
    // NException thrown). Answers normally when the link is there.
    template <typename E>
    void RequireLink(const char* sentence) {
        if (mLink == nullptr) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "%s", sentence);
            SetStateAndThrow(PART_ERROR, E(kNoServerLink, std::string()));
        }
    }
    // Registers the part as the observer of the state.
    void Watch(int32_t state);
    // Removes every registration; returns once no update of the part runs.
    void Unwatch();
    bool Read(int32_t state) const { return mLink != nullptr && mLink->ReadState(state); }
    void Act(int32_t action) const {
        if (mLink != nullptr) {
            mLink->CallAction(action);
        }
    }
    void SetTimer(int32_t timer, int32_t ms) const {
        if (mLink != nullptr) {
            mLink->SetTimer(timer, ms);
        }
    }

    BnrInterface* const mLink;
    NLogSource mLog;

private:
    NStateWatches mWatches;
};
