// The screens' message service shows a box asked for by a worker thread on the GUI thread and
// hands the operator's answer back to the worker.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "Qt/QtTestMain.h"
#include "UI/Items/QtMessageService.h"
#include "src/utils/core/NClock.h"

namespace {

// Presses a button of the first message box on screen, from inside its event loop.
class Operator : public QObject {
public:
    explicit Operator(QMessageBox::StandardButton button) : mButton(button) {
        connect(&mTimer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box != nullptr && box->isVisible()) {
                    captions.push_back(box->windowTitle());
                    texts.push_back(box->text());
                    icons.push_back(box->icon());
                    box->button(mButton)->click();
                    return;
                }
            }
        });
        mTimer.start(10);
    }
    QStringList captions;
    QStringList texts;
    std::vector<QMessageBox::Icon> icons;

private:
    QMessageBox::StandardButton mButton;
    QTimer mTimer;
};

}  // namespace

class QtMessageServiceConcurrency : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void WorkerWaitsForTheAnswerGivenOnTheGuiThread() {
        TQtMessageService service;
        Operator person(QMessageBox::Yes);
        std::atomic<int> answer{0};
        std::atomic<bool> onDisplayThread{true};
        std::thread worker([&] {
            onDisplayThread = service.IsDisplayThread();
            answer = service.Show("Tool Change", "Change the tool now?",
                                  NMessageBox::kYesNo | NMessageBox::kIconQuestion);
        });
        QTRY_COMPARE_WITH_TIMEOUT(answer.load(), NMessageBox::kAnswerYes, 20000);
        worker.join();
        QVERIFY(!onDisplayThread.load());
        QVERIFY(service.IsDisplayThread());
        QCOMPARE(person.captions, QStringList{"Tool Change"});
        QCOMPARE(person.texts, QStringList{"Change the tool now?"});
        QCOMPARE(person.icons, std::vector<QMessageBox::Icon>{QMessageBox::Question});
    }

    // The screen's loop has ended (nothing serves the service's events any more): a worker's
    // box waiting for it, and every box asked for later, on any thread, is answered with its
    // first button and shown to nobody, so the worker's thread can be ended.
    void BoxesOnceTheScreensLoopHasEndedAreAnsweredWithTheirFirstButton() {
        TQtMessageService service;
        std::atomic<int> waiting{0};
        std::atomic<bool> asked{false};
        std::thread worker([&] {
            asked = true;
            waiting = service.Show("Error", "Part is not ready state.",
                                   NMessageBox::kOkCancel | NMessageBox::kIconError);
        });
        // No event is served from here on: the box is never shown.
        while (!asked.load()) {
            std::this_thread::yield();
        }
        service.Close();
        worker.join();
        QCOMPARE(waiting.load(), NMessageBox::kAnswerOk);
        std::atomic<int> later{0};
        std::thread another([&] { later = service.Show("Error", "Later.", NMessageBox::kYesNo); });
        another.join();
        QCOMPARE(later.load(), NMessageBox::kAnswerYes);
        Operator person(QMessageBox::Cancel);
        QCOMPARE(service.Show("Error", "On the GUI thread.", NMessageBox::kOkCancel),
                 NMessageBox::kAnswerOk);
        QCoreApplication::processEvents();
        QVERIFY(person.captions.isEmpty());
    }

    void BoxAskedForOnTheGuiThreadIsShownAtOnce() {
        TQtMessageService service;
        Operator person(QMessageBox::Cancel);
        QCOMPARE(service.Show("Config File Error", "Unable to update.",
                              NMessageBox::kOkCancel | NMessageBox::kIconError),
                 NMessageBox::kAnswerCancel);
        QCOMPARE(person.icons, std::vector<QMessageBox::Icon>{QMessageBox::Critical});
    }
};

TARVO_QT_TEST(QtMessageServiceConcurrency)

#include "QtMessageServiceTest.moc"
