#pragma once
// The program's forms after the start-up: the main form comes from a factory the program sets
// (Tarvo sets the job screen's; the base form when none is set); the wait form, busy box and
// shutdown dialog are made here; the screens not built yet are passed over with a log line.
// Made and destroyed on the GUI thread.

#include <QWidget>
#include <functional>
#include <memory>

class TBusyBoxScreen;
class TPasswordForm;
class TProgramObjects;
class TShutdownActions;
class TShutdownForm;
class TStatusForm;

using TMainFormFactory = std::function<std::unique_ptr<QWidget>(TProgramObjects& program)>;

// Installs the main form's factory (empty: the base form).
void SetMainFormFactory(TMainFormFactory factory);

class TProgramForms {
public:
    // The forms over the program's objects, in the program's order.
    TProgramForms(TProgramObjects& program, TShutdownActions& actions);
    ~TProgramForms();
    TProgramForms(const TProgramForms&) = delete;
    TProgramForms& operator=(const TProgramForms&) = delete;

    QWidget* GetMainForm() const { return mMainForm.get(); }
    TShutdownForm* GetShutdownForm() const { return mShutdown.get(); }
    TBusyBoxScreen* GetBusyBox() const { return mBusyBox.get(); }

private:
    std::unique_ptr<QWidget> mMainForm;
    std::unique_ptr<TStatusForm> mStatus;
    std::unique_ptr<TBusyBoxScreen> mBusyBox;
    std::unique_ptr<TShutdownForm> mShutdown;
    std::unique_ptr<TPasswordForm> mPassword;
};
