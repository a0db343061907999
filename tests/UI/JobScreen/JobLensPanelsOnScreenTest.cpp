// The job screen's lens panels where the display gives OpenGL (Xvfb with Mesa's software
// renderer): each eye's outline is drawn in its panel, a grab of the screen (what the screen
// tests save as screenshots) shows it, and the labels on the panels' lower edge stay visible.

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QtTest>
#include <cmath>

#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/NOpenGLPanel.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

namespace {

using jobtest::MakeEllipse;

// The outline's pixels in `area` of the image: the active eye's blue (blue well above red and
// green; a smoothed line blends into the background), or the other eye's grey (the three
// channels alike, darker than the light background).
int OutlinePixels(const QImage& image, const QRect& area, bool active) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool blue = c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
            const bool grey = std::abs(c.red() - c.green()) < 12 &&
                              std::abs(c.green() - c.blue()) < 12 && c.red() < 0xD0 &&
                              c.red() > 0x50;
            count += (active ? blue : grey) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

class JobLensPanelsOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // A 50 x 40 mm lens on both eyes: the right (active) eye's panel draws its outline blue, the
    // left's grey, at the panel's scale (170 x 136 pixels); the grab of the whole screen shows
    // both, where the screen without OpenGL shows none.
    void ALensOutlineIsDrawnAndGrabbed() {
        jobtest::ScreenFixture f(false, true);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            MakeEllipse(*eye->GetFinishedLens()->GetEdge(), 50.0, 40.0);
        }
        f.Reload();
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        f.form->RequestRedraw();
        f.Pump();

        auto* rightBox = static_cast<QGroupBox*>(f.form->FindControl("RightLensBox"));
        auto* leftBox = static_cast<QGroupBox*>(f.form->FindControl("LeftLensBox"));
        auto* right = rightBox->findChild<NOpenGLPanel*>();
        auto* left = leftBox->findChild<NOpenGLPanel*>();
        QVERIFY(right != nullptr && left != nullptr);
        // The panel's own drawing: the ellipse's outline, about 2 x (170 + 136) pixels, and
        // nothing beyond its box.
        const QImage panel = right->grabFramebuffer();
        const QPoint centre(panel.width() / 2, panel.height() / 2);
        QVERIFY2(OutlinePixels(panel, panel.rect(), true) > 250,
                 qPrintable(QString::number(OutlinePixels(panel, panel.rect(), true))));
        QCOMPARE(OutlinePixels(panel, QRect(centre + QPoint(90, -10), QSize(20, 20)), true), 0);
        QVERIFY(OutlinePixels(panel, QRect(centre + QPoint(80, -10), QSize(10, 20)), true) > 0);
        QVERIFY(OutlinePixels(left->grabFramebuffer(), left->rect(), false) > 250);

        // The screen's grab holds both panels' drawing where the panels are.
        const QImage screen = f.form->grab().toImage();
        const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(folder);
        QVERIFY(screen.save(folder + "/jobscreen-lens-panels.png"));
        const QRect rightArea(rightBox->mapTo(f.form.get(), right->geometry().topLeft()),
                              right->size());
        const QRect leftArea(leftBox->mapTo(f.form.get(), left->geometry().topLeft()),
                             left->size());
        QVERIFY2(OutlinePixels(screen, rightArea, true) > 250,
                 qPrintable(QString::number(OutlinePixels(screen, rightArea, true))));
        QVERIFY(OutlinePixels(screen, leftArea, false) > 250);

        // On the display itself, the box-data label under the right outline shows its text
        // (dark pixels on the panel's light background): the panel does not cover it.
        auto* size = static_cast<QLabel*>(f.form->FindControl("RightSize"));
        QVERIFY(size->isVisible() && size->text().startsWith("A=50.0"));
        const QRect sizeArea(size->mapTo(f.form.get(), QPoint(0, 0)), size->size());
        const auto darkPixels = [&] {
            const QImage shown =
                f.form->screen()->grabWindow(f.form->winId()).toImage().copy(sizeArea);
            int dark = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    dark += shown.pixelColor(x, y).lightness() < 100 ? 1 : 0;
                }
            }
            return dark;
        };
        QTRY_VERIFY2(darkPixels() > 30, qPrintable(QString::number(darkPixels())));
    }
};

TARVO_QT_TEST(JobLensPanelsOnScreenTest)

#include "JobLensPanelsOnScreenTest.moc"
