#pragma once
// The registrations of one observer with the server link's polling thread, one per PLC state it
// watches. Clear (also run by the destructor) removes each registration that still holds this
// observer and returns once no update of it runs, so the observer may be torn down afterwards.

#include <cstdint>
#include <vector>

#include "src/machine/BnrInterface.h"

class NStateWatches {
public:
    NStateWatches(BnrInterface* link, NObserver* observer) : mLink(link), mObserver(observer) {}
    ~NStateWatches() { Clear(); }
    NStateWatches(const NStateWatches&) = delete;
    NStateWatches& operator=(const NStateWatches&) = delete;

    void Watch(int32_t state) {
        if (mLink == nullptr) {
            return;
        }
        mLink->SetStateObserver(state, mObserver);
        mWatched.push_back(state);
    }
    void Clear() {
        if (mLink != nullptr) {
            for (const int32_t state : mWatched) {
                mLink->ClearStateObserver(state, mObserver);
            }
        }
        mWatched.clear();
    }

private:
    BnrInterface* const mLink;
    NObserver* const mObserver;
    std::vector<int32_t> mWatched;
};
