// The collision display on the display under Xvfb with Mesa's software renderer: it opens, draws
// the model over its background, draws the tick grids, keeps its texts inside their controls in
// both modes, and leaves screenshots in the build's test-output/diagnostics/.

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QWheelEvent>
#include <QtTest>
#include <string>

#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Diagnostics/CollisionDisplay.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "support/FakeCycleMachine.h"

namespace {

// 0.95 of 255 is 242.25 and 0.9 of 255 is 229.5, hence 242 and 230. The tolerance of 3 either way
// absorbs the rounding of the renderer: red and green pass from 239 to 245, blue from 227 to 233.
bool IsBackground(const QColor& c) {
    // Clear colour (0.95, 0.95, 0.9).
    return std::abs(c.red() - 242) < 4 && std::abs(c.green() - 242) < 4 &&
           std::abs(c.blue() - 230) < 4;
}

// Counts whatever differs from the clear colour, so anything drawn over the model counts too.
int DrawnPixels(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += IsBackground(image.pixelColor(x, y)) ? 0 : 1;
        }
    }
    return drawn;
}

// Creates the folder with its parents if needed. A failing QVERIFY marks the running test as
// failed but returns only from this helper, so the test's remaining steps still run.
void Save(QWidget& window, const char* file) {
    QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
    QVERIFY(window.grab().save(QString(TARVO_TEST_OUTPUT_DIR) + "/" + file));
}

}  // namespace

class CollisionDisplayOnXvfbTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each test function, so none inherits a clock speed set elsewhere.
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheRecordedCollisionIsDrawnWithTheModelAndItsTicks() {
        testsupport::FakeCycleMachine machine;
        // A collision recorded at the chuck, the spindle turned half way down beside it.
        NCoordinateSystem& cs = *machine.GetCoordinateSystem();
        NCS_AxisPosition axes;
        axes.mX = cs.GetChuckXOffset() + 20.0;
        axes.mY = cs.GetChuckYOffset();
        axes.mZ = cs.GetChuckZOffset() + cs.GetArmHeightOffset() - 40.0;
        axes.mB = cs.GetChuckBOffset() + 10.0;
        axes.mC = cs.GetChuckCOffset();
        // The exception is wanted: the position has to collide, or there would be no collision for
        // the display to draw. The check comes before the display is built.
        QVERIFY_THROWS_EXCEPTION(NException, cs.CheckPosition(axes, machine.collisionConfig));

        TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, machine);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        // Calls the refresh directly, so the test does not depend on when the timer fires.
        display.RefreshTimerTimer();
        QCOMPARE(display.windowTitle(), QString("Collides 0"));
        const QImage plain = display.GetView()->grabFramebuffer();
        QCOMPARE(plain.size(), QSize(1016, 710));
        // A pixel near the top right corner must still be background, which shows that the clear
        // colour is right and the model does not fill the view.
        QVERIFY(IsBackground(plain.pixelColor(plain.width() - 3, 3)));
        const TCollisionFrame& frame = display.GetView()->GetLastFrame();
        QVERIFY(!frame.boxFaces.empty());
        QVERIFY(!frame.triangles.empty());
        const int model = DrawnPixels(plain);
        // The view has 1016 x 710, or 721360 pixels, so the limit asks for a little under one
        // percent of them.
        QVERIFY2(model > 5000, qPrintable(QString("%1 pixels drawn").arg(model)));
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(display);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        Save(display, "collision-display.png");

        for (TCollisionScene::TTickGrid grid :
             {TCollisionScene::kTicks100, TCollisionScene::kTicks10, TCollisionScene::kTicks1}) {
            display.Scene().ToggleTicks(grid);
        }
        display.FormMouseWheel(600, false);
        const QImage ticks = display.GetView()->grabFramebuffer();
        // Grids and wheel both changed the view since the first picture, so this comparison covers
        // them together.
        QVERIFY(ticks != plain);
        Save(display, "collision-display-ticks.png");
    }

    void KeysWheelAndMouseReachTheDisplayThroughItsFocusAndView() {
        testsupport::FakeCycleMachine machine;
        TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, machine);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        display.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&display));
        // Focus arrives through the window system after activation, so the check is retried. The
        // keys below go to whichever widget holds the focus.
        QTRY_COMPARE(QApplication::focusWidget(), display.GetStatusBar());
        const double x = display.Scene().GetPosition().x;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(display.Scene().GetPosition().x, x - 5.0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(display.Scene().GetScale(), 2.0f);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(display.isVisible(), "a key not listed only redraws");

        TCollisionView* view = display.GetView();
        QWheelEvent wheel(QPointF(500, 300), view->mapToGlobal(QPointF(500, 300)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        // One wheel step of -120 lowers the scale by 0.12, from 2.0 to 1.88.
        QCOMPARE(display.Scene().GetScale(), 2.0f - 0.12f);
        // The scale is a float: 1.88 is stored as 1.8799999952316..., and the panel prints it with
        // 15 significant digits.
        QCOMPARE(display.GetPanel(5)->text(), QString("Scale: 1.87999999523163"));

        const ozcollide::NMatrix4 before = display.Scene().GetRotation();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 350));
        // In a move event no button changes, so the button is none, while the held buttons must
        // include the left one for the move to count as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(540, 350), view->mapToGlobal(QPointF(540, 350)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(540, 350));
        QVERIFY(display.Scene().GetRotation() != before);
        // Releasing the button has to end the rotation, or later moves would keep turning the
        // model.
        QVERIFY(!display.Scene().IsRotating());
    }

    void TheMachineDisplayHasNoJogRows() {
        testsupport::FakeCycleMachine machine;
        TCollisionDisplay display(nullptr, TCollisionScene::kMachineDisplay, machine);
        // Read before show, because showing this display moves the button up.
        const int exitTop = display.Button("ExitButton")->y();
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        for (const char* name : {"XLeftButton", "ZUpButton", "BCWButton", "ProbesUpDownButton",
                                 "ProbesOpenCloseButton"}) {
            QVERIFY2(display.Button(name)->isHidden(), name);
        }
        QVERIFY(display.GetControlsPanel()->findChild<QLabel*>("LabelX")->isHidden());
        // The rows below the hidden jog rows move up by 266 and the panel shrinks by the same
        // amount, from 497 to 231, so no gap remains at its bottom.
        QCOMPARE(display.Button("ExitButton")->y(), exitTop - 266);
        QCOMPARE(display.Button("ZoomInButton")->y(), 0);
        QCOMPARE(display.GetControlsPanel()->height(), 497 - 266);
        QVERIFY(DrawnPixels(display.GetView()->grabFramebuffer()) > 5000);
        const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(display);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        Save(display, "machine-display.png");
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file;
// without its meta-object code the program would not link.
TARVO_QT_TEST(CollisionDisplayOnXvfbTest)
#include "CollisionDisplayOnXvfbTest.moc"
