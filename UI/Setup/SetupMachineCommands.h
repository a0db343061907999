#pragma once
// The setup screen's commands to the machine: Reset (the machine reset and homed, behind the
// busy box until it is ready) and Show / Hide V&U (the machine server's monitor window, in
// turn), both in the screen's right column.

#include "UI/Items/Textitemunit.h"

class CButtonItem;
class TBlankForm;
class TBusyBoxScreen;
class TSetupMachine;
class TSetupTexts;
struct TScreenContext;

class TSetupMachineCommands {
public:
    // The context's language (the busy box); `machine` may be null (nothing moves); `form` the
    // buttons' and the busy box's parent and its status bar; `texts` the questions.
    TSetupMachineCommands(TScreenContext& context, TSetupMachine* machine, TBlankForm& form,
                          const TSetupTexts& texts);

    // The two buttons in the right column, their items added to `items`.
    void Create(TItemList& items);
    // Asks before it resets and homes the machine; the busy box shows until it is ready.
    void ResetHomeClick();
    // Shows or hides the machine server's monitor window, in turn.
    void ShowVelicamClick();
    // The Show / Hide button's caption as the window stands.
    void ShowVelicamCaption();
    // The automation changed: offers to reset the carriages.
    void OfferReset();
    // The machine is ready (any thread): the busy box closes on the GUI thread.
    void MachineReady();

    TBusyBoxScreen* GetBusyBox() const { return mBusyBox; }
    bool IsServerWindowShown() const { return mWindowShown; }

private:
    void ShowBusyBox();
    void FocusStatusBar();

    TScreenContext& mContext;
    TSetupMachine* mMachine;
    TBlankForm& mForm;
    const TSetupTexts& mTexts;
    CButtonItem* mShowItem = nullptr;
    CButtonItem* mHideItem = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;
    bool mWindowShown = false;
};
