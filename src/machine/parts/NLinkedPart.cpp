#include "src/machine/parts/NLinkedPart.h"

NLinkedPart::NLinkedPart(BnrInterface* link, const char* logName) : mLink(link), mLog(logName) {}

NLinkedPart::~NLinkedPart() {
    Unwatch();
}

void NLinkedPart::Unwatch() {
    if (mLink != nullptr) {
        for (const int32_t state : mWatched) {
            mLink->ClearStateObserver(state, this);
        }
    }
    mWatched.clear();
}

void NLinkedPart::Watch(int32_t state) {
    if (mLink == nullptr) {
        return;
    }
    mLink->SetStateObserver(state, this);
    mWatched.push_back(state);
}
