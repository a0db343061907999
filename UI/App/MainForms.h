#pragma once
// The program's forms after the start-up: the main form is the registry's job screen (the base
// form when the registry has none built); the wait form, busy box, shutdown dialog and access
// lock are made here and handed to the screens through the registry's context while they live;
// the main screens and dialogs not built yet are named once in the log.
// Made and destroyed on the GUI thread.

#include <QWidget>
#include <memory>

class TBlankForm;
class TBusyBoxScreen;
class TPasswordForm;
class TScreenRegistry;
struct TScreenContext;
class TShutdownActions;
class TShutdownForm;
class TStatusForm;

class TProgramForms {
public:
    // The forms in the program's order; the main form is the registry's job screen, which the
    // registry owns (it outlives these forms).
    TProgramForms(TShutdownActions& actions, TScreenRegistry& registry);
    ~TProgramForms();
    TProgramForms(const TProgramForms&) = delete;
    TProgramForms& operator=(const TProgramForms&) = delete;

    QWidget* GetMainForm() const { return mMainForm; }
    TShutdownForm* GetShutdownForm() const { return mShutdown.get(); }
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox.get(); }

private:
    QWidget* mMainForm = nullptr;
    TScreenContext* mContext = nullptr;
    std::unique_ptr<TBlankForm> mBaseForm;
    std::unique_ptr<TStatusForm> mStatus;
    std::unique_ptr<TBusyBoxScreen> mBusyBox;
    std::unique_ptr<TShutdownForm> mShutdown;
    std::unique_ptr<TPasswordForm> mPassword;
};
