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
#include "src/graphics/view/NGViewEditor.h"
#include "src/graphics/view/NGWindowGL.h"
#include "src/utils/core/NClock.h"

using previewtest::PreviewRig;

class PreviewFrameViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void TheViewsAndTheirChoices() {
        PreviewRig rig;
        NGScene& scene = rig.frame->Scene();
        QVERIFY(scene.mEditHooks == nullptr);
        QVERIFY(scene.mWindows.empty());
        rig.frame->CreateViews();
        QVERIFY(rig.frame->HasViews());
        NGWindowGL& front = rig.frame->GetFrontView()->View();
        NGWindowGL& slice = rig.frame->GetSliceView()->View();
        QCOMPARE(front.mViewKind, TPreviewFrame::kFrontKind2D);
        QCOMPARE(slice.mViewKind, TPreviewFrame::kSliceKind);
        QCOMPARE(slice.mMode, int(NGWindowGL::kZoom));
        // The options the frame asks for (the view adds its fixed bits) and the default zooms.
        QCOMPARE(front.mOptions, 0x8007u | NGWindowGL::kAlwaysOn);
        QCOMPARE(slice.mOptions, 0x8003u | NGWindowGL::kAlwaysOn);
        QCOMPARE(front.mDefaultZoom, 0.9);
        QCOMPARE(slice.mDefaultZoom, 0.85);
        // The views' editing side is installed, with nothing of it switched on.
        QVERIFY(rig.frame->GetEditor() != nullptr);
        QVERIFY(scene.mEditHooks == rig.frame->GetEditor());
        // Both views show the frame's own scene.
        QCOMPARE(&front.Scene(), &scene);
        QCOMPARE(&slice.Scene(), &scene);
        QCOMPARE(scene.mWindows.size(), size_t{2});
        rig.frame->CreateViews();
        QCOMPARE(&rig.frame->GetFrontView()->View(), &front);

        std::unique_ptr<NJob> job = lensviewtest::MakeJob(false);
        QVERIFY(rig.frame->SetJob(job.get()));
        QCOMPARE(scene.mJob, job.get());
        rig.frame->RefreshViews();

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
        QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel, &wheel);
        QVERIFY(slice.mZoom != sliceZoom);
        QCOMPARE(front.mZoom, frontZoom);
        QCOMPARE(rig.frame->GetEditor()->mSelectedPoints.Count(), 0);
        // The views, the editor and the scene go with the frame, the views first (the address
        // sanitizer sees any use of the editor or the scene after it went).
        rig.frame.reset();
    }

    // A frame that finds an editing side installed keeps it and leaves it in place.
    void AnInstalledEditingSideIsKept() {
        PreviewRig rig;
        NGScene& scene = rig.frame->Scene();
        NGViewEditor other(scene);
        scene.mEditHooks = &other;
        rig.frame->CreateViews();
        QVERIFY(rig.frame->GetEditor() == nullptr);
        QVERIFY(scene.mEditHooks == &other);
        rig.frame->RefreshViews();
        QVERIFY(scene.mEditHooks == &other);
        // The views go while the editor they call still lives.
        rig.frame.reset();
    }
};

TARVO_QT_TEST(PreviewFrameViewsTest)
#include "PreviewViewsTest.moc"
