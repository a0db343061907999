// The layout of the rig's time page, as every process maps it (the shared time's own sources
// alone, SimTime.cpp and the files it split off, read and write it): its slots, the copy of the
// time base published for readers without the lock, and the values its fields take. A change of
// the layout changes kVersion.

#pragma once

#include <pthread.h>

#include <cstdint>
#include <limits>

#include "platform/simtime/SimTime.h"

namespace simtime::page {

constexpr uint32_t kMagic = 0x5354504bu;  // "KPTS"
constexpr uint32_t kVersion = 11;
constexpr int kSlots = 128;
constexpr int kNameBytes = 32;
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
static_assert(kNoDeadline == kUntilWoken);
// What a slot's blocked wait waits for (Awaiting).
constexpr int32_t kOtherThread = static_cast<int32_t>(Awaiting::kAnotherThread);
constexpr int32_t kSleep = static_cast<int32_t>(Awaiting::kTime);
constexpr int32_t kAnswer = static_cast<int32_t>(Awaiting::kAnswer);
// A slot whose thread is not in a blocked wait.
constexpr int64_t kNotBlocked = std::numeric_limits<int64_t>::min();

// What a slot stands for: a pacer, a thread declared part of the rig (RigThread, holds
// nothing), the wait of a thread that is neither, marked for auto-advance only (holds nothing;
// its end is not jumped past), or something in flight (InFlight: holds nothing; while its
// inFlight is set, no jump). An in-flight slot belongs to no thread (tid 0).
constexpr int32_t kPacerSlot = 0;
constexpr int32_t kRigThreadSlot = 1;
constexpr int32_t kWaitSlot = 2;
constexpr int32_t kInFlightSlot = 3;
// A pacer beats right before the wait for its next round: the first wait after a beat that ends
// within the pacer's deadline (and is not for an answer) is that wait, which only a stop ends
// early, and auto-advance counts it as a wait on the time. Slot::periodWait.
constexpr int32_t kPeriodNext = 1;
constexpr int32_t kInPeriodWait = 2;

// `pid`, `tid` and the page's `slotsUsed` are also read without the lock (to find whether a
// thread beats a pacer at all), so they are only ever written atomically.
struct Slot {
    int32_t pid;                 // 0: free
    int32_t passedOver;          // late beyond the hold limit: not waited for until its next beat
    int64_t deadline;            // simulated µs the time may not pass before the next beat
    int64_t lateSinceRealNs;     // when it first held the time back since its last beat; 0: never
    int64_t checkedRealNs;       // when its process was last looked for while it held the time
    int32_t tid;                 // the kernel's id of the thread that beats it
    int32_t awaiting;            // what its blocked wait waits for (Awaiting)
    int64_t allowance;           // µs its thread may be late after a wait's end
    int64_t blockedUntil;        // the end of the blocked wait its thread is in; kNotBlocked: none
    int64_t blockedSinceRealNs;  // when that wait began
    int32_t kind;                // kPacerSlot, kRigThreadSlot, kWaitSlot
    int32_t periodWait;          // kPeriodNext, kInPeriodWait or 0
    int32_t inFlight;            // an in-flight slot's mark (only ever accessed atomically: set
                                 // without the lock while auto-advance is off)
    char name[kNameBytes];
};

// What a reader needs to answer the time without the lock while no pacer holds it: a copy of
// the page's time base and of its earliest deadline, published by every holder of the lock as
// it lets go. `seq` is odd from the moment a holder takes the lock until it has published, so a
// reader that saw the same even `seq` before and after its look (and its reading of the real
// clock) saw the page as it stood at that reading. The fields are only ever accessed atomically.
struct Published {
    uint64_t seq;
    double scale;
    int64_t baseSimUs;
    int64_t baseRealNs;
    int64_t lastSimUs;
    int64_t freeUntilSimUs;
    int64_t earliestDeadline;  // of the pacers the time waits for; kNoDeadline: none
    int64_t held;              // 1 while a hold is being timed (the next look ends or counts it)
    int64_t lookedRealNs;      // the page's lookedRealNs
};

// The page as every process maps it. Everything after `lock` but `published` is guarded by it.
struct Page {
    uint32_t magic;
    uint32_t version;
    pthread_mutex_t lock;  // process-shared and robust: a process killed while holding it
                           // hands it on
    Published published;
    int32_t slotsUsed;  // slots at and beyond this index have never been taken
    double scale;
    int64_t holdLimitRealNs;
    int64_t blockedGraceRealNs;
    int64_t baseSimUs;   // the simulated time at baseRealNs
    int64_t baseRealNs;  // a CLOCK_MONOTONIC reading, the same in every process
    int64_t lastSimUs;   // the latest time answered: never goes back
    int64_t heldSinceRealNs;
    int64_t freeUntilSimUs;  // no pacer holds the time before this
    uint64_t holds;
    int64_t heldRealNs;
    uint64_t passedOver;
    uint64_t blockedSteps;
    char lastPassedOver[kNameBytes];
    int32_t autoAdvance;    // 1: the time jumps when every thread of the rig waits (also read
                            // without the lock, so only ever accessed atomically)
    uint32_t wakeWord;      // a futex the sleepers of every process wait on; a jump bumps it
    uint32_t heldWakeWord;  // the futex of the sleepers that found the time standing; a jump
                            // and the end of a hold bump it
    int64_t advanceGraceRealNs;
    uint64_t jumps;
    int64_t jumpedSimUs;        // simulated µs the jumps covered
    int64_t lookedRealNs;       // when the time was last looked at with the lock (NowLocked)
    int64_t advanceLookRealNs;  // the last locked look of a wait's slice under auto-advance
                                // (only ever accessed atomically)
    // The real end of the latest slice longer than the short slice, and the count of changes (a
    // rise of the scale, auto-advance turned on) waiting for such slices to end, during which no
    // slice is longer than the short one. Only ever accessed atomically, without the lock.
    int64_t longSliceEndRealNs;
    int32_t longSlicesBarred;
    uint32_t longSliceEpoch;  // counts the changes that have lifted their bar
    Slot slots[kSlots];
};

}  // namespace simtime::page
