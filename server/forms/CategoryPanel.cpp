#include "server/forms/CategoryPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "server/forms/VdlCommon.h"

namespace Corvan {

TCategoryPanel::TCategoryPanel(const QString& caption, int expandedHeight, QWidget* parent)
    : QWidget(parent), fExpandedHeight(expandedHeight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fHeader = new QToolButton(this);
    fHeader->setText(caption);
    fHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fHeader->setFixedHeight(kCollapsedHeight - 2);
    fHeader->setAutoRaise(true);
    QFont bold = fHeader->font();
    bold.setBold(true);
    fHeader->setFont(bold);
    fContent = new QWidget(this);
    layout->addWidget(fHeader);
    layout->addWidget(fContent, 1);
    connect(fHeader, &QToolButton::clicked, this, [this] {
        GuardHandler("panel toggle", [this] {
            SetCollapsed(!fCollapsed);
            if (OnToggle)
                OnToggle(this);
        });
    });
    SetCollapsed(true);
}

QString TCategoryPanel::Caption() const {
    return fHeader->text();
}

void TCategoryPanel::SetCollapsed(bool collapsed) {
    fCollapsed = collapsed;
    fHeader->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    fContent->setVisible(!collapsed);
    setFixedHeight(collapsed ? kCollapsedHeight : fExpandedHeight);
}

}  // namespace Corvan
