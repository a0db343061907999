#pragma once
// The diagnostics screen's controls and their language items: the item list every part adds to
// (in the order the pages are built, which the export and the keys follow), and the makers of the
// screen's buttons, state check boxes and read-only edits. A button named by a row of the output
// table (DiagnosticsOutputs.h) takes the row's caption and item, and its click runs the row.

#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <utility>

#include "UI/Items/Textitemunit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;
struct TDiagnosticsOutput;

class TDiagnosticsControls {
public:
    using TOutputClick = std::function<void(const TDiagnosticsOutput&)>;

    // `owner`: the screen (the connections' context); `click`: what an output button's click
    // runs.
    TDiagnosticsControls(QWidget& owner, TOutputClick click);
    TDiagnosticsControls(const TDiagnosticsControls&) = delete;
    TDiagnosticsControls& operator=(const TDiagnosticsControls&) = delete;

    // A new item at the end of the list; the screen deletes the items.
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    TItemList& Items() { return mItems; }
    CTextItem* FindItem(const std::string& key) const;

    QPushButton* NewButton(QWidget* parent, const char* name, QRect at, const QString& caption);
    // A display of a state: a tap changes nothing. No key: no language item.
    QCheckBox* NewCheck(QWidget* parent, const char* name, QRect at, const char* key,
                        const QString& caption);
    QLineEdit* NewEdit(QWidget* parent, const char* name, QRect at);

private:
    QWidget& mOwner;
    TOutputClick mClick;
    TItemList mItems;
};
