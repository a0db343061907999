#pragma once
// TVdlPanel: a panel with a caption drawn inside its bevel, the base of the touch library's
// panel-like controls (the soft-key bar, the panel edit). Forms set its caption from their texts
// like a label's.

#include <QFrame>
#include <QString>

namespace Corvan {

class TVdlPanel : public QFrame {
public:
    explicit TVdlPanel(QWidget* parent = nullptr);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& caption);
    Qt::Alignment CaptionAlignment() const { return fAlignment; }
    void SetCaptionAlignment(Qt::Alignment alignment);
    QColor Color() const;
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fCaption;
    Qt::Alignment fAlignment = Qt::AlignCenter;
};

}  // namespace Corvan
