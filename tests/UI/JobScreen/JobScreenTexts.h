#pragma once
// What the job screen's controls show, read back as the tests compare it.

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include "UI/Items/ListEntries.h"
#include "UI/JobScreen/JobScreen.h"

namespace jobtest {

inline QString TextOf(TJobForm& form, const char* control) {
    QWidget* widget = form.FindControl(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        return rich->toPlainText();
    }
    return {};
}

inline QStringList TextsOf(const CListGroup* group) {
    QStringList texts;
    for (int i = 0; i < group->GetCount(); ++i) {
        texts << group->GetEntry(i)->GetText();
    }
    return texts;
}

}  // namespace jobtest
