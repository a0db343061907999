#pragma once
// The host link's process-wide state as the DCS targets need it: its files under the target's
// data folder and the CRC flag on (so merged records carry their CRC line). The one place to
// follow when that state moves.

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "Comm/DCSParse/DcsServices.h"
#include "fuzz/FuzzSupport.h"

namespace fuzzsupport {

inline void PrepareHostLink() {
    static const bool ready = [] {
        DcsServices::Instance().SetDataFolder(DataFolder());
        DcsSetCrcFlag(true);
        return true;
    }();
    (void)ready;
}

// Takes the records a parse queued, so the queue does not grow from one input to the next.
inline void DropParsedRecords() {
    while (DcsRecordQueue::Instance().PopFront()) {
    }
}

}  // namespace fuzzsupport
