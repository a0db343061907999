#pragma once
// The timing gauge of the diagnostics screen's Timing pages: one measured movement's caption, a
// slider that cannot be moved, and the three panels "Min", "Timing" and "Max". It shows one
// timing record: the slider spans the record's window with the measured time as its position,
// and the measured time is green inside the window (its limits included) and red outside.
// Hidden, only the caption stays.
//
// GUI thread.

#include <QFrame>

class NTimeOutData;
class QLabel;
class QSlider;

class TTimingFrame : public QFrame {
public:
    static constexpr int kWidth = 232;
    static constexpr int kHeight = 48;

    TTimingFrame(QWidget* parent, const QString& name, const QString& caption);

    // The slider and the three panels show the record.
    void ShowRecord(const NTimeOutData& record);
    // The slider and the three panels hidden; the caption stays.
    void HideRecord();
    // The caption in its own place and font after a translation: one wider than its place even in
    // the smaller font takes a few pixels from the slider.
    void FitCaption();
    // The window's limits count as inside.
    static bool IsInside(const NTimeOutData& record);

    QLabel* Label() const { return mLabel; }
    QSlider* TrackBar() const { return mTrackBar; }
    QLabel* MinPanel() const { return mMinPanel; }
    QLabel* TimingPanel() const { return mTimingPanel; }
    QLabel* MaxPanel() const { return mMaxPanel; }
    bool IsShowingRecord() const;

private:
    void PlaceLabel(int width);

    QLabel* mLabel = nullptr;
    QSlider* mTrackBar = nullptr;
    QLabel* mMinPanel = nullptr;
    QLabel* mTimingPanel = nullptr;
    QLabel* mMaxPanel = nullptr;
};
