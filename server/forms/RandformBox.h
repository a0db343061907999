#pragma once
// TRandformBox: a box that shows a lens edge shape ("Randform"), a closed outline given as radii
// at equally spaced angles, drawn round the box centre and scaled to fit, with a cross through
// the centre, an optional frame, optional support points, the number of radii and, under the
// mouse, the radius at the pointed angle. Its pop-up menu saves the shape to an edge file
// (".edg", one radius per line) or clears the box.

#include <QMenu>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace Corvan {

class TRandformBox : public QWidget {
public:
    enum class TFrameType {
        ftNone,
        ftBlack,
        ftBlackThick,
        ftLowered,
        ftLoweredThick,
        ftRaised,
        ftRaisedThick,
        ftFrame
    };

    explicit TRandformBox(QWidget* parent = nullptr);

    void SetRandData(const QString& name, const QStringList& radii);
    // False for a disabled box; else whether it holds at least one radius.
    bool GetRandData(QString& name, QStringList& radii) const;
    // One radius per line.
    void ShowShape(const QString& shape);
    void ClearBox();

    QString Job() const { return fJob; }
    bool HasForm() const { return !fRadii.isEmpty(); }
    TFrameType FrameType() const { return fFrameType; }
    void SetFrameType(TFrameType value);
    QColor EdgeColor() const { return fEdgeColor; }
    void SetEdgeColor(const QColor& color);
    QColor BoxColor() const { return fBoxColor; }
    void SetBoxColor(const QColor& color);
    QColor CrossColor() const { return fCrossColor; }
    void SetCrossColor(const QColor& color);
    bool Support() const { return fSupport; }
    void SetSupport(bool value);
    bool ShowValue() const { return fShowValue; }
    void SetShowValue(bool value);
    bool AutoClose() const { return fAutoClose; }
    void SetAutoClose(bool value);
    bool ShowCount() const { return fShowCount; }
    void SetShowCount(bool value);

    // Radius i as drawn (an open shape takes entry 0 for its last radius).
    double Radius(int index) const;
    // The interpolated radius at an angle in degrees; 0 for fewer than two radii.
    double RadiusAtAngle(double degrees) const;
    // The outline's points, the closing point last; empty without radii.
    const std::vector<QPoint>& Points() const { return fPoints; }
    double Zoom() const { return fZoom; }
    QString ValueText() const { return fValueText; }
    // Writes the radii to an edge file, atomically; false (and a box) on failure.
    bool SaveToFile(const QString& fileName) const;
    // The pop-up menu's items "&Save to file" and "&Clear box".
    QAction* SaveAction() const { return fSaveAction; }
    QAction* ClearAction() const { return fClearAction; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double Entry(int index) const;
    void ComputePoints();
    void PointAt(const QPoint& position);
    int Inset() const;

    QString fJob;
    QStringList fRadii;
    std::vector<QPoint> fPoints;
    double fLargest = 0.0;
    int fHalfSize = 0;
    double fZoom = 1.0;
    QString fValueText;
    double fRadius = 0.0, fAngle = 0.0, fPreviousRadius = 0.0, fPreviousAngle = 0.0;
    TFrameType fFrameType = TFrameType::ftLowered;
    QColor fEdgeColor{0x00, 0x00, 0x80};
    QColor fBoxColor;
    QColor fCrossColor;
    bool fSupport = false;
    bool fShowValue = false;
    bool fAutoClose = false;
    bool fShowCount = true;
    QMenu* fMenu = nullptr;
    QAction* fSaveAction = nullptr;
    QAction* fClearAction = nullptr;
};

}  // namespace Corvan
