#pragma once
// The probe-data graphs of a recut: the heights of the lens's front and back surfaces along the
// final tool path of the previous cut, and the bevel that cut left, against the angle around
// the lens (0 to 360 degrees). Zoom fits the height axis to the heights plotted so far and back.
// Shown modally by the Probe Data button; the point list and the lens are the job screen's
// (not owned). GUI thread only.

#include <QDialog>
#include <cstdint>
#include <vector>

#include "src/toolpath/NPoint.h"

class NLens;
class QPainter;
class QPushButton;
class QStatusBar;

class TProbeDisplayForm : public QDialog {
public:
    struct GraphDataStruct {
        int x = 0;
        int y = 0;
        double angle = 0.0;
    };
    using TCurve = std::vector<GraphDataStruct>;
    // Frame types that have no bevel to plot.
    static constexpr int32_t kRimless = 2;
    static constexpr int32_t kCustom = 4;

    TProbeDisplayForm(QWidget* owner, const std::vector<NPoint>* points, const NLens* lens,
                      int32_t frameType);

    void ExitButtonClick();
    void ZoomButtonClick();

    // The three curves as the next paint draws them (each updates the heights seen).
    TCurve BevelCurve();
    TCurve FrontCurve();
    TCurve BackCurve();
    // The lines a curve is drawn with: a point further than a quarter turn from the one before
    // starts a new line; the curve closes when its ends lie within a quarter turn.
    static std::vector<std::vector<GraphDataStruct>> CurveLines(const TCurve& curve);

    bool IsZoomed() const { return mZoomed; }
    int GetYOrigin() const { return mYOrigin; }
    double GetYScale() const { return mYScale; }
    double GetTop() const { return mTop; }
    double GetBottom() const { return mBottom; }
    double GetLowestSeen() const { return mLowestSeen; }
    double GetHighestSeen() const { return mHighestSeen; }
    QPushButton* GetExitButton() const { return mExitButton; }
    QPushButton* GetZoomButton() const { return mZoomButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Height>
    TCurve Plot(Height height);
    void DrawCurve(QPainter& painter, const TCurve& curve) const;
    int ScreenX(double degrees) const;
    int ScreenY(double height) const;

    const std::vector<NPoint>* mPoints;
    const NLens* mLens;
    int32_t mFrameType;
    int mXOrigin = 70;
    int mYOrigin = 340;
    double mXScale = 2.5;
    double mYScale = -12.0;
    double mTop = 25.0;
    double mBottom = -25.0;
    double mLowestSeen;
    double mHighestSeen;
    bool mZoomed = false;
    QPushButton* mExitButton = nullptr;
    QPushButton* mZoomButton = nullptr;
    QStatusBar* mStatusBar = nullptr;
};
