// The OpenGL panel under Xvfb with Mesa's software renderer: what lands on which pixel.

#include <QImage>
#include <QtTest>

#include "Qt/QtTestMain.h"
#include "UI/Items/NOpenGLPanel.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr uint32_t kGrey = 0x00C0C0C0;
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kBlue = 0x00FF0000;

bool IsColour(const QColor& c, int r, int g, int b) {
    return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 &&
           std::abs(c.blue() - b) < 40;
}

// The columns of a row where the colour is reddish.
std::vector<int> RedColumns(const QImage& image, int row) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, row);
        if (c.red() > 150 && c.green() < 150 && c.blue() < 150) {
            columns.push_back(x);
        }
    }
    return columns;
}

OpenGLPointArray VerticalLine(double x, uint32_t colour) {
    OpenGLPointArray line;
    line.kind = 3;
    line.colour = colour;
    line.points = {{x, -20.0, 0.0}, {x, 20.0, 0.0}};
    return line;
}

}  // namespace

class NOpenGLPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EmptyListAndEmptyArrayDrawOnlyTheBackground() {
        QWidget owner;
        owner.resize(400, 400);
        NOpenGLPanel panel(&owner);
        panel.SetViewBounds(2, 34, 325, 282);
        panel.SetColour(kGrey);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        for (const std::vector<OpenGLPointArray>& arrays :
             {std::vector<OpenGLPointArray>{}, std::vector<OpenGLPointArray>{OpenGLPointArray{}}}) {
            panel.SetPointArrays(arrays);
            const QImage image = panel.grabFramebuffer();
            QCOMPARE(image.size(), QSize(325, 282));
            for (int y = 0; y < image.height(); y += 7) {
                for (int x = 0; x < image.width(); x += 7) {
                    QVERIFY(IsColour(image.pixelColor(x, y), 0xC0, 0xC0, 0xC0));
                }
            }
        }
    }

    void TenUnitsLie34PixelsRightOfTheCentre() {
        QWidget owner;
        owner.resize(400, 400);
        NOpenGLPanel panel(&owner);
        panel.SetViewBounds(2, 34, 325, 282);
        panel.SetColour(kGrey);
        panel.SetPointArrays({VerticalLine(0.0, kRed), VerticalLine(10.0, kRed)});
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage image = panel.grabFramebuffer();
        const std::vector<int> red = RedColumns(image, 141);
        QVERIFY2(!red.empty(), "the lines are drawn");
        // The centre lies at 162.5; 10 units are 34.1 pixels to the right, at 196.6.
        bool centre = false;
        bool tenUnits = false;
        for (int x : red) {
            centre = centre || (x >= 161 && x <= 163);
            tenUnits = tenUnits || (x >= 195 && x <= 197);
            QVERIFY2((x >= 161 && x <= 163) || (x >= 195 && x <= 197),
                     qPrintable(QString("red at column %1").arg(x)));
        }
        QVERIFY(centre);
        QVERIFY(tenUnits);
        QVERIFY(RedColumns(image, 141 - 80).empty());
    }

    void TwoPanelsKeepTheirOwnView() {
        QWidget owner;
        owner.resize(700, 400);
        NOpenGLPanel right(&owner);
        right.SetViewBounds(2, 34, 325, 282);
        right.SetColour(kGrey);
        right.SetPointArrays({VerticalLine(10.0, kRed)});
        NOpenGLPanel left(&owner);
        left.SetViewBounds(340, 34, 200, 150);
        left.SetColour(kBlue);
        left.SetPointArrays({VerticalLine(-10.0, kRed)});
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QImage rightBefore = right.grabFramebuffer();
        const QImage leftImage = left.grabFramebuffer();
        QCOMPARE(leftImage.size(), QSize(200, 150));
        QVERIFY(IsColour(leftImage.pixelColor(5, 5), 0, 0, 0xFF));
        for (int x : RedColumns(leftImage, 75)) {
            QVERIFY2(x >= 64 && x <= 67, qPrintable(QString("red at column %1").arg(x)));
        }
        QCOMPARE(RedColumns(leftImage, 75).empty(), false);
        QCOMPARE(right.grabFramebuffer(), rightBefore);
    }
};

TARVO_QT_TEST(NOpenGLPanelTest)

#include "NOpenGLPanelTest.moc"
