// The job screen's drill editors on the offscreen platform: features added, limited, selected,
// removed and kept on both eyes.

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
        // A feature chosen shows its type with its other values.
        f.form->Drill().SelectFeature(1);
        QCOMPARE(TextOf(*f.form, "DrillTypeEdit"), QString("Hole"));
        QCOMPARE(TextOf(*f.form, "DrillStartXEdit"), QString("+5.00"));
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
    // removes it; on again adds one, which a removal of the feature takes along.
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
        // The new twin goes with its feature.
        f.form->Drill().RemoveFeatureButtonClick();
        QCOMPARE(Right()->GetDrillFeatureCount(), 0);
        QCOMPARE(Left()->GetDrillFeatureCount(), 0);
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

TARVO_QT_TEST(JobDrillTest)

#include "JobDrillTest.moc"
