#pragma once
// The form the main screens derive from: one fixed 1014 x 742 window, a status bar refreshed
// once a second (version, feed-rate percentage, machine link), an on-screen keypad that also
// takes the physical keyboard, and a close that asks the operator through the shutdown dialog.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class CTextItem;
class NSetup;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QRect;
class TKeypadFrame;
class TPasswordForm;
class TStatusBar;

namespace NShell {
class TFormTimer;
}

// The shutdown dialog's answers.
enum class TShutdownAnswer { Cancel, Exit, ShutDown };

class TBlankForm : public QWidget {
public:
    static constexpr int kClientWidth = 1014;
    static constexpr int kClientHeight = 742;
    static constexpr const char* kCaption = "Blank Form";

    // `accessLock`: what the form's keypad asks before a key that changes a value (kept, not
    // owned; none: every key passes): a screen hands its context's.
    explicit TBlankForm(QWidget* owner = nullptr, TPasswordForm* accessLock = nullptr);
    ~TBlankForm() override;

    // A keypad key reached the screen; the plain base form does nothing with it.
    virtual void HandleKey(uint16_t code);

    // Refreshes the status panels; a derived screen's own timer calls it, the tool screen
    // with `toolScreen` so its three values land in panels 7, 8 and 9.
    void StatusTimerTimer(bool toolScreen = false);

    // The settings whose software version the status bar's first panel shows at each
    // activation (kept, not owned); none: that panel is left alone.
    void SetSettings(const NSetup* settings) { mSettings = settings; }

    // The feed-rate percentage last shown.
    int32_t GetFeedRatePercent() const { return mFeedRate; }

    TStatusBar* GetStatusBar() const { return mStatusBar; }
    TKeypadFrame* GetKeypad() const { return mKeypad; }
    NShell::TFormTimer* GetStatusTimer() const { return mStatusTimer; }

    // The question a close asks (the shutdown dialog, shown modally) and what ends the program
    // after an answer other than Cancel. Program-wide; the defaults answer Exit and quit the
    // application's event loop.
    using TCloseQuestion = std::function<TShutdownAnswer(QWidget* form)>;
    using TTerminate = std::function<void()>;
    static void SetCloseQuestion(TCloseQuestion question);
    static void SetTerminate(TTerminate terminate);
    // What leaving the program does before it ends (the shutdown dialog's Exit: the settings
    // saved, the temporary folder emptied); program-wide, none by default.
    using TLeave = std::function<void()>;
    static void SetLeave(TLeave leave);
    // Ends the program as Exit does, without asking: for a hand-over to a program that takes the
    // data folder over once the program has ended (the restore).
    static void EndProgram();
    // The program was started with "/canminimize": the main screens' border icons get a
    // minimise button besides the system menu. Program-wide; set before the screens are made.
    static void SetCanMinimize(bool canMinimize);
    static bool CanMinimize();
    // A screen's caption with the test-build banner behind it on a build that is not a release
    // (NDEBUG unset); unchanged on a release, and on a caption that carries it already.
    static constexpr const char* kTestBuildBanner = " - Test Build";
    static QString AppendTestBuildBanner(const QString& caption);

protected:
    // The main screens' border icons: the system menu (with the close box), and the minimise
    // button with "/canminimize"; never maximise. Called by a screen's constructor.
    void SetBorderIcons();
    // The screen's minimise (its system menu's, with "/canminimize") minimises every shown
    // window of the program.
    void MinimiseWithTheProgram() { mMinimisesProgram = true; }
    // For screens with more panels than the base form's five.
    TBlankForm(QWidget* owner, int panels, TPasswordForm* accessLock = nullptr);

    // The parts the main screens share, made here once. The status bar's five panels at the
    // screens' widths: version 100, hint 560, feed rate, link and one spare 50 pixels each.
    void UseScreenPanelWidths();
    // The red label at `place` ("FeedRateLabel") where a screen shows the feed rate, wrapped
    // unless `wrap` is false; a `pixelSize` above 0 sizes its font (Tahoma with `tahoma`, else
    // the form's).
    QLabel* MakeFeedRateLabel(const QRect& place, bool wrap = true, int pixelSize = 0,
                              bool tahoma = false);

    // The item the screen's keys edit now (none: nothing): a paint covers its highlight, so it
    // is drawn again once the paint is done.
    virtual CTextItem* HighlightedItem() const { return nullptr; }

    // A key press the screen takes itself before the keypad sees it (the key preview); `window`
    // is the window the key was meant for: this form, or a box the screen shows over itself.
    // True when it was taken; the plain base form takes none.
    virtual bool FormKeyPress(const QWidget* window, QKeyEvent& event);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class TKeyPreview;

    bool mMinimisesProgram = false;

    void ShowVersion();
    // The key preview: a key press meant for this active form goes to the keypad; true when it
    // was taken.
    bool PreviewKey(QObject* watched, QEvent* event);

    const NSetup* mSettings = nullptr;
    TStatusBar* mStatusBar = nullptr;
    TKeypadFrame* mKeypad = nullptr;
    NShell::TFormTimer* mStatusTimer = nullptr;
    TKeyPreview* mKeyPreview = nullptr;
    int32_t mFeedRate = 100;
    bool mFilterInstalled = false;
    bool mHighlightPosted = false;
};
