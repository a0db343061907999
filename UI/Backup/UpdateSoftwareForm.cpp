/*
 * Shows the found installers by version and turns the operator's choice into a path; nothing is
 * verified or started here. FindInstallers has to run before the dialog is shown, because
 * showEvent fills the list from what it stored. Row i of the list stands for mInstallers[i], and
 * UpdateButtonClick relies on that order. After an accepted dialog GetSelectedInstaller holds a
 * path that is not empty.
 */
#include "UI/Backup/UpdateSoftwareForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NMessageService.h"

TUpdateSoftwareForm::TUpdateSoftwareForm(CLanguage* language, QWidget* owner)
    : QDialog(owner), mLanguage(language) {
    setObjectName("UpdateSoftwareForm");
    setWindowTitle("Update Software");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // As wide as the restore chooser, for the longest translation of the buttons' captions.
    setFixedSize(466, 286);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    mFileList = new QListWidget(this);
    mFileList->setObjectName("FileListBox");
    mFileList->setGeometry(8, 16, 177, 257);
    mFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    mInstructions = new QLabel(this);
    mInstructions->setObjectName("InstructionsLabel");
    mInstructions->setGeometry(202, 16, 252, 193);
    mInstructions->setWordWrap(true);
    mInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mUpdate = new QPushButton("Update", this);
    mUpdate->setObjectName("UpdateButton");
    mUpdate->setGeometry(202, 232, 120, 41);
    mCancel = new QPushButton("Cancel", this);
    mCancel->setObjectName("CancelButton");
    mCancel->setGeometry(334, 232, 120, 41);
    connect(mUpdate, &QPushButton::clicked, this, [this] { UpdateButtonClick(); });
    connect(mCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(mFileList, &QListWidget::itemDoubleClicked, this, [this] { UpdateButtonClick(); });

    mItems.push_back(new CButtonItem("BTN_UPDATE", mUpdate, "Update"));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancel, "Cancel"));
    mItems.push_back(new CLabelItem("LBL_INSTRUCTIONS", mInstructions,
                                    "Select the installer that should be used to update "
                                    "software."));
    // Also held in mItems, which deletes it; this pointer is just for showing it.
    mNoFileSelected = new CMsgBox("MSG_NO_FILE_SELECTED");
    mNoFileSelected->SetTexts("Update Software",
                              "No update was selected.\nPlease select an update to install.");
    mItems.push_back(mNoFileSelected);
    // Must follow the last push_back, or a later item would be left without its section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TUpdateSoftwareForm::~TUpdateSoftwareForm() {
    CLanguage::DeleteItems(mItems);
}

bool TUpdateSoftwareForm::FindInstallers(const std::string& root) {
    mInstallers = NPackage::FindInstallers(root);
    return !mInstallers.empty();
}

void TUpdateSoftwareForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    CLanguage::SetFormFontSize(this, 12);
    // Without this a second showing would list the versions twice and break the match between rows
    // and mInstallers.
    mFileList->clear();
    for (const NPackage::InstallerFileStruct& installer : mInstallers) {
        mFileList->addItem(QString::fromStdString(installer.Version));
    }
    QDialog::showEvent(event);
}

void TUpdateSoftwareForm::UpdateButtonClick() {
    // Forgets an earlier choice first, so a click without a selection cannot leave the old path
    // behind.
    mSelected.clear();
    const int row = mFileList->currentRow();
    // The current row is -1 when there is none, and in Qt a row can be current without being
    // selected, so both are tested.
    if (row >= 0 && row < static_cast<int>(mInstallers.size()) &&
        mFileList->item(row)->isSelected()) {
        mSelected = mInstallers[static_cast<size_t>(row)].Path;
    }
    if (mSelected.empty()) {
        mNoFileSelected->Show(NMessageBox::kOk);
        return;
    }
    accept();
}

void TUpdateSoftwareForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}
