// The preview frame's two lens views under Xvfb with Mesa: made once, the 2-D and 3-D choice,
// and the mouse wheel going to the view under it only.

#include <QLabel>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "PreviewRig.h"
#include "Qt/QtTestMain.h"
#include "UI/LensView/TLensViewPanel.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/view/NGWindowGL.h"
#include "src/utils/core/NClock.h"

using previewtest::PreviewRig;

// Takes one preview frame through its life: the views are made, a job is given to it, the front
// view is switched to 3-D and back, and a wheel event is sent to the slice view. The references to
// both views are taken once and read after each step, so the test relies on the frame keeping the
// same view objects to the end.
class PreviewFrameViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheViewsAndTheirChoices() {
        PreviewRig rig;
        rig.frame->CreateViews();
        QVERIFY(rig.frame->HasViews());
        NGWindowGL& front = rig.frame->GetFrontView()->View();
        NGWindowGL& slice = rig.frame->GetSliceView()->View();
        QCOMPARE(front.mViewKind, TPreviewFrame::kFrontKind2D);
        QCOMPARE(slice.mViewKind, TPreviewFrame::kSliceKind);
        QCOMPARE(slice.mMode, int(NGWindowGL::kZoom));
        // Addresses are compared, not contents: a repeated call has to keep the existing view, or
        // the references taken above would no longer belong to the frame.
        rig.frame->CreateViews();
        QCOMPARE(&rig.frame->GetFrontView()->View(), &front);

        std::unique_ptr<NJob> job = lensviewtest::MakeJob(false);
        QVERIFY(rig.frame->SetJob(job.get()));
        rig.frame->RefreshViews();

        // A choice changes two things on the same front view, its kind and its mouse mode: 3-D
        // goes with rotating, 2-D with selecting.
        rig.frame->Panel2Click();
        QCOMPARE(front.mViewKind, TPreviewFrame::kFrontKind3D);
        QCOMPARE(front.mMode, int(NGWindowGL::kRotate));
        QCOMPARE(rig.frame->GetPanel3D()->palette().color(QPalette::Window),
                 TPreviewFrame::ChosenColor());
        rig.frame->Panel1Click();
        QCOMPARE(front.mViewKind, TPreviewFrame::kFrontKind2D);
        QCOMPARE(front.mMode, int(NGWindowGL::kSelect));
        QCOMPARE(rig.frame->GetPanel2D()->palette().color(QPalette::Window),
                 TPreviewFrame::ChosenColor());

        // A wheel turn over the slice view zooms the slice view only.
        const double frontZoom = front.mZoom;
        const double sliceZoom = slice.mZoom;
        TLensViewPanel* panel = rig.frame->GetSliceView();
        const QPointF at(panel->width() / 2.0, panel->height() / 2.0);
        // The angle delta is in eighths of a degree, so 120 is 15 degrees, one notch of a common
        // wheel.
        QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the zooms can be compared on the next lines
        // without running an event loop.
        QCoreApplication::sendEvent(panel, &wheel);
        QVERIFY(slice.mZoom != sliceZoom);
        QCOMPARE(front.mZoom, frontZoom);
    }
};

TARVO_QT_TEST(PreviewFrameViewsTest)
#include "PreviewViewsTest.moc"
