#include "UI/Dialogs/SelectFrameForm.h"

#include <QCheckBox>
#include <QFont>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Settings/Setup.h"
#include "src/utils/core/NSafeFormat.h"

namespace {

constexpr int kDeleteYes = 6;
// The eye size a node stands for (a model's first size, or the node's own size).
constexpr int kEyeSizeRole = Qt::UserRole;

int Level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) {
        ++level;
    }
    return level;
}

// Every level in caption order, letter case aside.
void SortChildren(QTreeWidgetItem* parent) {
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive) < 0;
                     });
    parent->addChildren(children);
    for (QTreeWidgetItem* child : children) {
        SortChildren(child);
    }
}

}  // namespace

TFrameChooserLibrary TFrameChooserLibrary::Over(CDatabase& database) {
    TFrameChooserLibrary library;
    library.buildTree = [&database](CFrameTree& tree) { database.BuildFrameTree(tree); };
    library.deleteFrame = [&database](const std::string& manufacturer, const std::string& model,
                                      int32_t eyeSize) {
        database.DeleteFrame(manufacturer, model, eyeSize);
    };
    return library;
}

TSelectFrameForm::TSelectFrameForm(TFrameChooserLibrary library, NSetup& settings,
                                   CLanguage* language, QWidget* owner)
    : QDialog(owner), mLibrary(std::move(library)), mSettings(settings), mLanguage(language) {
    setWindowTitle("Select Frame");
    setFixedSize(420, 520);
    mTree = new QTreeWidget(this);
    mTree->setObjectName("FrameTreeView");
    mTree->setHeaderHidden(true);
    mTree->setGeometry(8, 8, 404, 400);
    mKeepCheckBox = new QCheckBox("Keep Existing Job Data", this);
    mKeepCheckBox->setObjectName("KeepExistingJobDataCheckBox");
    mKeepCheckBox->setGeometry(8, 416, 300, 26);
    mOkButton = new QPushButton("OK", this);
    mOkButton->setObjectName("OkButton");
    mOkButton->setGeometry(8, 460, 120, 44);
    mCancelButton = new QPushButton("Cancel", this);
    mCancelButton->setObjectName("CancelButton");
    mCancelButton->setGeometry(150, 460, 120, 44);
    mDeleteButton = new QPushButton("Delete", this);
    mDeleteButton->setObjectName("DeleteButton");
    mDeleteButton->setGeometry(292, 460, 120, 44);

    connect(mTree, &QTreeWidget::currentItemChanged, this, [this] { FrameTreeViewChange(); });
    connect(mOkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(mDeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(mKeepCheckBox, &QCheckBox::clicked, this, [this] {
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
    });

    mItems.push_back(new CFormItem("FRM_SELECT_FRAME", this, "Select Frame"));
    mItems.push_back(new CButtonItem("BTN_OK", mOkButton));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancelButton));
    mItems.push_back(new CButtonItem("BTN_DELETE", mDeleteButton));
    mItems.push_back(new CCheckBoxItem("CHK_KEEP_EXISTING", mKeepCheckBox));
    mStrFrameSize = new CStringItem("STR_FRAME_SIZE", "%d Eye");
    mItems.push_back(mStrFrameSize);
    mMsgDelete = new CMsgBox("MSG_DELETE_FRAME");
    mMsgDelete->SetTexts("Delete Frame?",
                         "Do you wish to delete the selected frame?\nOnce deleted, the frame "
                         "cannot be restored.",
                         kDeleteBoxFlags);
    mItems.push_back(mMsgDelete);
    // The items look their texts up under the dialog's own section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }

    if (owner != nullptr) {
        PostFill();
        mOkButton->setEnabled(false);
        mDeleteButton->setEnabled(false);
    }
}

TSelectFrameForm::~TSelectFrameForm() {
    CLanguage::DeleteItems(mItems);
}

void TSelectFrameForm::PostFill() {
    QMetaObject::invokeMethod(
        this, [this] { FillTree(); }, Qt::QueuedConnection);
}

void TSelectFrameForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    CLanguage::SetFormFontSize(this, 12);
    mKeepCheckBox->setChecked(mSettings.KeepExistingJobData != 0);
    QDialog::showEvent(event);
}

void TSelectFrameForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TSelectFrameForm::FillTree() {
    mTree->clear();
    CFrameTree model;
    if (mLibrary.buildTree) {
        mLibrary.buildTree(model);
    }
    const std::string sizeFormat = mStrFrameSize->GetText().toStdString();
    for (const auto& [manufacturer, models] : model) {
        auto* maker = new QTreeWidgetItem(mTree, {QString::fromStdString(manufacturer)});
        for (const auto& [name, sizes] : models) {
            auto* node = new QTreeWidgetItem(maker, {QString::fromStdString(name)});
            node->setData(0, kEyeSizeRole, sizes.empty() ? 0 : *sizes.begin());
            if (sizes.size() <= 1) {
                continue;
            }
            for (int32_t size : sizes) {
                const std::string caption =
                    NUtils::SafeFormat(sizeFormat, {NReportArg{int64_t{size}}}).text;
                auto* leaf = new QTreeWidgetItem(node, {QString::fromStdString(caption)});
                leaf->setData(0, kEyeSizeRole, size);
            }
        }
    }
    SortChildren(mTree->invisibleRootItem());
    FrameTreeViewChange();
}

void TSelectFrameForm::FrameTreeViewChange() {
    const QTreeWidgetItem* node = mTree->currentItem();
    const bool leaf = node != nullptr && node->childCount() == 0;
    mOkButton->setEnabled(leaf);
    mDeleteButton->setEnabled(leaf);
}

bool TSelectFrameForm::GetSelection(TSelection& selection) const {
    const QTreeWidgetItem* node = mTree->currentItem();
    if (node == nullptr) {
        return false;
    }
    const int level = Level(node);
    if (level == 1) {
        selection.manufacturer = node->parent()->text(0).toStdString();
        selection.model = node->text(0).toStdString();
    } else if (level == 2) {
        selection.manufacturer = node->parent()->parent()->text(0).toStdString();
        selection.model = node->parent()->text(0).toStdString();
    } else {
        return false;
    }
    selection.eyeSize = node->data(0, kEyeSizeRole).toInt();
    return true;
}

std::string TSelectFrameForm::SelectionAsHostText() const {
    TSelection selection;
    GetSelection(selection);
    return "\r\nFMFR=" + selection.manufacturer + "\r\nFRAM=" + selection.model +
           "\r\nEYESIZ=" + std::to_string(selection.eyeSize) + "\r\n";
}

void TSelectFrameForm::OkButtonClick() {
    mSettings.KeepExistingJobData = mKeepCheckBox->isChecked() ? 1 : 0;
    mSettings.Save();
    accept();
}

void TSelectFrameForm::DeleteButtonClick() {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    if (mMsgDelete->Show(kDeleteBoxFlags) != kDeleteYes) {
        return;
    }
    TSelection selection;
    if (GetSelection(selection) && mLibrary.deleteFrame) {
        mLibrary.deleteFrame(selection.manufacturer, selection.model, selection.eyeSize);
    }
    PostFill();
}
