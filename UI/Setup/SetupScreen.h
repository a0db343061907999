#pragma once
// The setup screen: one of the main screens of the navigation column. On four pages the
// operator edits the program's settings ("setup/optoparams.ini"), a few machine settings (chuck
// and clamp type, the pivoting clamp arm, the automation C loading position), the host-link
// settings and the access lock's protect settings. Every setting is one row of a page table
// (SetupPages.h) built by one row builder (UI/Items/SettingRows.h).
//
// The form builds the pages and holds the screen's items in their order; its parts, each reached
// through one accessor, do the rest:
//   Editing()       the current row, the touches and keys, the access lock's guard (SetupEditing.h)
//   MachineRows()   the machine's settings on the pages, the rows that act on the machine
//                   (SetupMachineRows.h)
//   HostRows()      the host link's rows and its restart (SetupHostRows.h)
//   Lists()         the material and tool lists filled from the catalogue (SetupLists.h)
//   Folders()       the Jobs and Frames folder rows (SetupFolders.h)
//   Versions()      the Software Versions panel (SetupVersions.h)
//   Backup()        the Save / Restore box: update, backup, comm log, restore (SetupBackup.h)
//   RemoteSupport() Launch Remote Access (SetupRemoteSupport.h)
//   Commands()      Reset and Show / Hide V&U (SetupMachineCommands.h)
//   Texts()         the strings and message boxes (SetupTexts.h)
//
// Leaving stores every row, writes the settings file and the changed setup files, and restarts
// the host link when a host setting differs from what it was when the screen was shown.
//
// Made by the screen registry from the screen context and the machine as the screen sees it
// (SetupMachine.h); without one the rows that act on the machine leave it alone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/SettingRows.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Setup/SetupBackup.h"
#include "UI/Setup/SetupEditing.h"
#include "UI/Setup/SetupFolders.h"
#include "UI/Setup/SetupHostRows.h"
#include "UI/Setup/SetupLinks.h"
#include "UI/Setup/SetupLists.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupMachineCommands.h"
#include "UI/Setup/SetupMachineRows.h"
#include "UI/Setup/SetupPages.h"
#include "UI/Setup/SetupRemoteSupport.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Setup/SetupVersions.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NObserver.h"

class CListGroup;
class CStringItem;
class NSetup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
struct TScreenContext;

class TSetupForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Setup Screen";

    using TPage = NSetupPages::TPage;
    static constexpr TPage kPreferencesPage = NSetupPages::kPreferencesPage;
    static constexpr TPage kSettingsPage = NSetupPages::kSettingsPage;
    static constexpr TPage kCommPage = NSetupPages::kCommPage;
    static constexpr TPage kAutomationPage = NSetupPages::kAutomationPage;
    using TFolder = TSetupFolders::TFolder;

    // `machine` may be null (no machine object); `links`: what the screen alone is handed, kept
    // (null: none).
    TSetupForm(TScreenContext& context, std::unique_ptr<TSetupMachine> machine,
               const TSetupLinks* links = nullptr, QWidget* owner = nullptr);
    ~TSetupForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // The machine notified (its own thread): READY closes the busy box of a reset.
    void Update(NObservable* source, NHint hint) override;
    // A touch on a row's control (an edit or check box of the pages).
    void ControlTouched(QWidget* control);
    // Validates, stores and saves; restarts the host link when needed. False: stay.
    bool LeaveScreen();
    void ShowFeedRate();
    // What the program asks of the Save / Restore box (Backup()): the system backup, true when
    // the archive was written; the restore program's absolute path.
    bool BackupSystemClick(bool fromButton);
    void SetRestoreProgram(std::string path);

    // The parts.
    TSetupEditing& Editing() const { return *mEditing; }
    TSetupMachineRows& MachineRows() const { return *mMachineRows; }
    TSetupHostRows& HostRows() const { return *mHostRows; }
    TSetupLists& Lists() const { return *mLists; }
    TSetupFolders& Folders() const { return *mFolders; }
    TSetupVersions& Versions() const { return *mVersions; }
    TSetupBackup& Backup() const { return *mBackup; }
    TSetupRemoteSupport& RemoteSupport() const { return *mRemoteSupport; }
    TSetupMachineCommands& Commands() const { return *mCommands; }
    const TSetupTexts& Texts() const { return *mTexts; }

    // The pages and rows, for the screen's own use and its tests.
    QTabWidget* GetPages() const { return mPages; }
    CTextItem* FindItem(const std::string& key) const;
    const NSettingRows::TBuiltRow* Row(const std::string& key) const;
    CTextItem* GetCurrentItem() const { return mEditing->GetCurrentItem(); }
    TItemList& GetItems() { return mItems; }
    QPushButton* Button(const char* name) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    CTextItem* HighlightedItem() const override { return mEditing->GetCurrentItem(); }

private:
    void SaveConfirmed();
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        T* item = new T(std::forward<Args>(args)...);
        mItems.push_back(item);
        return item;
    }
    NSetup& Settings() const;
    // The navigation column and the feed-rate label; the pages and their group boxes.
    void CreateFrame();
    void CreatePageWidgets();
    // The parts, over the pages and the row builder.
    void CreateParts();
    // The items in their order: the pages' rows with the folder rows, the service panels, the
    // texts.
    void CreateItems();
    void PageChanged();
    // The screen's items, its keypad and its captions in the language in force.
    void Translate();
    // The service buttons' captions in lines that fit them.
    void WrapServiceCaptions();
    // The rows' labels in a font their translations fit.
    void FitRowLabels();
    // The rows' values in a font they fit.
    void FitRowValues();

    // The rows' change callbacks.
    void RowChanged(NSettingRows::TChangeId change, uint16_t key);
    void AngleChanged(const char* listKey, const char* modifierKey);
    void LanguageChanged();
    void DisplayMessagesChanged();

    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    std::unique_ptr<TSetupMachine> mMachine;
    TItemList mItems;
    std::vector<std::unique_ptr<CListGroup>> mGroups;
    NSettingRows::TRowHost mHost;
    std::unique_ptr<NSettingRows::TRowBuilder> mRows;

    QTabWidget* mPages = nullptr;
    std::vector<QWidget*> mPageWidgets;
    QGroupBox* mCommBox = nullptr;
    QGroupBox* mPasswordBox = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    CStringItem* mFeedRateFormat = nullptr;

    std::unique_ptr<TSetupTexts> mTexts;
    std::unique_ptr<TSetupEditing> mEditing;
    std::unique_ptr<TSetupMachineRows> mMachineRows;
    std::unique_ptr<TSetupHostRows> mHostRows;
    std::unique_ptr<TSetupLists> mLists;
    std::unique_ptr<TSetupFolders> mFolders;
    std::unique_ptr<TSetupVersions> mVersions;
    std::unique_ptr<TSetupBackup> mBackup;
    std::unique_ptr<TSetupRemoteSupport> mRemoteSupport;
    std::unique_ptr<TSetupMachineCommands> mCommands;

    bool mFirstShow = true;
    bool mShowing = false;
    bool mRetranslating = false;
};
