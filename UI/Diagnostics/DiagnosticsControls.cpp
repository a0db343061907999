/*
 * Builds the buttons, check boxes and edits of the diagnostics screen and keeps the list of items
 * behind them. Each maker creates a child of the given page at a fixed place and keeps keyboard
 * focus off it. A button whose name matches an output row also gets an item and a click that hands
 * the row to the callback.
 */
#include "UI/Diagnostics/DiagnosticsControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"

TDiagnosticsControls::TDiagnosticsControls(QWidget& owner, TOutputClick click)
    : mOwner(owner), mClick(std::move(click)) {}

// Scans in insertion order, so the first of two items with the same key wins; null when none
// matches.
CTextItem* TDiagnosticsControls::FindItem(const std::string& key) const {
    for (CTextItem* item : mItems) {
        if (item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

QPushButton* TDiagnosticsControls::NewButton(QWidget* parent, const char* name, QRect at,
                                             const QString& caption) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at);
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    // The row's caption replaces the one passed in. A name without a row gets neither item nor
    // connection here.
    if (const TDiagnosticsOutput* output = FindDiagnosticsOutput(name)) {
        button->setText(QString::fromUtf8(output->caption));
        Add<CButtonItem>(output->key, button, QString::fromUtf8(output->caption));
        // The row is held by pointer, so it must outlive the button.
        QObject::connect(button, &QPushButton::clicked, &mOwner, [this, output] {
            if (mClick) {
                mClick(*output);
            }
        });
    }
    return button;
}

QCheckBox* TDiagnosticsControls::NewCheck(QWidget* parent, const char* name, QRect at,
                                          const char* key, const QString& caption) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(at);
    box->setText(caption);
    box->setFocusPolicy(Qt::NoFocus);
    // Taps pass by the box without greying it, as disabling would.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (key != nullptr) {
        Add<CCheckBoxItem>(key, box);
    }
    return box;
}

QLineEdit* TDiagnosticsControls::NewEdit(QWidget* parent, const char* name, QRect at) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(at);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAttribute(Qt::WA_TransparentForMouseEvents);
    return edit;
}
