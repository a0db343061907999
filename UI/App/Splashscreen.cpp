/*
 * Shows the start-up's progress, or walks the screens to export their texts for translation. With
 * program objects the constructor starts a worker, which reports through ShowStage(); without them
 * RunStartup() posts a message that event() turns into ExportAllForms(). Either way ends with a
 * release of mStart, for which RunStartup() waits while it keeps events going. The registry
 * pointer, the exporters and the last walk's results are shared by all forms and guarded by one
 * lock.
 */
#include "UI/App/Splashscreen.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <map>
#include <mutex>

#include "UI/App/InitThreadUnit.h"
#include "UI/App/MainScreens.h"
#include "UI/App/ProgramObjects.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kSplashLog("Splashscreen");

// Indexed by stage, 0 to 10. Entry 0 is null because ShowStage() builds the notice line for that
// stage instead.
const char* const kStageTexts[] = {nullptr,
                                   "Initializing Directories",
                                   "Initializing Setup",
                                   "Initializing Language",
                                   "Initializing Communications",
                                   "Initializing Frame Editor",
                                   "Initializing Error System",
                                   "Initializing Machine",
                                   "Initializing Tools",
                                   "Initializing Frame Database",
                                   "Starting User Interface"};

// guards gExporters, gExported, gMissing
std::mutex gWalkLock;
// The splash screen's own export and the dialogs' of the walk (MainScreens.cpp: each screen's
// entry names the dialogs it opens); a test may set its own.
std::map<std::string, TSplashForm::TExporter>& Exporters() {
    // Filled on first use; callers hold gWalkLock. A dialog without an export gets no entry here.
    static std::map<std::string, TSplashForm::TExporter> exporters = [] {
        // The temporary form gets no program objects, so exporting its texts starts no worker.
        std::map<std::string, TSplashForm::TExporter> all = {
            {"TSplashForm", [](CLanguage&) { TSplashForm(nullptr).RegisterTexts(); }}};
        for (const TDialogEntry& dialog : WalkDialogs()) {
            if (dialog.exportTexts) {
                all[dialog.name] = dialog.exportTexts;
            }
        }
        return all;
    }();
    return exporters;
}
// The main screens' exports; null: none is built.
TScreenRegistry* gScreens = nullptr;
std::vector<std::string> gExported;
std::vector<std::string> gMissing;

// The splash screen, the main screens of `screens` in their order, then the dialogs.
std::vector<std::string> WalkOver(const TScreenRegistry& screens) {
    std::vector<std::string> walk = {"TSplashForm"};
    for (const TScreenEntry& entry : screens.Entries()) {
        walk.push_back(entry.formName);
    }
    walk.insert(walk.end(), DialogNames().begin(), DialogNames().end());
    return walk;
}

}  // namespace

const std::vector<std::string>& TSplashForm::WalkNames() {
    // Built once, from a registry made only to read the names. They are copied out, so the
    // registry can go when the lambda returns.
    static const std::vector<std::string> names = [] {
        TScreenContext context;
        TScreenRegistry declared(context);
        RegisterMainScreens(declared);
        return WalkOver(declared);
    }();
    return names;
}

void TSplashForm::SetScreens(TScreenRegistry* registry) {
    std::lock_guard<std::mutex> lock(gWalkLock);
    gScreens = registry;
}

void TSplashForm::SetExporter(const std::string& name, TExporter exporter) {
    std::lock_guard<std::mutex> lock(gWalkLock);
    // Replaces any entry of that name. An empty exporter is still found by the walk, which then
    // counts the screen as missing and does not turn to the registry.
    Exporters()[name] = std::move(exporter);
}

std::vector<std::string> TSplashForm::LastWalkExported() {
    std::lock_guard<std::mutex> lock(gWalkLock);
    return gExported;
}

std::vector<std::string> TSplashForm::LastWalkMissing() {
    std::lock_guard<std::mutex> lock(gWalkLock);
    return gMissing;
}

std::string TSplashForm::NoticeLine(const std::string& buildDate) {
    // The year is the last four characters: "Oct 20 2015" gives "2008-2015", and 2008 stands
    // alone. Without the length check a shorter text would make substr throw.
    const std::string year = buildDate.size() >= 4 ? buildDate.substr(buildDate.size() - 4) : "";
    return "Tarvo, Copyright (c) " + (year == "2008" ? std::string("2008") : "2008-" + year);
}

TSplashForm::TSplashForm(TProgramObjects* program, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), mProgram(program) {
    setWindowTitle("Splash Screen");
    setFixedSize(kWidth, kHeight);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(8);
    panel->setGeometry(0, 0, kWidth, kHeight);
    mNameLabel = new QLabel("Tarvo", panel);
    QFont nameFont("Arial");
    nameFont.setPixelSize(64);
    nameFont.setBold(true);
    mNameLabel->setFont(nameFont);
    mNameLabel->setStyleSheet("color: red;");
    mNameLabel->setAlignment(Qt::AlignCenter);
    mNameLabel->setGeometry(12, 8, kWidth - 24, 76);
    mStatusLabel = new QLabel(panel);
    mStatusLabel->setAlignment(Qt::AlignCenter);
    mStatusLabel->setGeometry(12, 88, kWidth - 24, 20);
    mProgress = new QProgressBar(panel);
    mProgress->setTextVisible(false);
    mProgress->setGeometry(12, 112, kWidth - 24, 18);
    // Eleven steps, one for each of the stages 0 to 10.
    mProgress->setRange(0, 11);
    mProgress->setValue(0);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // The list serves both modes: stage 12 translates it, and RegisterTexts() exports it.
    mItems.push_back(new CFormItem("FRM_SPLASH_SCREEN", this, "Splash Screen"));
    // The worker starts last, because the stages it reports need the labels and the bar to exist.
    if (mProgram != nullptr) {
        mWorker = std::make_unique<TInitThread>(*this, *mProgram);
        mWorker->Resume();
    }
}

TSplashForm::~TSplashForm() {
    // The worker's last act is the release; it may still be returning from it.
    mWorker.reset();
    CLanguage::DeleteItems(mItems);
}

bool TSplashForm::Succeeded() const {
    // False in translation mode too, where there is no worker.
    return mWorker != nullptr && mWorker->Succeeded();
}

void TSplashForm::ShowStage(int stage) {
    // The end of the start-up: it lets RunStartup() return and touches no widget, as it comes on
    // the worker's thread.
    if (stage == 13) {
        mStart.Release();
        return;
    }
    // Translates the form's own items if a language object is there by now; the bar does not move.
    if (stage == 12) {
        if (CLanguage* language = CLanguage::Current()) {
            language->TranslateItems(kSection, mItems);
        }
        return;
    }
    // Passes over stage 11 and unknown numbers, which also keeps the index into kStageTexts within
    // its 11 entries.
    if (stage < 0 || stage > 10) {
        return;
    }
    // The bar counts calls, not stage numbers, and stops at its maximum.
    mProgress->setValue(std::min(mProgress->value() + 1, mProgress->maximum()));
    const QString text =
        stage == 0 ? QString::fromStdString(NoticeLine(__DATE__)) : QString(kStageTexts[stage]);
    mStatusLabel->setText(text);
    // repaint() draws at once, without waiting for the event loop to reach a paint event.
    mProgress->repaint();
    mStatusLabel->repaint();
    NLog::Write(kSplashLog, NLogCategory::Init, 5, "Stage %d: %s", stage,
                text.toStdString().c_str());
    if (mStageObserver) {
        mStageObserver(stage, text);
    }
}

void TSplashForm::RunStartup() {
    if (mProgram == nullptr) {
        // Posted rather than called, so the walk starts from the event loop below. Qt deletes the
        // event after delivery.
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kExportMessage)));
    } else {
        mProgress->setRange(0, 11);
        mProgress->setValue(0);
    }
    // Waits in short steps with events handled in between; the posted walk can run only from here,
    // and the window stays drawn.
    while (mStart.WaitFor(1) != 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool TSplashForm::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(kExportMessage)) {
        ExportAllForms();
        return true;
    }
    return QWidget::event(event);
}

void TSplashForm::ExportAllForms() {
    NTranslationTables::Install();
    auto language = std::make_unique<CLanguage>(true);
    language->SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
    // Exports such as RegisterTexts() find the language through Current(), so it must be set
    // before the walk.
    CLanguage::SetCurrent(language.get());
    // The main screens are those of the registry the walk was given (a screen registered there
    // is walked with the program's), else the program's.
    std::vector<std::string> walk;
    {
        // The names are copied, so the walk needs no lock while it goes over them. WalkNames()
        // takes no lock itself and can be called with this one held.
        std::lock_guard<std::mutex> lock(gWalkLock);
        walk = gScreens != nullptr ? WalkOver(*gScreens) : WalkNames();
    }
    // One step more than there are screens, so the bar is not full while the workbooks are still
    // to be written: 26 screens give a range of 27, and the loop ends at 26.
    mProgress->setRange(0, static_cast<int>(walk.size()) + 1);
    mProgress->setValue(0);
    // Every screen adds to the open workbooks; each is written once, after the last screen.
    language->BeginExports();
    std::vector<std::string> exported;
    std::vector<std::string> missing;
    for (const std::string& name : walk) {
        mStatusLabel->setText(QString("Updating spreadsheet for %1").arg(name.c_str()));
        mProgress->setValue(mProgress->value() + 1);
        // The walk holds the GUI thread, so the new label and bar are drawn only if events are
        // handled here.
        QCoreApplication::processEvents();
        TExporter exporter;
        {
            // Only the lookup is locked; the exporter is copied and runs later. An exporter that
            // called SetExporter() with the lock held would lock the same mutex twice.
            std::lock_guard<std::mutex> lock(gWalkLock);
            auto found = Exporters().find(name);
            if (found != Exporters().end()) {
                // An exporter set by name goes before the registry's entry for the same screen.
                exporter = found->second;
            } else if (gScreens != nullptr) {
                for (const TScreenEntry& entry : gScreens->Entries()) {
                    if (entry.formName == name && entry.exportTexts) {
                        TScreenRegistry* screens = gScreens;
                        TScreenEntry::TExport texts = entry.exportTexts;
                        // Fits the registry's export, which takes a screen context, to the
                        // exporter's form. It keeps a bare pointer, so the registry must live
                        // until it has run.
                        exporter = [screens, texts](CLanguage&) { texts(screens->Context()); };
                    }
                }
            }
        }
        if (!exporter) {
            NLog::Write(kSplashLog, NLogCategory::Init, 2,
                        "Translation: %s is not built; passed over", name.c_str());
            missing.push_back(name);
            continue;
        }
        // A screen that throws is logged and counted as missing, and the walk goes on with the
        // next.
        try {
            exporter(*language);
            exported.push_back(name);
        } catch (const std::exception& e) {
            NLog::Write(kSplashLog, NLogCategory::Init, 1, "Translation: %s failed: %s",
                        name.c_str(), e.what());
            missing.push_back(name);
        }
    }
    try {
        language->EndExports();
    } catch (const std::exception& e) {
        // A workbook that could not be written holds none of the screens' exports.
        NLog::Write(kSplashLog, NLogCategory::Init, 1, "Translation: writing failed: %s", e.what());
        missing.insert(missing.end(), exported.begin(), exported.end());
        exported.clear();
    }
    {
        std::lock_guard<std::mutex> lock(gWalkLock);
        gExported = std::move(exported);
        gMissing = std::move(missing);
    }
    // When the walk was started from RunStartup(), it runs inside that loop's processEvents(), so
    // the lines below still finish before RunStartup() returns.
    mStart.Release();
    // Cleared before the object is destroyed, so Current() does not point at a dead language.
    CLanguage::SetCurrent(nullptr);
    language.reset();
}

void TSplashForm::RegisterTexts() {
    if (CLanguage* language = CLanguage::Current()) {
        language->ExportForm(kSection, mItems);
    }
}
