#pragma once
// A main screen built through the registry, as the program builds it: a screen context over a job
// session, the program's settings and language, a scripted message service and the machine the
// test gives (FakeCycleMachine for a screen's logic, the shipped machine on plcsim for the real
// thing: see ShippedScreenRig.h), and the registry of the eight main screens with the job screen
// over the test's environment. Screens show on Qt's offscreen platform unless the test's command
// names another (a window system under Xvfb).

#include <QWidget>
#include <memory>

#include "UI/App/MainScreens.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Statusscreen.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NMessageService.h"

namespace screentest {

// A context over the program's settings and the current language: a screen made outside the
// registry keeps a job session of its own, has no navigator and no machine; no access lock and
// no wait form unless the test sets its own in the context before it makes a screen.
inline TScreenContext ProgramContext() {
    TScreenContext context;
    context.settings = &NSetup::Program();
    context.language = [] { return CLanguage::Current(); };
    return context;
}

// What a screen test's function may change of the program's state, put back after it: a QtTest
// class's init() takes the program's settings as the function finds them (the program clock at
// real speed), its cleanup() puts them back.
class KeptSettings {
public:
    void Take() {
        NUtils::NClock::SetSpeed(1.0);
        mSaved = NSetup::Program();
    }
    void PutBack() const { NSetup::Program() = mSaved; }

private:
    NSetup mSaved;
};

struct ScreenRig {
    // `environment` answers the job screen's tools, materials and machine questions; `machine`
    // may be null (no machine).
    // `makers`: the test's own factories for screens of the table (a new screen is a row of
    // its own: registry.Register after the rig's).
    explicit ScreenRig(TJobEnvironment& environment, NCycleMachine* machine = nullptr,
                       TScreenMakers makers = {}) {
        context.session = &session;
        context.machine = machine;
        context.motion = machine != nullptr ? machine->GetMotionBoard() : nullptr;
        context.messages = &messages;
        makers[TScreenId::Job].factory = [&environment](TScreenContext& screens) {
            return std::unique_ptr<QWidget>(std::make_unique<TJobForm>(screens, environment));
        };
        RegisterMainScreens(registry, std::move(makers), &parts);
    }

    // The screen shown through the registry, in the place of the one on display.
    template <typename T>
    T* Show(TScreenId id) {
        if (!registry.Show(id, nullptr)) {
            return nullptr;
        }
        return dynamic_cast<T*>(registry.Screen(id));
    }

    NScriptedMessageService messages;
    TJobSession session{&gJobQueue};
    TScreenContext context = ProgramContext();
    // What one screen alone is handed (the setup screen's links, the diagnostics screen's), read
    // by the screens when used: a test sets them before or after the screen is made.
    TScreenParts parts;
    TScreenRegistry registry{context};
};

}  // namespace screentest
