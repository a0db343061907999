#include "UI/Items/SettingRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/TextItems.h"
#include "UI/Settings/Setup.h"

namespace NSettingRows {

namespace {

constexpr int kCheckSize = 20;
// The address row takes at most 15 characters and the terminator.
constexpr int32_t kAddressLength = 16;

QString Text(const char* text) {
    return QString::fromUtf8(text != nullptr ? text : "");
}

}  // namespace

template <typename T, typename... Args>
T* TRowBuilder::Add(Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

void TRowBuilder::Build(std::span<const TSettingRow> rows) {
    for (const TSettingRow& row : rows) {
        mRows.push_back(BuildRow(row));
    }
}

const TBuiltRow* TRowBuilder::Find(const std::string& key) const {
    for (const TBuiltRow& built : mRows) {
        if (built.row->key != nullptr && key == built.row->key) {
            return &built;
        }
    }
    return nullptr;
}

CListGroup* TRowBuilder::GroupOf(const TSettingRow& row, QWidget* control) {
    const TChoice* first = row.choices.empty() ? nullptr : row.choices.data();
    if (first != nullptr) {
        auto shared = mShared.find(first);
        if (shared != mShared.end()) {
            return shared->second;
        }
    }
    mGroups.push_back(std::make_unique<CListGroup>());
    CListGroup* group = mGroups.back().get();
    for (const TChoice& choice : row.choices) {
        Add<CListEntry>(choice.key != nullptr ? choice.key : "", Text(choice.text), choice.value,
                        group, control);
    }
    if (first != nullptr) {
        mShared[first] = group;
    }
    return group;
}

TBuiltRow TRowBuilder::BuildRow(const TSettingRow& row) {
    TBuiltRow built;
    built.row = &row;
    QWidget* page = mHost.pages.at(static_cast<size_t>(row.place.page));
    const int columnIndex = row.place.column < 0 ? 0 : row.place.column;
    const TColumn& column =
        mHost.columns.at(static_cast<size_t>(row.place.page)).at(static_cast<size_t>(columnIndex));
    const int top = SlotTop(row.place.slot);
    const int editTop = column.editBelow ? SlotTop(row.place.slot + 1) : top;

    if (row.label != nullptr) {
        built.label = new QLabel(page);
        built.label->setObjectName(row.labelControl != nullptr
                                       ? QString::fromLatin1(row.labelControl)
                                       : QString::fromLatin1(row.control) + "Label");
        built.label->setGeometry(column.labelLeft, top, column.labelWidth, kRowHeight);
        built.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        built.label->setText(Text(row.label));
    }
    if (row.labelKey != nullptr) {
        if (row.labelFromControl) {
            Add<CLabelItem>(row.labelKey, built.label);
        } else {
            Add<CLabelItem>(row.labelKey, built.label, Text(row.label));
        }
    }
    auto* hint = Add<CHintLine>(row.hintKey, mHost.statusBar);
    hint->SetText(Text(row.hint));
    auto* help = Add<CHelpBox>(row.helpKey != nullptr ? row.helpKey : "");
    help->SetTexts(Text(row.helpTitle != nullptr ? row.helpTitle : row.label), Text(row.help));

    TChangeCallback callback;
    if (row.change != kNoChange && mHost.changed) {
        callback = [this, change = row.change](QWidget* control, uint16_t key) {
            mHost.changed(change, control, key);
        };
    }
    int32_t* flag = nullptr;
    if (row.flag != nullptr) {
        flag = &(mHost.settings->*row.flag);
    } else if (row.copy != kNoCopy && mHost.copyFlag) {
        flag = mHost.copyFlag(row.copy);
    }

    QRect at(column.editLeft, editTop, column.editWidth, kRowHeight);
    if (row.place.column < 0 && !mRows.empty()) {
        // A modifier: over the right end of the row before it.
        const QRect before = mRows.back().control->geometry();
        at = QRect(before.right() + 1 - kModifierWidth, before.top(), kModifierWidth,
                   before.height());
    }
    switch (row.kind) {
        case TKind::Check: {
            auto* box = new QCheckBox(page);
            box->setGeometry(column.editLeft, editTop, kCheckSize, kRowHeight);
            built.control = box;
            built.item = Add<CCheckEditItem>(row.key, box, flag, hint, help, callback);
            break;
        }
        case TKind::Number: {
            auto* edit = new QLineEdit(page);
            edit->setGeometry(at);
            edit->setReadOnly(true);
            built.control = edit;
            const auto minimum = static_cast<float>(row.minimum);
            const auto maximum = static_cast<float>(row.maximum);
            float** binding =
                row.number == nullptr && row.copy != kNoCopy && mHost.copyNumberBinding
                    ? mHost.copyNumberBinding(row.copy)
                    : nullptr;
            if (binding != nullptr) {
                built.item = Add<CFloatEditItem>(row.key, edit, binding, minimum, maximum,
                                                 row.decimals, hint, help, callback);
            } else {
                float* value = row.number != nullptr ? &(mHost.settings->*row.number)
                               : mHost.copyNumber    ? mHost.copyNumber(row.copy)
                                                     : nullptr;
                built.item = Add<CFloatEditItem>(row.key, edit, value, minimum, maximum,
                                                 row.decimals, hint, help, callback);
            }
            break;
        }
        case TKind::List: {
            auto* edit = new QLineEdit(page);
            edit->setGeometry(at);
            edit->setReadOnly(true);
            built.control = edit;
            built.group = GroupOf(row, edit);
            built.item = Add<CListEditItem>(row.key, edit, flag, built.group, hint, help, callback);
            break;
        }
        case TKind::Address: {
            auto* edit = new QLineEdit(page);
            edit->setGeometry(at);
            edit->setReadOnly(true);
            built.control = edit;
            char** text = mHost.copyTextBinding ? mHost.copyTextBinding(row.copy) : nullptr;
            built.item = Add<CIPAddress>(row.key, edit, text, kAddressLength, hint, help, callback);
            break;
        }
        case TKind::Combo: {
            auto* combo = new QComboBox(page);
            combo->setGeometry(at);
            built.control = combo;
            built.group = GroupOf(row, combo);
            auto* item =
                Add<CComboBoxItem>(row.key, combo, flag, built.group, hint, help, callback);
            if (!mHost.translationMode) {
                item->SetListGroup(built.group);
            }
            built.item = item;
            break;
        }
    }
    built.control->setObjectName(QString::fromLatin1(row.control));
    built.control->setFocusPolicy(Qt::NoFocus);
    if (mHost.touchFilter != nullptr) {
        built.control->installEventFilter(mHost.touchFilter);
    }
    return built;
}

}  // namespace NSettingRows
