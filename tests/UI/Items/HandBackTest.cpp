// Work handed from a worker thread to the GUI thread runs there, and the worker waits for it on a
// lock of ours: the race checker sees what the work wrote as written before the worker goes on.
// A call Qt drops unrun (receiver swallowing or destroyed) still ends the wait.

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Qt/QtTestMain.h"
#include "UI/Items/HandBack.h"
#include "src/utils/core/NClock.h"

namespace {

// Drops every queued call it receives, unrun.
class Swallower : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            ++swallowed;
            return true;
        }
        return QObject::event(event);
    }
    int swallowed = 0;
};

}  // namespace

class HandBackConcurrency : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // Plain data written by the work is read by the waiting worker without any lock of the test:
    // only the hand-back orders the two.
    void WorkRunsOnTheReceiversThreadAndTheCallerSeesItsWrites() {
        QObject receiver;
        QThread* gui = QThread::currentThread();
        std::vector<int> written;  // no lock: the hand-back orders the accesses
        QThread* ranOn = nullptr;
        std::atomic<bool> finished{false};
        bool ran = false;
        size_t seen = 0;
        std::thread worker([&] {
            ran = NHandBack::RunOnObjectThread(&receiver, [&] {
                ranOn = QThread::currentThread();
                written.assign(100, 7);
            });
            seen = written.size();
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        worker.join();
        QVERIFY2(ran, "the work ran");
        QCOMPARE(ranOn, gui);
        QCOMPARE(seen, size_t{100});
    }

    void WorkOnTheReceiversOwnThreadRunsAtOnce() {
        QObject receiver;
        int runs = 0;
        QVERIFY(NHandBack::RunOnObjectThread(&receiver, [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(!NHandBack::RunOnObjectThread(nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);
    }

    // Several workers at once: every call runs once, each worker's calls in its order.
    void ManyWorkersEachRunInOrder() {
        QObject receiver;
        constexpr int kWorkers = 4;
        constexpr int kCalls = 25;
        std::vector<std::vector<int>> order(kWorkers);  // touched only by handed-back work
        std::atomic<int> finished{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                for (int i = 0; i < kCalls; ++i) {
                    NHandBack::RunOnObjectThread(&receiver, [&, w, i] { order[w].push_back(i); });
                }
                ++finished;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kWorkers, 30000);
        for (auto& worker : workers) {
            worker.join();
        }
        for (int w = 0; w < kWorkers; ++w) {
            QCOMPARE(static_cast<int>(order[w].size()), kCalls);
            for (int i = 0; i < kCalls; ++i) {
                QCOMPARE(order[w][i], i);
            }
        }
        QCOMPARE(NHandBack::WaitingCount(), 0);
    }

    void CallDroppedUnrunEndsTheWait() {
        Swallower receiver;
        std::atomic<bool> finished{false};
        std::atomic<bool> ran{true};
        bool workRan = false;
        std::thread worker([&] {
            ran = NHandBack::RunOnObjectThread(&receiver, [&] { workRan = true; });
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        worker.join();
        QVERIFY2(!ran.load(), "a dropped call reports that nothing ran");
        QVERIFY(!workRan);
        QCOMPARE(receiver.swallowed, 1);
    }

    // Work posted without waiting runs later on the receiver's thread, in the order posted, and
    // sees the plain data its poster wrote before the post (no lock of the test orders them).
    void PostedWorkRunsLaterInOrderAndSeesWhatThePosterWrote() {
        QObject receiver;
        constexpr int kPosts = 50;
        std::vector<int> written(kPosts, 0);  // written by the poster, read by the work
        std::vector<int> order;               // touched only by the posted work
        QThread* gui = QThread::currentThread();
        bool allOnGui = true;
        bool postedAll = true;
        std::thread poster([&] {
            for (int i = 0; i < kPosts; ++i) {
                written[static_cast<size_t>(i)] = i + 1;
                postedAll = NHandBack::PostToObjectThread(
                                &receiver,
                                [&, i] {
                                    allOnGui = allOnGui && QThread::currentThread() == gui;
                                    order.push_back(written[static_cast<size_t>(i)]);
                                }) &&
                            postedAll;
            }
        });
        poster.join();
        QVERIFY(postedAll);
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(order.size()), kPosts, 20000);
        QVERIFY(allOnGui);
        for (int i = 0; i < kPosts; ++i) {
            QCOMPARE(order[static_cast<size_t>(i)], i + 1);
        }
        int later = 0;
        QVERIFY(NHandBack::PostToObjectThread(&receiver, [&] { ++later; }));
        QCOMPARE(later, 0);  // also on the receiver's own thread it runs from the event loop
        QTRY_COMPARE_WITH_TIMEOUT(later, 1, 20000);
        QVERIFY(!NHandBack::PostToObjectThread(nullptr, [] {}));
    }

    // Work still queued when its receiver goes is destroyed unrun.
    void PostedWorkOfADestroyedReceiverIsDroppedUnrun() {
        auto receiver = std::make_unique<QObject>();
        auto kept = std::make_shared<int>(0);
        std::thread poster([&, target = receiver.get()] {
            NHandBack::PostToObjectThread(target, [kept] { ++*kept; });
        });
        poster.join();
        receiver.reset();
        QCoreApplication::processEvents();
        QCOMPARE(*kept, 0);
        QCOMPARE(kept.use_count(), 1L);
    }

    // The receiver goes while the call waits in its queue.
    void ReceiverDestroyedBeforeTheCallRunsEndsTheWait() {
        auto receiver = std::make_unique<QObject>();
        QObject* target = receiver.get();
        std::atomic<bool> finished{false};
        std::atomic<bool> ran{true};
        std::thread worker([&] {
            ran = NHandBack::RunOnObjectThread(target, [] {});
            finished = true;
        });
        // No events are processed here until the worker waits, so its call is still queued.
        const uint32_t start = GetMilliseconds();
        while (NHandBack::WaitingCount() == 0 && GetElapsedMilliseconds(start) < 20000) {
            std::this_thread::yield();
        }
        QCOMPARE(NHandBack::WaitingCount(), 1);
        receiver.reset();
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        worker.join();
        QVERIFY2(!ran.load(), "the call of a destroyed receiver never ran");
    }
};

TARVO_QT_TEST(HandBackConcurrency)

#include "HandBackTest.moc"
