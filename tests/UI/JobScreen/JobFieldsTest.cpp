// The job screen's field items on the offscreen platform: the size, shelf, edge and tool fields
// bound to both eyes with their list fillers and change handlers.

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
};

TARVO_QT_TEST(JobFieldsTest)

#include "JobFieldsTest.moc"
