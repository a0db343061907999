/*
 * Drives the subject and observer pair through recorders that append "name:hint" to one shared
 * log, so a single vector comparison shows who was called, with which hint and in what order. A
 * pass reaches observers only after SetChanged(true, ...), so the tests arm the subject before a
 * notification that is meant to arrive. Some cases change the observer list or notify again from
 * inside Update. The last ones attach, notify and detach across threads.
 */
#include "src/utils/core/NObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes its log entry before it runs its action, so whatever a nested pass logs comes after the
// entry of the call that started it. The log is held by reference and must outlive the recorder.
struct Recorder : NObserver {
    Recorder(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Update(NObservable* source, NHint hint) override {
        mLog.push_back(mName + ":" + std::to_string(hint));
        mSource = source;
        if (mAction) {
            mAction();
        }
    }
    std::vector<std::string>& mLog;
    std::string mName;
    NObservable* mSource = nullptr;
    std::function<void()> mAction;
};

class NObserverTest : public ::testing::Test {
protected:
    // Declared ahead of the recorders, so it is built before them and destroyed after them; each
    // of them keeps a reference to it.
    std::vector<std::string> mLog;
    NObservable mSubject;
    Recorder mA{mLog, "a"};
    Recorder mB{mLog, "b"};
    Recorder mC{mLog, "c"};
};

}  // namespace

TEST_F(NObserverTest, NotifiesInAttachOrderOnlyWhenChanged) {
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    // Two observers are attached, but SetChanged was not called, so the whole pass is dropped.
    mSubject.Notify(1);
    EXPECT_TRUE(mLog.empty()) << "nothing changed";
    EXPECT_FALSE(mSubject.HasChanged());

    mSubject.SetChanged(true, 0);
    // Observers receive the hint given to Notify, here 7, and not the 0 stored by SetChanged.
    mSubject.Notify(7);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:7", "b:7"}));
    EXPECT_EQ(mA.mSource, &mSubject);
    // The pass with hint 7 used up the changed mark, so hint 8 goes nowhere and the log stays at
    // two entries.
    mSubject.Notify(8);
    EXPECT_EQ(mLog.size(), 2u) << "a second notification without SetChanged reaches nobody";
}

TEST_F(NObserverTest, DuplicatesAreCalledTwiceAndDetachRemovesTheFirst) {
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    mSubject.Attach(&mA);
    mSubject.SetChanged(true, 0);
    mSubject.NotifyAll();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:0", "b:0", "a:0"}));
    mLog.clear();
    // Takes only the first a out of a, b, a. The order b, a in the next pass shows which of the
    // two entries went.
    mSubject.Detach(&mA);
    // Was never attached; detaching it must leave the list as it is.
    mSubject.Detach(&mC);
    mSubject.SetChanged(true, 0);
    mSubject.NotifyAll();
    EXPECT_EQ(mLog, (std::vector<std::string>{"b:0", "a:0"}));
}

TEST_F(NObserverTest, KeepsTheStoredHintUntilCleared) {
    mSubject.SetChanged(true, 5);
    // Notify does not overwrite the stored hint: GetHint still answers the 5 from SetChanged, not
    // 9.
    mSubject.Notify(9);
    EXPECT_EQ(mSubject.GetHint(), 5);
    mSubject.ClearHint();
    EXPECT_EQ(mSubject.GetHint(), 0);
}

TEST_F(NObserverTest, AnObserverDetachingItselfDoesNotSkipTheNext) {
    // The recorder removes itself from place 0 during its own call, which moves b into the place
    // just visited. A loop that simply went on to place 1 would call c and miss b.
    mA.mAction = [&] { mSubject.Detach(&mA); };
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    mSubject.Attach(&mC);
    mSubject.SetChanged(true, 0);
    mSubject.NotifyAll();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:0", "b:0", "c:0"}));
    EXPECT_EQ(mSubject.GetObserverCount(), 2u);
}

TEST_F(NObserverTest, AnObserverDetachedDuringThePassIsNotCalled) {
    // b is still ahead in the running pass when a removes it, so the pass must work on the live
    // list and not on a copy taken at its start.
    mA.mAction = [&] { mSubject.Detach(&mB); };
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    mSubject.Attach(&mC);
    mSubject.SetChanged(true, 0);
    mSubject.NotifyAll();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:0", "c:0"}));
}

TEST_F(NObserverTest, AnObserverAttachedDuringThePassIsCalledLast) {
    mA.mAction = [&] {
        mA.mAction = nullptr;
        // Appended behind b while the pass is at a, so the same pass still reaches it, after b.
        mSubject.Attach(&mC);
    };
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    mSubject.SetChanged(true, 0);
    mSubject.NotifyAll();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:0", "b:0", "c:0"}));
}

TEST_F(NObserverTest, ANotificationInsideUpdateStartsANestedPass) {
    mA.mAction = [&] {
        mA.mAction = nullptr;
        mSubject.SetChanged(true, 0);
        // The inner pass runs to its end before the outer one goes on: a:1 starts it, a:2 and b:2
        // follow, then the outer pass calls b with its own hint, 1. The outer pass is not cut
        // short by the inner one having used up the changed mark.
        mSubject.Notify(2);
    };
    mSubject.Attach(&mA);
    mSubject.Attach(&mB);
    mSubject.SetChanged(true, 0);
    mSubject.Notify(1);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:1", "a:2", "b:2", "b:1"}));
}

TEST_F(NObserverTest, ANullEntryIsPassedOverAndTheRestAreStillCalled) {
    mSubject.Attach(&mA);
    // A null pointer may stand in the list; the pass steps over it and still reaches b behind it.
    mSubject.Attach(nullptr);
    mSubject.Attach(&mB);
    mSubject.SetChanged(true, 0);
    mSubject.Notify(3);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:3", "b:3"}));
}

TEST(NObservable, HintCarriesAPointer) {
    // The hint carries a pointer as an integer, so the two must have the same width or the cast
    // would lose address bits.
    static_assert(sizeof(NHint) == sizeof(void*));
    NObservable subject;
    std::vector<std::string> log;
    struct Catcher : NObserver {
        void Update(NObservable*, NHint hint) override { mGot = reinterpret_cast<int*>(hint); }
        int* mGot = nullptr;
    } catcher;
    int target = 0;
    subject.Attach(&catcher);
    subject.SetChanged(true, 0);
    subject.Notify(reinterpret_cast<NHint>(&target));
    EXPECT_EQ(catcher.mGot, &target);
}

// The observer list is made at the first Attach; a notification running meanwhile on another
// thread must see either no list or the whole of it.
TEST(NObservable, AttachesFromOneThreadWhileAnotherNotifies) {
    struct Counter : NObserver {
        // Atomic because Update runs on the notifier thread during the race and on the test's
        // thread afterwards.
        void Update(NObservable*, NHint) override { calls.fetch_add(1); }
        std::atomic<int> calls{0};
    };
    // The first Attach happens once per subject, so each round needs a new subject to give the
    // race another chance.
    for (int round = 0; round < 50; ++round) {
        NObservable subject;
        Counter first;
        Counter second;
        std::atomic<bool> attached{false};
        std::thread notifier([&] {
            // Keeps arming and notifying until the attaching is over, so passes overlap the making
            // of the list, both attaches and the detach.
            while (!attached.load()) {
                subject.SetChanged(true, 1);
                subject.Notify(1);
            }
        });
        subject.Attach(&first);
        subject.Attach(&second);
        subject.Detach(&second);
        attached.store(true);
        notifier.join();
        // Read after the join, when no other thread can add calls, so exactly one more pass must
        // give before + 1.
        const int before = first.calls.load();
        subject.SetChanged(true, 2);
        subject.Notify(2);
        EXPECT_EQ(first.calls.load(), before + 1);
        EXPECT_EQ(subject.GetObserverCount(), 1u);
        EXPECT_EQ(subject.GetHint(), 2);
    }
}

// A detach that waits returns only once a call already under way on another thread has left
// the observer's Update, so the observer may go at once; one from within the observer's own
// Update, and one after an Update that threw, return at once.
TEST(NObservable, DetachAndWaitOutlastsACallInFlight) {
    struct Holder : NObserver {
        void Update(NObservable*, NHint) override {
            entered.store(true);
            // Held until the detaching thread has taken the entry out: with the wait it cannot
            // come back while this call runs; without it, it would within the time given.
            while (subject->GetObserverCount() != 0) {
                std::this_thread::yield();
            }
            // The detaching thread sets the detached flag only after its wait returned, which
            // cannot happen before this call ends. With a working wait this loop therefore runs
            // its full 200 ms.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (!detached.load() && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            detachedDuringCall.store(detached.load());
            // Stored last, so finding it true right after DetachAndWait shows that the call had
            // run to its end.
            left.store(true);
        }
        NObservable* subject = nullptr;
        std::atomic<bool> entered{false};
        std::atomic<bool> detached{false};
        std::atomic<bool> detachedDuringCall{false};
        std::atomic<bool> left{false};
    };
    NObservable subject;
    Holder holder;
    holder.subject = &subject;
    subject.Attach(&holder);
    std::thread notifier([&] {
        subject.SetChanged(true, 1);
        subject.Notify(1);
    });
    // Without this pause the detach could come before Update began, and there would be no call in
    // flight to wait for.
    while (!holder.entered.load()) {
        std::this_thread::yield();
    }
    subject.DetachAndWait(&holder);
    EXPECT_TRUE(holder.left.load());
    holder.detached.store(true);
    notifier.join();
    EXPECT_FALSE(holder.detachedDuringCall.load());
}

TEST(NObservable, DetachAndWaitReturnsAtOnceOnTheCallingThreadAndAfterAThrow) {
    struct Self : NObserver {
        // The hint picks the behaviour: 1 detaches from within the call, another value throws.
        void Update(NObservable* source, NHint hint) override {
            if (hint == 1) {
                // Waiting here for the call in flight would mean waiting for itself, which would
                // never end.
                source->DetachAndWait(this);
                return;
            }
            throw std::runtime_error("refused");
        }
    };
    NObservable subject;
    Self self;
    subject.Attach(&self);
    subject.SetChanged(true, 1);
    subject.Notify(1);
    EXPECT_EQ(subject.GetObserverCount(), 0u);
    subject.Attach(&self);
    subject.SetChanged(true, 2);
    // The exception passes through Notify to its caller. The subject must not go on counting the
    // call as running, or the detach that follows would hang.
    EXPECT_THROW(subject.Notify(2), std::runtime_error);
    // Made on another thread because a wait on the notifying thread could return for the other
    // reason, being on the calling thread, and would prove nothing about the throw.
    std::thread other([&] { subject.DetachAndWait(&self); });
    other.join();
    EXPECT_EQ(subject.GetObserverCount(), 0u);
}
