// The displays beside the cycle controls: the probe tests' figures, the tool-replacement
// reminder and the feed-rate field.
#include "UI/JobScreen/Run/CycleDisplays.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <optional>
#include <string>

#include "UI/JobRun/JobAnswers.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycleCodes.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/NMachineProbeData.h"
#include "src/utils/core/NFormat.h"

using namespace NJobCycleCodes;

namespace {

// Builds the widgets beside the cycle controls as children of the job form or its probe-test box,
// and keeps them current. Three separate paths feed them: a timer steps the red reminder through
// the tools and consumables that are due, the form's status timer refreshes the feed-rate field,
// and a probe test's progress arrives through ShowProbeTestProgress. mReminderSlot carries the
// reminder's place from one tick to the next, with -1 for none shown.
constexpr uint32_t kReminderMs = 2000;
constexpr int32_t kReminderSlots = 9;

}  // namespace

TCycleDisplays::TCycleDisplays(TJobForm& form, TJobCycleMachine& machine,
                               const TJobCycleTexts& texts)
    : mForm(form), mMachine(machine), mTexts(texts) {
    mReplaceToolLabel = new QLabel(&form);
    mReplaceToolLabel->setObjectName("ReplaceTool");
    mReplaceToolLabel->setGeometry(604, 414, 290, 24);
    mReplaceToolLabel->setStyleSheet("color: rgb(255,0,0);");
    mFeedRateEdit = new QLineEdit(&form);
    mFeedRateEdit->setObjectName("FeedRateEdit");
    mFeedRateEdit->setGeometry(900, 266, 110, 28);
    mFeedRateEdit->setReadOnly(true);
    mFeedRateEdit->setFocusPolicy(Qt::NoFocus);
    mFeedRateEdit->hide();
    // The probe-test widgets are made together or not at all. Without the box their pointers stay
    // null, which is why the later methods test only mTestCounterLabel before using the others.
    if (QWidget* probe = form.FindControl("ProbeTestGroupBox")) {
        mTestCounterLabel = new QLabel(probe);
        mTestCounterLabel->setObjectName("TestCycleCounterLabel");
        mTestCounterLabel->setGeometry(8, 24, 270, 24);
        mTestCounterLabel->setText("0 of 0");
        mTestResultsLabel = new QLabel(probe);
        mTestResultsLabel->setObjectName("TestResultsLabel");
        mTestResultsLabel->setGeometry(8, 52, 270, 24);
        CreateProbeTestFields(*probe);
    }

    mReplaceToolTimer = new NShell::TFormTimer(&form, 1);
    // The form is the connection's context, so the connection ends with the form; the lambda also
    // holds `this`, so this object must live as long as the timers can fire.
    QObject::connect(mReplaceToolTimer, &QTimer::timeout, &form,
                     [this] { ReplaceToolTimerTimer(); });
    // On a form that is not a full instance the timer is made but left stopped, and the reminder
    // label stays empty until something starts it.
    if (form.IsFullInstance()) {
        mReplaceToolTimer->Start();
    }
    if (NShell::TFormTimer* status = form.GetStatusTimer()) {
        QObject::connect(status, &QTimer::timeout, &form,
                         [this] { ShowFeedRate(mForm.GetFeedRatePercent()); });
    }
}

void TCycleDisplays::CreateProbeTestFields(QWidget& box) {
    auto label = [&box](const char* text, int left, int top, int width) {
        auto* caption = new QLabel(QString::fromLatin1(text), &box);
        caption->setGeometry(left, top, width, 24);
        return caption;
    };
    auto field = [&box](const char* name, int left, int top) {
        auto* edit = new QLineEdit(&box);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(left, top, 90, 26);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setText("0.000");
        return edit;
    };
    label("Upper Probe", 98, 84, 90);
    label("Lower Probe", 192, 84, 90);
    const char* const rows[] = {"Range", "Std Dev", "Point 1 vs 33"};
    const char* const upper[] = {"UpperRangeEdit", "UpperStdDevEdit", "UpperPoint1vs33Edit"};
    const char* const lower[] = {"LowerRangeEdit", "LowerStdDevEdit", "LowerPoint1vs33Edit"};
    // Upper figures go to indexes 0-2 and lower ones to 3-5, the order ShowProbeTestProgress
    // relies on. Row 1, for example, sits at top 142 and fills entries 1 and 4.
    for (size_t row = 0; row < 3; ++row) {
        const int top = 110 + static_cast<int>(row) * 32;
        label(rows[row], 8, top, 88);
        mTestResultEdits[row] = field(upper[row], 98, top);
        mTestResultEdits[row + 3] = field(lower[row], 192, top);
    }
    label("Probe Test Speed", 8, 214, 180);
    mProbeSpeedEdit = field("ProbeSpeedEdit", 192, 214);
}

void TCycleDisplays::ClearProbeTestResults() {
    if (mTestCounterLabel == nullptr) {
        return;
    }
    // The probing speed is left standing; the next progress report overwrites it.
    mTestCounterLabel->setText("0");
    mTestResultsLabel->clear();
    for (QLineEdit* edit : mTestResultEdits) {
        edit->clear();
    }
}

// `done` includes the warm-up loops, so the total shown is count + warmUp: with 30 loops and 5
// warm-up loops, the sixth report reads "6 of 35" and is the first to show figures.
void TCycleDisplays::ShowProbeTestProgress(int32_t done, int32_t count, int32_t warmUp,
                                           const NProbeStatistics::NResults& results, double scan) {
    if (mTestCounterLabel == nullptr) {
        return;
    }
    mProbeSpeedEdit->setText(QString::fromStdString(NUtils::FormatC("%0.1f", scan)));
    mTestCounterLabel->setText(
        QString::fromStdString(NUtils::FormatC("%d of %d", done, count + warmUp)));
    // During warm-up the result fields are not written, so they keep what they held, empty after
    // ClearProbeTestResults.
    if (done <= warmUp) {
        mTestResultsLabel->setText(QString::fromStdString(mTexts.ProbeTestInfo));
        return;
    }
    mTestResultsLabel->setText(QString::fromStdString(mTexts.LensSimulationTechMsg));
    // Must stay in the order of mTestResultEdits, and with as many entries, because the loop below
    // pairs them by index.
    const double values[] = {results.upper.range, results.upper.deviation, results.upper.closure,
                             results.lower.range, results.lower.deviation, results.lower.closure};
    for (size_t i = 0; i < mTestResultEdits.size(); ++i) {
        mTestResultEdits[i]->setText(QString::fromStdString(
            NUtils::FormatC("%0.4f", NMachineProbeData::RoundTo(values[i], 4))));
    }
}

// Shows the due reminders in turn, one per tick. The search begins after the slot on show and ends
// with that slot itself: with slot 2 shown and slots 2 and 5 due, this tick finds 5 and the next
// wraps round to 2.
void TCycleDisplays::ReplaceToolTimerTimer() {
    mReplaceToolTimer->SetClockInterval(kReminderMs);
    mReplaceToolTimer->Start();
    const NSetup& setup = mForm.Settings();
    int32_t cursor = mReminderSlot;
    for (int32_t step = 0; step < kReminderSlots; ++step) {
        cursor = (cursor + 1) % kReminderSlots;
        if (cursor < 0) {
            cursor += kReminderSlots;
        }
        bool due = false;
        // Slots 0-6 stand for holder positions 1-7, slot 7 for the vacuum bag and slot 8 for the
        // probe tips.
        if (cursor <= 6) {
            due = mMachine.IsToolWorn(cursor + 1);
        } else if (cursor == 7) {
            due = setup.VacuumCount >= setup.VacuumLife;
        } else {
            due = setup.ProbeTipCount >= setup.ProbeTipLife;
        }
        if (!due) {
            continue;
        }
        // Finding the same slot again means nothing else is due, so its text is already on the
        // label.
        if (cursor != mReminderSlot) {
            const QString text =
                cursor <= 6 ? FormatItemText(mForm.FindItem("STR_REPLACE_TOOL"), mTexts.ReplaceTool,
                                             {int64_t{cursor + 1}})
                : cursor == 7
                    ? ItemText(mForm.FindItem("STR_CLEAN_VACUUM_BAG"), mTexts.CleanVacuumBag)
                    : ItemText(mForm.FindItem("STR_CHANGE_PROBE_TIPS"), mTexts.ChangeProbeTips);
            mReplaceToolLabel->setText(text);
        }
        mReminderSlot = cursor;
        return;
    }
    if (!mReplaceToolLabel->text().isEmpty()) {
        mReplaceToolLabel->clear();
    }
    // Back to -1, so that a slot falling due later differs from the remembered one and gets its
    // text written again; the next search starts at slot 0.
    mReminderSlot = -1;
}

void TCycleDisplays::ShowFeedRate(int32_t percent) {
    if (!mForm.isVisible()) {
        return;
    }
    // No text for this percentage means there is nothing to show, and the field is hidden rather
    // than left with an old value.
    const std::optional<std::string> text = FeedRateText(percent);
    if (text) {
        mFeedRateEdit->setText(QString::fromStdString(*text));
        mFeedRateEdit->show();
    } else {
        mFeedRateEdit->hide();
    }
}
