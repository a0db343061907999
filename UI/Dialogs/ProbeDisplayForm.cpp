#include "UI/Dialogs/ProbeDisplayForm.h"

#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NLens.h"
#include "src/utils/geometry/NAngle.h"

namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kQuarterTurn = kPi / 2.0;
const QColor kLightGrey(192, 192, 192);
const QColor kDarkGrey(128, 128, 128);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);

// Pi minus the base angle, in [0, 2 pi).
double PlotAngle(const NPoint& point) {
    double angle = kPi - point.GetBaseAngle();
    while (angle < 0.0) {
        angle += kTwoPi;
    }
    while (angle >= kTwoPi) {
        angle -= kTwoPi;
    }
    return angle;
}

// Heights of a lens whose values are not set are huge: a coordinate is kept within what an int
// holds before it is truncated.
int ToPixel(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

}  // namespace

TProbeDisplayForm::TProbeDisplayForm(QWidget* owner, const std::vector<NPoint>* points,
                                     const NLens* lens, int32_t frameType)
    : QDialog(owner),
      mPoints(points),
      mLens(lens),
      mFrameType(frameType),
      mLowestSeen(FLT_MAX),
      mHighestSeen(-FLT_MAX) {
    setWindowTitle("Probe Data");
    setFixedSize(1016, 734);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    mExitButton = new QPushButton("Exit", this);
    mExitButton->setObjectName("ExitButton");
    mExitButton->setGeometry(24, 662, 193, 41);
    mZoomButton = new QPushButton("Zoom", this);
    mZoomButton->setObjectName("ZoomButton");
    mZoomButton->setGeometry(240, 662, 97, 41);
    mStatusBar = new QStatusBar(this);
    mStatusBar->setGeometry(0, 734 - 22, 1016, 22);
    connect(mExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    connect(mZoomButton, &QPushButton::clicked, this, [this] { ZoomButtonClick(); });
}

void TProbeDisplayForm::ExitButtonClick() {
    accept();
}

void TProbeDisplayForm::ZoomButtonClick() {
    if (mLens == nullptr) {
        return;
    }
    if (!mZoomed) {
        if (mHighestSeen != mLowestSeen) {
            mTop = std::ceil(mHighestSeen + 0.5);
            mBottom = std::floor(mLowestSeen - 0.5);
            mYScale = -600.0 / (mTop - mBottom);
            mYOrigin = ToPixel(640.0 - mBottom * mYScale);
        }
    } else {
        mYOrigin = 340;
        mYScale = -12.0;
        mTop = 25.0;
        mBottom = -25.0;
    }
    mZoomed = !mZoomed;
    update();
}

int TProbeDisplayForm::ScreenX(double degrees) const {
    return ToPixel(mXOrigin + mXScale * degrees);
}

int TProbeDisplayForm::ScreenY(double height) const {
    return ToPixel(mYOrigin + mYScale * height);
}

template <typename Height>
TProbeDisplayForm::TCurve TProbeDisplayForm::Plot(Height height) {
    TCurve curve;
    if (mPoints == nullptr) {
        return curve;
    }
    curve.reserve(mPoints->size());
    for (const NPoint& point : *mPoints) {
        const double angle = PlotAngle(point);
        const double value = height(point, angle);
        mLowestSeen = std::min(mLowestSeen, value);
        mHighestSeen = std::max(mHighestSeen, value);
        curve.push_back({ScreenX(angle * 180.0 / kPi), ScreenY(value), angle});
    }
    return curve;
}

TProbeDisplayForm::TCurve TProbeDisplayForm::BevelCurve() {
    if (mFrameType == kRimless || mFrameType == kCustom) {
        return {};
    }
    return Plot([](const NPoint& point, double) { return point.GetZ(); });
}

TProbeDisplayForm::TCurve TProbeDisplayForm::FrontCurve() {
    if (mLens == nullptr) {
        return {};
    }
    return Plot([this](const NPoint& point, double angle) {
        return mLens->GetFrontSurfaceZ(point.GetBaseRadius(), angle * 180.0 / kPi);
    });
}

TProbeDisplayForm::TCurve TProbeDisplayForm::BackCurve() {
    if (mLens == nullptr) {
        return {};
    }
    return Plot([this](const NPoint& point, double angle) {
        return mLens->GetBackSurfaceZ(point.GetBaseRadius(), angle * 180.0 / kPi);
    });
}

std::vector<std::vector<TProbeDisplayForm::GraphDataStruct>> TProbeDisplayForm::CurveLines(
    const TCurve& curve) {
    std::vector<std::vector<GraphDataStruct>> lines;
    if (curve.empty()) {
        return lines;
    }
    lines.push_back({curve.front()});
    for (size_t i = 1; i < curve.size(); ++i) {
        if (std::abs(curve[i].angle - curve[i - 1].angle) > kQuarterTurn) {
            lines.push_back({});
        }
        lines.back().push_back(curve[i]);
    }
    if (std::abs(curve.back().angle - curve.front().angle) <= kQuarterTurn) {
        lines.back().push_back(curve.front());
    }
    return lines;
}

void TProbeDisplayForm::DrawCurve(QPainter& painter, const TCurve& curve) const {
    for (const auto& line : CurveLines(curve)) {
        for (size_t i = 1; i < line.size(); ++i) {
            painter.drawLine(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
        }
    }
}

void TProbeDisplayForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QPen light(kLightGrey, 1);
    const QPen dark(kDarkGrey, 1);
    // The grid: 15 degrees by 1 mm, every 45 degrees and 5 mm darker.
    for (int a = 0; a <= 360; a += 15) {
        for (double h = mBottom; h <= mTop + 1e-9; h += 1.0) {
            if (a < 360) {
                const bool major = std::fmod(h - mBottom, 5.0) == 0.0;
                painter.setPen(major ? dark : light);
                painter.drawLine(ScreenX(a), ScreenY(h), ScreenX(a + 15), ScreenY(h));
            }
            if (h < mTop) {
                painter.setPen(a % 45 == 0 ? dark : light);
                painter.drawLine(ScreenX(a), ScreenY(h), ScreenX(a), ScreenY(h + 1.0));
            }
        }
    }
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    const int textHeight = metrics.height();
    for (int a = 0; a <= 360; a += 45) {
        const QString label = QString::number(a) + QChar(0x00B0);
        const int width = metrics.horizontalAdvance(label);
        painter.drawText(ScreenX(a) - width / 2, ScreenY(0.0) + metrics.ascent(), label);
    }
    for (double h = mBottom; h <= mTop + 1e-9; h += 5.0) {
        const QString label = QString::number(h, 'f', 0) + " mm";
        painter.drawText(ScreenX(-20.0), ScreenY(h) - textHeight / 2 + metrics.ascent(), label);
    }
    const int gridBottom = ScreenY(mBottom);
    painter.drawText(ScreenX(300.0), gridBottom + 2 * textHeight + metrics.ascent(),
                     "Lens Front & Back");
    painter.drawText(ScreenX(300.0), gridBottom + 3 * textHeight + metrics.ascent(), "Lens Bevel");
    painter.setPen(QPen(kBlue, 1));
    const int frontLegend = gridBottom + static_cast<int>(2.5 * textHeight);
    painter.drawLine(ScreenX(280.0), frontLegend, ScreenX(295.0), frontLegend);
    painter.setPen(QPen(kGreen, 1));
    const int bevelLegend = gridBottom + static_cast<int>(3.5 * textHeight);
    painter.drawLine(ScreenX(280.0), bevelLegend, ScreenX(295.0), bevelLegend);

    DrawCurve(painter, BevelCurve());
    painter.setPen(QPen(kBlue, 1));
    DrawCurve(painter, FrontCurve());
    DrawCurve(painter, BackCurve());
}
