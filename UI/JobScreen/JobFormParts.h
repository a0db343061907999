#pragma once
// What the job screen's parts share of the form, handed to each part that uses it (no part reaches
// the form's private members): the controls the form makes, which the fields and panels bind, and
// the screen's state (the job session and its job, the slots, the items and the current one, the
// quiet of the change handlers, the machine's subjects). The form owns both; they outlive its
// parts.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "UI/Items/Textitemunit.h"
#include "src/utils/core/NLog.h"

class NJob;
class NObservable;
class NOpenGLPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TJobEnvironment;
class TJobSession;
struct TScreenContext;

// The dialogs and program services the job screen uses but does not own (the main screens are
// reached through the navigator). An empty slot does nothing.
struct TJobScreenSlots {
    // The warm-up dialog of the given kind (1-4), shown modally.
    std::function<void(int32_t kind)> showWarmup;
    // Asks the machine for a start (reset and homing).
    std::function<void()> requestMachineStart;
    // Whether the cycle the screen started still runs (its thread has not ended); a cycle
    // unlocks the machine before its end. Empty: none runs.
    std::function<bool()> cycleStillRuns;
    // The warm-up dialog shows; the busy box shown while the machine starts is closed.
    std::function<bool()> warmupVisible;
    std::function<void()> closeBusyBox;
    // The job number the operator or a barcode entered (Enter on the job-number field).
    std::function<void(const std::string& number)> enterJobNumber;
    // The job-number box's caption names the job-number mode, in the screen's language.
    std::function<void()> showJobNumberMode;
    // The panel's timer, at each tick while no cycle holds the job: a job that arrived while a
    // cycle held it may become the current job now.
    std::function<void()> jobReturned;

    // Start-up and activation (JobActivation.cpp).
    // The busy box, shown modally without its Abort button until the machine has started.
    std::function<void()> showBusyBox;
    // The program's end has begun (the shutdown's wait shows): the busy box's loop has ended
    // for good and no machine start is asked for any more. Empty: never.
    std::function<bool()> programEnding;
    // The splash screen still shows (the first activation at start-up); closing it.
    std::function<bool()> splashVisible;
    std::function<void()> closeSplash;
    // The setup screen's system backup; true when the archive was written.
    std::function<bool()> backupSystem;
    // The shutdown dialog's "Shut Down"; ending the program when the machine is offline.
    std::function<void()> shutDown;
    std::function<void()> terminate;
    // The cycle side's steps the loop timers run: the next job of the cycle loop, a press on
    // Start.
    std::function<void()> nextLoopJob;
    std::function<void()> pressStart;
    // The start-up's offer of a cycle a power cut interrupted (the cycle side's).
    std::function<void()> offerInterruptedCycle;
    // The 3-D preview: whether its views hold a lens mesh; redrawing them.
    std::function<bool()> previewHoldsMesh;
    std::function<void()> redrawPreviews;
    // The preview's shelf modifier edit and View/Hide button: shown while the right finished
    // lens has a shelf, hidden otherwise.
    std::function<void(bool shelf)> showShelfControls;
    // The active eye's final tool path, kept by the cycle side: reading it from the job's
    // document (answers its number of points) and emptying it; the probe display over it and
    // the active finished lens, shown modally at the job screen's place.
    std::function<size_t()> loadFinalToolPath;
    std::function<void()> clearFinalToolPath;
    std::function<void(QWidget* owner)> showProbeData;
};

// The side frame the screen shows (and FindMissingJobField names as the frame of a field).
enum class TJobSideFrame { None, Drill, Preview, Generator };

// The controls of the form.
struct TJobFormControls {
    QGroupBox* jobNumberBox = nullptr;
    QLineEdit* jobNumberEdit = nullptr;
    QGroupBox* edgingBox = nullptr;
    QLineEdit* bevelEdit = nullptr;
    QLineEdit* bevelModifierEdit = nullptr;
    QLineEdit* bevelBaseCurveEdit = nullptr;
    QLabel* bevelLabel = nullptr;
    QCheckBox* thickCheckBox = nullptr;
    QCheckBox* arCheckBox = nullptr;
    QLabel* thickLabel = nullptr;
    QLabel* arLabel = nullptr;
    QComboBox* materialComboBox = nullptr;
    QLineEdit* shelfPositionEdit = nullptr;
    QLineEdit* shelfModifierEdit = nullptr;
    QLineEdit* shelfBaseCurveEdit = nullptr;
    QWidget* drillGeneratorPanel = nullptr;
    QWidget* drillFrame = nullptr;
    QWidget* previewFrame = nullptr;
    QWidget* generatorFrame = nullptr;
    QGroupBox* rightLensBox = nullptr;
    QGroupBox* leftLensBox = nullptr;
    NOpenGLPanel* rightLensPanel = nullptr;
    NOpenGLPanel* leftLensPanel = nullptr;
    // Every named control by its name (JobControls.h).
    std::map<QString, QWidget*> named;
};

// The screen's state.
struct TJobFormState {
    TJobFormState(TScreenContext* screenContext, TJobEnvironment& jobEnvironment, bool full)
        : context(screenContext), environment(jobEnvironment), fullInstance(full) {}

    TScreenContext* context;
    TJobSession* session = nullptr;
    // The session's current job: the one job the screen edits.
    NJob* job = nullptr;
    TJobEnvironment& environment;
    TJobScreenSlots screenSlots;
    bool fullInstance;

    TItemList items;
    CTextItem* currentItem = nullptr;
    int currentItemIndex = -1;
    // Whether the screen shows, for observers on other threads.
    std::atomic<bool> shown{false};
    NObservable* machineSubject = nullptr;
    NObservable* startButtonSubject = nullptr;
    // False while code loads values: the change handlers stay quiet.
    bool callbacksActive = true;
    TJobSideFrame shownSideFrame = TJobSideFrame::Drill;
    NLogSource log{"JobScreen"};
};
