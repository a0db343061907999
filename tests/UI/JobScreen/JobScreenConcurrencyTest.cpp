// The job screen reached from other threads: a message sent from a worker is handled on the GUI
// thread before the send returns, and the machine's new part state closes the busy box there.

#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/JobScreen/JobMessages.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NObserver.h"

using jobtest::ScreenFixture;

namespace {

class Machine : public NObservable {};

}  // namespace

class JobScreenConcurrency : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // What the handler wrote is read by the worker right after the send, with no lock of the
    // test's: only the send's hand-back orders it.
    void SentMessageIsHandledOnTheGuiThreadBeforeTheSendReturns() {
        ScreenFixture f;
        QThread* handledOn = nullptr;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
        f.form->SetMessageHandler(NJobMessage::HostStatus, [&](uintptr_t w, intptr_t l) {
            handledOn = QThread::currentThread();
            wParam = w;
            lParam = l;
        });
        std::atomic<bool> finished{false};
        uintptr_t seenW = 0;
        intptr_t seenL = 0;
        std::thread worker([&] {
            SendJobMessage(f.form.get(), NJobMessage::HostStatus, 17, -4);
            seenW = wParam;
            seenL = lParam;
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        worker.join();
        QCOMPARE(handledOn, QThread::currentThread());
        QCOMPARE(seenW, uintptr_t{17});
        QCOMPARE(seenL, intptr_t{-4});
    }

    // Hint 2 of the machine closes the busy box on the GUI thread (while the screen shows and
    // no warm-up shows); the notifying thread goes on only after it closed.
    void MachineStateClosesTheBusyBoxOnTheGuiThread_data() {
        QTest::addColumn<bool>("warmupVisible");
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("closes");
        QTest::newRow("part state") << false << 2 << 1;
        QTest::newRow("warm-up shows") << true << 2 << 0;
        QTest::newRow("another hint") << false << 3 << 0;
    }
    void MachineStateClosesTheBusyBoxOnTheGuiThread() {
        QFETCH(bool, warmupVisible);
        QFETCH(int, hint);
        QFETCH(int, closes);
        // The machine outlives the screen, as in the program.
        Machine machine;
        ScreenFixture f;
        f.form->SetMachineSubject(&machine);
        int closed = 0;  // no lock: the hand-back orders the accesses
        QThread* closedOn = nullptr;
        TJobScreenSlots screens;
        screens.warmupVisible = [warmupVisible] { return warmupVisible; };
        screens.closeBusyBox = [&] {
            ++closed;
            closedOn = QThread::currentThread();
        };
        f.form->SetSlots(screens);
        std::atomic<bool> finished{false};
        int seen = -1;
        std::thread notifier([&] {
            f.form->Update(&machine, static_cast<NHint>(hint));
            seen = closed;
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 20000);
        notifier.join();
        QCOMPARE(seen, closes);
        if (closes > 0) {
            QCOMPARE(closedOn, QThread::currentThread());
        }
    }
};

TARVO_QT_TEST(JobScreenConcurrency)

#include "JobScreenConcurrencyTest.moc"
