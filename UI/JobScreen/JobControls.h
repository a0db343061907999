#pragma once
// A named control of the job screen: made on its parent, named, put where the form's layout says
// and listed under its name, by which the touch filter and the tests find it.

#include <QString>
#include <QWidget>

#include <map>

namespace jobcontrols {

template <typename W>
W* Place(QWidget* parent, std::map<QString, QWidget*>& controls, const char* name, int left,
         int top, int width, int height) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    controls[widget->objectName()] = widget;
    return widget;
}

}  // namespace jobcontrols
