// The probe-data graphs: which curves a frame type draws, the break of a curve where it wraps
// around 0/360 degrees, the zoom fitted to the heights seen and back, and the picture itself.

#include <QImage>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <vector>

#include "Qt/QtTestMain.h"
#include "UI/Dialogs/ProbeDisplayForm.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// A path around the lens: the base angle (degrees) and Z of each point, base radius 25.
std::vector<NPoint> Path(const std::vector<std::pair<double, double>>& anglesAndZ) {
    std::vector<NPoint> points;
    for (const auto& [degrees, z] : anglesAndZ) {
        NPoint point;
        point.SetBasePolar(25.0, degrees * kPi / 180.0);
        point.SetZ(z);
        points.push_back(point);
    }
    return points;
}

std::vector<NPoint> Ring(int count, double z) {
    std::vector<std::pair<double, double>> values;
    for (int i = 0; i < count; ++i) {
        values.emplace_back(-180.0 + 360.0 * i / count, z + std::sin(i * 0.3));
    }
    return Path(values);
}

}  // namespace

class ProbeDisplayFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void BevelOnlyWithAFrameThatHasOne_data() {
        QTest::addColumn<int>("frameType");
        QTest::addColumn<bool>("bevel");
        QTest::newRow("metal") << 1 << true;
        QTest::newRow("plastic") << 0 << true;
        QTest::newRow("rimless") << 2 << false;
        QTest::newRow("custom") << 4 << false;
    }
    void BevelOnlyWithAFrameThatHasOne() {
        QFETCH(int, frameType);
        QFETCH(bool, bevel);
        const std::vector<NPoint> points = Ring(36, 1.0);
        NLens lens;
        TProbeDisplayForm form(nullptr, &points, &lens, frameType);
        QCOMPARE(form.BevelCurve().size(), bevel ? points.size() : size_t{0});
        QCOMPARE(form.FrontCurve().size(), points.size());
        QCOMPARE(form.BackCurve().size(), points.size());
    }

    // Angle pi minus the base angle into [0, 2 pi); screen x = 70 + 2.5 per degree, y = 340 - 12
    // per mm. A curve that crosses 0/360 breaks there instead of drawing across the window.
    void ACurveBreaksWhereItWraps() {
        const std::vector<NPoint> points =
            Path({{170.0, 0.0}, {179.0, 1.0}, {181.0, 2.0}, {190.0, -1.0}});
        TProbeDisplayForm form(nullptr, &points, nullptr, 1);
        const TProbeDisplayForm::TCurve curve = form.BevelCurve();
        QCOMPARE(curve.size(), size_t{4});
        // Degrees to radians and back may land a hair below a whole pixel.
        QVERIFY(std::abs(curve[0].x - (70 + 25)) <= 1);
        QCOMPARE(curve[0].y, 340);
        QVERIFY(std::abs(curve[1].x - 72) <= 1);
        QCOMPARE(curve[1].y, 328);
        QVERIFY(std::abs(curve[2].angle - 359.0 * kPi / 180.0) < 1e-9);
        QCOMPARE(curve[3].y, 352);
        const auto lines = TProbeDisplayForm::CurveLines(curve);
        QCOMPARE(lines.size(), size_t{2});
        QCOMPARE(lines[0].size(), size_t{2});
        QVERIFY2(lines[1].size() == 2, "the ends lie half a turn apart: the curve is not closed");

        const std::vector<NPoint> ring = Ring(36, 0.0);
        TProbeDisplayForm closed(nullptr, &ring, nullptr, 1);
        const auto ringLines = TProbeDisplayForm::CurveLines(closed.BevelCurve());
        size_t drawn = 0;
        for (const auto& line : ringLines) {
            drawn += line.size();
        }
        QVERIFY2(drawn == ring.size() + 1, "a full turn closes back to its first point");
    }

    // Heights seen between -3.2 and 1.4: top 2, bottom -4, 100 pixels per mm, origin 240; Zoom
    // again restores the 25 mm grid. Without a lens Zoom does nothing.
    void ZoomFitsTheHeightsSeen() {
        const std::vector<NPoint> points = Path({{10.0, -3.2}, {100.0, 1.4}, {200.0, 0.0}});
        NLens lens;
        TProbeDisplayForm bevel(nullptr, &points, &lens, 1);
        bevel.BevelCurve();
        QCOMPARE(bevel.GetLowestSeen(), -3.2);
        QCOMPARE(bevel.GetHighestSeen(), 1.4);
        bevel.GetZoomButton()->click();
        QVERIFY(bevel.IsZoomed());
        QCOMPARE(bevel.GetTop(), 2.0);
        QCOMPARE(bevel.GetBottom(), -4.0);
        QCOMPARE(bevel.GetYScale(), -100.0);
        QCOMPARE(bevel.GetYOrigin(), 240);
        bevel.GetZoomButton()->click();
        QVERIFY(!bevel.IsZoomed());
        QCOMPARE(bevel.GetTop(), 25.0);
        QCOMPARE(bevel.GetBottom(), -25.0);
        QCOMPARE(bevel.GetYScale(), -12.0);
        QCOMPARE(bevel.GetYOrigin(), 340);

        TProbeDisplayForm noLens(nullptr, &points, nullptr, 1);
        noLens.BevelCurve();
        noLens.GetZoomButton()->click();
        QVERIFY(!noLens.IsZoomed());
        QCOMPARE(noLens.GetYScale(), -12.0);
    }

    // The picture: white ground, the grid's dark lines every 45 degrees and 5 mm, the bevel in
    // green where the path lies; an empty path draws the grid, labels and legend only.
    void ThePicture() {
        const std::vector<NPoint> points = Ring(180, 5.0);
        NLens lens;
        TProbeDisplayForm form(nullptr, &points, &lens, 1);
        const QImage image = form.grab().toImage();
        QCOMPARE(image.size(), QSize(1016, 734));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
        // 45 degrees at x 182.5 -> 182; between the 0 and 1 mm lines.
        QCOMPARE(image.pixelColor(182, 334), QColor(128, 128, 128));
        QCOMPARE(image.pixelColor(107, 334), QColor(192, 192, 192));
        int green = 0;
        for (int x = 70; x < 970; ++x) {
            for (int y = 240; y < 300; ++y) {
                if (image.pixelColor(x, y) == QColor(0, 128, 0)) {
                    ++green;
                }
            }
        }
        QVERIFY2(green > 500, "the bevel curve is drawn around 5 mm");
        image.save("probe-data.png");

        const std::vector<NPoint> none;
        TProbeDisplayForm empty(nullptr, &none, &lens, 1);
        const QImage blank = empty.grab().toImage();
        int emptyGreen = 0;
        for (int x = 70; x < 970; ++x) {
            for (int y = 40; y < 640; ++y) {
                if (blank.pixelColor(x, y) == QColor(0, 128, 0)) {
                    ++emptyGreen;
                }
            }
        }
        QCOMPARE(emptyGreen, 0);
    }
};

TARVO_QT_TEST(ProbeDisplayFormTest)
#include "ProbeDisplayFormTest.moc"
