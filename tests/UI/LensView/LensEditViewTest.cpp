// The edit view (view kind 3) on its Qt panel under Xvfb with Mesa's software renderer: the
// shape list and the selection pass as drawn, the reference image and the bitmap-font text.

#include <QDir>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "LensView/LensViewPixels.h"
#include "Qt/QtTestMain.h"
#include "UI/LensView/TLensViewPanel.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGImage.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NEdge.h"
#include "src/utils/core/NClock.h"

namespace {

using lensviewpixels::Describe;
using lensviewpixels::kGreyPanel;
using lensviewpixels::Near;
using lensviewpixels::ResetViewState;

// Where a lens point (x mirrored, as the passes draw it) lands in the grabbed image.
QPoint LensPoint(const NGWindowGL& view, double x, double y) {
    return lensviewpixels::ImagePoint(view, -x, y, 0.0);
}

}  // namespace

// Every test builds its own panel on the one shared scene. The panel is declared after its owner
// widget, so it is destroyed first and detaches itself; in the other order the owner would delete
// a child that lives on the stack.
class LensEditViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, so no test starts from scene
    // state an earlier one left behind.
    void init() { ResetViewState(mScene); }
    void cleanup() { ResetViewState(mScene); }

    void SelectedPointShowsRedYellowAndItsOwnColour() {
        // Declared ahead of the panel so that it outlives it: the scene keeps only the editor's
        // address in mEditHooks.
        NGViewEditor editor(mScene);
        mScene.mEditHooks = &editor;
        QWidget owner;
        owner.resize(400, 400);
        TLensViewPanel panel(&owner, mScene, 3, 0, 0.9, kGreyPanel, 400, 400);
        auto job = lensviewtest::MakeJob(false);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, true));
        panel.View().ResetView(false, false);
        NGClipboardPoint point;
        point.SetFromEdgePoint(job.get(), mScene.mLens, 10);
        QVERIFY(editor.AddToSelection(&point));
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // The grab renders the view, so the mesh, the view reset and the selection all have to be
        // in place by now.
        const QImage image = panel.grabFramebuffer();
        const QPoint at = LensPoint(panel.View(), point.mPosition.x, point.mPosition.y);
        // Dots of 19 (red), 15 (yellow) and 7 pixels (the point's colour), one on the other; the
        // yellow one takes the point's alpha (0.95) over the red.
        const QColor red = image.pixelColor(at + QPoint(8, 0));
        // Each offset falls inside one ring only. The dots' radii are 9.5, 7.5 and 3.5 pixels, so
        // 8 to the right is red, 5 is yellow and 0 is the point's own colour.
        const QColor yellow = image.pixelColor(at + QPoint(5, 0));
        const QColor own = image.pixelColor(at);
        QVERIFY2(Near(red, 255, 0, 0, 8), qPrintable("red ring " + Describe(red)));
        // Green is 0.95 * 255 = 242 because the red beneath adds none; red stays 255 since both
        // dots have it in full.
        QVERIFY2(Near(yellow, 255, 242, 0, 8), qPrintable("yellow ring " + Describe(yellow)));
        const NGColor& c = point.mColor;
        QVERIFY2(Near(own, static_cast<int>(c.mRed * 255), static_cast<int>(c.mGreen * 255),
                      static_cast<int>(c.mBlue * 255), 8),
                 qPrintable("the point's colour " + Describe(own)));
        // An unselected edge point shows only its own dot: no yellow beside it.
        NGClipboardPoint other;
        other.SetFromEdgePoint(job.get(), mScene.mLens, 30);
        const QPoint there = LensPoint(panel.View(), other.mPosition.x, other.mPosition.y);
        // The tolerance of 40 also takes in the blended yellow with green 242, so a selection ring
        // here would fail the check.
        QVERIFY(!Near(image.pixelColor(there + QPoint(5, 0)), 255, 255, 0, 40));
    }

    void ReferenceImageLiesUnderTheLensAtItsScale() {
        NGViewEditor editor(mScene);
        mScene.mEditHooks = &editor;
        // The folder and the picture in it are deleted when this object goes out of scope, so it
        // has to last as long as the path is in use.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A white picture of 40 x 20 pixels, each 0.25 mm: 10 x 5 mm about the centre.
        const std::vector<uint8_t> mask(40 * 20 / 8, 0xFF);
        // The mask holds one bit per pixel, 800 / 8 = 100 bytes, and a row of 40 pixels fills
        // exactly 5 bytes.
        const NGImage picture(40, 20, mask);
        const std::string path = (folder.path() + "/reference.bmp").toStdString();
        QVERIFY(picture.WriteBmpFile(path));
        editor.mOverlayImagePath = path;
        editor.mOverlayScale = NGPoint2D(0.25, 0.25);
        QWidget owner;
        owner.resize(400, 400);
        TLensViewPanel panel(&owner, mScene, 3, 0, 0.9, kGreyPanel, 400, 400);
        auto job = lensviewtest::MakeJob(false);
        QVERIFY(mScene.RebuildLensMesh(job.get(), false, true));
        panel.View().ResetView(false, false);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage image = panel.grabFramebuffer();
        // Checked after the grab; OpenGL never hands out 0 as a texture name, so 0 means nothing
        // was loaded.
        QVERIFY(editor.mOverlayTexture != 0);
        // The size is kept in pixels, before the scale: 40, not 10 mm.
        QCOMPARE(editor.mOverlaySize.x, 40.0);
        // The picture reaches 5 mm sideways and 2.5 mm up and down, so both outer samples lie 0.5
        // mm inside its edges, in opposite corners.
        for (const auto& [x, y] :
             {std::pair{0.0, 0.0}, std::pair{4.5, 2.0}, std::pair{-4.5, -2.0}}) {
            const QColor c = image.pixelColor(LensPoint(panel.View(), x, y));
            QVERIFY2(Near(c, 255, 255, 255, 4), qPrintable(Describe(c)));
        }
        // 1 mm past the picture's side edge, where the grey must remain.
        const QColor outside = image.pixelColor(LensPoint(panel.View(), 6.0, 0.0));
        QVERIFY2(Near(outside, 128, 128, 128, 4), qPrintable(Describe(outside)));
    }

    void TextIsDrawnInTheBitmapFont() {
        QWidget owner;
        owner.resize(200, 100);
        TLensViewPanel panel(&owner, mScene, 1, 0, 0.9, 0x00000000, 200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        panel.grabFramebuffer();
        // Binds the panel's own framebuffer, which the direct GL calls and the read-back below
        // both need.
        panel.makeCurrent();
        auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(
            QOpenGLContext::currentContext());
        QVERIFY(gl != nullptr);
        // Straight into the panel's framebuffer, in window pixels.
        gl->glViewport(0, 0, 200, 100);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glLoadIdentity();
        // One unit is one pixel with y upwards, so the text position (20, 40) is column 20, row 40
        // from the bottom.
        gl->glOrtho(0.0, 200.0, 0.0, 100.0, -1.0, 1.0);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glLoadIdentity();
        gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // Only the colour buffer was cleared, so depth values from the panel's own drawing could
        // otherwise hide the text.
        gl->glDisable(GL_DEPTH_TEST);
        gl->glColor4d(1.0, 1.0, 1.0, 1.0);
        NGViewEditor::DrawText3D("1234", 20.0, 40.0, 0.0);
        gl->glFinish();
        // Four bytes per pixel make rows of 800 bytes, a multiple of 4, so the default pack
        // alignment adds no padding.
        std::vector<uint8_t> pixels(200 * 100 * 4);
        gl->glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        panel.doneCurrent();
        int lit = 0;
        // The bounds start inside out, so the first lit pixel sets all four.
        int left = 200, right = -1, bottom = 100, top = -1;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Red alone is enough for white on black. Rows count from the bottom, as
                // glReadPixels returns them: pixel (20, 40) starts at byte (40 * 200 + 20) * 4 =
                // 32080.
                if (pixels[static_cast<size_t>((y * 200 + x) * 4)] > 128) {
                    ++lit;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
            }
        }
        QVERIFY2(lit > 20, "the digits are drawn");
        // Four characters of 9 pixels from x = 20, digits within the 15-pixel cell above y = 40.
        QVERIFY2(left >= 20 && right < 20 + 4 * 9,
                 qPrintable(QString("text spans %1..%2").arg(left).arg(right)));
        // Rows 36 to 54 pass, which leaves four rows of room below the text position.
        QVERIFY2(bottom >= 36 && top < 40 + 15,
                 qPrintable(QString("text rows %1..%2").arg(bottom).arg(top)));
    }

private:
    NGScene mScene;
};

TARVO_QT_TEST(LensEditViewTest)

#include "LensEditViewTest.moc"
