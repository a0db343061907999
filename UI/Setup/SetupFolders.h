#pragma once
// The Jobs and Frames folder rows of the setup screen's Settings page: each shows its folder and
// a button that chooses another behind the access lock; the chosen folder is saved at once.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "UI/Items/Textitemunit.h"

class NSetup;
class QLineEdit;
class QWidget;
class TBlankForm;
class TSetupEditing;
class TSetupTexts;

class TSetupFolders {
public:
    // The settings' folder texts hold at most this many bytes and their terminator.
    static constexpr size_t kFolderLimit = 255;
    enum class TFolder { Jobs, Frames };
    // The folder the operator picks (none: cancelled). The default asks through QFileDialog.
    using TFolderChooser = std::function<std::optional<std::string>(QWidget* parent)>;

    // `form`: the chooser's parent and the status bar the hints show in; `lock` asks the access
    // lock; `texts` the box of a path too long.
    TSetupFolders(TBlankForm& form, NSetup& settings, TSetupEditing& lock,
                  const TSetupTexts& texts);

    // The two rows on `page`, their items added to `items`.
    void Create(QWidget* page, TItemList& items);
    void ChooseFolder(TFolder folder);
    void SetFolderChooser(TFolderChooser chooser) { mChooseFolder = std::move(chooser); }
    QLineEdit* FolderEdit(TFolder folder) const;

private:
    TBlankForm& mForm;
    NSetup& mSettings;
    TSetupEditing& mLock;
    const TSetupTexts& mTexts;
    TFolderChooser mChooseFolder;
    QLineEdit* mJobsFolder = nullptr;
    QLineEdit* mFramesFolder = nullptr;
};
