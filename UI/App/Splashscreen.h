#pragma once
// The splash screen: shown while the start-up worker builds the program-wide objects, one stage
// of text and progress per step; or, in translation mode, the walk that exports every screen's
// texts to the language workbooks. Its start semaphore is the one hand-over between the worker
// and the program's entry, released once whatever happened.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "src/utils/core/NSemaphore.h"

class CLanguage;
class QLabel;
class QProgressBar;
class TInitThread;
class TProgramObjects;
class TScreenRegistry;

class TSplashForm : public QWidget {
public:
    static constexpr const char* kSection = "Splash Screen";
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 145;
    // The translation walk's message (the application message WM_APP + 26).
    static constexpr int kExportMessage = 0x801A;

    // A screen's export to the language workbooks, for the translation walk.
    using TExporter = std::function<void(CLanguage& language)>;
    // Told of each stage shown (number and label text), on the GUI thread; for tests.
    using TStageObserver = std::function<void(int stage, const QString& text)>;

    // With the program's objects, starts the start-up worker over them; without (translation
    // mode) only shows the form until the walk.
    explicit TSplashForm(TProgramObjects* program, QWidget* owner = nullptr);
    ~TSplashForm() override;

    // Called by the worker: stages 0-10 and 12 on the GUI thread, 13 on the worker's own.
    void ShowStage(int stage);
    // Returns when the start semaphore is released (the start-up ended, or the walk did).
    void RunStartup();
    // The translation walk: the splash screen, the main screens of the registry given
    // (SetScreens; none: the program's 8), the dialogs; 26 for the program. A screen not built
    // yet is logged and passed.
    void ExportAllForms();
    // Exports the splash screen's own texts (translation mode).
    void RegisterTexts();
    // True when the start-up ran every step without a failure.
    bool Succeeded() const;

    QLabel* GetStatusLabel() const { return mStatusLabel; }
    QProgressBar* GetProgressBar() const { return mProgress; }
    void SetStageObserver(TStageObserver observer) { mStageObserver = std::move(observer); }

    // The program's 26 screens of the walk, in order: the splash screen, the program's main
    // screens (RegisterMainScreens), the dialogs' own list.
    static const std::vector<std::string>& WalkNames();
    // The main screens the walk visits, in their order, and whose exports it runs (null: the
    // program's, none exported); it outlives the walk.
    static void SetScreens(TScreenRegistry* registry);
    // The export of one screen of the walk (empty: not built; the walk logs it).
    static void SetExporter(const std::string& name, TExporter exporter);
    // The names the last walk exported and passed over, in order; for tests.
    static std::vector<std::string> LastWalkExported();
    static std::vector<std::string> LastWalkMissing();
    // The maker's notice line of stage 0 for a build date such as "Oct 20 2015".
    static std::string NoticeLine(const std::string& buildDate);

protected:
    bool event(QEvent* event) override;

private:
    QLabel* mNameLabel = nullptr;
    QLabel* mStatusLabel = nullptr;
    QProgressBar* mProgress = nullptr;
    TItemList mItems;
    TStageObserver mStageObserver;
    NSemaphore mStart{"Splash Screen", 0, 1};
    TProgramObjects* mProgram;
    std::unique_ptr<TInitThread> mWorker;
};
