// The lens view on its Qt panel under Xvfb with Mesa's software renderer: shaders, shared
// buffers, overlays and the lens as drawn; and the screenshots of the job screen's preview,
// saved under the build's test-output/lensview/.

#include <QDir>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "LensView/LensViewPixels.h"
#include "Qt/QtTestMain.h"
#include "UI/LensView/TLensViewPanel.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGImage.h"
#include "src/utils/core/NClock.h"

namespace {

using lensviewpixels::Describe;
using lensviewpixels::ImagePoint;
using lensviewpixels::kGreyPanel;
using lensviewpixels::Near;
using lensviewpixels::ResetViewState;

// Any pixel of the 5 x 5 square around (x, y) black or white: the slice arrow is there.
bool ArrowNear(const QImage& image, int x, int y) {
    // The two bands are 0 to 40 and 215 to 255 in each channel, so the panels' grey of 128 matches
    // neither. The point must lie at least two pixels inside the image: outside it Qt returns an
    // invalid colour whose RGB is 0, 0, 0, which would count as black.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            if (Near(c, 0, 0, 0, 40) || Near(c, 255, 255, 255, 40)) {
                return true;
            }
        }
    }
    return false;
}

// Pixels inside the one-pixel border that differ from the colour.
int CountOther(const QImage& image, const QColor& background) {
    // In a 400 x 300 grab this looks at columns 1 to 398 and rows 1 to 298, so the panel's own
    // edge lines are not counted as lens. The tolerance of 6 lets 122 to 134 pass for a grey of
    // 128.
    int n = 0;
    for (int y = 1; y + 1 < image.height(); ++y) {
        for (int x = 1; x + 1 < image.width(); ++x) {
            n += Near(image.pixelColor(x, y), background.red(), background.green(),
                      background.blue(), 6)
                     ? 0
                     : 1;
        }
    }
    return n;
}

// Drops the alpha channel a grabbed frame may carry, so that comparing two frames, or saving one,
// depends on colour alone.
QImage Opaque(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// mkpath makes missing parent folders too and succeeds when the folder is already there. Its
// result is not looked at; a folder that could not be made shows up as a failed save in the
// caller.
QString OutputFolder() {
    const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

// One scene outlives the tests of this class, while panels, jobs and owner widgets are locals of a
// test. QVERIFY and QCOMPARE return from the test on failure, so clean-up has to come from
// destructors and from cleanup(), not from lines at a test's end.
class LensViewPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetViewState(mScene); }
    // Qt Test calls this after a failed test as well. The test's locals are gone by then, so the
    // reset clears what the scene still holds from them, such as the job pointer.
    void cleanup() { ResetViewState(mScene); }

    void ShadersLinkOnLlvmpipeAndComeBackAfterTheLastView() {
        // The panel and its owner die at the end of each round. Round 1 therefore starts with no
        // view open and has to make the programs again, which a single round would not show.
        for (int round = 0; round < 2; ++round) {
            QWidget owner;
            owner.resize(300, 200);
            // The panel is a local declared after its parent, so it is destroyed first and takes
            // itself off the parent's child list. Declared the other way round, the parent would
            // delete an object that lives on the stack.
            TLensViewPanel panel(&owner, mScene, 0, 0x8007, 0.9, kGreyPanel, 300, 200);
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
            panel.grabFramebuffer();
            // The GL queries below need a current context, and grabFramebuffer does not promise to
            // leave this panel's one current.
            panel.makeCurrent();
            QOpenGLExtraFunctions* f = QOpenGLContext::currentContext()->extraFunctions();
            const QString renderer =
                QString::fromLatin1(reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)));
            qInfo("renderer: %s", qPrintable(renderer));
            for (const NGShaderProgram* p :
                 {&mScene.Resources().mShaderSimple, &mScene.Resources().mShaderSimple2}) {
                QVERIFY2(p->mProgram > 0, "the GLSL form is made (no assembly files)");
                QCOMPARE(p->mCurrentPair, 0);
                GLint linked = 0;
                // Asks the driver for the link state instead of relying on the stored program
                // number; the link log becomes the failure message.
                f->glGetProgramiv(static_cast<GLuint>(p->mProgram), GL_LINK_STATUS, &linked);
                QVERIFY2(linked != 0, p->mLinkLog.c_str());
            }
            panel.doneCurrent();
        }
        QCOMPARE(mScene.Resources().mShaderSimple.mProgram, 0);
    }

    void PictureTextureHoldsThePixels() {
        QWidget owner;
        owner.resize(100, 100);
        TLensViewPanel panel(&owner, mScene, 1, 0x8003, 0.9, kGreyPanel, 100, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        panel.makeCurrent();
        // glGetTexImage is desktop GL and is not among the ES-compatible functions Qt offers by
        // default, hence the 2.1 set. The factory returns null when the context cannot supply that
        // version.
        auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(
            QOpenGLContext::currentContext());
        QVERIFY(gl != nullptr);
        // Five pixels a row: the rows are not a multiple of four bytes long.
        NGImage picture(5, 2, {0x25, 0x01});
        picture.mPixels[0] = 10;  // blue of pixel 0
        const uint32_t name = picture.CreateTexture();
        QVERIFY(name != 0);
        QVERIFY(gl->glIsTexture(name));
        QVERIFY(NGImage::BindTexture(name));
        // BindTexture is expected to switch texturing on as well as bind the name, since nothing
        // in this test enables it.
        QVERIFY(gl->glIsEnabled(GL_TEXTURE_2D));
        GLint width = 0, wrap = 0, filter = 0;
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        QCOMPARE(width, 5);
        QCOMPARE(wrap, GL_REPEAT);
        QCOMPARE(filter, GL_LINEAR);
        std::vector<uint8_t> back(picture.mPixels.size());
        // A row is 5 x 3 = 15 bytes. With GL's default pack alignment of 4 the second row would
        // start at byte 16 and end at byte 31, past the 30-byte buffer and out of step with
        // mPixels.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, back.data());
        QVERIFY(back == picture.mPixels);
        // Undoes the enable and the binding that BindTexture left in the panel's context, then
        // deletes the texture while that context is still current.
        gl->glDisable(GL_TEXTURE_2D);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        GLuint doomed = name;
        gl->glDeleteTextures(1, &doomed);
        panel.doneCurrent();
    }

    void BorderIsLightAtTopAndLeftAndGreyAtBottomAndRight() {
        QWidget owner;
        owner.resize(200, 100);
        TLensViewPanel panel(&owner, mScene, 1, 0x8000, 0.9, 0x00000000, 100, 50);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage image = panel.grabFramebuffer();
        // Equal sizes also show that one widget unit is one image pixel here, which the fixed
        // coordinates below depend on.
        QCOMPARE(image.size(), QSize(100, 50));
        QVERIFY2(Near(image.pixelColor(50, 49), 160, 160, 160, 2),
                 qPrintable(Describe(image.pixelColor(50, 49))));
        QVERIFY(Near(image.pixelColor(99, 25), 160, 160, 160, 2));
        QVERIFY(Near(image.pixelColor(50, 0), 255, 255, 255, 2));
        QVERIFY(Near(image.pixelColor(0, 25), 255, 255, 255, 2));
        QVERIFY(Near(image.pixelColor(50, 25), 0, 0, 0, 2));
        // The pixel diagonally inside the bottom right corner is still the black clear colour, so
        // the border is one pixel thick there.
        QVERIFY(Near(image.pixelColor(98, 48), 0, 0, 0, 2));
    }

    void ThreeDBackgroundRunsFromWhiteAtTheTopToBlueAtTheBottom() {
        QWidget owner;
        owner.resize(300, 200);
        TLensViewPanel panel(&owner, mScene, 0, 0, 0.9, kGreyPanel, 200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage image = panel.grabFramebuffer();
        // The first and last columns are read right up to the corners, so the background must fill
        // the whole width and no border may be drawn with these options.
        for (int x : {0, 199}) {
            const QColor top = image.pixelColor(x, 0);
            const QColor bottom = image.pixelColor(x, 99);
            QVERIFY2(Near(top, 255, 255, 255, 4), qPrintable(Describe(top)));
            QVERIFY2(Near(bottom, 109, 123, 248, 4), qPrintable(Describe(bottom)));
        }
        const QColor middle = image.pixelColor(100, 50);
        // Halfway down, a linear run gives the mean of both ends: (255 + 109) / 2 = 182, (255 +
        // 123) / 2 = 189 and (255 + 248) / 2 = 251. The tolerance is wider because row 50 of 100
        // is not exactly the middle.
        QVERIFY2(Near(middle, 182, 189, 251, 6), qPrintable(Describe(middle)));
    }

    // The 3-D view's slice sheet is hidden where the lens lies before it by the depth the lens
    // pass left: the frame is the one drawn with the editor's passes in between, after which the
    // sheet takes the lens's depth from a pass of its own.
    void SliceSheetHidesBehindTheLensWithTheLensPassDepth() {
        // Overrides nothing, so the hooks themselves add no drawing. What matters is that
        // mEditHooks is not null, which sends the frame down the path with the editor's passes.
        struct NoEditorPasses : NGViewEditHooks {};
        QWidget owner;
        owner.resize(400, 400);
        TLensViewPanel panel(&owner, mScene, 0, 0x8007, 0.9, kGreyPanel, 400, 400);
        auto job = lensviewtest::MakeJob(true);
        mScene.mSliceAngle = 0.27;
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        NGWindowGL& view = panel.View();
        view.ResetView(false, false);
        view.mRotation = NGPoint3D(0.55, std::numbers::pi + 0.45, 0.0);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // Without a crossing between the plane at 0.27 rad and the lens, the comparisons below
        // would say little about the sheet.
        QVERIFY(!mScene.mEdgeIntersections.empty());
        const QImage frame = Opaque(panel.grabFramebuffer());
        NoEditorPasses editor;
        mScene.mEditHooks = &editor;
        const QImage withDepthPass = Opaque(panel.grabFramebuffer());
        // The hooks object is a local, so the scene must let go of it before the test ends; the
        // next grab also needs the path without an editor.
        mScene.mEditHooks = nullptr;
        view.mOptions &= ~NGWindowGL::kOptionSliceIndicator;
        const QImage noSheet = Opaque(panel.grabFramebuffer());
        // Guards the comparison after it: if the sheet were missing from both frames they would be
        // equal as well, and the test would prove nothing about depth.
        QVERIFY2(frame != noSheet, "the sheet is drawn");
        QCOMPARE(frame, withDepthPass);
    }

    // The lens's vertices stay in their buffer between frames: a frame of an unchanged mesh
    // neither builds the batch again nor uploads it (the batch's copy on the CPU, painted white
    // here, does not reach the picture), and a rebuild of the mesh does both.
    void FramesOfAnUnchangedLensDrawTheUploadedBuffer() {
        QWidget owner;
        owner.resize(300, 300);
        TLensViewPanel panel(&owner, mScene, 0, 0x8003, 0.9, kGreyPanel, 300, 300);
        auto job = lensviewtest::MakeJob(false);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        panel.View().ResetView(false, false);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage first = Opaque(panel.grabFramebuffer());
        // The index follows the view kind given to the panel: 0 for this 3-D view, 1 for the front
        // views in the tests below.
        const uint32_t buffer = mScene.mLensLists[0];
        QVERIFY(buffer != 0);
        // White in the CPU copy works as a marker. Had the next frame uploaded the batch again,
        // the lens would turn white and differ from the first picture.
        for (NGBatchVertex& v : mScene.mLensBatches[0].mVertices) {
            std::fill(std::begin(v.mColor), std::end(v.mColor), 1.0f);
        }
        QCOMPARE(Opaque(panel.grabFramebuffer()), first);
        QCOMPARE(mScene.mLensLists[0], buffer);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        // The white vertices are gone, because the rebuild made the batch afresh from the job; the
        // same picture as at first shows that the new batch holds the right colours.
        QCOMPARE(Opaque(panel.grabFramebuffer()), first);
    }

    void FrontViewArrowShowsWhereTheSlicePlaneLeavesTheLens() {
        QWidget owner;
        owner.resize(400, 300);
        TLensViewPanel panel(&owner, mScene, 1, 0x8007, 0.9, kGreyPanel, 400, 300);
        auto job = lensviewtest::MakeJob(false);
        // Between two of the outline's points (every 4.5 degrees).
        mScene.mSliceAngle = 0.03;
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        panel.View().ResetView(false, false);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage image = panel.grabFramebuffer();
        const NGWindowGL& view = panel.View();
        QVERIFY(!mScene.mEdgeIntersections.empty());
        const NGPoint3D t = mScene.mEdgeIntersections[0].mPoint;
        // The surfaces end 1 mm inside the bevel's apex at 25 mm.
        QVERIFY2(t.Length() > 23.5 && t.Length() < 25.0,
                 qPrintable(QString("the plane leaves the lens at %1, %2").arg(t.x).arg(t.y)));
        const double r = t.LengthXY();
        // The front view shows x mirrored, so lens points go in with x negated. With r = 24.5, the
        // barbs below lie at 0.9 r = 22.05 and 0.1 rad to either side, about (-21.9, -2.2) and
        // (-21.9, 2.2) in view coordinates.
        const QPoint tip = ImagePoint(view, -t.x, t.y, 0.0);
        const QPoint middle = ImagePoint(view, -t.x / 2.0, t.y / 2.0, 0.0);
        const QPoint left =
            ImagePoint(view, -std::cos(-0.1) * r * 0.9, std::sin(-0.1) * r * 0.9, 0.0);
        const QPoint right =
            ImagePoint(view, -std::cos(0.1) * r * 0.9, std::sin(0.1) * r * 0.9, 0.0);
        const QPoint centre = ImagePoint(view, 0.0, 0.0, 0.0);
        QVERIFY2(tip.x() > centre.x() + 100, "angle 0 points to the window's right");
        for (const QPoint& p : {tip, middle, left, right}) {
            QVERIFY2(ArrowNear(image, p.x(), p.y()),
                     qPrintable(QString("arrow at %1,%2").arg(p.x()).arg(p.y())));
        }
        // ArrowNear accepts black or white, so this pins the middle of the shaft to white.
        QVERIFY(Near(image.pixelColor(middle), 255, 255, 255, 30));
        // Across the centre, at the same distance, there is no arrow.
        const QPoint opposite = ImagePoint(view, t.x / 2.0, -t.y / 2.0, 0.0);
        // The control for the checks above: if the lens's own shading were near black or white,
        // ArrowNear would report an arrow here too.
        QVERIFY(!ArrowNear(image, opposite.x(), opposite.y()));
    }

    void BothViewsShareTheBuffersAndClosingOneEmptiesTheOther() {
        QWidget owner;
        owner.resize(820, 320);
        // The panels are on the heap because the test deletes one of them early. A deleted child
        // leaves its parent's list, so the owner later deletes just the one that remains.
        auto* slice = new TLensViewPanel(&owner, mScene, 2, 0x8003, 0.85, kGreyPanel, 400, 300);
        auto* front = new TLensViewPanel(&owner, mScene, 1, 0x8007, 0.9, kGreyPanel, 400, 300);
        front->move(410, 0);
        slice->View().SetModeByName("Zoom", false);
        auto job = lensviewtest::MakeJob(false);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QCOMPARE(mScene.mWindows[0], &slice->View());
        front->grabFramebuffer();
        const uint32_t frontBuffer = mScene.mLensLists[1];
        QVERIFY(frontBuffer != 0);
        QVERIFY(QOpenGLContext::areSharing(slice->context(), front->context()));
        // The buffer was made in the front panel's context. Asking from the slice panel's context
        // tests the sharing itself, not merely the stored number.
        slice->makeCurrent();
        QVERIFY2(QOpenGLContext::currentContext()->functions()->glIsBuffer(frontBuffer),
                 "the buffer built while drawing window 1 exists for window 0");
        slice->doneCurrent();
        const QColor grey(128, 128, 128);
        QVERIFY2(CountOther(slice->grabFramebuffer(), grey) > 100, "the slice view shows the lens");
        delete front;
        QCOMPARE(mScene.mWindows.size(), size_t{1});
        // Closing the front view drops the lens for the remaining view as well: its picture is
        // bare background until the mesh is rebuilt.
        QCOMPARE(CountOther(slice->grabFramebuffer(), grey), 0);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, false));
        QVERIFY(CountOther(slice->grabFramebuffer(), grey) > 100);
    }

    // Two screens' scenes over the program's shared objects: each panel draws its own scene's
    // lens from its own buffers, and the programs stay linked while any view of either scene
    // draws with them.
    void TwoScenesDrawTheirOwnLensesWithTheSharedPrograms() {
        // Declared ahead of both scenes, which refer to it, so it is destroyed after them. The
        // first scene sits in a unique_ptr so that it can go in the middle of the test.
        NGViewResources shared;
        auto first = std::make_unique<NGScene>(shared);
        NGScene second(shared);
        QWidget owner;
        owner.resize(820, 320);
        auto* a = new TLensViewPanel(&owner, *first, 1, 0x8003, 0.9, kGreyPanel, 400, 300);
        auto* b = new TLensViewPanel(&owner, second, 1, 0x8003, 0.9, kGreyPanel, 400, 300);
        b->move(410, 0);
        auto round = lensviewtest::MakeJob(false);
        auto ellipse = lensviewtest::MakeJob(false, true);
        QVERIFY(first->RebuildLensMesh(round.get(), false, false));
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QColor grey(128, 128, 128);
        QVERIFY2(CountOther(a->grabFramebuffer(), grey) > 100, "the first scene shows its lens");
        QVERIFY2(CountOther(b->grabFramebuffer(), grey) == 0,
                 "the second scene shows nothing before its own rebuild");
        QVERIFY(second.RebuildLensMesh(ellipse.get(), false, false));
        a->View().ResetView(false, false);
        b->View().ResetView(false, false);
        const QImage imageA = Opaque(a->grabFramebuffer());
        const QImage imageB = Opaque(b->grabFramebuffer());
        QVERIFY(CountOther(imageB, grey) > 100);
        QVERIFY2(imageA != imageB, "a round and an elliptic lens");
        QVERIFY(first->mLensLists[1] != 0);
        QVERIFY(second.mLensLists[1] != 0);
        QVERIFY2(first->mLensLists[1] != second.mLensLists[1], "each scene has its own buffer");
        QCOMPARE(shared.Users(), 2);
        QVERIFY(shared.mShaderSimple.mProgram > 0);

        // The panel draws from *first, so it has to go before the scene does.
        delete a;
        first.reset();
        QCOMPARE(shared.Users(), 1);
        QVERIFY2(shared.mShaderSimple.mProgram > 0, "the other scene's view still uses them");
        b->makeCurrent();
        QVERIFY(QOpenGLContext::currentContext()->extraFunctions()->glIsProgram(
                    static_cast<GLuint>(shared.mShaderSimple.mProgram)) == GL_TRUE);
        b->doneCurrent();
        QCOMPARE(Opaque(b->grabFramebuffer()), imageB);
        delete b;
        // The second scene still exists here, so the count follows scenes with open views; with
        // the last view gone the program number returns to 0.
        QCOMPARE(shared.Users(), 0);
        QCOMPARE(shared.mShaderSimple.mProgram, 0);
    }

private:
    NGScene mScene;
};

// The job screen's preview at 1280 x 800: a front view (left) and a slice view (right).
class LensViewScreenshots : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetViewState(mScene); }
    void cleanup() { ResetViewState(mScene); }

    void PreviewOfTheTwoLenses() {
        QWidget owner;
        owner.resize(1280, 800);
        auto* front = new TLensViewPanel(&owner, mScene, 1, 0x8007, 0.9, kGreyPanel, 760, 760);
        front->move(20, 20);
        auto* slice = new TLensViewPanel(&owner, mScene, 2, 0x8003, 0.85, kGreyPanel, 460, 460);
        slice->move(800, 20);
        slice->View().SetModeByName("Zoom", false);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QString folder = OutputFolder();
        NGWindowGL& view = front->View();

        // A full-rim plastic lens with a bevel: front view, then 3-D (turned to show the edge).
        auto bevel = lensviewtest::MakeJob(false);
        QVERIFY(mScene.RebuildLensMesh(bevel.get(), false, false));
        mScene.RedrawAll(true, true);
        QVERIFY(Opaque(front->grabFramebuffer()).save(folder + "/bevel_front.png"));
        // The panel made as a front view now draws in 3-D. The same panel is switched back to kind
        // 1 further down for the slice picture.
        view.SetViewKind(0, false);
        view.SetModeByName("Rotate", true);
        view.mRotation = NGPoint3D(0.55, std::numbers::pi + 0.45, 0.0);
        QVERIFY(Opaque(front->grabFramebuffer()).save(folder + "/bevel_3d.png"));

        // The shelf and four holes in 3-D: face on, each hole shows the background through.
        auto holes = lensviewtest::MakeJob(true);
        QVERIFY(mScene.RebuildLensMesh(holes.get(), false, false));
        view.ResetView(false, false);
        const QImage faceOn = front->grabFramebuffer();
        QVERIFY(Opaque(faceOn).save(folder + "/holes_3d_face_on.png"));
        for (const auto& [x, y] : {std::pair{18.0, 5.0}, std::pair{-18.0, -5.0}}) {
            const QPoint hole = ImagePoint(view, -x, y, 2.0);
            // At 0.6 of the hole's x this point is at (10.8, 5), 7.2 mm from the hole's centre, so
            // it lands on lens material.
            const QPoint body = ImagePoint(view, -x * 0.6, y, 2.0);
            // The background's colour changes with height, so the reference pixel is taken from
            // the hole's own row, two pixels from the left edge.
            const QPoint outside = QPoint(2, hole.y());
            const QColor h = faceOn.pixelColor(hole);
            const QColor o = faceOn.pixelColor(outside);
            const QColor b = faceOn.pixelColor(body);
            QVERIFY2(Near(h, o.red(), o.green(), o.blue(), 3),
                     qPrintable("hole " + Describe(h) + " background " + Describe(o)));
            QVERIFY2(!Near(b, o.red(), o.green(), o.blue(), 3),
                     qPrintable("lens " + Describe(b) + " background " + Describe(o)));
        }
        view.mRotation = NGPoint3D(0.55, std::numbers::pi + 0.45, 0.0);
        QVERIFY(Opaque(front->grabFramebuffer()).save(folder + "/holes_3d.png"));

        // The slice through the hole at (18, 5), with the front view's arrow.
        view.SetViewKind(1, false);
        view.SetModeByName("Select", false);
        view.ResetView(false, false);
        // atan2(5, 18) is about 0.271 rad, or 15.5 degrees, so the plane runs from the axis
        // through the hole's centre. UpdateSlice brings the slice to the new angle without a
        // rebuild of the mesh.
        mScene.mSliceAngle = std::atan2(5.0, 18.0);
        mScene.UpdateSlice();
        // The slice view zoomed out about its top right corner, so the hole is in it too.
        for (int notch = 0; notch < 12; ++notch) {
            // 120 is the usual wheel delta for one notch, and the negative sign zooms out. The
            // point (440, 20) is near the corner of the 460-pixel panel.
            slice->View().MouseWheel(440, 20, -120);
        }
        mScene.RedrawAll(true, false);
        // The window as the operator sees it: each panel's frame at its place.
        QImage window(owner.size(), QImage::Format_RGB32);
        window.fill(owner.palette().color(QPalette::Window));
        {
            // The inner block ends the painter before the image is saved. Each panel's pos() is
            // relative to the owner, which matches the image's origin.
            QPainter painter(&window);
            for (TLensViewPanel* panel : {front, slice}) {
                painter.drawImage(panel->pos(), panel->grabFramebuffer());
            }
        }
        QVERIFY(window.save(folder + "/slice_through_hole.png"));
        // Comes after the save, so the picture is on disk for a look even when this check fails.
        QVERIFY2(mScene.mEdgeIntersections.size() >= 2,
                 "the plane crosses the hole as well as the rim");
    }

private:
    NGScene mScene;
};

// Both classes carry Q_OBJECT in a .cpp, so the moc output included at the end supplies the
// meta-objects through which Qt Test finds their private slots.
TARVO_QT_TEST(LensViewPanelTest)
TARVO_QT_TEST(LensViewScreenshots)

#include "LensViewPanelTest.moc"
