// The job screen's field items on the offscreen platform: the frame type and material lists,
// the editors and modifiers the frame and bevel types switch, the shelf defaults a frame
// change gives, and the lens rules and preview refresh the fields' changes rebuild.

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

// ---- Frame type, bevel and shelf fields and what their changes rebuild ----------------------

class JobFrameFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. The clock speed
    // and the size dimension outlive a single test, so they are put back here and no row depends
    // on what ran before it.
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        NSetup::Program().SizeDimension = 0;
    }

    // The frame-type list: a job without frame type becomes Groove; recut eyes narrow it.
    void FrameTypeList_data() {
        // Qt Test runs the function of the same name without _data once for each row added here.
        // QFETCH looks a column up by name and type, so a renamed or retyped column has to change
        // in both places.
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("recut");
        QTest::addColumn<bool>("groover");
        // The job's frame type once the list is filled. It differs from the frame column where the
        // job starts with -1, because the filler then settles the type itself.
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
        // A recut whose last cut was a groove may stay a groove or be given no frame type. The
        // full-rim and rimless types are not offered, while the metal recut above loses just
        // Groove.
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
        // The arguments are holder position, tool type and profile, as in the tool list test. This
        // tool is what makes Groove available.
        if (groover) {
            f.environment.Install(5, 5, 1);
        }
        gJob->SetFrameType(frame);
        gJob->GetRightEye()->SetRecut(recut);
        // Only the right eye is marked as a recut, and its last frame type equals the present one.
        // A recut row thus stands for a lens that is cut again for the frame type it had.
        gJob->GetRightEye()->SetLastFrameType(frame);
        // The filler is called directly and does more than fill the list: it can write the job's
        // frame type. With the groover installed, a job at -1 comes out as 3, which is why the job
        // is compared before the entries.
        f.form->Fields().FillFrameTypeList();
        QCOMPARE(gJob->GetFrameType(), after);
        QCOMPARE(TextsOf(f.form->Fields().mFrameGroup), offered);
    }

    // Materials: an empty name gets no entry, the ids after it keep their values.
    void MaterialList() {
        ScreenFixture f;
        // The environment is changed after the fixture is built, so the list has to be filled
        // again by hand to see these three materials.
        f.environment.materials = {{1, "CR39"}, {2, ""}, {3, "Poly"}};
        f.form->Fields().FillMaterialList();
        QCOMPARE(TextsOf(f.form->Fields().mMaterialGroup), (QStringList{"CR39", "Poly"}));
        // An entry's value is the material's place in the whole list counted from 0, not its row
        // in the shown group. Poly is in row 1 but carries 2, because the nameless material still
        // uses up 1. Values taken from the row would select the wrong material.
        QCOMPARE(f.form->Fields().mMaterialGroup->GetEntry(1)->GetValue(), 2);
    }

    // The frame type switches the bevel, finishing and shelf-position editors and the edge
    // angle's binding.
    void FrameTypeSwitchesEditors_data() {
        // The columns hold what each frame type should give: whether the bevel edit shows, whether
        // the finishing cutter rather than the finishing tool is active, whether the groove depth
        // shows, and the shelf position given to a job that has none.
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
            // With the position unset, the value read at the end must come from the frame type's
            // default: 6 for metal, 1 for rimless and groove. A position left in the job could
            // hide a missing default.
            eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
            // The two angle modifiers get different values so that the text of the one shared edit
            // tells which of them it is bound to.
            eye->GetFinishedLens()->GetEdge()->GetRimlessAngleModifierParam().SetValue(12.0);
            eye->GetFinishedLens()->GetEdge()->GetEdgeAngleModifierParam().SetValue(3.0);
        }
        gJob->SetFrameType(frame);
        // The frame type is written straight into the job, without the frame field's change
        // handler. The reload is what makes the screen switch its editors to it.
        f.Reload();
        // isHidden tells whether the widget itself was hidden, while isVisible would also be false
        // when a parent is not shown. The check therefore doesn't depend on which frame is in
        // front.
        QCOMPARE(!f.form->FindControl("BevelEdit")->isHidden(), bevelShown);
        QCOMPARE(f.form->Fields().mFinishingCutterItem->GetActive(), cutterActive);
        // Finishing cutter and finishing tool exclude each other: in every row exactly one of the
        // two items is active.
        QCOMPARE(f.form->Fields().mFinishingToolItem->GetActive(), !cutterActive);
        QCOMPARE(!f.form->FindControl("GrooveDepthEdit")->isHidden(), grooveShown);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfPositionRef(), shelfPosition);
        // Metal shows the edge angle modifier, 3. Rimless and groove show the rimless angle
        // modifier, 12, in the same edit.
        QCOMPARE(TextOf(*f.form, "EdgeAngleModifierEdit"), QString(frame == 1 ? "3" : "12"));
    }

    // The bevel type shows the modifier it needs, never both.
    void BevelTypeModifiers_data() {
        // The width belongs to the bevel list edit. It takes 127 pixels when it stands alone and
        // 88 when a modifier or percent edit needs the room beside it.
        QTest::addColumn<int>("bevel");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<bool>("baseCurve");
        QTest::newRow("Automatic") << 0 << 127 << false << false << false;
        QTest::newRow("Back") << 2 << 88 << true << false << false;
        QTest::newRow("Base") << 4 << 88 << true << false << true;
        // Base and Base% both bring up the base curve. They differ in the value beside it, which
        // is a modifier for Base and a percentage for Base%.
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
        // Setting the right eye is enough here, since it is the eye the fields show until the eye
        // field is changed.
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
        // The column shown is the size after loading and any typing, and after is the size once
        // the frame field has taken frameKeys steps. Both are expected on both eyes.
        QTest::addColumn<bool>("newJob");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("frameKeys");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("after");
        QTest::newRow("new job: Metal's offset, then Rimless's") << true << "" << 1 << 0.5 << 1.25;
        QTest::newRow("new job: Metal's, then Plastic's") << true << "" << 2 << 0.5 << -0.25;
        // The typed size wins over Metal's 0.5 at once and over Rimless's 1.25 after the frame
        // change, so 1.00 is expected both times.
        QTest::newRow("a size typed first stays") << true << "C100E" << 1 << 1.0 << 1.0;
        QTest::newRow("a job shown before keeps its size") << false << "" << 1 << 0.0 << 0.0;
    }
    void FrameSizeOffsetFollowsTheFrameType() {
        QFETCH(bool, newJob);
        QFETCH(QString, typed);
        QFETCH(int, frameKeys);
        QFETCH(double, shown);
        QFETCH(double, after);
        // A copy of the whole program set-up, put back after the frame keys, because the size
        // offsets are shared by every test in this program.
        const NSetup saved = NSetup::Program();
        // Index 0 is Plastic, 1 Metal and 2 Rimless. The three offsets differ, so the size alone
        // tells whose offset was used. All are exact in binary, which matters because the pairs
        // below are compared with plain equality and not with a tolerance.
        NSetup::Program().Frame[0].SizeOffset = -0.25f;
        NSetup::Program().Frame[1].SizeOffset = 0.5f;
        NSetup::Program().Frame[2].SizeOffset = 1.25f;
        ScreenFixture f;
        if (newJob) {
            // Following the offset is a state of its own that has to be switched on. In the row
            // that leaves it off, the size stays 0 through the reload and the frame change even
            // though Metal and Rimless have offsets.
            f.form->ToolChoice().FollowFrameSizeOffset();
        }
        f.Reload();
        if (!typed.isEmpty()) {
            f.form->FocusItem(f.form->Fields().mSizeItem);
            uitest::Press(*f.form->Fields().mSizeItem, typed.toStdString());
            // Entering a size ends the following at once, before any frame change. The keys C100E
            // stand for 1.00, as the last two digits are decimals.
            QVERIFY(!f.form->ToolChoice().IsFrameSizeOffsetFollowing());
        }
        // The values are read anew at each call, so the same lambda serves before and after the
        // frame keys. Taking both eyes as a pair also catches an offset that reached just one of
        // them.
        auto sizes = [] {
            return std::make_pair(
                gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue(),
                gJob->GetLeftEye()->GetFinishedLens()->GetEdge()->GetSizeParam().GetValue());
        };
        QCOMPARE(sizes(), std::make_pair(shown, shown));
        f.form->FocusItem(f.form->Fields().mFrameItem);
        // The job starts on Metal. One step goes to Rimless (1.25); a second wraps round to
        // Plastic (-0.25), since no groover is installed here and Groove is not in the list.
        for (int i = 0; i < frameKeys; ++i) {
            f.form->HandleKey(NKeyCode::Increment);
        }
        NSetup::Program() = saved;
        QCOMPARE(sizes(), std::make_pair(after, after));
        // The edit has to follow the value as well. It shows an explicit sign and two decimals,
        // for example +1.25 or -0.25.
        QCOMPARE(TextOf(*f.form, "SizeEdit"), QString::asprintf("%+.2f", after));
    }

    // A frame change gives the shelf the frame's default position (groove-like and rimless:
    // Fixed; full rim: Bevel) and the modifier 2 unless the job brought them; a position the
    // frame's list lacks counts as none.
    void FrameChangeGivesTheShelfDefaults_data() {
        // Where jobHasShelf is true, the fixture's own shelf is kept: position 6 and modifier 0.5.
        // Where it is false, both are unset first and the frame type's defaults are expected.
        QTest::addColumn<bool>("jobHasShelf");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("modifier");
        QTest::newRow("rimless, nothing chosen") << false << 2 << 1 << 2.0;
        QTest::newRow("groove, nothing chosen") << false << 3 << 1 << 2.0;
        QTest::newRow("plastic, nothing chosen") << false << 0 << 6 << 2.0;
        // Position 6 is called Groove in the groove list and Bevel in the full-rim lists. It is
        // the same value, so it survives a change to either of them.
        QTest::newRow("groove keeps the job's Groove position") << true << 3 << 6 << 0.5;
        // Position and modifier are decided separately. Position 6 is missing from the rimless
        // list and gives way to 1, while the job's modifier 0.5 is kept and not replaced by 2.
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
                // This has to come before the reload, because loading is when the screen notes
                // whether the job brought a shelf position and modifier of its own.
                eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
                eye->GetFinishedLens()->ShelfModifierParam().SetValue(NUtils::kUnsetReal);
            }
        }
        f.Reload();
        QCOMPARE(f.form->Fields().IsShelfPositionChosen(), jobHasShelf);
        QCOMPARE(f.form->Fields().IsShelfModifierChosen(), jobHasShelf);
        // Setting the item's value goes straight to the wanted frame type and still changes the
        // job, as the next check shows. Stepping there by key would pass through other frame
        // types, and each of those could alter the shelf on the way.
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
            // Starting without a shelf makes sure that the choices checked below come from the
            // keys and not from the loaded job.
            eye->GetFinishedLens()->ShelfPositionRef() = NUtils::kUnsetInt;
            eye->GetFinishedLens()->ShelfModifierParam().SetValue(NUtils::kUnsetReal);
        }
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        f.form->FocusItem(f.form->Fields().mShelfPositionItem);
        // The unset position became Metal's default, Bevel, on loading. That is the last entry, so
        // one step wraps round to Fixed.
        f.form->HandleKey(NKeyCode::Increment);  // Bevel -> Fixed
        QVERIFY(f.form->Fields().IsShelfPositionChosen());
        f.form->FocusItem(f.form->Fields().mShelfModifierItem);
        uitest::Press(*f.form->Fields().mShelfModifierItem, "C150E");
        QVERIFY(f.form->Fields().IsShelfModifierChosen());
        f.form->FocusItem(f.form->Fields().mFrameItem);
        f.form->HandleKey(NKeyCode::Increment);  // Rimless
        f.form->HandleKey(NKeyCode::Increment);  // Plastic
        QCOMPARE(gJob->GetFrameType(), int32_t{NJob::kPlastic});
        // The Plastic step is the one that proves the position was kept: Rimless would give Fixed
        // (1) by default as well, but Plastic would give 6. The modifier would fall back to 2 if
        // the typed 1.5 were not remembered as a choice.
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfPositionRef(), 1);
        QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->ShelfModifierParam().GetValue(), 1.5);
    }

    // A change to the bevel or the shelf rebuilds both finished lenses' bevel or shelf rules
    // for the new values.
    void ChangesRebuildTheLensRules_data() {
        // Each character of keys is one key press, and + moves a list on by one entry. The rule
        // column says which kind of rule both lenses must hold afterwards.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("bevelRule");  // else the shelf rule
        QTest::addColumn<int>("rule");        // 0 fixed, 1 base
        QTest::newRow("bevel list to Fixed") << "EDT_BEVEL"
                                             << "+++++" << true << 0;
        QTest::newRow("bevel modifier typed") << "EDT_BEVEL_MODIFIER"
                                              << "C100E" << true << 0;
        // From Bevel, the first step reaches Fixed and the second Base.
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
        // Bevel and shelf positions are numbered differently: 6 is Fixed for the bevel but Bevel
        // for the shelf, and Base is 4 for the bevel but 3 for the shelf.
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
                // Written after the shelf rule was built for the earlier position, so position and
                // rule disagree on purpose. The rule becomes a base rule when the typed modifier
                // rebuilds it.
                lens->ShelfPositionRef() = 3;
            }
        }
        // The positions were written straight into the lenses, so the items have to load them
        // before any key. Otherwise the steps of a list would be counted from the entry it showed
        // before.
        f.form->Fields().LoadAllItems();
        CTextItem* edited = f.form->FindItem(item.toStdString());
        QVERIFY(edited != nullptr);
        f.form->FocusItem(edited);
        uitest::Press(*edited, keys.toStdString());
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            const NLens* lens = eye->GetFinishedLens();
            const NBevel* built = bevelRule ? lens->GetBevel() : lens->GetShelfRule();
            // Bevel and shelf rules share one base class, so the cast tells the kind. It also
            // yields null for a rule that doesn't exist, so a missing rule fails the check too.
            const bool kind = rule == 0 ? dynamic_cast<const NFixedBevel*>(built) != nullptr
                                        : dynamic_cast<const NBaseBevel*>(built) != nullptr;
            QVERIFY2(kind, eye == gJob->GetRightEye() ? "right" : "left");
        }
    }

    // A fixed edge or groove angle narrows its list edit beside its modifier; a dynamic one
    // widens it and hides the modifier.
    void FixedAnglesShowTheirModifier_data() {
        // The columns name the list item that takes the keys, its edit, the modifier edit beside
        // it, and the frame type under which the pair is tested.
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
            // Both eyes start as Dynamic, so the first key leads to Fixed and the second wraps
            // back, as the list has these two entries.
            eye->GetFinishedLens()->GetEdge()->GetEdgeAngleCode() = 'D';
            eye->GetFinishedLens()->GetEdge()->GetGrooveAngleCode() = 'D';
        }
        f.Reload();
        QWidget* list = f.form->FindControl(edit.toLatin1().constData());
        QWidget* value = f.form->FindControl(modifier.toLatin1().constData());
        // The starting layout is checked first, so that the narrowing after the key is known to be
        // a change and not the state the screen came up with.
        QCOMPARE(list->width(), 127);
        QVERIFY(value->isHidden());
        CTextItem* angle = f.form->FindItem(item.toStdString());
        f.form->FocusItem(angle);
        f.form->HandleKey(NKeyCode::Increment);  // Fixed
        QCOMPARE(list->width(), 88);
        QVERIFY(!value->isHidden());
        f.form->HandleKey(NKeyCode::Increment);  // Dynamic
        // Going back must undo both halves of the switch: the list gets its full 127 pixels again
        // and the modifier disappears, leaving no gap and no overlap.
        QCOMPARE(list->width(), 127);
        QVERIFY(value->isHidden());
    }

    // The preview's Refresh button is enabled by the changes that make the preview stale; the
    // size, the shelf heights, the groove angle and the drill features leave it.
    void ChangesEnableThePreviewRefresh_data() {
        // The keys of a row must really change its field, since an unchanged value would say
        // nothing about the button. The number of decimals depends on the field: C100E is 1.00 for
        // a size, while C65E is 65 for the blank diameter.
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
        // The screen is not handed this button. It can find it as a child of the preview frame by
        // this object name, so the name must match the one the screen looks for. The parent widget
        // deletes it.
        refresh->setObjectName("RefreshButton");
        // With a Fixed bevel on both eyes the bevel modifier is in use, which its row needs in
        // order to type into it.
        gJob->GetRightEye()->GetFinishedLens()->BevelPositionRef() = 6;
        gJob->GetLeftEye()->GetFinishedLens()->BevelPositionRef() = 6;
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        // Disabled after the frame is shown and the job reloaded, so whatever those did to the
        // button doesn't count. If it is enabled at the end, the keys did it.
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
            // An edge with a known box of 50 x 40 gives the shelf something to be measured
            // against.
            MakeEllipse(*lens->GetEdge(), 50.0, 40.0);
            lens->SetCanEditShelf(0, 0);
            for (NDoubleParam* height :
                 {&lens->ShelfHeightNasalParam(), &lens->ShelfHeightTemporalParam(),
                  &lens->ShelfHeightTopParam(), &lens->ShelfHeightBottomParam()}) {
                // One on every side should make the shelf about 2 narrower than the edge. The
                // typed height is 1.00 too, so both rows can expect the same outline.
                height->SetValue(1.0);
            }
        }
        f.form->ShowSideFrame(TJobForm::TSideFrame::Preview);
        f.Reload();
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            // The reload may have built the outlines already. Emptied here, they can match the
            // edge's point count below only if the keys had them built again, on the other eye as
            // well as the one shown.
            eye->GetFinishedLens()->GetShelf()->GetShape()->Clear();
        }
        CTextItem* edited = f.form->FindItem(item.toStdString());
        f.form->FocusItem(edited);
        uitest::Press(*edited, keys.toStdString());
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            const NLens* lens = eye->GetFinishedLens();
            // The shelf outline has one point for each point of the edge.
            QCOMPARE(lens->GetShelf()->GetPointCount(), lens->GetEdge()->GetPointCount());
            // Inside the edge by the shelf height (nothing of the cutter for a metal frame's
            // missing cutter bevel data).
            QVERIFY(lens->GetShelf()->GetBoxWidth() < lens->GetEdge()->GetBoxWidth() - 1.5);
        }
        // One step from None selects the tool with value 1. It is keyed in once, so finding it on
        // the left eye as well shows that the choice was copied.
        if (item == "EDT_SHELVING_TOOL") {
            QCOMPARE(gJob->GetRightEye()->GetShelvingTool(), 1);
            QCOMPARE(gJob->GetLeftEye()->GetShelvingTool(), 1);
        }
    }
};

TARVO_QT_TEST(JobFrameFieldsTest)

#include "JobFrameFieldsTest.moc"
