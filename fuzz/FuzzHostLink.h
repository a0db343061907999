#pragma once
// The host-link context the DCS targets work in: its files under the target's data folder and
// the CRC flag on (so merged records carry their CRC line).

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "fuzz/FuzzSupport.h"

namespace fuzzsupport {

inline DcsContext& HostLink() {
    static DcsContext* context = [] {
        auto* made = new DcsContext;  // lives as long as the fuzzing process
        made->SetDataFolder(DataFolder());
        made->SetCrcFlag(true);
        return made;
    }();
    return *context;
}

// Takes the records a parse queued, so the queue does not grow from one input to the next.
inline void DropParsedRecords() {
    while (HostLink().Queue().PopFront()) {
    }
}

}  // namespace fuzzsupport
