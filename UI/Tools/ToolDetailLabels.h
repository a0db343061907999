#pragma once
// The names of the tool-detail dialog's values on its drawing: beside each value box a small
// label with the title of the value's help box (so in the operator's language), placed where it
// lies clear of every box, of the controls that must stay clear and of the other names.

#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace NToolDetailLabels {

// The object name of the label that names a box ("<box>Label").
QString NameOf(const QLineEdit* box);

// Names each box of `boxes` (a box and its name) inside `area` (in the coordinates of the boxes'
// parent); `keepClear` are further controls no name may lie over. The labels are made once
// (children of the boxes' parent, kept in `labels`) and follow their boxes' visibility.
void Place(const std::vector<std::pair<QLineEdit*, QString>>& boxes, const QRect& area,
           const std::vector<const QWidget*>& keepClear, std::vector<QLabel*>& labels);

}  // namespace NToolDetailLabels
