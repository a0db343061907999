#pragma once
// The program's main screens, registered once each in the navigation column's order: Job, Setup,
// Tool, Material, Frame, Calibration, Maintenance, Diagnostics. This is the one place that knows
// a main screen's class: each screen is one row of MainScreens.cpp's table (id, names, the
// setting that guards it, factory, text export, the dialogs it opens); the job screen's factory
// comes from the program, which builds its environment and run side around it; a screen with no
// factory is not built yet (its navigation entry disabled, named once in the log).
//
// The translation walk is the splash screen, the main screens of the registry, then the
// dialogs: each screen's and the program's own forms' (busy box, shutdown dialog, access lock),
// in their places of the walk.

#include <map>
#include <string>
#include <vector>

#include "UI/Diagnostics/DiagnosticsLinks.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Setup/SetupLinks.h"

class QWidget;
class TJobForm;

// What one screen alone needs of the program, captured by that screen's factory and read when
// used (the caller keeps it while the registry lives and may set it later: the job screen's
// factory sets the probe test job once the job screen is made).
struct TScreenParts {
    TSetupLinks setup;
    TDiagnosticsLinks diagnostics;
};

// How a screen is made and exports its texts, for the screens the caller makes (the program's
// job screen over its environment; a test's own screens).
struct TScreenMaker {
    TScreenEntry::TFactory factory;
    TScreenEntry::TExport texts;
};
using TScreenMakers = std::map<TScreenId, TScreenMaker>;

// Registers the eight main screens: each made by its row's factory or, for the screens of
// `makers`, by theirs. `parts`: what the screens alone need (null: nothing). The job screen gets
// its entries of the navigation column (BindJobScreenNavigation) when it is made.
void RegisterMainScreens(TScreenRegistry& registry, TScreenMakers makers = {},
                         TScreenParts* parts = nullptr);

// The dialogs of the translation walk, in its order, with their exports.
const std::vector<TDialogEntry>& WalkDialogs();
// Their names.
const std::vector<std::string>& DialogNames();

// The dialogs the program's forms make at start-up are built; these are not, and the program's
// forms name them once in the log.
const std::vector<std::string>& DialogsNotBuilt();

// Gives the job screen its entries of the navigation column: its Setup button follows the
// registry (a click on a screen not built is logged and the screen stays), and a button for
// each other built screen below it leads there once the screen may be left.
void BindJobScreenNavigation(TJobForm& form, TScreenRegistry& registry);

// The hardware monitor has reset a new probe's settings: the calibration screen (made now if it
// has not been) runs the probe calibration at its next showing. False when it is not built.
bool FlagProbeCalibration(TScreenRegistry& registry);
