// The wait form stays up while its worker's task runs and closes at its first poll after the
// task has ended, and not before; the same form serves tasks one after another.

#include <QLabel>
#include <QtTest>
#include <atomic>

#include "Qt/QtTestMain.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/Statusscreen.h"
#include "src/utils/core/NClock.h"

class StatusFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void StaysUpWhileTheTaskRunsAndClosesAfterIt() {
        TStatusForm form;
        std::atomic<bool> finish{false};
        std::atomic<bool> ended{false};
        bool shownWhileRunning = false;
        {
            TStatusThread worker(&form);
            form.GetStatus()->setText("Saving the backup");
            worker.SetCallback([&](TStatusThread&) {
                while (!finish.load()) {
                    NThread::Sleep(5);
                }
                ended = true;
            });
            worker.Resume();
            // Several polls pass with the task still running; then the task ends.
            QTimer::singleShot(NShell::RealIntervalMs(500), &form, [&] {
                shownWhileRunning = form.isVisible() && !ended.load();
                finish = true;
            });
            QCOMPARE(form.exec(), int(QDialog::Accepted));
            QVERIFY(ended.load());
        }
        QVERIFY(shownWhileRunning);
        QVERIFY(!form.GetStatusTimer()->isActive());
    }

    // Escape and the window's close leave the form up while the task runs: the screens wait
    // for its end, and no release is left over for the next showing.
    void EscapeAndCloseLeaveItUp() {
        TStatusForm form;
        std::atomic<bool> finish{false};
        std::atomic<bool> ended{false};
        bool upAfterEscape = false;
        {
            TStatusThread worker(&form);
            worker.SetCallback([&](TStatusThread&) {
                while (!finish.load()) {
                    NThread::Sleep(5);
                }
                ended = true;
            });
            worker.Resume();
            QTimer::singleShot(0, &form, [&] {
                QTest::keyClick(&form, Qt::Key_Escape);
                form.close();
                upAfterEscape = form.isVisible();
                finish = true;
            });
            QCOMPARE(form.exec(), int(QDialog::Accepted));
            QVERIFY(ended.load());
        }
        QVERIFY(upAfterEscape);
    }

    void WorkerWithoutTaskReleasesAtOnce() {
        TStatusForm form;
        TStatusThread worker(&form);
        worker.Resume();
        QVERIFY(worker.WaitForEnd(60000));
        QCOMPARE(form.exec(), int(QDialog::Accepted));
    }

    // The second showing closes only after its own task: no release is left over from the first.
    void TwoTasksInARow() {
        NUtils::NClock::SetSpeed(5.0);
        TStatusForm form;
        for (int round = 0; round < 2; ++round) {
            std::atomic<bool> finish{false};
            std::atomic<bool> ended{false};
            TStatusThread worker(&form);
            worker.SetCallback([&](TStatusThread&) {
                while (!finish.load()) {
                    NThread::Sleep(5);
                }
                ended = true;
            });
            worker.Resume();
            QTimer::singleShot(NShell::RealIntervalMs(300), &form, [&] { finish = true; });
            QCOMPARE(form.exec(), int(QDialog::Accepted));
            QVERIFY(ended.load());
        }
    }
};

TARVO_QT_TEST(StatusFormTest)
#include "StatusFormTest.moc"
