// The main screens' base form (status panels, key preview, close question) and the busy box
// (Abort, its return after a hidden showing, the blinking), on the offscreen platform with the
// program clock sped up.

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "Qt/QtTestMain.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/MachineLinkView.h"
#include "src/utils/core/NClock.h"

namespace {

// Tests pass its address to SetProgram and change link and feed between refreshes, so it is
// declared before the form that reads it and outlives that form.
class FakeLink : public NShell::TMachineLinkView {
public:
    bool HasLink() const override { return link; }
    int32_t GetFeedRate() const override { return feed; }
    bool link = false;
    int32_t feed = 100;
};

// Overriding HandleKey puts the codes in a list, so a test can compare both which codes arrived
// and in what order.
class RecordingForm : public TBlankForm {
public:
    void HandleKey(uint16_t code) override { keys.push_back(code); }
    std::vector<int> keys;
};

// A screen that takes every touch on the controls it watches, as the job screen does.
class TouchTakingForm : public TBlankForm {
public:
    // Returning true swallows the press, so the watched control never gets it. Everything else
    // goes on to the base filter, which must still see the key events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            ++touches;
            return true;
        }
        return TBlankForm::eventFilter(watched, event);
    }
    int touches = 0;
};

// A screen with the tool screen's ten panels.
class TenPanelForm : public TBlankForm {
public:
    // Ten panels instead of the default five; the machine's panels then start at index 7 instead
    // of 2.
    TenPanelForm() : TBlankForm(nullptr, 10) {}
};

}  // namespace

class BlankFormTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row. The speed is static, so a test
    // that raised it to 20 would otherwise pass that on to the next one.
    void init() { NUtils::NClock::SetSpeed(1.0); }
    // Runs even when a failed check has left the test function early. The hooks are static and
    // refer to locals of the test that set them, so they must be cleared before another form can
    // use them.
    void cleanup() {
        NShell::TMachineLinkView::SetProgram(nullptr);
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetTerminate(nullptr);
    }

    void StatusPanelsFollowTheLink_data() {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("toolScreen");
        QTest::addColumn<QStringList>("panels");
        QTest::newRow("offline") << false << false << QStringList{"100%", "", ""};
        QTest::newRow("linked") << true << false << QStringList{"37%", "", "CAM"};
        QTest::newRow("tool screen linked") << true << true << QStringList{"37%", "", "CAM"};
        QTest::newRow("tool screen offline") << false << true << QStringList{"100%", "", ""};
    }
    void StatusPanelsFollowTheLink() {
        QFETCH(bool, link);
        QFETCH(bool, toolScreen);
        QFETCH(QStringList, panels);
        FakeLink machine;
        machine.link = link;
        // Set in the offline rows too: there the form must show 100% although the link object
        // holds 37.
        machine.feed = 37;
        NShell::TMachineLinkView::SetProgram(&machine);
        std::unique_ptr<TBlankForm> form;
        if (toolScreen) {
            form = std::make_unique<TenPanelForm>();
        } else {
            form = std::make_unique<TBlankForm>();
        }
        // The timer's handler is called directly, so the form is neither shown nor waited for. The
        // argument selects the group of panels to fill.
        form->StatusTimerTimer(toolScreen);
        // With the tool screen the offset is 5, so panels 7, 8 and 9 carry the texts and panels 2,
        // 3 and 4 must stay empty. Otherwise the texts are in 2, 3 and 4.
        const int offset = toolScreen ? 5 : 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(form->GetStatusBar()->GetPanelText(offset + 2 + i), panels[i]);
            if (toolScreen) {
                QCOMPARE(form->GetStatusBar()->GetPanelText(2 + i), QString());
            }
        }
        QCOMPARE(form->GetFeedRatePercent(), link ? 37 : 100);
        // This interval is in program clock milliseconds; the one the Qt timer really runs at
        // depends on the speed.
        QCOMPARE(form->GetStatusTimer()->GetClockInterval(), 1000u);
    }

    void RefreshesAtOnceWhenShownThenEverySecondAndNotWhenHidden() {
        FakeLink machine;
        machine.link = true;
        machine.feed = 55;
        NShell::TMachineLinkView::SetProgram(&machine);
        // A second of the program clock now lasts about 50 ms, so the periodic refresh comes well
        // within the wait of QTRY_COMPARE.
        NUtils::NClock::SetSpeed(20.0);
        TBlankForm form;
        // Constructing the form fills nothing in; the first text comes with the showing.
        QCOMPARE(form.GetStatusBar()->GetPanelText(2), QString());
        form.show();
        QTRY_COMPARE(form.GetStatusBar()->GetPanelText(2), QString("55%"));
        // Nothing tells the form of the new value, so only a further tick of its timer can bring
        // 60% into the panel.
        machine.feed = 60;
        QTRY_COMPARE(form.GetStatusBar()->GetPanelText(2), QString("60%"));
        QTRY_COMPARE(form.GetStatusTimer()->interval(), NShell::RealIntervalMs(1000));
        form.hide();
        QVERIFY(!form.GetStatusTimer()->isActive());
    }

    void FixedSizeAndLayout() {
        TBlankForm form;
        QCOMPARE(form.size(), QSize(1014, 742));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QString("Blank Form"));
        QCOMPARE(form.GetStatusBar()->GetPanelCount(), 5);
        // The keypad lies wholly inside the client area, its right column at the right edge.
        QCOMPARE(form.GetKeypad()->geometry(), QRect(690, 545, 324, 172));
        // The right edge is 690 + 324 = 1014, the form's full width; the bottom is 545 + 172 =
        // 717, which leaves 25 of the 742 pixels below the keypad.
        QVERIFY(form.rect().contains(form.GetKeypad()->geometry()));
    }

    // A digit typed on the keyboard acts as the keypad's key and never reaches the control.
    void PhysicalKeysGoThroughTheKeypad() {
        RecordingForm form;
        auto* edit = new QLineEdit(&form);
        edit->setGeometry(10, 10, 200, 30);
        form.show();
        form.activateWindow();
        // Keyboard focus takes effect only in an active window, so the focus and the key click
        // have to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_7);
        // 55 is the character code of the digit 7. The wait runs the event loop, so the code may
        // also arrive through a queued event.
        QTRY_COMPARE(form.keys, std::vector<int>{55});
        QCOMPARE(edit->text(), QString());
        // Without this the list would still begin with 55 and the comparison after the keypad
        // press would fail.
        form.keys.clear();
        form.GetKeypad()->Press(13);
        QTRY_COMPARE(form.keys, std::vector<int>{13});
    }

    // A screen's own touch filter sees its own controls only: a button of another window (the
    // shutdown dialog over the main screen) still takes its click, keys still go to the keypad.
    void AScreensTouchFilterLeavesOtherWindowsAlone() {
        TouchTakingForm form;
        auto* own = new QLineEdit(&form);
        own->setGeometry(10, 10, 200, 30);
        // The filter is installed on this one control. The button below never gets it, so a touch
        // counted there could only come from a filter that reaches beyond the form.
        own->installEventFilter(&form);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Without a parent the button is a top-level window of its own, outside the form's tree.
        QPushButton other("Other");
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        int clicks = 0;
        QObject::connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(form.touches, 0);
        // The counterpart to the zero above: it proves that the filter does count presses on the
        // control it watches.
        QTest::mouseClick(own, Qt::LeftButton);
        QCOMPARE(form.touches, 1);
    }

    // The answer travels as an int and is cast back to TShutdownAnswer inside the question.
    void CloseAsksAndCancelKeepsTheScreen_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << int(TShutdownAnswer::Cancel) << false;
        QTest::newRow("exit") << int(TShutdownAnswer::Exit) << true;
        QTest::newRow("shut down") << int(TShutdownAnswer::ShutDown) << true;
    }
    void CloseAsksAndCancelKeepsTheScreen() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        int asked = 0;
        int terminated = 0;
        TBlankForm::SetCloseQuestion([&](QWidget*) {
            ++asked;
            return static_cast<TShutdownAnswer>(answer);
        });
        TBlankForm::SetTerminate([&] { ++terminated; });
        TBlankForm form;
        form.show();
        // close() returns false when the window refuses to close, which is what Cancel must cause.
        // Both other answers close the screen and call the terminate hook once.
        QCOMPARE(form.close(), closed);
        QCOMPARE(asked, 1);
        QCOMPARE(terminated, closed ? 1 : 0);
        QCOMPARE(form.isVisible(), !closed);
    }

    // Alt+F4 closes the screen through the same question where no window manager takes it;
    // the keypad sees nothing of it.
    void AltF4AsksTheShutdownQuestion() {
        int asked = 0;
        TBlankForm::SetCloseQuestion([&](QWidget*) {
            ++asked;
            return TShutdownAnswer::Cancel;
        });
        TBlankForm::SetTerminate([] {});
        RecordingForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
        QTRY_COMPARE(asked, 1);
        QVERIFY(form.isVisible());
        // Delivers whatever is still queued first; otherwise a key code on its way to the form
        // would be missed and the empty list would prove nothing.
        QCoreApplication::sendPostedEvents();
        QVERIFY(form.keys.empty());
    }
};

// exec() blocks, so a test using it queues its click beforehand; with open() or show() the test
// carries on at once and drives the box directly.
class BusyBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void AbortEndsTheModalShowingWithThree() {
        TBusyBoxScreen box(nullptr);
        // Queued before exec(), the lambda runs in the box's own event loop, when the box is
        // already up.
        QTimer::singleShot(0, &box, [&box] {
            QVERIFY(box.GetAbortButton()->isVisible());
            QVERIFY(!box.GetAbortButtonTimer()->isActive());
            box.GetAbortButton()->click();
        });
        QCOMPARE(box.exec(), TBusyBoxScreen::kAbort);
        QVERIFY(!box.isVisible());
    }

    // Escape is Abort while Abort is offered; while it is hidden the box stays, as the wait
    // for the machine does.
    void EscapeIsAbortOnlyWhileAbortIsOffered() {
        TBusyBoxScreen box(nullptr);
        box.HideAbort();
        box.open();
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        // Ends the showing that had no Abort. This also brings the button back, so the same key
        // closes the box the second time.
        box.done(0);
        box.open();
        QVERIFY(box.GetAbortButton()->isVisible());
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), TBusyBoxScreen::kAbort);
    }

    void HiddenAbortReturnsAfterAMinuteOnTheClock() {
        NUtils::NClock::SetSpeed(600.0);  // the minute in 100 ms
        TBusyBoxScreen box(nullptr);
        box.HideAbort();
        box.show();
        QVERIFY(box.GetAbortButtonTimer()->isActive());
        QVERIFY(!box.GetAbortButton()->isVisible());
        // The button returns after about 100 ms of real time, far inside the default wait of five
        // seconds.
        QTRY_VERIFY(box.GetAbortButton()->isVisible());
        QVERIFY(!box.GetAbortButtonTimer()->isActive());
    }

    void CloseBringsAbortBackForTheNextShowing() {
        TBusyBoxScreen box(nullptr);
        box.HideAbort();
        box.show();
        QVERIFY(box.GetAbortButtonTimer()->isActive());
        box.done(QDialog::Accepted);
        QVERIFY(!box.GetAbortButtonTimer()->isActive());
        // HideAbort is not called again, so this showing must start with the button visible and
        // its timer at rest.
        box.show();
        QVERIFY(box.GetAbortButton()->isVisible());
        QVERIFY(!box.GetAbortButtonTimer()->isActive());
        box.done(QDialog::Accepted);
    }

    // Opaque for its first four ticks after activation, translucent from the fifth; the text
    // toggles each tick; deactivation stops the blinking where it is.
    void BlinksAndTurnsTranslucent() {
        NUtils::NClock::SetSpeed(10.0);
        TBusyBoxScreen box(nullptr);
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTRY_VERIFY(box.GetBlinkTimer()->isActive());
        // This and the label check have to run before the ticks change anything: the label
        // disappears at the first tick and the alpha drops at the fifth.
        QCOMPARE(box.GetAlpha(), 255);
        QVERIFY(box.GetPleaseWaitLabel()->isVisible());
        QTRY_VERIFY(!box.GetPleaseWaitLabel()->isVisible());
        QTRY_COMPARE(box.GetAlpha(), TBusyBoxScreen::kTranslucentAlpha);
        QEvent deactivate(QEvent::WindowDeactivate);
        // Sent directly, the event is handled before the call returns, with no need for another
        // window to take the activation. sendEvent does not take ownership, so the event can live
        // on the stack.
        QCoreApplication::sendEvent(&box, &deactivate);
        QVERIFY(!box.GetBlinkTimer()->isActive());
        box.done(QDialog::Accepted);
    }

    void ShownWithoutLoopIsTranslucentWithAbortHidden() {
        TBusyBoxScreen box(nullptr);
        box.ShowWithoutLoop();
        QVERIFY(box.isVisible());
        QVERIFY(!box.GetAbortButton()->isVisible());
        // Translucent as soon as it is shown, without the ticks that a normally shown box needs
        // first.
        QCOMPARE(box.GetAlpha(), TBusyBoxScreen::kTranslucentAlpha);
        box.done(QDialog::Accepted);
    }
};

// Both classes declare Q_OBJECT in a .cpp file, so their generated meta-object code has to be
// included below, after the class definitions.
TARVO_QT_TEST(BlankFormTest)
TARVO_QT_TEST(BusyBoxTest)
#include "ShellFormsTest.moc"
