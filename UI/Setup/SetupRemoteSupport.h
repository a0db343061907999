#pragma once
// The setup screen's Launch Remote Access button: behind the access lock it starts the
// remote-support program and waits behind the wait form until its program runs.

#include <cstdint>

#include "UI/Items/Textitemunit.h"
#include "UI/Setup/SetupLinks.h"

class TBlankForm;
class TSetupEditing;
class TSetupTexts;
struct TScreenContext;

class TSetupRemoteSupport {
public:
    // The longest wait for the started program, on the program clock.
    static constexpr uint32_t kRemoteSupportWaitMs = 60000;

    // The context's remote-support program and the process to wait for; `form` the button's
    // parent and its status bar; `lock` asks the access lock; `texts` the box and the wait
    // form's text.
    TSetupRemoteSupport(TScreenContext& context, TBlankForm& form, TSetupEditing& lock,
                        const TSetupTexts& texts, const TSetupLinks& links);

    // The button in the right column, its item added to `items`.
    void Create(TItemList& items);
    // Starts the program and waits until its program runs, for at most kRemoteSupportWaitMs,
    // giving up at once when the started program ends first. False when it did not come up.
    bool LaunchRemoteSupportClick();

private:
    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    TBlankForm& mForm;
    TSetupEditing& mLock;
    const TSetupTexts& mTexts;
};
