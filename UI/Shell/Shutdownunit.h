#pragma once
// The dialog a closing main screen brings up: "Shut Down" (the edger PC powers off), "Exit"
// (the program ends alone) or "Cancel". Both ways out leave the changed settings saved and the
// data folder's temp/ files deleted. What the ways out do to the program's objects goes
// through TShutdownActions, so the dialog runs in its tests without a machine; the program's
// actions over the machine object are made where the program is put together.

#include <QDialog>
#include <string>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class QPushButton;
class TBusyBoxScreen;

// The program's objects as the ways out need them.
class TShutdownActions {
public:
    virtual ~TShutdownActions() = default;
    virtual bool HasMachineLink() const = 0;
    // "/io/Shutdown" to the automation cell's controller when there is a link to one.
    virtual void SendCellShutdown() = 0;
    virtual void ResetTechnicianType() = 0;
    // Stops the settings' auto-save and writes the setup files holding a changed value.
    virtual void SaveSettings() = 0;
    virtual void StopMachine() = 0;
    virtual void ShutDownControl() = 0;
    // Asks the system to power off (through logind; only when the settings allow it).
    virtual void PowerOff() = 0;
    // The data folder whose temp/ is emptied.
    virtual std::string GetDataFolder() const = 0;
};

// The ways out of a shutdown dialog that takes none of them: one made only to export its texts,
// or shown where nothing is to be shut down.
class TInertShutdownActions : public TShutdownActions {
public:
    bool HasMachineLink() const override { return false; }
    void SendCellShutdown() override {}
    void ResetTechnicianType() override {}
    void SaveSettings() override {}
    void StopMachine() override {}
    void ShutDownControl() override {}
    void PowerOff() override {}
    std::string GetDataFolder() const override { return "."; }
};

class TShutdownForm : public QDialog {
public:
    static constexpr const char* kSection = "Shutdown";
    static constexpr int kShutDown = 6;
    static constexpr int kExit = 7;
    static constexpr int kCancel = 2;

    // `language`: what the dialog translates into (none: its English texts).
    TShutdownForm(TShutdownActions& actions, TBusyBoxScreen* busyBox, CLanguage* language,
                  QWidget* owner = nullptr);
    ~TShutdownForm() override;

    // Writes the texts to the workbook of the language it was made with (none: nothing).
    void RegisterTexts();
    // Makes this dialog the question every main screen's close asks (until it is destroyed).
    void InstallAsCloseQuestion();
    void ShutDownClick();
    void ExitClick();

    // Deletes the plain files directly in <dataFolder>/temp; sub-folders and files that cannot
    // be deleted stay.
    static void EmptyTempFolder(const std::string& dataFolder);

    QPushButton* GetShutDownButton() const { return mShutDown; }
    QPushButton* GetExitButton() const { return mExit; }
    QPushButton* GetCancelButton() const { return mCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LeaveTheProgram();
    bool mInstalled = false;

    TShutdownActions& mActions;
    TBusyBoxScreen* mBusyBox;
    CLanguage* mLanguage;
    QPushButton* mShutDown = nullptr;
    QPushButton* mExit = nullptr;
    QPushButton* mCancel = nullptr;
    TItemList mItems;
};
