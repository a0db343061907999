#include "server/forms/RandformBox.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/forms/VdlCommon.h"

namespace Corvan {

namespace {

// A shape's name made fit for a proposed file name: no folders, no leading dots, no control
// characters.
QString FileNameOf(const QString& job) {
    QString name;
    for (QChar c : job) {
        if (c == '/' || c == '\\' || c.unicode() < 32)
            name += '_';
        else
            name += c;
    }
    while (name.startsWith('.') || name.startsWith('-'))
        name.remove(0, 1);
    return name.left(100);
}

void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

TRandformBox::TRandformBox(QWidget* parent)
    : QWidget(parent), fBoxColor(ClInfoBk()), fCrossColor(ClBtnShadow()) {
    setMouseTracking(true);
    fMenu = new QMenu(this);
    fSaveAction = fMenu->addAction("&Save to file");
    fClearAction = fMenu->addAction("&Clear box");
    connect(fSaveAction, &QAction::triggered, this, [this] {
        GuardHandler("edge shape save", [this] {
            const QString proposed = QDir::currentPath() + "/" + FileNameOf(fJob) + ".edg";
            QString chosen =
                QFileDialog::getSaveFileName(this, QString(), proposed, "Edge-File (*.edg)");
            if (chosen.isEmpty())
                return;
            if (!chosen.contains('.'))
                chosen += ".edg";
            SaveToFile(chosen);
        });
    });
    connect(fClearAction, &QAction::triggered, this,
            [this] { GuardHandler("edge shape clear", [this] { ClearBox(); }); });
}

void TRandformBox::SetRandData(const QString& name, const QStringList& radii) {
    fJob = name;
    ClearBox();
    fRadii = radii;
    fLargest = 0.0;
    for (int i = 0; i < fRadii.size(); ++i)
        fLargest = std::max(fLargest, Radius(i));
    fHalfSize = (std::min(width(), height()) - 10) / 2;
    fZoom = fLargest > 0.0 ? fHalfSize / fLargest : 1.0;
    ComputePoints();
    update();
}

bool TRandformBox::GetRandData(QString& name, QStringList& radii) const {
    radii.clear();
    if (!isEnabled())
        return false;
    radii = fRadii;
    name = fJob;
    return !fRadii.isEmpty();
}

void TRandformBox::ShowShape(const QString& shape) {
    QStringList lines = shape.split('\n');
    for (QString& line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    SetRandData(QString(), lines);
}

void TRandformBox::ClearBox() {
    fRadii.clear();
    fPoints.clear();
    fValueText.clear();
    fRadius = fAngle = fPreviousRadius = fPreviousAngle = 0.0;
    update();
}

double TRandformBox::Entry(int index) const {
    if (index < 0 || index >= fRadii.size())
        return 0.0;
    const std::string text = ReplaceDecimalSeparators(S(fRadii[index].trimmed()));
    return StrToFloatDef(text.empty() ? "0" : text, 0.0);
}

double TRandformBox::Radius(int index) const {
    const int n = static_cast<int>(fRadii.size());
    const bool closed = n > 0 && fRadii.front() == fRadii.back();
    if (!closed && index == n - 1)
        return Entry(0);
    return Entry(index);
}

void TRandformBox::ComputePoints() {
    fPoints.clear();
    const int n = static_cast<int>(fRadii.size());
    // Without radii there is no shape: no points, and no division by the count.
    if (n == 0)
        return;
    const double step = 360.0 / n;
    for (int i = 0; i < n; ++i) {
        const double angle = DegToRad(i * step);
        const double r = Radius(i) * fZoom;
        fPoints.emplace_back(width() / 2 + static_cast<int>(std::lround(std::cos(angle) * r)),
                             height() / 2 - static_cast<int>(std::lround(std::sin(angle) * r)));
    }
    fPoints.push_back(fPoints.front());
}

double TRandformBox::RadiusAtAngle(double degrees) const {
    const int n = static_cast<int>(fRadii.size());
    if (n < 2)
        return 0.0;
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    const double step = 360.0 / (n - 1);
    const int i = std::min(static_cast<int>(angle / step), n - 2);
    double next = Entry(i + 1);
    if (fAutoClose && i == n - 2 && fRadii[i + 1] != fRadii[0])
        next = Entry(0);
    return Entry(i) + (next - Entry(i)) * (angle - i * step) / step;
}

void TRandformBox::SetFrameType(TFrameType value) {
    if (value != fFrameType) {
        fFrameType = value;
        if (isVisible())
            update();
    }
}

void TRandformBox::SetEdgeColor(const QColor& color) {
    if (color != fEdgeColor) {
        fEdgeColor = color;
        update();
    }
}

void TRandformBox::SetBoxColor(const QColor& color) {
    if (color != fBoxColor) {
        fBoxColor = color;
        update();
    }
}

void TRandformBox::SetCrossColor(const QColor& color) {
    if (color != fCrossColor) {
        fCrossColor = color;
        update();
    }
}

void TRandformBox::SetSupport(bool value) {
    if (value != fSupport) {
        fSupport = value;
        update();
    }
}

void TRandformBox::SetShowValue(bool value) {
    fShowValue = value;
    if (!value) {
        fValueText.clear();
        fRadius = fAngle = 0.0;
        update();
    }
}

void TRandformBox::SetAutoClose(bool value) {
    if (value == fAutoClose)
        return;
    fAutoClose = value;
    fValueText.clear();
    fRadius = fAngle = 0.0;
    ComputePoints();
    update();
}

void TRandformBox::SetShowCount(bool value) {
    if (value != fShowCount) {
        fShowCount = value;
        update();
    }
}

bool TRandformBox::SaveToFile(const QString& fileName) const {
    std::string content;
    for (const QString& radius : fRadii)
        content += S(radius) + "\n";
    try {
        WriteFileAtomically(S(fileName), content);
        return true;
    } catch (const std::exception& e) {
        ServerMessageBox(0, "The edge file " + S(fileName) + " was not saved: " + e.what(),
                         kMbIconError);
        return false;
    }
}

int TRandformBox::Inset() const {
    switch (fFrameType) {
        case TFrameType::ftNone:
            return 0;
        case TFrameType::ftBlack:
        case TFrameType::ftLowered:
        case TFrameType::ftRaised:
            return 1;
        default:
            return 2;
    }
}

void TRandformBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    switch (fFrameType) {
        case TFrameType::ftBlack:
            p.setPen(Qt::black);
            p.drawRect(r);
            break;
        case TFrameType::ftBlackThick:
            p.setPen(Qt::black);
            p.drawRect(r);
            p.drawRect(r.adjusted(1, 1, -1, -1));
            break;
        case TFrameType::ftLowered:
            Edge(p, r, ClBtnShadow(), ClBtnHighlight());
            break;
        case TFrameType::ftLoweredThick:
            Edge(p, r, ClBtnShadow(), ClBtnHighlight());
            Edge(p, r.adjusted(1, 1, -1, -1), ClWindowFrame(), ClBtnFace());
            break;
        case TFrameType::ftRaised:
            Edge(p, r, ClBtnHighlight(), ClBtnShadow());
            break;
        case TFrameType::ftRaisedThick:
            Edge(p, r, ClBtnHighlight(), ClWindowFrame());
            Edge(p, r.adjusted(1, 1, -1, -1), ClBtnFace(), ClBtnShadow());
            break;
        case TFrameType::ftFrame:
            Edge(p, r, ClBtnHighlight(), ClBtnShadow());
            Edge(p, r.adjusted(1, 1, -1, -1), ClBtnShadow(), ClBtnHighlight());
            break;
        case TFrameType::ftNone:
            break;
    }
    const int inset = Inset();
    const QRect content = rect().adjusted(inset, inset, -inset, -inset);
    p.fillRect(content, isEnabled() ? fBoxColor : ClBtnFace());
    const QPoint centre = content.center();
    if (isEnabled()) {
        QPen dotted(fCrossColor);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.drawLine(content.left(), centre.y(), content.right(), centre.y());
        p.drawLine(centre.x(), content.top(), centre.x(), content.bottom());
    } else {
        p.setPen(ClBtnHighlight());
        p.drawLine(content.left() + 1, centre.y() + 1, content.right() + 1, centre.y() + 1);
        p.drawLine(centre.x() + 1, content.top() + 1, centre.x() + 1, content.bottom() + 1);
        p.setPen(ClBtnShadow());
        p.drawLine(content.left(), centre.y(), content.right(), centre.y());
        p.drawLine(centre.x(), content.top(), centre.x(), content.bottom());
        return;
    }
    p.setPen(fEdgeColor);
    if (fPoints.size() > 1)
        p.drawPolyline(fPoints.data(), static_cast<int>(fPoints.size()));
    if (fSupport) {
        for (size_t i = 0; i + 1 < fPoints.size(); ++i)
            p.drawRect(fPoints[i].x() - 1, fPoints[i].y() - 1, 2, 2);
    }
    if (fShowCount) {
        QFont f("Arial", 10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPoint(5, 5 + QFontMetrics(f).ascent()), QString::number(fRadii.size()));
    }
    if (!fValueText.isEmpty()) {
        p.setPen(fEdgeColor);
        const double a = DegToRad(fAngle);
        p.drawLine(width() / 2, height() / 2,
                   width() / 2 + static_cast<int>(std::lround(std::cos(a) * fRadius * fZoom)),
                   height() / 2 - static_cast<int>(std::lround(std::sin(a) * fRadius * fZoom)));
        p.setFont(font());
        p.drawText(QPoint(5, height() - 5), fValueText);
    }
}

void TRandformBox::PointAt(const QPoint& position) {
    const double dx = position.x() - width() / 2;
    const double dy = height() / 2 - position.y();
    if (dx == 0 && dy == 0) {
        fValueText.clear();
        update();
        return;
    }
    double a = 0.0;
    if (dx == 0) {
        a = 90.0;
    } else if (dy != 0) {
        a = RadToDeg(std::atan(std::fabs(dy / dx)));
    }
    double angle = a;
    if (dy >= 0 && dx < 0)
        angle = 180.0 - a;
    else if (dy < 0 && dx <= 0)
        angle = 180.0 + a;
    else if (dy < 0 && dx > 0)
        angle = 360.0 - a;
    fPreviousAngle = fAngle;
    fPreviousRadius = fRadius;
    fAngle = angle;
    fRadius = RadiusAtAngle(angle);
    fValueText = fRadius > 0 ? Q(FloatToStrFixed(2, fRadius)) : QString();
    update();
}

void TRandformBox::mouseMoveEvent(QMouseEvent* event) {
    if (fShowValue && !fRadii.isEmpty())
        GuardHandler("edge shape pointing", [&] { PointAt(event->position().toPoint()); });
    QWidget::mouseMoveEvent(event);
}

void TRandformBox::contextMenuEvent(QContextMenuEvent* event) {
    fSaveAction->setEnabled(HasForm());
    fClearAction->setEnabled(HasForm());
    fMenu->popup(event->globalPos());
}

void TRandformBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

}  // namespace Corvan
