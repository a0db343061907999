#pragma once
// The frame chooser of Load Frame: a tree of the frame library (manufacturers, their models and,
// for a model stored in more than one size, its eye sizes) from which the operator picks one
// frame, deletes frames, and sets whether loading a frame keeps the existing job data.
//
// Each node keeps the eye size it stands for as data; the caption ("%d Eye", translated) is
// only shown, never read back. GUI thread only.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "Comm/Frames/CDatabase.h"
#include "UI/Items/Textitemunit.h"

class CLanguage;
class CMsgBox;
class CStringItem;
class NSetup;
class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The frame library as the chooser uses it.
struct TFrameChooserLibrary {
    // Rescans the library's folder and fills the tree model.
    std::function<void(CFrameTree& tree)> buildTree;
    std::function<void(const std::string& manufacturer, const std::string& model, int32_t eyeSize)>
        deleteFrame;

    // Both over the program's frame library (kept, not owned).
    static TFrameChooserLibrary Over(CDatabase& database);
};

class TSelectFrameForm : public QDialog {
public:
    static constexpr const char* kSection = "Select Frame";
    // Question, Yes and No.
    static constexpr uint32_t kDeleteBoxFlags = 0x20 | 0x4;

    struct TSelection {
        std::string manufacturer;
        std::string model;
        int32_t eyeSize = 0;
    };

    // The settings hold "KeepExistingJobData" and are saved by OK; `language` is what the
    // dialog translates into (none: its English texts). With an owner the tree is filled once
    // the event loop runs; without one, call FillTree.
    TSelectFrameForm(TFrameChooserLibrary library, NSetup& settings, CLanguage* language,
                     QWidget* owner = nullptr);
    ~TSelectFrameForm() override;

    void FillTree();
    void FrameTreeViewChange();
    void OkButtonClick();
    void DeleteButtonClick();
    // Writes the texts to the workbook of the language it was made with (none: nothing).
    void RegisterTexts();

    // The chosen frame; false (the outputs unchanged) unless a model or an eye size is chosen.
    bool GetSelection(TSelection& selection) const;
    // "\r\nFMFR=%s\r\nFRAM=%s\r\nEYESIZ=%d\r\n" of the selection.
    std::string SelectionAsHostText() const;

    QTreeWidget* GetTree() const { return mTree; }
    QPushButton* GetOkButton() const { return mOkButton; }
    QPushButton* GetDeleteButton() const { return mDeleteButton; }
    QPushButton* GetCancelButton() const { return mCancelButton; }
    QCheckBox* GetKeepCheckBox() const { return mKeepCheckBox; }
    TItemList& GetItems() { return mItems; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PostFill();

    TFrameChooserLibrary mLibrary;
    NSetup& mSettings;
    CLanguage* mLanguage;
    TItemList mItems;
    CStringItem* mStrFrameSize = nullptr;
    CMsgBox* mMsgDelete = nullptr;
    QTreeWidget* mTree = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mDeleteButton = nullptr;
    QCheckBox* mKeepCheckBox = nullptr;
};
