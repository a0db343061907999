// The job screen on the offscreen platform: the key and barcode path and the message map, the
// field items bound to both eyes with their list fillers and change handlers, and the limits
// check with its reports and focus.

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

QString TextOf(TJobForm& form, const char* control) {
    QWidget* widget = form.FindControl(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        return rich->toPlainText();
    }
    return {};
}

QStringList TextsOf(const CListGroup* group) {
    QStringList texts;
    for (int i = 0; i < group->GetCount(); ++i) {
        texts << group->GetEntry(i)->GetText();
    }
    return texts;
}

using jobtest::MakeEllipse;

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

// ---- Field items, fillers and handlers -----------------------------------------------------

class JobFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().SizeDimension = 0;
    }

    // The size field's caption says what an offset is applied to, after the size dimension:
    // the box width (0) or the circumference (1); the last label made must not win.
    void SizeCaptionFollowsTheSizeDimension() {
        for (const int dimension : {0, 1, 0}) {
            NSetup::Program().SizeDimension = dimension;
            ScreenFixture f;
            QCOMPARE(static_cast<QLabel*>(f.form->FindControl("SizeLabel"))->text(),
                     QString(dimension == 0 ? "Box Size" : "Circ. Size"));
        }
    }

    // The preview frame's shelf edits are laid out by the job's shelf position also while the
    // frame is hidden: shown afterwards it shows the layout of the job loaded meanwhile.
    void ShelfEditsFollowAJobLoadedBehindThePreview_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<bool>("baseCurve");
        QTest::newRow("base") << 3 << 53 << true << true;
        QTest::newRow("fixed") << 1 << 103 << true << false;
        QTest::newRow("bevel") << 6 << 103 << true << false;
    }
    void ShelfEditsFollowAJobLoadedBehindThePreview() {
        QFETCH(int, position);
        QFETCH(int, width);
        QFETCH(bool, modifier);
        QFETCH(bool, baseCurve);
        ScreenFixture f;
        // The preview shown once with another layout, then the drill frame in front of it.
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        const int other = position == 3 ? 0 : 3;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->ShelfPositionRef() = other;
        }
        f.Reload();
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->ShelfPositionRef() = position;
        }
        f.Reload();
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        QCOMPARE(f.form->FindControl("ShelfPositionEdit")->width(), width);
        QCOMPARE(f.form->FindControl("ShelfModifierEdit")->isVisible(), modifier);
        QCOMPARE(f.form->FindControl("ShelfBaseCurveEdit")->isVisible(), baseCurve);
        QCOMPARE(f.form->Fields().mShelfModifierItem->GetActive(), modifier);
        QCOMPARE(f.form->Fields().mShelfBaseCurveItem->GetActive(), baseCurve);
    }

    // A size that takes the lens past the 90 mm effective diameter is refused with the warning
    // and brought down to it: a C-size by 90 / ED, an offset on the box width or on the
    // circumference so that the new width or circumference is 90 / ED of the old; both eyes
    // follow. A size within the limit stays.
    void SizeKeepsTheEffectiveDiameterLimit_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<double>("diameter");
        QTest::newRow("C-size 230 on a 100 x 40 shape")
            << 100.0 << 40.0 << 0 << "C23000E" << 1 << 90.0;
        QTest::newRow("box offset 40 on a 60 mm circle")
            << 60.0 << 60.0 << 0 << "C4000E" << 1 << 90.0;
        QTest::newRow("circumference offset 40 on an 80 mm circle")
            << 80.0 << 80.0 << 1 << "C4000E" << 1 << 90.0;
        QTest::newRow("box offset 10 stays") << 60.0 << 60.0 << 0 << "C1000E" << 0 << 70.0;
    }
    void SizeKeepsTheEffectiveDiameterLimit() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, dimension);
        QFETCH(QString, keys);
        QFETCH(int, warnings);
        QFETCH(double, diameter);
        NSetup::Program().SizeDimension = dimension;
        ScreenFixture f;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            MakeEllipse(*eye->GetFinishedLens()->GetEdge(), width, height);
        }
        f.form->Fields().LinkEqualEyeValues();
        f.form->FocusItem(f.form->Fields().mSizeItem);
        uitest::Press(*f.form->Fields().mSizeItem, keys.toStdString());
        int shown = 0;
        for (const auto& box : f.boxes.Shown()) {
            shown += box.caption == "Effective Diameter Limit" ? 1 : 0;
        }
        QCOMPARE(shown, warnings);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            const NEdge* edge = eye->GetFinishedLens()->GetEdge();
            QVERIFY2(std::abs(edge->GetEffectiveDiameter() - diameter) < 0.3,
                     qPrintable(QString::number(edge->GetEffectiveDiameter())));
        }
        QCOMPARE(gJob->GetLeftEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue(),
                 gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue());
    }

    // A C-size of 66 on a shape whose effective diameter is then 95: the outline comes down by
    // 90 / 95 to a circumference of 66 x 90 / 95 = 62.526. That is below the C-sizes, so the
    // editor holds the offset that gives the same outline in the setting's dimension: the Enter
    // and a reload keep the lens at the limit (as a C-size of 62.53 they would read it as an
    // offset and take the lens far past it). Only a shape off the block centre measures 95
    // across the centre at a circumference of 66: a circle beside the centre, 21 mm across and
    // 37 mm out at that circumference (drawn at 0.8 of it, so the keys on the way stay within
    // the limit).
    void CSizeComesDownByTheDiameterRatio_data() {
        QTest::addColumn<int>("dimension");
        QTest::newRow("box dimension") << 0;
        QTest::newRow("circumference dimension") << 1;
    }
    void CSizeComesDownByTheDiameterRatio() {
        QFETCH(int, dimension);
        NSetup::Program().SizeDimension = dimension;
        ScreenFixture f;
        const double radius = 0.8 * 66.0 / (2.0 * M_PI);
        const double centre = 0.8 * 47.5 - radius;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            NEdge* edge = eye->GetFinishedLens()->GetEdge();
            edge->GetShape()->Clear();
            for (int i = 0; i < 400; ++i) {
                const double t = i * M_PI * 0.005;
                const double x = centre + radius * std::cos(t);
                const double y = radius * std::sin(t);
                edge->AddPoint(std::hypot(x, y), std::atan2(y, x) * 200.0 / M_PI);
            }
            edge->SetSize(66.0F, 2);
            QVERIFY2(std::abs(edge->GetEffectiveDiameter() - 95.0) < 0.05,
                     qPrintable(QString::number(edge->GetEffectiveDiameter())));
            edge->SetSize(0.0F, 0);
        }
        f.form->Fields().LinkEqualEyeValues();
        f.form->FocusItem(f.form->Fields().mSizeItem);
        uitest::Press(*f.form->Fields().mSizeItem, "C6600E");
        int shown = 0;
        for (const auto& box : f.boxes.Shown()) {
            shown += box.caption == "Effective Diameter Limit" ? 1 : 0;
        }
        QCOMPARE(shown, 1);
        auto check = [](const char* when) {
            for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
                const NEdge* edge = eye->GetFinishedLens()->GetEdge();
                QVERIFY2(std::abs(edge->GetPerimeter() - 66.0 * 90.0 / 95.0) < 0.05,
                         qPrintable(
                             QString("%1: circumference %2").arg(when).arg(edge->GetPerimeter())));
                QVERIFY2(
                    std::abs(edge->GetEffectiveDiameter() - 90.0) < 0.05,
                    qPrintable(
                        QString("%1: diameter %2").arg(when).arg(edge->GetEffectiveDiameter())));
                QVERIFY(edge->GetSize() < 65.0);
            }
        };
        check("after the keys");
        f.Reload();
        check("after a reload");
    }

    // Polish and the safety bevels changed by key stay the operator's choice on both eyes
    // (their use-default flags clear); a value loaded by code leaves the flags.
    void EdgeChoicesByKeyStayTheOperators_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("polish") << 0;
        QTest::newRow("front safety bevel") << 1;
        QTest::newRow("back safety bevel") << 2;
    }
    void EdgeChoicesByKeyStayTheOperators() {
        QFETCH(int, which);
        ScreenFixture f;
        CCheckEditItem* items[3] = {f.form->Fields().mPolishItem,
                                    f.form->Fields().mSafetyBevelFrontItem,
                                    f.form->Fields().mSafetyBevelBackItem};
        auto flags = [](const NEdge* edge) {
            return std::vector<bool>{edge->IsUseDefaultPolish(), edge->IsUseDefaultFrontSB(),
                                     edge->IsUseDefaultBackSB()};
        };
        items[which]->LoadValue();
        std::vector<bool> expected{true, true, true};
        QCOMPARE(flags(gJob->GetRightEye()->GetFinishedLens()->GetEdge()), expected);
        // The key as the box's item hands it on (the boxes may be disabled without the tools).
        items[which]->KeyPress(NKeyCode::Increment);
        expected[which] = false;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            QCOMPARE(flags(eye->GetFinishedLens()->GetEdge()), expected);
        }
    }

    // Each per-eye field shows the active eye's value and follows the eye.
    void BindingsPerEye_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("left");
        QTest::newRow("size") << "SizeEdit" << 0 << "+1.50"
                              << "-2.25";
        QTest::newRow("blank diameter") << "DiameterEdit" << 1 << "70"
                                        << "65";
        QTest::newRow("groove depth") << "GrooveDepthEdit" << 2 << "0.50"
                                      << "0.30";
        QTest::newRow("shelf modifier") << "ShelfModifierEdit" << 3 << "+0.50"
                                        << "+1.25";
        QTest::newRow("front curve") << "FrontCurveEdit" << 4 << "+6.00"
                                     << "+4.50";
        QTest::newRow("prism (three decimals)") << "PrismEdit" << 5 << "1.250"
                                                << "0.500";
        QTest::newRow("shelf height right edit (nasal R, temporal L)")
            << "ShelfHeightRightEdit" << 6 << "1.00"
            << "2.00";
    }
    void BindingsPerEye() {
        QFETCH(QString, control);
        QFETCH(int, field);
        QFETCH(QString, right);
        QFETCH(QString, left);
        ScreenFixture f;
        const std::function<NDoubleParam&(NEye&)> fields[] = {
            [](NEye& e) -> NDoubleParam& { return e.GetFinishedLens()->GetEdge()->GetSizeParam(); },
            [](NEye& e) -> NDoubleParam& { return e.GetBlankLens()->DiameterParam(); },
            [](NEye& e) -> NDoubleParam& {
                return e.GetFinishedLens()->GetEdge()->GetGrooveDepthParam();
            },
            [](NEye& e) -> NDoubleParam& { return e.GetFinishedLens()->ShelfModifierParam(); },
            [](NEye& e) -> NDoubleParam& {
                return e.GetFinishedLens()->GetFrontCurve()->BaseCurveParam();
            },
            [](NEye& e) -> NDoubleParam& {
                return e.GetFinishedLens()->GetBackCurve()->PrismParam();
            },
            [](NEye& e) -> NDoubleParam& {
                return &e == gJob->GetRightEye() ? e.GetFinishedLens()->ShelfHeightNasalParam()
                                                 : e.GetFinishedLens()->ShelfHeightTemporalParam();
            },
        };
        fields[field](*gJob->GetRightEye()).SetValue(right.toDouble());
        fields[field](*gJob->GetLeftEye()).SetValue(left.toDouble());
        // Shown as a job whose eyes differ there.
        f.form->Fields().LinkEqualEyeValues();
        f.form->Fields().LoadAllItems();
        QCOMPARE(TextOf(*f.form, control.toLatin1().constData()), right);
        f.form->FocusItem(f.form->Fields().mEyeItem);
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        QCOMPARE(TextOf(*f.form, control.toLatin1().constData()), left);
        // Values stay separate per eye.
        QCOMPARE(fields[field](*gJob->GetRightEye()).GetValue(), right.toDouble());
    }

    // Check boxes that copy to the other eye follow the operator; the large block is one flag.
    void ThickCopiesToTheOtherEyeAndExcludesAR() {
        ScreenFixture f;
        auto* thick = static_cast<QCheckBox*>(f.form->FindControl("ThickCheckBox"));
        auto* ar = static_cast<QCheckBox*>(f.form->FindControl("ARCheckBox"));
        f.form->FocusItem(f.form->FindItem("CHK_THICK"));
        f.form->HandleKey(NKeyCode::Increment);
        QVERIFY(thick->isChecked());
        QVERIFY(!ar->isEnabled());
        f.form->FocusItem(f.form->Fields().mEyeItem);
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        QVERIFY(gJob->GetLeftEye()->GetFinishedLens()->GetEdge()->IsThick());
        QVERIFY(thick->isChecked());
    }

    // The shelf height edited on one eye reaches the same side of the other eye.
    void ShelfHeightsPerEye() {
        ScreenFixture f;
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.form->FocusItem(f.form->Fields().mEyeItem);
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
        f.form->FocusItem(f.form->Fields().mShelfHeightRightItem);
        uitest::Press(*f.form->Fields().mShelfHeightRightItem, "125E");
        NLens* left = gJob->GetLeftEye()->GetFinishedLens();
        NLens* right = gJob->GetRightEye()->GetFinishedLens();
        QCOMPARE(left->ShelfHeightTemporalParam().GetValue(), 1.25);
        QCOMPARE(right->ShelfHeightTemporalParam().GetValue(), 1.25);
        QVERIFY(right->ShelfHeightNasalParam().GetValue() != 1.25);
    }

    // The tool lists offer what the set-up has installed.
    void ToolLists_data() {
        QTest::addColumn<QList<QList<int>>>("tools");  // position, type, profile
        QTest::addColumn<int>("carving");
        QTest::addColumn<bool>("recut");
        QTest::addColumn<QStringList>("roughing");
        QTest::addColumn<QStringList>("finishing");
        QTest::addColumn<QStringList>("cutters");
        QTest::addColumn<QStringList>("shelving");
        QTest::newRow("nothing installed") << QList<QList<int>>{} << 0 << false << QStringList{}
                                           << QStringList{} << QStringList{} << QStringList{"None"};
        QTest::newRow("nothing installed, recut")
            << QList<QList<int>>{} << 0 << true << QStringList{} << QStringList{"None"}
            << QStringList{"None"} << QStringList{"None"};
        QTest::newRow("cutter and a mill that is not the carving tool")
            << QList<QList<int>>{{1, 9, 1}, {2, 8, 8}} << 0 << false << QStringList{"Cutter"}
            << QStringList{"Cutter", "1/8\" (2 Flute)"} << QStringList{"Bevel"}
            << QStringList{"None", "Cutter", "1/8\" (2 Flute)"};
        QTest::newRow("the carving mill, two cutters, the combined tool")
            << QList<QList<int>>{{1, 9, 4}, {2, 8, 11}, {3, 9, 13}, {4, 12, 0}} << 2 << false
            << QStringList{"Cutter", "1/8\" Stratum 2-Flute Mill", "Bevel & SB Combined Tool"}
            << QStringList{"Cutter", "1/8\" Stratum 2-Flute Mill", "Bevel & SB Combined Tool"}
            << QStringList{"Shallow", "T-Bevel", "Bevel & SB Combined Tool"}
            << QStringList{"None", "Cutter", "1/8\" Stratum 2-Flute Mill"};
    }
    void ToolLists() {
        QFETCH(QList<QList<int>>, tools);
        QFETCH(int, carving);
        QFETCH(bool, recut);
        QFETCH(QStringList, roughing);
        QFETCH(QStringList, finishing);
        QFETCH(QStringList, cutters);
        QFETCH(QStringList, shelving);
        ScreenFixture f;
        f.environment = jobtest::FakeEnvironment();
        for (const auto& t : tools) {
            f.environment.Install(t[0], t[1], t[2]);
        }
        NSetup::Program().CarvingTool = carving;
        gJob->GetRightEye()->SetRecut(recut);
        f.form->Fields().FillRoughingToolList();
        f.form->Fields().FillFinishingToolList();
        f.form->Fields().FillFinishingCutterList();
        f.form->Fields().FillShelvingToolList();
        NSetup::Program().CarvingTool = 0;
        QCOMPARE(TextsOf(f.form->Fields().mRoughingToolGroup), roughing);
        QCOMPARE(TextsOf(f.form->Fields().mFinishingToolGroup), finishing);
        QCOMPARE(TextsOf(f.form->Fields().mFinishingCutterGroup), cutters);
        QCOMPARE(TextsOf(f.form->Fields().mShelvingToolGroup), shelving);
        // The entries carry the holder positions.
        for (int i = 0; i < f.form->Fields().mFinishingCutterGroup->GetCount(); ++i) {
            QVERIFY(f.form->Fields().mFinishingCutterGroup->GetEntry(i)->GetValue() >= 0);
        }
    }

    // The frame-type list: a job without frame type becomes Groove; recut eyes narrow it.
    void FrameTypeList_data() {
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("recut");
        QTest::addColumn<bool>("groover");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("offered");
        // Groove is not offered without a groover: the frame field shows "?" and the job has
        // no frame type until the operator chooses one.
        QTest::newRow("none, not a recut, no groover")
            << -1 << false << false << 0x5A5A5A5A << QStringList{"Plastic", "Metal", "Rimless"};
        QTest::newRow("none, not a recut, groover")
            << -1 << false << true << 3 << QStringList{"Plastic", "Metal", "Rimless", "Groove"};
        QTest::newRow("metal recut")
            << 1 << true << true << 1 << QStringList{"Plastic", "Metal", "Rimless"};
        QTest::newRow("groove recut, last cut as groove")
            << 3 << true << true << 3 << QStringList{"Groove", "None"};
    }
    void FrameTypeList() {
        QFETCH(int, frame);
        QFETCH(bool, recut);
        QFETCH(bool, groover);
        QFETCH(int, after);
        QFETCH(QStringList, offered);
        ScreenFixture f;
        if (groover) {
            f.environment.Install(5, 5, 1);
        }
        gJob->SetFrameType(frame);
        gJob->GetRightEye()->SetRecut(recut);
        gJob->GetRightEye()->SetLastFrameType(frame);
        f.form->Fields().FillFrameTypeList();
        QCOMPARE(gJob->GetFrameType(), after);
        QCOMPARE(TextsOf(f.form->Fields().mFrameGroup), offered);
    }

    // Materials: an empty name gets no entry, the ids after it keep their values.
    void MaterialList() {
        ScreenFixture f;
        f.environment.materials = {{1, "CR39"}, {2, ""}, {3, "Poly"}};
        f.form->Fields().FillMaterialList();
        QCOMPARE(TextsOf(f.form->Fields().mMaterialGroup), (QStringList{"CR39", "Poly"}));
        QCOMPARE(f.form->Fields().mMaterialGroup->GetEntry(1)->GetValue(), 2);
    }

    // The frame type switches the bevel, finishing and shelf-position editors and the edge
    // angle's binding.
    void FrameTypeSwitchesEditors_data() {
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("bevelShown");
        QTest::addColumn<bool>("cutterActive");
        QTest::addColumn<bool>("grooveShown");
        QTest::addColumn<int>("shelfPosition");
        QTest::newRow("metal") << 1 << true << true << false << 6;
        QTest::newRow("rimless") << 2 << false << false << false << 1;
        QTest::newRow("groove") << 3 << true << false << true << 1;
    }
    void FrameTypeSwitchesEditors() {
        QFETCH(int, frame);
        QFETCH(bool, bevelShown);
        QFETCH(bool, cutterActive);
        QFETCH(bool, grooveShown);
        QFETCH(int, shelfPosition);
        ScreenFixture f;
        f.environment.Install(5, 5, 1);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
            eye->GetFinishedLens()->GetEdge()->GetRimlessAngleModifierParam().SetValue(12.0);
            eye->GetFinishedLens()->GetEdge()->GetEdgeAngleModifierParam().SetValue(3.0);
        }
        gJob->SetFrameType(frame);
        f.Reload();
        QCOMPARE(!f.form->FindControl("BevelEdit")->isHidden(), bevelShown);
        QCOMPARE(f.form->Fields().mFinishingCutterItem->GetActive(), cutterActive);
        QCOMPARE(f.form->Fields().mFinishingToolItem->GetActive(), !cutterActive);
        QCOMPARE(!f.form->FindControl("GrooveDepthEdit")->isHidden(), grooveShown);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfPositionRef(), shelfPosition);
        QCOMPARE(TextOf(*f.form, "EdgeAngleModifierEdit"), QString(frame == 1 ? "3" : "12"));
    }

    // The bevel type shows the modifier it needs, never both.
    void BevelTypeModifiers_data() {
        QTest::addColumn<int>("bevel");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<bool>("baseCurve");
        QTest::newRow("Automatic") << 0 << 127 << false << false << false;
        QTest::newRow("Back") << 2 << 88 << true << false << false;
        QTest::newRow("Base") << 4 << 88 << true << false << true;
        QTest::newRow("Base%") << 8 << 88 << false << true << true;
        QTest::newRow("Percent") << 7 << 88 << false << true << false;
    }
    void BevelTypeModifiers() {
        QFETCH(int, bevel);
        QFETCH(int, width);
        QFETCH(bool, modifier);
        QFETCH(bool, percent);
        QFETCH(bool, baseCurve);
        ScreenFixture f;
        gJob->GetRightEye()->GetFinishedLens()->BevelPositionRef() = bevel;
        f.Reload();
        QCOMPARE(f.form->FindControl("BevelEdit")->width(), width);
        QCOMPARE(f.form->Fields().mBevelModifierItem->GetActive(), modifier);
        QCOMPARE(f.form->Fields().mBevelPercentItem->GetActive(), percent);
        QCOMPARE(f.form->Fields().mBevelBaseCurveItem->GetActive(), baseCurve);
    }
    // The size follows the frame type's size offset while the job is new to the screen: the
    // frame type's offset replaces the old one's on both eyes, until the operator types a size.
    void FrameSizeOffsetFollowsTheFrameType_data() {
        QTest::addColumn<bool>("newJob");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("frameKeys");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("after");
        QTest::newRow("new job: Metal's offset, then Rimless's") << true << "" << 1 << 0.5 << 1.25;
        QTest::newRow("new job: Metal's, then Plastic's") << true << "" << 2 << 0.5 << -0.25;
        QTest::newRow("a size typed first stays") << true << "C100E" << 1 << 1.0 << 1.0;
        QTest::newRow("a job shown before keeps its size") << false << "" << 1 << 0.0 << 0.0;
    }
    void FrameSizeOffsetFollowsTheFrameType() {
        QFETCH(bool, newJob);
        QFETCH(QString, typed);
        QFETCH(int, frameKeys);
        QFETCH(double, shown);
        QFETCH(double, after);
        const NSetup saved = NSetup::Program();
        NSetup::Program().Frame[0].SizeOffset = -0.25f;
        NSetup::Program().Frame[1].SizeOffset = 0.5f;
        NSetup::Program().Frame[2].SizeOffset = 1.25f;
        ScreenFixture f;
        if (newJob) {
            f.form->ToolChoice().FollowFrameSizeOffset();
        }
        f.Reload();
        if (!typed.isEmpty()) {
            f.form->FocusItem(f.form->Fields().mSizeItem);
            uitest::Press(*f.form->Fields().mSizeItem, typed.toStdString());
            QVERIFY(!f.form->ToolChoice().IsFrameSizeOffsetFollowing());
        }
        auto sizes = [] {
            return std::make_pair(
                gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue(),
                gJob->GetLeftEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue());
        };
        QCOMPARE(sizes(), std::make_pair(shown, shown));
        f.form->FocusItem(f.form->Fields().mFrameItem);
        for (int i = 0; i < frameKeys; ++i) {
            f.form->HandleKey(NKeyCode::Increment);
        }
        NSetup::Program() = saved;
        QCOMPARE(sizes(), std::make_pair(after, after));
        QCOMPARE(TextOf(*f.form, "SizeEdit"), QString::asprintf("%+.2f", after));
    }

    // A frame change gives the shelf the frame's default position (groove-like and rimless:
    // Fixed; full rim: Bevel) and the modifier 2 unless the job brought them; a position the
    // frame's list lacks counts as none.
    void FrameChangeGivesTheShelfDefaults_data() {
        QTest::addColumn<bool>("jobHasShelf");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("modifier");
        QTest::newRow("rimless, nothing chosen") << false << 2 << 1 << 2.0;
        QTest::newRow("groove, nothing chosen") << false << 3 << 1 << 2.0;
        QTest::newRow("plastic, nothing chosen") << false << 0 << 6 << 2.0;
        QTest::newRow("groove keeps the job's Groove position") << true << 3 << 6 << 0.5;
        QTest::newRow("rimless: the job's Bevel is no rimless choice") << true << 2 << 1 << 0.5;
        QTest::newRow("plastic keeps the job's") << true << 0 << 6 << 0.5;
    }
    void FrameChangeGivesTheShelfDefaults() {
        QFETCH(bool, jobHasShelf);
        QFETCH(int, frame);
        QFETCH(int, position);
        QFETCH(double, modifier);
        ScreenFixture f;
        f.environment.Install(5, 5, 1);
        if (!jobHasShelf) {
            for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
                eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
                eye->GetFinishedLens()->ShelfModifierParam().SetValue(NUtils::kUnsetReal);
            }
        }
        f.Reload();
        QCOMPARE(f.form->Fields().IsShelfPositionChosen(), jobHasShelf);
        QCOMPARE(f.form->Fields().IsShelfModifierChosen(), jobHasShelf);
        f.form->Fields().mFrameItem->SetValue(frame);
        QCOMPARE(gJob->GetFrameType(), frame);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            QCOMPARE(eye->GetFinishedLens()->ShelfPositionRef(), position);
            QCOMPARE(eye->GetFinishedLens()->ShelfModifierParam().GetValue(), modifier);
        }
    }

    // The operator's shelf position and modifier stay when the frame changes.
    void OperatorsShelfChoiceOutlivesAFrameChange() {
        ScreenFixture f;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
            eye->GetFinishedLens()->ShelfModifierParam().SetValue(NUtils::kUnsetReal);
        }
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        f.form->FocusItem(f.form->Fields().mShelfPositionItem);
        f.form->HandleKey(NKeyCode::Increment);  // Bevel -> Fixed
        QVERIFY(f.form->Fields().IsShelfPositionChosen());
        f.form->FocusItem(f.form->Fields().mShelfModifierItem);
        uitest::Press(*f.form->Fields().mShelfModifierItem, "C150E");
        QVERIFY(f.form->Fields().IsShelfModifierChosen());
        f.form->FocusItem(f.form->Fields().mFrameItem);
        f.form->HandleKey(NKeyCode::Increment);  // Rimless
        f.form->HandleKey(NKeyCode::Increment);  // Plastic
        QCOMPARE(gJob->GetFrameType(), int32_t{NJob::kPlastic});
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfPositionRef(), 1);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfModifierParam().GetValue(), 1.5);
    }

    // A change to the bevel or the shelf rebuilds both finished lenses' bevel or shelf rules
    // for the new values.
    void ChangesRebuildTheLensRules_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("bevelRule");  // else the shelf rule
        QTest::addColumn<int>("rule");        // 0 fixed, 1 base
        QTest::newRow("bevel list to Fixed") << "EDT_BEVEL"
                                             << "+++++" << true << 0;
        QTest::newRow("bevel modifier typed") << "EDT_BEVEL_MODIFIER"
                                              << "C100E" << true << 0;
        QTest::newRow("shelf position to Base") << "EDT_SHELF_POSITION"
                                                << "++" << false << 1;
        QTest::newRow("shelf modifier typed") << "EDT_SHELF_MODIFIER"
                                              << "C100E" << false << 1;
    }
    void ChangesRebuildTheLensRules() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        QFETCH(bool, bevelRule);
        QFETCH(int, rule);
        ScreenFixture f;
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        gJob->GetRightEye()->GetFinishedLens()->BevelPositionRef() = 6;
        gJob->GetLeftEye()->GetFinishedLens()->BevelPositionRef() = 6;
        f.Reload();
        // The values the next rebuild finds (an unchanged rule would not be of that kind).
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            NLens* lens = eye->GetFinishedLens();
            lens->RebuildBevelRule(false);
            lens->RebuildShelfRule();
            if (item == "EDT_BEVEL") {
                lens->BevelPositionRef() = 0;
            } else if (item == "EDT_BEVEL_MODIFIER") {
                lens->BevelPositionRef() = 6;
            } else if (item == "EDT_SHELF_MODIFIER") {
                lens->ShelfPositionRef() = 3;
            }
        }
        f.form->Fields().LoadAllItems();
        CTextItem* edited = f.form->FindItem(item.toStdString());
        QVERIFY(edited != nullptr);
        f.form->FocusItem(edited);
        uitest::Press(*edited, keys.toStdString());
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            const NLens* lens = eye->GetFinishedLens();
            const NBevel* built = bevelRule ? lens->GetBevel() : lens->GetShelfRule();
            const bool kind = rule == 0 ? dynamic_cast<const NFixedBevel*>(built) != nullptr
                                        : dynamic_cast<const NBaseBevel*>(built) != nullptr;
            QVERIFY2(kind, eye == gJob->GetRightEye() ? "right" : "left");
        }
    }

    // A fixed edge or groove angle narrows its list edit beside its modifier; a dynamic one
    // widens it and hides the modifier.
    void FixedAnglesShowTheirModifier_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<int>("frame");
        QTest::newRow("edge angle") << "EDT_EDGE_ANGLE"
                                    << "EdgeAngleEdit"
                                    << "EdgeAngleModifierEdit" << int(NJob::kMetal);
        QTest::newRow("groove angle") << "EDT_GROOVE_ANGLE"
                                      << "GrooveAngleEdit"
                                      << "GrooveAngleModifierEdit" << int(NJob::kGroove);
    }
    void FixedAnglesShowTheirModifier() {
        QFETCH(QString, item);
        QFETCH(QString, edit);
        QFETCH(QString, modifier);
        QFETCH(int, frame);
        ScreenFixture f;
        f.environment.Install(5, 5, 1);
        gJob->SetFrameType(frame);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->GetEdge()->GetEdgeAngleCode() = 'D';
            eye->GetFinishedLens()->GetEdge()->GetGrooveAngleCode() = 'D';
        }
        f.Reload();
        QWidget* list = f.form->FindControl(edit.toLatin1().constData());
        QWidget* value = f.form->FindControl(modifier.toLatin1().constData());
        QCOMPARE(list->width(), 127);
        QVERIFY(value->isHidden());
        CTextItem* angle = f.form->FindItem(item.toStdString());
        f.form->FocusItem(angle);
        f.form->HandleKey(NKeyCode::Increment);  // Fixed
        QCOMPARE(list->width(), 88);
        QVERIFY(!value->isHidden());
        f.form->HandleKey(NKeyCode::Increment);  // Dynamic
        QCOMPARE(list->width(), 127);
        QVERIFY(value->isHidden());
    }

    // The preview's Refresh button is enabled by the changes that make the preview stale; the
    // size, the shelf heights, the groove angle and the drill features leave it.
    void ChangesEnableThePreviewRefresh_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("bevel list") << "EDT_BEVEL"
                                    << "+" << true;
        QTest::newRow("bevel modifier") << "EDT_BEVEL_MODIFIER"
                                        << "C100E" << true;
        QTest::newRow("edge angle") << "EDT_EDGE_ANGLE"
                                    << "+" << true;
        QTest::newRow("edge angle modifier") << "EDT_EDGE_ANGLE_MODIFIER"
                                             << "C10E" << true;
        QTest::newRow("shelf position") << "EDT_SHELF_POSITION"
                                        << "+" << true;
        QTest::newRow("shelf modifier") << "EDT_SHELF_MODIFIER"
                                        << "C100E" << true;
        QTest::newRow("shelving tool") << "EDT_SHELVING_TOOL"
                                       << "+" << true;
        QTest::newRow("finishing cutter") << "EDT_FINISHING_CUTTER"
                                          << "+" << true;
        QTest::newRow("size") << "EDT_SIZE"
                              << "C100E" << false;
        QTest::newRow("shelf height") << "EDT_SHELF_HEIGHT_TOP"
                                      << "C100E" << false;
        QTest::newRow("blank diameter") << "EDT_DIAMETER"
                                        << "C65E" << false;
        QTest::newRow("drill type") << "EDT_DRILL_TYPE"
                                    << "+" << false;
    }
    void ChangesEnableThePreviewRefresh() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        QFETCH(bool, enabled);
        ScreenFixture f;
        // The preview frame puts its Refresh button into the screen's preview area.
        auto* refresh = new QPushButton("Refresh", f.form->FindControl("PreviewFrame"));
        refresh->setObjectName("RefreshButton");
        gJob->GetRightEye()->GetFinishedLens()->BevelPositionRef() = 6;
        gJob->GetLeftEye()->GetFinishedLens()->BevelPositionRef() = 6;
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        refresh->setEnabled(false);
        CTextItem* edited = f.form->FindItem(item.toStdString());
        QVERIFY(edited != nullptr);
        f.form->FocusItem(edited);
        uitest::Press(*edited, keys.toStdString());
        QCOMPARE(refresh->isEnabled(), enabled);
    }

    // A new shelving tool, chosen by key, goes to both eyes and rebuilds both eyes' shelf
    // outlines from their heights; so does a shelf height.
    void ShelfOutlinesFollowTheShelvingToolAndHeights_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::newRow("shelving tool") << "EDT_SHELVING_TOOL"
                                       << "+";
        QTest::newRow("shelf height") << "EDT_SHELF_HEIGHT_TOP"
                                      << "C100E";
    }
    void ShelfOutlinesFollowTheShelvingToolAndHeights() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        ScreenFixture f;
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            NLens* lens = eye->GetFinishedLens();
            MakeEllipse(*lens->GetEdge(), 50.0, 40.0);
            lens->SetCanEditShelf(0, 0);
            for (NDoubleParam* height :
                 {&lens->ShelfHeightNasalParam(), &lens->ShelfHeightTemporalParam(),
                  &lens->ShelfHeightTopParam(), &lens->ShelfHeightBottomParam()}) {
                height->SetValue(1.0);
            }
        }
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->GetShelf()->GetShape()->Clear();
        }
        CTextItem* edited = f.form->FindItem(item.toStdString());
        f.form->FocusItem(edited);
        uitest::Press(*edited, keys.toStdString());
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            const NLens* lens = eye->GetFinishedLens();
            QCOMPARE(lens->GetShelf()->GetPointCount(), lens->GetEdge()->GetPointCount());
            // Inside the edge by the shelf height (nothing of the cutter for a metal frame's
            // missing cutter bevel data).
            QVERIFY(lens->GetShelf()->GetBoxWidth() < lens->GetEdge()->GetBoxWidth() - 1.5);
        }
        if (item == "EDT_SHELVING_TOOL") {
            QCOMPARE(gJob->GetRightEye()->GetShelvingTool(), 1);
            QCOMPARE(gJob->GetLeftEye()->GetShelvingTool(), 1);
        }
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

// ---- Drill features ------------------------------------------------------------------------

class JobDrillTest : public QObject {
    Q_OBJECT

private:
    // Enters a feature through the drill editors, as the operator would.
    static void EnterHole(ScreenFixture& f, const std::string& startX, bool bothEyes) {
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        f.form->HandleKey(NKeyCode::Increment);  // Hole
        f.form->FocusItem(f.form->Drill().mDrillStartXItem);
        uitest::Press(*f.form->Drill().mDrillStartXItem, "C" + startX + "E");
        f.form->FocusItem(f.form->Drill().mDrillDiameterItem);
        uitest::Press(*f.form->Drill().mDrillDiameterItem, "C250E");
        if (!bothEyes) {
            f.form->FocusItem(f.form->Drill().mDrillBothEyesItem);
            f.form->HandleKey(NKeyCode::Increment);
        }
    }
    static NLens* Right() { return gJob->GetRightEye()->GetFinishedLens(); }
    static NLens* Left() { return gJob->GetLeftEye()->GetFinishedLens(); }

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // A hole added with Both Eyes: one feature on each eye with the same UUID, its end point its
    // start point; without Both Eyes only on the active eye. Add leaves the entry reset.
    void AddHole() {
        ScreenFixture f;
        EnterHole(f, "1250", true);
        QCOMPARE(TextOf(*f.form, "DrillEndXEdit"), QString("+12.50"));
        QVERIFY(!f.form->FindControl("DrillEndXEdit")->isEnabled());
        f.form->Drill().AddFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 1);
        QCOMPARE(Left()->GetDrillFeatureCount(), 1);
        const NDrillFeature* right = Right()->GetDrillFeatureAt(0);
        QVERIFY(right->GetUuid() == Left()->GetDrillFeatureAt(0)->GetUuid());
        QCOMPARE(right->GetFeatureType(), 1);
        QCOMPARE(right->GetStartX(), 12.5);
        QCOMPARE(right->GetEndX(), 12.5);
        QCOMPARE(right->GetDiameter(), 2.5);
        QCOMPARE(f.form->Drill().mDrillTypeItem->GetValue(), 0);
        QVERIFY(!f.form->FindControl("RemoveFeatureButton")->isEnabled());
        EnterHole(f, "500", false);
        f.form->Drill().AddFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 2);
        QCOMPARE(Left()->GetDrillFeatureCount(), 1);
    }

    // The drill limits on a shape 50 mm wide and 40 mm high: X within A/2 + 4 in the centre
    // reference and -4 to A/2 in the box and edge references, start Y within B/2 + 4, end Y set
    // to B/2 + 3.99 beyond B/2 + 4, and a Y at half the height moves Edge to Box.
    void DrillLimits_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("referenceAfter");
        QTest::newRow("centre: start X 40 -> A/2 + 4") << 1 << int('C') << "DrillStartXEdit"
                                                       << "C4000E" << 29.0 << int('C');
        QTest::newRow("box: start X 40 -> A/2") << 1 << int('B') << "DrillStartXEdit"
                                                << "C4000E" << 25.0 << int('B');
        QTest::newRow("centre: start X 20 stays") << 1 << int('C') << "DrillStartXEdit"
                                                  << "C2000E" << 20.0 << int('C');
        QTest::newRow("slot: end X 40 in the edge reference") << 2 << int('E') << "DrillEndXEdit"
                                                              << "C4000E" << 25.0 << int('E');
        QTest::newRow("start Y 30 -> B/2 + 4") << 1 << int('C') << "DrillStartYEdit"
                                               << "C3000E" << 24.0 << int('C');
        QTest::newRow("slot: end Y 30 -> B/2 + 3.99") << 2 << int('C') << "DrillEndYEdit"
                                                      << "C3000E" << 23.99 << int('C');
        QTest::newRow("edge: start Y 20 switches to box") << 1 << int('E') << "DrillStartYEdit"
                                                          << "C2000E" << 20.0 << int('B');
        QTest::newRow("edge: start Y 10 keeps the edge") << 1 << int('E') << "DrillStartYEdit"
                                                         << "C1000E" << 10.0 << int('E');
    }
    void DrillLimits() {
        QFETCH(int, type);
        QFETCH(int, reference);
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(double, value);
        QFETCH(int, referenceAfter);
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        QVERIFY(std::abs(Right()->GetEdge()->GetBoxHeight() - 40.0) < 1e-6);
        QVERIFY(std::abs(Right()->GetEdge()->GetBoxWidth() - 50.0) < 1e-6);
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        for (int i = 0; i < type; ++i) {
            f.form->HandleKey(NKeyCode::Increment);
        }
        f.form->Drill().mDrillCoordinateSystemItem->SetValue(reference);
        CDoubleEditItem* item = nullptr;
        for (CTextItem* candidate : f.form->GetItems()) {
            auto* number = dynamic_cast<CDoubleEditItem*>(candidate);
            if (number != nullptr && number->GetControl() == f.form->FindControl(field) &&
                number->GetActive()) {
                item = number;
            }
        }
        QVERIFY(item != nullptr);
        f.form->FocusItem(item);
        uitest::Press(*item, keys.toStdString());
        const NDrillFeature* feature = f.form->Drill().GetEditedFeature();
        const double stored = field == "DrillStartXEdit"   ? feature->GetStartX()
                              : field == "DrillEndXEdit"   ? feature->GetEndX()
                              : field == "DrillStartYEdit" ? feature->GetStartY()
                                                           : feature->GetEndY();
        QVERIFY2(std::abs(stored - value) < 1e-9, qPrintable(QString::number(stored)));
        QCOMPARE(f.form->Drill().mDrillCoordinateSystemItem->GetValue(), referenceAfter);
    }

    // Add brings the entry's coordinates within the shape first; "Add Feature" is enabled only
    // when both points hold values and nothing is selected.
    void AddLimitsTheCoordinatesAndFollowsTheEntry() {
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        MakeEllipse(*Left()->GetEdge(), 50.0, 40.0);
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        QWidget* add = f.form->FindControl("AddFeatureButton");
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        f.form->HandleKey(NKeyCode::Increment);  // Hole
        f.form->Drill().mDrillCoordinateSystemItem->SetValue('C');
        f.form->FocusItem(f.form->Drill().mDrillStartXItem);
        uitest::Press(*f.form->Drill().mDrillStartXItem, "C1000E");
        QVERIFY2(!add->isEnabled(), "start Y is still empty");
        f.form->FocusItem(f.form->Drill().mDrillStartYItem);
        uitest::Press(*f.form->Drill().mDrillStartYItem, "C500E");
        QVERIFY2(add->isEnabled(), "both points hold values");
        // A value the editors did not limit (set in the entry directly) is limited at Add.
        *f.form->Drill().GetEditedFeature()->GetStartXRef() = 45.0;
        f.form->Drill().mDrillStartXItem->LoadValue();
        f.form->Drill().AddFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 1);
        QCOMPARE(Right()->GetDrillFeatureAt(0)->GetStartX(), 29.0);
        QCOMPARE(Right()->GetDrillFeatureAt(0)->GetEndX(), 29.0);
        f.form->Drill().SelectFeature(0);
        f.form->Drill().UpdateAddFeatureButton();
        QVERIFY2(!add->isEnabled(), "a feature is selected");
    }

    // A touch on the active eye's lens shape selects the nearest feature within its radius and
    // 5 pixels (the first of two at the same distance); farther away it clears the selection.
    void TouchSelection_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("selected");
        QTest::newRow("on the second feature") << -5.0 << 0.0 << 1;
        QTest::newRow("near the first feature") << 6.0 << 1.0 << 0;
        QTest::newRow("between them: the first wins the tie") << 0.0 << 0.0 << 0;
        QTest::newRow("far from both") << 0.0 << 12.0 << -1;
    }
    void TouchSelection() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, selected);
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        for (double at : {5.0, -5.0}) {
            auto feature = std::make_unique<NDrillFeature>();
            feature->SetUuid(NDrillFeature::NewUuid());
            feature->SetFeatureType(1);
            feature->SetCoordinateSystem('C', true);
            feature->SetStartX(at);
            feature->SetEndX(at);
            feature->SetStartY(0.0);
            feature->SetEndY(0.0);
            feature->SetDiameter(10.0);
            feature->SetFeatureId(Right()->GetDrillFeatureCount());
            Right()->AppendDrillFeature(std::move(feature));
        }
        // Where the view shows the lens point (x, y): 3.41 pixels a millimetre around the view's
        // centre, y upwards; the view lies at (2, 34) in its group.
        const NEdge& edge = *Right()->GetEdge();
        NDrillFeature probe;
        probe.SetCoordinateSystem('C', true);
        probe.SetStartX(x);
        probe.SetEndX(x);
        const double centred = probe.GetStartXCentered(edge, 'R');
        QWidget* box = f.form->FindControl("RightLensBox");
        const QPoint at(2 + 141 + static_cast<int>(std::lround(centred * 3.41)),
                        34 + 162 - static_cast<int>(std::lround(y * 3.41)));
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(Right()->GetDrillFeatureAt(i)->IsSelected(), i == selected);
        }
        QCOMPARE(f.form->FindControl("RemoveFeatureButton")->isEnabled(), selected >= 0);
    }

    // Next and Prev wrap; Remove takes the selected feature off both eyes; with nothing
    // selected the three buttons are disabled and do nothing.
    void SelectNextPreviousRemove() {
        ScreenFixture f;
        for (const char* x : {"100", "200", "300"}) {
            EnterHole(f, x, true);
            f.form->Drill().AddFeatureButtonClick();
        }
        f.form->Drill().RemoveFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 3);
        f.form->Drill().SelectFeature(2);
        QVERIFY(f.form->FindControl("NextFeatureButton")->isEnabled());
        QCOMPARE(TextOf(*f.form, "DrillStartXEdit"), QString("+3.00"));
        f.form->Drill().NextFeatureButtonClick();
        QCOMPARE(TextOf(*f.form, "DrillStartXEdit"), QString("+1.00"));
        f.form->Drill().PrevFeatureButtonClick();
        QCOMPARE(TextOf(*f.form, "DrillStartXEdit"), QString("+3.00"));
        f.form->Drill().PrevFeatureButtonClick();
        QCOMPARE(TextOf(*f.form, "DrillStartXEdit"), QString("+2.00"));
        // An edit of the selected feature reaches its twin.
        f.form->FocusItem(f.form->Drill().mDrillDiameterItem);
        uitest::Press(*f.form->Drill().mDrillDiameterItem, "C300E");
        QCOMPARE(Left()->GetDrillFeatureAt(1)->GetDiameter(), 3.0);
        f.form->Drill().RemoveFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 2);
        QCOMPARE(Left()->GetDrillFeatureCount(), 2);
        QCOMPARE(Right()->GetDrillFeatureAt(1)->GetStartX(), 3.0);
        QCOMPARE(Left()->GetDrillFeatureAt(1)->GetStartX(), 3.0);
    }

    // Both Eyes switched on for a feature that has its twin already keeps the one twin; off
    // removes it; on again adds one.
    void BothEyesKeepsAnExistingTwin() {
        ScreenFixture f;
        EnterHole(f, "400", true);
        f.form->Drill().AddFeatureButtonClick();
        f.form->Drill().SelectFeature(0);
        QVERIFY(static_cast<QCheckBox*>(f.form->FindControl("DrillBothEyesCheckBox"))->isChecked());
        f.form->Drill().OnDrillBothEyesChanged(nullptr, NKeyCode::Increment);
        QCOMPARE(Left()->GetDrillFeatureCount(), 1);
        f.form->FocusItem(f.form->Drill().mDrillBothEyesItem);
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(Left()->GetDrillFeatureCount(), 0);
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(Left()->GetDrillFeatureCount(), 1);
        QVERIFY(Left()->GetDrillFeatureAt(0)->GetUuid() ==
                Right()->GetDrillFeatureAt(0)->GetUuid());
    }

    // The reference Center hides the side editor and narrows the reference edit; Edge shows it
    // and gives the edit back its width.
    void ReferenceShowsTheSide() {
        ScreenFixture f;
        EnterHole(f, "100", true);
        QWidget* reference = f.form->FindControl("DrillCoordinateSystemEdit");
        const int designed = reference->width();
        f.form->FocusItem(f.form->Drill().mDrillCoordinateSystemItem);
        while (f.form->Drill().mDrillCoordinateSystemItem->GetValue() != 'C') {
            f.form->HandleKey(NKeyCode::Increment);
        }
        QVERIFY(f.form->FindControl("DrillCoordinateSideEdit")->isHidden());
        QCOMPARE(reference->width(), f.form->FindControl("DrillStartXEdit")->width());
        f.form->HandleKey(NKeyCode::Increment);  // Edge
        QVERIFY(!f.form->FindControl("DrillCoordinateSideEdit")->isHidden());
        QCOMPARE(reference->width(), designed);
    }
    // Keys step past the blank reference: from none yet and from Box forward to Center, from
    // Center back to Box, each in one key; the hole's X comes back through the references.
    void KeysStepPastTheBlankReference_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("box, increase") << int('B') << int(NKeyCode::Increment) << int('C');
        QTest::newRow("centre, decrease") << int('C') << int(NKeyCode::Decrement) << int('B');
        QTest::newRow("edge, increase") << int('E') << int(NKeyCode::Increment) << int('B');
    }
    void KeysStepPastTheBlankReference() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        MakeEllipse(*Left()->GetEdge(), 50.0, 40.0);
        EnterHole(f, "100", true);
        f.form->FocusItem(f.form->Drill().mDrillCoordinateSystemItem);
        // No reference yet: the first key gives the first reference, not the blank one.
        QVERIFY(NUtils::IsUnset(f.form->Drill().mDrillCoordinateSystemItem->GetValue()));
        f.form->HandleKey(NKeyCode::Increment);
        QCOMPARE(f.form->Drill().mDrillCoordinateSystemItem->GetValue(), int32_t{'C'});
        const double centreX = f.form->Drill().mDrillStartXItem->GetValue();
        for (int steps = 0; f.form->Drill().mDrillCoordinateSystemItem->GetValue() != from;
             ++steps) {
            QVERIFY(steps < 4);
            f.form->HandleKey(NKeyCode::Increment);
            QVERIFY(f.form->Drill().mDrillCoordinateSystemItem->GetValue() != ' ');
        }
        f.form->HandleKey(static_cast<uint16_t>(key));
        QCOMPARE(f.form->Drill().mDrillCoordinateSystemItem->GetValue(), int32_t(to));
        QCOMPARE(TextOf(*f.form, "DrillCoordinateSystemEdit").isEmpty(), false);
        QCOMPARE(f.form->FindControl("DrillCoordinateSideEdit")->isHidden(), to == 'C');
        if (to == 'C') {
            QCOMPARE(f.form->Drill().mDrillStartXItem->GetValue(), centreX);
        }
    }
    // A feature on both eyes keeps one feature: the twin takes each edit, an X in the centre
    // reference mirrored (the other eye is seen from the other side), box and edge distances as
    // they are; a hole's end point stays its start point.
    void TwinTakesEachEdit_data() {
        QTest::addColumn<int>("reference");
        QTest::addColumn<double>("sign");
        QTest::newRow("centre") << int('C') << -1.0;
        QTest::newRow("edge") << int('E') << 1.0;
        QTest::newRow("box") << int('B') << 1.0;
    }
    void TwinTakesEachEdit() {
        QFETCH(int, reference);
        QFETCH(double, sign);
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        MakeEllipse(*Left()->GetEdge(), 50.0, 40.0);
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        f.form->HandleKey(NKeyCode::Increment);  // Hole
        f.form->Drill().mDrillCoordinateSystemItem->SetValue(reference);
        f.form->FocusItem(f.form->Drill().mDrillStartXItem);
        uitest::Press(*f.form->Drill().mDrillStartXItem, "C1000E");
        f.form->FocusItem(f.form->Drill().mDrillStartYItem);
        uitest::Press(*f.form->Drill().mDrillStartYItem, "C300E");
        f.form->FocusItem(f.form->Drill().mDrillDiameterItem);
        uitest::Press(*f.form->Drill().mDrillDiameterItem, "C200E");
        f.form->Drill().AddFeatureButtonClick();
        QCOMPARE(Left()->GetDrillFeatureCount(), 1);
        const NDrillFeature* twin = Left()->GetDrillFeatureAt(0);
        QCOMPARE(twin->GetCoordinateSystem(), reference);
        QCOMPARE(twin->GetStartX(), sign * 10.0);
        QCOMPARE(twin->GetEndX(), sign * 10.0);
        // The twin lies where the feature lies, seen from its own eye.
        const NDrillFeature* feature = Right()->GetDrillFeatureAt(0);
        QVERIFY(std::abs(twin->GetStartXCentered(*Left()->GetEdge(), 'L') +
                         feature->GetStartXCentered(*Right()->GetEdge(), 'R')) < 1e-9);
        f.form->Drill().SelectFeature(0);
        f.form->FocusItem(f.form->Drill().mDrillStartXItem);
        uitest::Press(*f.form->Drill().mDrillStartXItem, "C1200E");
        f.form->FocusItem(f.form->Drill().mDrillStartYItem);
        uitest::Press(*f.form->Drill().mDrillStartYItem, "C-400E");
        f.form->FocusItem(f.form->Drill().mDrillDiameterItem);
        uitest::Press(*f.form->Drill().mDrillDiameterItem, "C250E");
        QCOMPARE(feature->GetStartX(), 12.0);
        QCOMPARE(twin->GetStartX(), sign * 12.0);
        QCOMPARE(twin->GetEndX(), sign * 12.0);
        QCOMPARE(twin->GetStartY(), -4.0);
        QCOMPARE(twin->GetEndY(), -4.0);
        QCOMPARE(twin->GetDiameter(), 2.5);
        QVERIFY(twin->IsSelected());
        QCOMPARE(twin->GetFeatureId(), 0);
    }

    // The type and the side reach the twin; a slot's own end point goes over as an X does.
    void TypeAndSideReachTheTwin() {
        ScreenFixture f;
        MakeEllipse(*Right()->GetEdge(), 50.0, 40.0);
        MakeEllipse(*Left()->GetEdge(), 50.0, 40.0);
        f.form->ShowSideFrame(TJobForm::TSideFrame::Drill);
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        f.form->HandleKey(NKeyCode::Increment);  // Hole
        f.form->Drill().mDrillCoordinateSystemItem->SetValue('C');
        f.form->FocusItem(f.form->Drill().mDrillStartXItem);
        uitest::Press(*f.form->Drill().mDrillStartXItem, "C800E");
        f.form->FocusItem(f.form->Drill().mDrillStartYItem);
        uitest::Press(*f.form->Drill().mDrillStartYItem, "C0E");
        f.form->Drill().AddFeatureButtonClick();
        f.form->Drill().SelectFeature(0);
        const NDrillFeature* twin = Left()->GetDrillFeatureAt(0);
        f.form->FocusItem(f.form->Drill().mDrillTypeItem);
        f.form->HandleKey(NKeyCode::Increment);  // Slot
        QCOMPARE(Right()->GetDrillFeatureAt(0)->GetFeatureType(), 2);
        QCOMPARE(twin->GetFeatureType(), 2);
        f.form->FocusItem(f.form->Drill().mDrillEndXItem);
        uitest::Press(*f.form->Drill().mDrillEndXItem, "C1100E");
        QCOMPARE(twin->GetEndX(), -11.0);
        QCOMPARE(twin->GetStartX(), -8.0);
        // In the edge reference the side is the twin's too.
        f.form->FocusItem(f.form->Drill().mDrillCoordinateSystemItem);
        while (f.form->Drill().mDrillCoordinateSystemItem->GetValue() != 'E') {
            f.form->HandleKey(NKeyCode::Increment);
        }
        QCOMPARE(twin->GetCoordinateSystem(), int32_t{'E'});
        const int32_t side = Right()->GetDrillFeatureAt(0)->GetCoordinateSide();
        f.form->FocusItem(f.form->Drill().mDrillCoordinateSideItem);
        f.form->HandleKey(NKeyCode::Increment);
        QVERIFY(Right()->GetDrillFeatureAt(0)->GetCoordinateSide() != side);
        QCOMPARE(twin->GetCoordinateSide(), Right()->GetDrillFeatureAt(0)->GetCoordinateSide());
        QCOMPARE(twin->GetStoredCoordinateSystem(), int32_t{'E'});
    }
};

// ---- Start panel, editing lock, operation mode, options ------------------------------------

class JobPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().Automation = 0;
    }

    // The panel's state from the job, the machine and the running cycles.
    void StartPanelStates_data() {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("machine");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("automation");
        QTest::addColumn<int>("loader");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        using S = TStartStopPanel::TPanelState;
        QTest::newRow("ready") << true << true << false << true << false << 0 << int(S::Green)
                               << "Start";
        QTest::newRow("not homed")
            << true << true << false << false << false << 0 << int(S::Yellow) << "Reset";
        QTest::newRow("no job") << false << true << false << true << false << 0 << int(S::Grey)
                                << "Start";
        QTest::newRow("cycle running")
            << true << true << true << false << false << 0 << int(S::Red) << "Stop";
        QTest::newRow("no machine")
            << true << false << false << false << false << 0 << int(S::Grey) << "Start";
        QTest::newRow("blockless loader running, unlocked")
            << false << true << false << true << true << 2 << int(S::Red) << "Stop";
    }
    void StartPanelStates() {
        QFETCH(bool, valid);
        QFETCH(bool, machine);
        QFETCH(bool, locked);
        QFETCH(bool, ready);
        QFETCH(bool, automation);
        QFETCH(int, loader);
        QFETCH(int, state);
        QFETCH(QString, caption);
        ScreenFixture f;
        gJob->SetValid(valid);
        f.environment.machine = machine;
        f.environment.locked = locked;
        f.environment.ready = ready;
        f.environment.loaderType = loader;
        f.form->Panel().SetAutomationRunning(automation);
        f.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(int(f.form->Panel().GetPanelState()), state);
        auto* panel = static_cast<QPushButton*>(f.form->FindControl("StartStopPanel"));
        QCOMPARE(panel->text(), caption);
        QCOMPARE(panel->isEnabled(), state != int(TStartStopPanel::TPanelState::Grey));
        QCOMPARE(f.form->FindControl("EyeEdit")->isEnabled(),
                 state != int(TStartStopPanel::TPanelState::Red));
    }

    // The panel's caption keeps the screen's font whatever colour its states give it, a cycle's
    // run and a stop on the panel included.
    void ThePanelKeepsTheScreensFontThroughItsStates() {
        ScreenFixture f;
        auto* panel = static_cast<QPushButton*>(f.form->FindControl("StartStopPanel"));
        const int pixels = QFontInfo(f.form->font()).pixelSize();
        f.environment.machine = true;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QCOMPARE(QFontInfo(panel->font()).pixelSize(), pixels);
        f.environment.locked = true;
        f.environment.ready = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        panel->setStyleSheet("");
        panel->setEnabled(false);
        f.environment.locked = false;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        QCOMPARE(QFontInfo(panel->font()).pixelSize(), pixels);
    }

    // A field locked by a running cycle takes no key from a keyboard (which reaches the screen
    // past the disabled keypad); unlocked, the same keys change it. The field keys still move.
    void LockedFieldsTakeNoKeys() {
        ScreenFixture f;
        f.environment.machine = true;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        f.form->FocusItem(f.form->Fields().mSizeItem);
        QCOMPARE(f.form->GetCurrentItem(), static_cast<CTextItem*>(f.form->Fields().mSizeItem));
        const NEdge* edge = gJob->GetRightEye()->GetFinishedLens()->GetEdge();
        const double before = edge->GetSize();
        f.environment.locked = true;
        f.environment.ready = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Red);
        for (uint16_t key : {uint16_t('3'), uint16_t(NKeyCode::Enter)}) {
            f.form->HandleKey(key);
        }
        QCOMPARE(edge->GetSize(), before);
        f.form->HandleKey(NKeyCode::FieldDown);
        QVERIFY(f.form->GetCurrentItem() != static_cast<CTextItem*>(f.form->Fields().mSizeItem));
        f.environment.locked = false;
        f.environment.ready = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Green);
        f.form->FocusItem(f.form->Fields().mSizeItem);
        for (uint16_t key : {uint16_t('3'), uint16_t(NKeyCode::Enter)}) {
            f.form->HandleKey(key);
        }
        QVERIFY(edge->GetSize() != before);
    }

    // Every control the operator touches lies clear of the keypad, whichever side frame shows,
    // and the keypad lies above the screen's panels, so a touch on a key reaches the key.
    void NoControlLiesUnderTheKeypad() {
        ScreenFixture f;
        QWidget* keypad = f.form->GetKeypad();
        QVERIFY(keypad != nullptr);
        const QRect keys = keypad->geometry();
        using Side = TJobForm::TSideFrame;
        for (const Side side : {Side::Drill, Side::Preview, Side::Generator}) {
            f.form->ShowSideFrame(side);
            for (QWidget* w : f.form->findChildren<QWidget*>()) {
                const bool touchable = qobject_cast<QAbstractButton*>(w) != nullptr ||
                                       qobject_cast<QLineEdit*>(w) != nullptr ||
                                       qobject_cast<QComboBox*>(w) != nullptr ||
                                       qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
                                       qobject_cast<QTextEdit*>(w) != nullptr;
                if (!touchable || keypad->isAncestorOf(w) || !w->isVisibleTo(f.form.get())) {
                    continue;
                }
                const QRect area(w->mapTo(f.form.get(), QPoint(0, 0)), w->size());
                QVERIFY2(!area.intersects(keys),
                         qPrintable(w->objectName() + " lies under the keypad"));
            }
        }
        // Above every sibling: the last child of the form is drawn on top and takes the touch.
        f.form->show();
        const QPoint middle = keys.center();
        QCOMPARE(f.form->childAt(middle) == keypad || keypad->isAncestorOf(f.form->childAt(middle)),
                 true);
    }

    // The machine's new part state closes the busy box on the GUI thread, unless the warm-up
    // dialog shows; other hints and other sources do not.
    void MachineStateClosesTheBusyBox() {
        // The machine outlives the screen, as in the program.
        NObservable machine;
        NObservable other;
        ScreenFixture f;
        int closed = 0;
        bool warmup = false;
        bool onGuiThread = false;
        TJobScreenSlots screens;
        screens.closeBusyBox = [&] {
            ++closed;
            onGuiThread = QThread::currentThread() == f.form->thread();
        };
        screens.warmupVisible = [&warmup] { return warmup; };
        f.form->SetSlots(screens);
        f.form->SetMachineSubject(&machine);
        std::vector<NHint> forwarded;
        f.form->SetCycleObserver(
            [&forwarded](NObservable*, NHint hint) { forwarded.push_back(hint); });
        std::thread notifier([&] { f.form->Update(&machine, 2); });
        QTRY_COMPARE_WITH_TIMEOUT(closed, 1, 30000);
        notifier.join();
        QVERIFY(onGuiThread);
        f.form->Update(&machine, 1);
        warmup = true;
        f.form->Update(&machine, 2);
        QCOMPARE(closed, 1);
        f.form->Update(&other, 6);
        QCOMPARE(forwarded, (std::vector<NHint>{6}));
    }

    // Entering green posts one redraw; the following ticks post none.
    void GreenRedrawsOnce() {
        ScreenFixture f;
        f.environment.machine = true;
        f.environment.ready = true;
        f.Pump();
        const int before = f.form->GetRedrawCount();
        f.form->Panel().StartStopButtonTimerTimer();
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
        f.form->Panel().StartStopButtonTimerTimer();
        f.form->Panel().StartStopButtonTimerTimer();
        f.Pump();
        QCOMPARE(f.form->GetRedrawCount(), before + 1);
    }

    // A stop request outlasts the unlock of the machine while the cycle still runs, and ends
    // once it has ended; meanwhile the panel is not red.
    void StopRequestLastsUntilTheCycleEnds() {
        ScreenFixture f;
        bool cycleRuns = true;
        TJobScreenSlots screens;
        screens.cycleStillRuns = [&cycleRuns] { return cycleRuns; };
        f.form->SetSlots(screens);
        f.environment.machine = true;
        f.environment.locked = true;
        f.form->Panel().StopRequested() = true;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().StopRequested());
        QVERIFY(f.form->Panel().GetPanelState() == TStartStopPanel::TPanelState::Grey);
        f.environment.locked = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(f.form->Panel().StopRequested());
        cycleRuns = false;
        f.form->Panel().StartStopButtonTimerTimer();
        QVERIFY(!f.form->Panel().StopRequested());
    }

    // Pause editing keeps the edge fields and locks the eye, size, roughing and generator.
    void EditingLock() {
        ScreenFixture f;
        f.form->Panel().EnablePauseEditing();
        QVERIFY(f.form->FindControl("EdgeAngleEdit")->isEnabled());
        QVERIFY(f.form->FindControl("FinishingToolGroupBox")->isEnabled());
        QVERIFY(!f.form->FindControl("EyeEdit")->isEnabled());
        QVERIFY(!f.form->FindControl("RoughingToolGroupBox")->isEnabled());
        QVERIFY(!f.form->FindControl("DiameterEdit")->isEnabled());
        QVERIFY(f.form->FindControl("SetupButton")->isEnabled());
        f.form->Panel().DisableEditing();
        QVERIFY(!f.form->FindControl("SetupButton")->isEnabled());
        QVERIFY(!f.form->FindControl("EdgeAngleEdit")->isEnabled());
        QVERIFY(!f.form->GetKeypad()->isEnabled());
        f.form->Panel().EnableEditing();
        QVERIFY(f.form->FindControl("DiameterEdit")->isEnabled());
        QVERIFY(f.form->GetKeypad()->isEnabled());
    }

    void OperationModeLabels_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("probeBox");
        QTest::newRow("normal") << 0 << 0 << "" << false;
        QTest::newRow("cycle loop") << 1 << 1 << "Cycle Loop Mode Enabled" << false;
        QTest::newRow("probe repeatability")
            << 3 << 3 << "Probe Repeatability Test Mode Enabled" << true;
        QTest::newRow("slippage") << 100 << 100 << "Slippage Test Mode Enabled" << false;
        QTest::newRow("chuck loop goes back to normal") << 6 << 0 << "" << false;
    }
    void OperationModeLabels() {
        QFETCH(int, mode);
        QFETCH(int, after);
        QFETCH(QString, label);
        QFETCH(bool, probeBox);
        ScreenFixture f;
        f.environment.mode = mode;
        int32_t shown = mode;
        f.form->Panel().ShowOperationMode(shown);
        QCOMPARE(shown, after);
        QVERIFY2(f.environment.mode == after, "a mode the screen does not know is set back");
        auto* warning = static_cast<QLabel*>(f.form->FindControl("LoopModeWarningLabel"));
        QCOMPARE(warning->text(), label);
        QCOMPARE(!warning->isHidden(), !label.isEmpty());
        QCOMPARE(!f.form->FindControl("ProbeTestGroupBox")->isHidden(), probeBox);
    }

    // Polishing and safety bevels only where they can be done; "Pattern" allows neither.
    void PolishAndSafetyBevelAvailability_data() {
        QTest::addColumn<QString>("material");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("sbTool");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("polish");
        QTest::addColumn<bool>("safetyBevel");
        QTest::newRow("settings and a safety-bevel tool")
            << "CR39" << true << true << true << true << true;
        QTest::newRow("no settings for the tool")
            << "CR39" << false << true << true << false << true;
        QTest::newRow("Pattern") << "Pattern" << true << true << true << false << false;
        QTest::newRow("pattern is another name")
            << "pattern" << true << true << true << true << true;
        QTest::newRow("no safety-bevel tool") << "CR39" << true << false << true << true << false;
        QTest::newRow("no valid job") << "Pattern" << false << false << false << true << true;
    }
    void PolishAndSafetyBevelAvailability() {
        QFETCH(QString, material);
        QFETCH(bool, settings);
        QFETCH(bool, sbTool);
        QFETCH(bool, valid);
        QFETCH(bool, polish);
        QFETCH(bool, safetyBevel);
        ScreenFixture f;
        f.environment.materials = {{1, material.toStdString()}};
        if (settings) {
            f.environment.settings.emplace_back(1, 1, true);
        }
        // The holder's tool as the set-up's tool table records it.
        const NSetup saved = NSetup::Program();
        NSetup::Program().ToolTypes[5] = sbTool ? 3 : 0;
        if (sbTool) {
            f.environment.Install(6, 3, 1);
        }
        gJob->SetValid(valid);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->GetFinishedLens()->GetEdge()->GetPolishParam().SetValue(true);
            eye->GetFinishedLens()->GetEdge()->GetFrontSBParam().SetValue(true);
        }
        f.form->Fields().LoadAllItems();
        f.form->Panel().UpdatePolishOption();
        f.form->Panel().UpdateSafetyBevelOptions();
        NSetup::Program() = saved;
        QCOMPARE(f.form->FindControl("PolishCheckBox")->isEnabled(), polish);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->IsPolish(), polish);
        QCOMPARE(f.form->FindControl("FrontSBCheckBox")->isEnabled(), safetyBevel);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->HasFrontSafetyBevel(),
                 safetyBevel);
    }
};

// ---- Lens panels ---------------------------------------------------------------------------

class JobLensPanelTest : public QObject {
    Q_OBJECT

private:
    static NDrillFeature* AddFeature(NLens* lens, int32_t type, double diameter, double sx,
                                     double sy, double ex, double ey) {
        auto feature = std::make_unique<NDrillFeature>();
        feature->SetFeatureType(type);
        feature->SetCoordinateSystem('C', true);
        feature->SetDiameter(diameter);
        feature->SetStartX(sx);
        feature->SetStartY(sy);
        feature->SetEndX(ex);
        feature->SetEndY(ey);
        return lens->AppendDrillFeature(std::move(feature));
    }

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // A hole's circle steps by max(1 degree, one pixel): 3.36 degrees for 10 mm, 1 for 30 mm.
    void HoleSteps_data() {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("points");
        QTest::newRow("10 mm") << 10.0 << 108;
        QTest::newRow("30 mm: 321 pixels around, 1.12 degrees") << 30.0 << 322;
        QTest::newRow("40 mm") << 40.0 << 360;
    }
    void HoleSteps() {
        QFETCH(double, diameter);
        QFETCH(int, points);
        ScreenFixture f;
        QVERIFY(std::abs(NLensPanel::CircleStep(5.0) - 360.0 / (2 * M_PI * 5 * 3.41)) < 1e-12);
        NLens* lens = gJob->GetRightEye()->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        AddFeature(lens, 1, diameter, 0.0, 0.0, 0.0, 0.0);
        const TLensPanelView view = NLensPanel::Build(*gJob, 'R', "** Recut **");
        // Edge, hole, cross (two strips), 18 dashes.
        QCOMPARE(view.arrays.size(), size_t{1 + 1 + 2 + 18});
        QCOMPARE(int(view.arrays[1].points.size()), points);
        QCOMPARE(view.arrays[1].colour, NLensPanel::kActive);
        const double r = std::hypot(view.arrays[1].points[0].x, view.arrays[1].points[0].y);
        QVERIFY(std::abs(r - diameter / 2) < 0.5);
        QCOMPARE(view.arrays[2].colour, NLensPanel::kMarks);
        QCOMPARE(view.arrays[4].points.size(), size_t{10});
    }

    // A vertical slot (same X at both ends) draws its two half circles around its two ends.
    void VerticalSlot() {
        ScreenFixture f;
        NLens* lens = gJob->GetRightEye()->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        AddFeature(lens, 2, 2.0, 0.0, 10.0, 0.0, 4.0);
        const TLensPanelView view = NLensPanel::Build(*gJob, 'R', "");
        const auto& slot = view.arrays[1].points;
        QVERIFY(!slot.empty());
        double minY = 1e9, maxY = -1e9, maxAbsX = 0;
        for (const auto& p : slot) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            maxAbsX = std::max(maxAbsX, std::abs(p.x - slot[0].x * 0));
        }
        QVERIFY(std::abs(minY - 3.0) < 0.01);
        QVERIFY(std::abs(maxY - 11.0) < 0.01);
    }

    // Shelf strips break at points on the centre; a shelving tool of 0 or an empty shelf
    // draws no shelf; the other eye is gray and its shelf purple.
    void ShelfAndColours() {
        ScreenFixture f;
        NEye* left = gJob->GetLeftEye();
        NLens* lens = left->GetFinishedLens();
        lens->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        for (int i = 0; i < 40; ++i) {
            lens->GetShelf()->AddPoint(i >= 10 && i < 15 ? 0.0 : 20.0, i * 10.0);
        }
        left->SetShelvingTool(1);
        TLensPanelView view = NLensPanel::Build(*gJob, 'L', "");
        QVERIFY(!view.active);
        QCOMPARE(view.arrays[0].colour, NLensPanel::kShelfOther);
        QCOMPARE(view.arrays[1].colour, NLensPanel::kShelfOther);
        QCOMPARE(view.arrays[0].points.size(), size_t{10});
        QCOMPARE(view.arrays[1].points.size(), size_t{26});  // 15..39 and the closing point 0
        QCOMPARE(view.arrays[2].colour, NLensPanel::kOther);
        left->SetShelvingTool(0);
        view = NLensPanel::Build(*gJob, 'L', "");
        QCOMPARE(view.arrays[0].kind, NLensPanel::kLineLoop);
        // An empty shelf with a shelving tool: nothing of it is drawn.
        left->SetShelvingTool(1);
        lens->GetShelf()->GetShape()->Clear();
        view = NLensPanel::Build(*gJob, 'L', "");
        QCOMPARE(view.arrays[0].kind, NLensPanel::kLineLoop);
    }

    // Labels: hidden without a valid job; the recut text for a recut eye.
    void Labels() {
        ScreenFixture f;
        gJob->GetRightEye()->GetFinishedLens()->GetEdge()->MakeCircle(50.0, 50.0, 0.0, 0.0);
        gJob->GetRightEye()->SetRecut(true);
        f.form->RedrawEyes();
        QVERIFY(!f.form->FindControl("RightSize")->isHidden());
        QCOMPARE(f.form->GetLensView('R').sizeText, QString("A=50.0 B=50.0 C=157.1 ED=50.0"));
        QCOMPARE(static_cast<QLabel*>(f.form->FindControl("RightSize"))->text(),
                 f.form->GetLensView('R').sizeText);
        QCOMPARE(static_cast<QLabel*>(f.form->FindControl("RightRecutLabel"))->text(),
                 QString("** Recut **"));
        gJob->SetValid(false);
        f.form->RedrawEyes();
        QVERIFY(f.form->FindControl("RightSize")->isHidden());
        QVERIFY(f.form->GetLensView('R').arrays.empty());
        QVERIFY(f.form->GetLensView('R').recutText.isEmpty());
    }
};

// ---- The operator's path, by keys and touches -----------------------------------------------

TARVO_QT_TEST(JobKeysTest)
TARVO_QT_TEST(JobFieldsTest)
TARVO_QT_TEST(JobLimitsTest)
TARVO_QT_TEST(JobDrillTest)
TARVO_QT_TEST(JobPanelTest)
TARVO_QT_TEST(JobLensPanelTest)

#include "JobScreenTest.moc"
