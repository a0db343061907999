// The job screen on the offscreen platform: the key and barcode path and the message map, and
// the limits check with its reports and focus.

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <cmath>
#include <functional>
#include <thread>

#include "JobScreenFixture.h"
#include "JobScreenTexts.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NClock.h"

using jobtest::ScreenFixture;

namespace {

using jobtest::MakeEllipse;
using jobtest::TextOf;
using jobtest::TextsOf;
using uitest::Touch;

}  // namespace

// ---- Keys, barcodes, redraws and the message map -------------------------------------------

class JobKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().BarcodeTimeout = 30;
    }

    // Keys typed faster than "BarcodeTimeout" land in the job number, followed by one Enter;
    // a single key is held until the key timer fires and then reaches the focused item; an
    // arrow goes at once and drops a held key.
    void BarcodeBurst_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("jobNumber");
        QTest::addColumn<QStringList>("entered");
        QTest::addColumn<QString>("size");
        QTest::newRow("two keys within the timeout")
            << "12" << QList<int>{0, 10} << "12" << QStringList{"12"} << "+0.00";
        QTest::newRow("a scanned number")
            << "9876" << QList<int>{0, 5, 5, 5} << "9876" << QStringList{"9876"} << "+0.00";
        QTest::newRow("one key, then silence")
            << "5" << QList<int>{0} << "4711" << QStringList{} << "+0.05";
        QTest::newRow("slow keys reach the focused item one by one")
            << "12" << QList<int>{0, 100} << "4711" << QStringList{} << "+0.12";
        QTest::newRow("an arrow drops the held key")
            << QString("5") + QChar(39) << QList<int>{0, 5} << "4711" << QStringList{} << "+0.01";
    }
    void BarcodeBurst() {
        QFETCH(QString, keys);
        QFETCH(QList<int>, gaps);
        QFETCH(QString, jobNumber);
        QFETCH(QStringList, entered);
        QFETCH(QString, size);
        ScreenFixture f;
        QStringList got;
        TJobScreenSlots screens;
        screens.enterJobNumber = [&got](const std::string& number) {
            got << QString::fromStdString(number);
        };
        f.form->SetSlots(screens);
        f.form->FocusItem(f.form->Fields().mSizeItem);
        for (int i = 0; i < keys.size(); ++i) {
            f.tick += static_cast<uint32_t>(gaps[i]);
            // Before the first key the last key lies long ago.
            if (i == 0) {
                f.tick += 1000;
            }
            const uint16_t code = keys[i].unicode();
            f.form->KeypadKey(code);
            if (keys.size() == 1) {
                // Held, not yet delivered.
                QCOMPARE(TextOf(*f.form, "SizeEdit"), QString("+0.00"));
            }
            if (i + 1 < keys.size() && gaps[i + 1] >= 30) {
                f.form->KeypressTimerTimer();
            }
        }
        f.form->KeypressTimerTimer();
        QCOMPARE(TextOf(*f.form, "JobNumberEdit"), jobNumber);
        QCOMPARE(got, entered);
        QCOMPARE(TextOf(*f.form, "SizeEdit"), size);
    }

    // Keys that carry the time they were pressed are judged by it, not by when the screen
    // takes them: a busy screen takes typed keys together, a scanner's late ones apart.
    void KeysJudgedByTheirPressTimes_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("pressGaps");
        QTest::addColumn<QList<int>>("takenGaps");
        QTest::addColumn<QString>("jobNumber");
        QTest::addColumn<QString>("size");
        QTest::newRow("typed apart, taken together")
            << "12" << QList<int>{0, 100} << QList<int>{0, 0} << "4711"
            << "+0.12";
        QTest::newRow("scanned, taken apart")
            << "98" << QList<int>{0, 5} << QList<int>{0, 100} << "98"
            << "+0.00";
    }
    void KeysJudgedByTheirPressTimes() {
        QFETCH(QString, keys);
        QFETCH(QList<int>, pressGaps);
        QFETCH(QList<int>, takenGaps);
        QFETCH(QString, jobNumber);
        QFETCH(QString, size);
        ScreenFixture f;
        TJobScreenSlots screens;
        screens.enterJobNumber = [](const std::string&) {};
        f.form->SetSlots(screens);
        f.form->FocusItem(f.form->Fields().mSizeItem);
        f.tick += 1000;
        uint32_t pressed = 5000;
        for (int i = 0; i < keys.size(); ++i) {
            f.tick += static_cast<uint32_t>(takenGaps[i]);
            pressed += static_cast<uint32_t>(pressGaps[i]);
            f.form->KeypadKey(keys[i].unicode(), pressed);
        }
        f.form->KeypressTimerTimer();
        QCOMPARE(TextOf(*f.form, "JobNumberEdit"), jobNumber);
        QCOMPARE(TextOf(*f.form, "SizeEdit"), size);
    }

    // Several redraw requests while the flag is set cost one redraw; a request without the flag
    // redraws nothing.
    void RedrawGate() {
        ScreenFixture f;
        f.Pump();
        const int before = f.form->GetRedrawCount();
        f.form->RequestRedraw();
        for (int i = 0; i < 9; ++i) {
            PostJobMessage(f.form.get(), NJobMessage::RedrawJob);
        }
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
        QVERIFY(!f.form->IsRedrawPending());
        PostJobMessage(f.form.get(), NJobMessage::RedrawJob);
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
        // A key that changes a value redraws once.
        f.form->FocusItem(f.form->Fields().mSizeItem);
        f.form->HandleKey(NKeyCode::Increment);
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 2);
    }

    // Numbers the screen does not handle reach the base, unless a handler was plugged in.
    void UnlistedNumbersReachTheBase() {
        ScreenFixture f;
        QVERIFY(!f.form->Dispatch(0x8003, 0, 0));
        QVERIFY(!f.form->Dispatch(NJobMessage::StartCycle, 0, 0));
        std::vector<std::pair<uintptr_t, intptr_t>> seen;
        f.form->SetMessageHandler(NJobMessage::StartCycle,
                                  [&seen](uintptr_t w, intptr_t l) { seen.emplace_back(w, l); });
        PostJobMessage(f.form.get(), NJobMessage::StartCycle, 7, -3);
        f.Pump();
        QCOMPARE(seen.size(), size_t{1});
        QCOMPARE(seen[0].first, uintptr_t{7});
        QCOMPARE(seen[0].second, intptr_t{-3});
        QVERIFY(f.form->Dispatch(NJobMessage::KeypadKey, NKeyCode::FieldDown, 0));
    }

    // The eye: a message naming the other eye switches it, the same eye changes nothing; a
    // touch on the eye field toggles it; the per-eye fields follow.
    void EyeSelectionAndTouch() {
        ScreenFixture f;
        gJob->GetLeftEye()->GetBlankLens()->DiameterParam().SetValue(65.0);
        // Shown as a job whose eyes differ there.
        f.form->Fields().LinkEqualEyeValues();
        PostJobMessage(f.form.get(), NJobMessage::SelectEye, 'L');
        f.Pump();
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        QCOMPARE(TextOf(*f.form, "DiameterEdit"), QString("65"));
        PostJobMessage(f.form.get(), NJobMessage::SelectEye, 'L');
        f.Pump();
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        Touch(f.form->FindControl("EyeEdit"));
        f.Pump();
        QCOMPARE(f.form->GetCurrentItem(), static_cast<CTextItem*>(f.form->Fields().mEyeItem));
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'R'});
        QCOMPARE(TextOf(*f.form, "DiameterEdit"), QString("70"));
        // A touch on another field moves the focus there and changes nothing.
        Touch(f.form->FindControl("SizeEdit"));
        f.Pump();
        QCOMPARE(f.form->GetCurrentItem(), static_cast<CTextItem*>(f.form->Fields().mSizeItem));
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'R'});
    }
};

// ---- Limits check --------------------------------------------------------------------------

class JobLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().MaxTiltBevel = 55.0f;
        NSetup::Program().MaxTiltRimless = 45.0f;
        NSetup::Program().MaxTiltShelf = 40.0f;
    }

    void EachStepReportsAndFocuses_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("code");       // a numbered report, or 0
        QTest::addColumn<QString>("box");    // the caption of a box, or empty
        QTest::addColumn<QString>("focus");  // the key of the focused item, or empty
        QTest::newRow("the demo job passes") << 0 << true << 0 << ""
                                             << "";
        QTest::newRow("no frame type") << 1 << false << 0 << "Job Error"
                                       << "EDT_FRAME";
        QTest::newRow("a material the catalogue lacks") << 2 << false << 0 << "Job Error"
                                                        << "CBX_MATERIAL";
        QTest::newRow("no roughing tool") << 3 << false << 0 << "Job Error"
                                          << "EDT_ROUGHING_TOOL";
        QTest::newRow("front curve left empty") << 4 << true << 0 << ""
                                                << "";
        QTest::newRow("blank diameter out of range") << 5 << false << 6307 << ""
                                                     << "EDT_DIAMETER";
        QTest::newRow("a recut skips the blank diameter") << 6 << true << 0 << ""
                                                          << "";
        QTest::newRow("groove depth 0.009") << 7 << false << 6417 << ""
                                            << "EDT_GROOVE_DEPTH";
        QTest::newRow("groove depth 0.01") << 8 << true << 0 << ""
                                           << "";
        QTest::newRow("drill features without a drill") << 9 << false << 6310 << ""
                                                        << "";
        QTest::newRow("rimless tilt over its limit") << 10 << false << 6412 << ""
                                                     << "";
        QTest::newRow("bevel tilt over its limit") << 11 << false << 6413 << ""
                                                   << "";
        QTest::newRow("shelf tilt with shelving tool None") << 12 << true << 0 << ""
                                                            << "";
        QTest::newRow("shelf tilt with a shelving tool") << 13 << false << 6414 << ""
                                                         << "";
        QTest::newRow("a host value outside its field's limits")
            << 14 << false << 0 << "Value Out of Range"
            << "EDT_GROOVE_DEPTH";
        QTest::newRow("groove frame without a groover") << 15 << false << 6311 << ""
                                                        << "EDT_FRAME";
        QTest::newRow("shelving tool chosen, shelf position missing")
            << 16 << false << 0 << "Job Error"
            << "EDT_SHELF_POSITION";
    }
    void EachStepReportsAndFocuses() {
        QFETCH(int, setup);
        QFETCH(bool, passes);
        QFETCH(int, code);
        QFETCH(QString, box);
        QFETCH(QString, focus);
        ScreenFixture f;
        NEye* right = gJob->GetRightEye();
        NLens* finished = right->GetFinishedLens();
        NEdge* edge = finished->GetEdge();
        auto fixedAngle = [&](int32_t frame, double angle) {
            gJob->SetFrameType(frame);
            edge->SetEdgeAngle(NEdge::kFixed, angle);
            edge->SetRimlessAngle(NEdge::kFixed, angle);
        };
        switch (setup) {
            case 1:
                gJob->SetFrameType(NUtils::kUnsetInt);
                break;
            case 2:
                right->SetMaterial(7);
                break;
            case 3:
                right->SetRoughingTool(NUtils::kUnsetInt);
                break;
            case 4:
                finished->GetFrontCurve()->BaseCurveParam().SetValue(NUtils::kUnsetReal);
                break;
            case 5:
            case 6:
                right->GetBlankLens()->DiameterParam().SetValue(95.0);
                right->SetRecut(setup == 6);
                break;
            case 7:
            case 8:
                f.environment.Install(5, 5, 1);
                gJob->SetFrameType(NJob::kGroove);
                edge->GetGrooveDepthParam().SetValue(setup == 7 ? 0.009 : 0.01);
                break;
            case 9: {
                auto feature = std::make_unique<NDrillFeature>();
                feature->SetFeatureType(NDrillFeature::kHole);
                feature->SetDiameter(2.0);
                finished->AppendDrillFeature(std::move(feature));
                break;
            }
            case 10:
                fixedAngle(NJob::kRimless, 50.0);
                break;
            case 11:
                NSetup::Program().MaxTiltBevel = 30.0f;
                fixedAngle(NJob::kMetal, 50.0);
                break;
            case 12:
                fixedAngle(NJob::kMetal, 50.0);
                right->SetShelvingTool(0);
                break;
            case 13:
                fixedAngle(NJob::kMetal, 50.0);
                right->SetShelvingTool(1);
                break;
            case 14:
                // Within the job's own limits, outside the field's.
                f.environment.Install(5, 5, 1);
                gJob->SetFrameType(NJob::kGroove);
                edge->GetGrooveDepthParam().SetValue(2.0);
                break;
            case 15:
                gJob->SetFrameType(NJob::kGroove);
                f.form->Fields().SetGrooveJobLoaded(true);
                break;
            case 16:
                right->SetShelvingTool(1);
                finished->ShelfPositionRef() = NUtils::kUnsetInt;
                break;
            default:
                break;
        }
        f.Reload();
        if (setup == 16) {
            // The frame-type handler gives an unset shelf position its default; a host job
            // that arrives afterwards can still lack it.
            finished->ShelfPositionRef() = NUtils::kUnsetInt;
        }
        QCOMPARE(f.form->Limits().CheckLimitations(), passes);
        QCOMPARE(f.errors.codes.empty() ? 0 : f.errors.codes.front(), code);
        const auto shown = f.boxes.Shown();
        QCOMPARE(shown.empty() ? QString() : QString::fromStdString(shown.front().caption), box);
        if (!focus.isEmpty()) {
            QVERIFY(f.form->GetCurrentItem() != nullptr);
            QCOMPARE(QString::fromStdString(f.form->GetCurrentItem()->GetKey()), focus);
        }
    }

    // With two undersized drill features only the first is reported; Cancel stops the check.
    void FirstUndersizedDrillFeature() {
        ScreenFixture f;
        f.environment.Install(3, 7, 1, 1.0);  // a 2 mm drill
        NLens* finished = gJob->GetRightEye()->GetFinishedLens();
        for (double diameter : {2.5, 1.9, 1.5}) {
            auto feature = std::make_unique<NDrillFeature>();
            feature->SetFeatureType(NDrillFeature::kHole);
            feature->SetDiameter(diameter);
            finished->AppendDrillFeature(std::move(feature));
        }
        f.Reload();
        QVERIFY(f.form->Limits().CheckLimitations());
        QCOMPARE(f.errors.codes, (std::vector<int32_t>{6309}));
        QCOMPARE(std::get<double>(f.errors.arguments[0][1]), 1.9);
        QCOMPARE(gJob->GetRightEye()->GetDrillingTool(), 3);
        f.errors.codes.clear();
        f.errors.answers = {2};
        QVERIFY(!f.form->Limits().CheckLimitations());
        // 1.97 is within 0.03 of the drill: not undersized.
        finished->GetDrillFeatureAt(1)->SetDiameter(1.97);
        finished->GetDrillFeatureAt(2)->SetDiameter(1.97);
        f.errors.codes.clear();
        QVERIFY(f.form->Limits().CheckLimitations());
        QVERIFY(f.errors.codes.empty());
    }

    // The missing-field order opens the frame that holds the field.
    void MissingShelfFieldOpensThePreview() {
        ScreenFixture f;
        gJob->GetRightEye()->SetShelvingTool(1);
        f.Reload();
        // A job shown without its shelf modifier (a frame change would give it the default).
        gJob->GetRightEye()->GetFinishedLens()->ShelfModifierParam().SetValue(NUtils::kUnsetReal);
        f.form->Fields().LoadAllItems();
        TJobForm::TSideFrame frame = TJobForm::TSideFrame::None;
        CTextItem* item = nullptr;
        QVERIFY(!f.form->Limits().FindMissingJobField(frame, item));
        QCOMPARE(item, static_cast<CTextItem*>(f.form->Fields().mShelfModifierItem));
        QVERIFY(frame == TJobForm::TSideFrame::Preview);
        QVERIFY(!f.form->Limits().CheckLimitations());
        QVERIFY(f.form->GetShownSideFrame() == TJobForm::TSideFrame::Preview);
        QCOMPARE(f.form->GetCurrentItem(),
                 static_cast<CTextItem*>(f.form->Fields().mShelfModifierItem));
    }

    // A hidden screen answers at once.
    void HiddenScreenPasses() {
        ScreenFixture f(false);
        gJob->SetFrameType(NUtils::kUnsetInt);
        QVERIFY(f.form->Limits().CheckLimitations());
    }
};

TARVO_QT_TEST(JobKeysTest)
TARVO_QT_TEST(JobLimitsTest)

#include "JobScreenTest.moc"
