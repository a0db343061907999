// The inspection passes of the lens views on their Qt panels under Xvfb with Mesa's software
// renderer: the ring-point dots in the front view and the two edit views (kinds 1, 3 and 4), the
// skeleton's bones, the ring planes of the 3-D view, and the millimetre grid in the view plane of
// any rotation. Each pass is switched on by its option bit on a view that showed the lens
// without it, and the pixels where the pass draws are compared.

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "LensView/LensViewPixels.h"
#include "Qt/QtTestMain.h"
#include "UI/LensView/TLensViewPanel.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NEdge.h"
#include "src/utils/core/NClock.h"

namespace {

using lensviewpixels::Describe;
using lensviewpixels::kGreyPanel;
using lensviewpixels::Near;
using lensviewpixels::ResetViewState;

// Where a point of the lens mesh (placed by the mesh's matrix, x mirrored as the passes draw
// it) lands in the grabbed image.
QPoint ImageOf(const NGWindowGL& view, const NGPoint3D& meshPoint) {
    const NGPoint3D p = meshPoint.Transformed(view.Scene().mLensMesh->mMatrix);
    return lensviewpixels::ImagePoint(view, -p.x, p.y, p.z);
}

// A 400 x 400 panel of the view kind showing the round lens with a V bevel, the editor
// installed; the grab before any pass is switched on.
struct PassRig {
    NGScene scene;
    NGViewEditor editor{scene};
    QWidget owner;
    std::unique_ptr<NJob> job = lensviewtest::MakeJob(false);
    std::unique_ptr<TLensViewPanel> panel;
    QImage plain;

    bool Show(int kind) {
        scene.mEditHooks = &editor;
        owner.resize(400, 400);
        panel = std::make_unique<TLensViewPanel>(&owner, scene, kind, 0, 0.9, kGreyPanel, 400, 400);
        if (!scene.RebuildLensMesh(job.get(), false, false)) {
            return false;
        }
        panel->View().ResetView(false, false);
        owner.show();
        if (!QTest::qWaitForWindowExposed(&owner)) {
            return false;
        }
        plain = panel->grabFramebuffer();
        return true;
    }
    QImage With(unsigned options) {
        panel->View().mOptions |= options;
        return panel->grabFramebuffer();
    }
    ~PassRig() {
        panel.reset();
        scene.mEditHooks = nullptr;
    }
};

}  // namespace

class LensInspectionPassesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetViewState(mScene); }
    void cleanup() { ResetViewState(mScene); }

    void RingDotsMarkTheFirstEdgeRing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("front view") << 1;
        QTest::newRow("edit view") << 3;
        QTest::newRow("second edit view") << 4;
    }

    // Option 0x10 outside the 3-D view: the first point of every g-th edge ring (the first
    // ring always) as a black dot of 5 pixels under a light one of 3.
    void RingDotsMarkTheFirstEdgeRing() {
        QFETCH(int, kind);
        PassRig rig;
        QVERIFY(rig.Show(kind));
        const QImage dotted = rig.With(0x10);
        const NGMesh& mesh = *rig.scene.mLensMesh;
        QVERIFY(mesh.mRingCount > 0);
        const NGPoint3D& first = mesh.mRestVertices[static_cast<size_t>(mesh.BandVertexBegin())];
        const QPoint at = ImageOf(rig.panel->View(), first);
        // Above and below: the ring's second dot lies beside it along the radius, here x.
        for (const QPoint& side : {QPoint(0, 2), QPoint(0, -2)}) {
            const QColor c = dotted.pixelColor(at + side);
            QVERIFY2(Near(c, 0, 0, 0, 30), qPrintable("black rim " + Describe(c)));
            QVERIFY(!Near(rig.plain.pixelColor(at + side), 0, 0, 0, 30));
        }
        const QColor centre = dotted.pixelColor(at);
        QVERIFY2(centre.red() > 140 && centre.green() > 140 && centre.blue() > 140,
                 qPrintable("light centre " + Describe(centre)));
    }

    // Option 0x100 in the 3-D view: the ring dots are the edge rings' points, as in the other
    // views: the first ring's first point and the point beside it towards the ring's last one
    // (the vertex dots of the 3-D view have no point there).
    void RingDotsInTheThreeDViewMarkTheRingsPoints() {
        PassRig rig;
        QVERIFY(rig.Show(0));
        const QImage dotted = rig.With(0x100);
        NGWindowGL& view = rig.panel->View();
        const NGMesh& mesh = *rig.scene.mLensMesh;
        QVERIFY(mesh.mRingCount > 0 && mesh.mRingSize > 1);
        const auto first = static_cast<size_t>(mesh.BandVertexBegin());
        const auto last = first + static_cast<size_t>(mesh.mRingSize - 1);
        const std::vector<NGPoint3D>& v = mesh.mRestVertices;
        QVERIFY(last < v.size());
        NGPoint3D towards = v[last] - v[first];
        towards.Normalize();
        const double spacing =
            mesh.mPointSize / std::pow(view.GetViewScale(0), mesh.mPointSizeExponent);
        const QPoint beside = ImageOf(view, v[first] + towards * spacing);
        int black = 0;
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                const QPoint at = beside + QPoint(dx, dy);
                if (Near(dotted.pixelColor(at), 0, 0, 0, 30) &&
                    !Near(rig.plain.pixelColor(at), 0, 0, 0, 30)) {
                    ++black;
                }
            }
        }
        QVERIFY2(black >= 4, qPrintable("a dot beside the ring's first point: " +
                                        QString::number(black) + " dark pixels"));
    }

    // Option 0x200 of an opaque 3-D view (0x40): after its dots the pass fills the lens faces
    // with polygon offset (-1, 2), and leaves polygon offset fill off; not without 0x40.
    void VertexDotsOfAnOpaqueThreeDViewFillWithAnOffset_data() {
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<double>("factor");
        QTest::newRow("opaque") << 0x240u << -1.0;
        QTest::newRow("translucent") << 0x200u << 0.0;
    }
    void VertexDotsOfAnOpaqueThreeDViewFillWithAnOffset() {
        QFETCH(unsigned, options);
        QFETCH(double, factor);
        PassRig rig;
        QVERIFY(rig.Show(0));
        // The faces' own offset of the opaque lens is (1, 2): start from neither.
        rig.panel->makeCurrent();
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glPolygonOffset(0.0f, 0.0f);
        rig.panel->doneCurrent();
        rig.With(options);
        rig.panel->makeCurrent();
        GLfloat offset[2] = {};
        gl->glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
        gl->glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset[1]);
        const bool fill = gl->glIsEnabled(GL_POLYGON_OFFSET_FILL) != GL_FALSE;
        rig.panel->doneCurrent();
        QCOMPARE(double(offset[0]), factor);
        QCOMPARE(double(offset[1]), factor == 0.0 ? 0.0 : 2.0);
        QVERIFY(!fill);
    }

    // Option 0x4000: each bone as a line from its origin 8 mm along its x axis, light grey.
    void SkeletonBonesAreDrawnInTheFrontView() {
        PassRig rig;
        // An edge tilted 30 degrees: the bones' x axes lean out of the lens axis, so the front
        // view shows them as lines.
        rig.job->GetActiveEye()->GetFinishedLens()->GetEdge()->SetEdgeAngle(NEdge::kFixed, 30.0);
        QVERIFY(rig.Show(1));
        const QImage bones = rig.With(0x4000);
        const NGMesh& mesh = *rig.scene.mLensMesh;
        QVERIFY(!mesh.mSkeleton.IsEmpty());
        NGPoint3D origin;
        NGPoint3D end;
        mesh.mSkeleton.GetBones()[0].GetAxis(origin, end);
        const QPoint a = ImageOf(rig.panel->View(), origin);
        const QPoint b = ImageOf(rig.panel->View(), end);
        QVERIFY2((a - b).manhattanLength() > 10, "the bone shows as a line in the front view");
        // A line of one pixel: the row under its middle or one beside it.
        const QPoint middle = (a + b) / 2;
        int lit = 0;
        for (const int dy : {-1, 0, 1}) {
            const QPoint at = middle + QPoint(0, dy);
            lit += Near(bones.pixelColor(at), 191, 191, 191, 14) &&
                           !Near(rig.plain.pixelColor(at), 191, 191, 191, 14)
                       ? 1
                       : 0;
        }
        QVERIFY2(lit >= 1, qPrintable("bone " + Describe(bones.pixelColor(middle))));
    }

    // Option 0x1000 in the 3-D view, tilted: a translucent white square in each ring's
    // meridian plane, seen beside the rim where the plane runs out past it.
    void RingPlanesShowBesideTheRimInTheThreeDView() {
        PassRig rig;
        QVERIFY(rig.Show(0));
        NGWindowGL& view = rig.panel->View();
        view.mRotation = NGPoint3D(0.6, std::numbers::pi, 0.0);
        const QImage tilted = rig.panel->grabFramebuffer();
        const QImage planes = rig.With(0x1000);
        std::vector<NGMatrix> frames;
        rig.scene.mLensMesh->RingMeridianFrames(*rig.scene.mLens, frames);
        QVERIFY(!frames.empty());
        // A point of the first square 2.5 mm out from the rim along the ring's radius.
        const NGPoint3D rim(frames[0].m[12], frames[0].m[13], frames[0].m[14]);
        const double r = rim.LengthXY();
        const NGPoint3D out(rim.x * (r + 2.5) / r, rim.y * (r + 2.5) / r, rim.z);
        const QPoint at = ImageOf(view, out);
        const QColor before = tilted.pixelColor(at);
        const QColor after = planes.pixelColor(at);
        QVERIFY2(after.red() >= before.red() + 6 && after.green() >= before.green(),
                 qPrintable(Describe(before) + " -> " + Describe(after)));
        // Far from every ring the picture is unchanged.
        QCOMPARE(planes.pixelColor(5, 5), tilted.pixelColor(5, 5));
    }

    void GridLiesInTheViewPlane_data() {
        QTest::addColumn<double>("rotationX");
        QTest::addColumn<double>("rotationY");
        QTest::newRow("front") << 0.0 << std::numbers::pi;
        QTest::newRow("side") << 0.0 << std::numbers::pi / 2.0;
        QTest::newRow("tilted") << 0.7 << 2.5;
    }

    // Option 0x8 without a lens (12 pixels a millimetre): whatever the rotation, the grid's
    // lines run every 12 pixels across the window, the one through the pivot in full blue.
    void GridLiesInTheViewPlane() {
        QFETCH(double, rotationX);
        QFETCH(double, rotationY);
        NGViewEditor editor(mScene);
        mScene.mEditHooks = &editor;
        QWidget owner;
        owner.resize(240, 240);
        TLensViewPanel panel(&owner, mScene, 1, 0x8, 0.9, kGreyPanel, 240, 240);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        panel.View().mRotation = NGPoint3D(rotationX, rotationY, 0.0);
        const QImage image = panel.grabFramebuffer();
        // A line on a pixel border may light either neighbour.
        const auto blue = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return c.blue() > c.red() + 25;
        };
        const int off = 120 + 6;
        for (const int k : {-2, -1, 0, 1, 2}) {
            const int at = 120 + 12 * k;
            QVERIFY2(blue(at - 1, off) || blue(at, off),
                     qPrintable(QString("vertical line %1").arg(k)));
            QVERIFY2(blue(off, at - 1) || blue(off, at),
                     qPrintable(QString("horizontal line %1").arg(k)));
        }
        const int row = off;
        const QColor between = image.pixelColor(120 + 6, row);
        QVERIFY2(Near(between, 128, 128, 128, 4), qPrintable("between lines " + Describe(between)));
        const QColor axis = image.pixelColor(120, row).blue() > image.pixelColor(119, row).blue()
                                ? image.pixelColor(120, row)
                                : image.pixelColor(119, row);
        QVERIFY2(Near(axis, 64, 64, 191, 12), qPrintable("the line through 0 " + Describe(axis)));
    }

private:
    NGScene mScene;
};

TARVO_QT_TEST(LensInspectionPassesTest)

#include "LensInspectionPassesTest.moc"
