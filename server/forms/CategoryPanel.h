#pragma once
// A collapsible panel of a category group: a caption bar that opens and closes it, and a content
// area below. Collapsed it is only its caption bar high; opened it takes its expanded height.

#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace Corvan {

class TCategoryPanel : public QWidget {
public:
    static constexpr int kCollapsedHeight = 30;

    TCategoryPanel(const QString& caption, int expandedHeight, QWidget* parent = nullptr);

    QWidget* Content() const { return fContent; }
    bool Collapsed() const { return fCollapsed; }
    void SetCollapsed(bool collapsed);
    int ExpandedHeight() const { return fExpandedHeight; }
    QString Caption() const;

    // Told after the panel opened or closed.
    std::function<void(TCategoryPanel*)> OnToggle;

private:
    QToolButton* fHeader;
    QWidget* fContent;
    int fExpandedHeight;
    bool fCollapsed = false;
};

}  // namespace Corvan
