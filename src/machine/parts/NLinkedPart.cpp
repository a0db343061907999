/*
 * Ties a part's PLC watches to its lifetime, clearing them at the latest on destruction.
 */
#include "src/machine/parts/NLinkedPart.h"

NLinkedPart::NLinkedPart(BnrInterface* link, const char* logName)
    : mLink(link), mLog(logName), mWatches(link, this) {}

NLinkedPart::~NLinkedPart() {
    Unwatch();
}

void NLinkedPart::Unwatch() {
    mWatches.Clear();
}

void NLinkedPart::Watch(int32_t state) {
    mWatches.Watch(state);
}
