#pragma once
// The installer chooser: offers the installers of a USB drive's root folder by version and takes
// the operator's choice. Made for each use.

#include <QDialog>
#include <string>
#include <vector>

#include "UI/Backup/SignedPackage.h"
#include "UI/Items/Textitemunit.h"

class CLanguage;
class CMsgBox;
class QLabel;
class QListWidget;
class QPushButton;

class TUpdateSoftwareForm : public QDialog {
public:
    static constexpr const char* kSection = "Update Software";

    explicit TUpdateSoftwareForm(CLanguage* language, QWidget* owner = nullptr);
    ~TUpdateSoftwareForm() override;

    // Fills the list from the drive's root folder; true when it found an installer.
    bool FindInstallers(const std::string& root);
    const std::vector<NPackage::InstallerFileStruct>& Installers() const { return mInstallers; }
    // The chosen installer's path (empty until Update took a choice).
    const std::string& GetSelectedInstaller() const { return mSelected; }
    void UpdateButtonClick();
    void RegisterTexts();

    QListWidget* FileList() const { return mFileList; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CLanguage* mLanguage;
    TItemList mItems;
    std::vector<NPackage::InstallerFileStruct> mInstallers;
    std::string mSelected;
    QListWidget* mFileList = nullptr;
    QLabel* mInstructions = nullptr;
    QPushButton* mUpdate = nullptr;
    QPushButton* mCancel = nullptr;
    CMsgBox* mNoFileSelected = nullptr;
};
