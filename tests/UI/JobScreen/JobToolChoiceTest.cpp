// The job screen's tool choice and cycle input on the offscreen platform, over a real tool and
// material catalogue in a fresh folder: the material lookups, the cutter bevel data, the
// safety-bevel, drilling and grooving choices, the material box, the fields and the job file of
// the cycle input, and the blank circles.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/JobLimits.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

using jobtest::FakeEnvironment;
using jobtest::ScreenFixture;

namespace {

// The sentinel for an integer without a value, distinct from 0. The data tables use both, because
// a holder can be 0 or unset: in the cutter bevel rows the two must lead to the same result, so
// each has a row of its own.
constexpr int32_t kUnset = NUtils::kUnsetInt;
// Tool ids of the built-in catalogue.
constexpr int32_t kBevelCutter = 14;  // type 9, at holder 1 as built
// Several expectations rest on this pairing. With the wheel in holder 2 and the bevel cutter in
// holder 1, preparing the job can pick holder 2 for polishing, and also for safety bevelling when
// the preset yields no usable tool.
constexpr int32_t kPolishWheel = 8;   // type 3, paired with the bevel cutter
constexpr int32_t kDrillMill = 4;     // type 6
constexpr int32_t kCorvan = 27;       // type 12
constexpr int32_t kGroover = 30;      // type 5
constexpr int32_t kSafetyBevel = 40;  // type 13

// Expected tilt and axis values go through this, since the settings are given in degrees and the
// cycle input holds radians: 2.0 becomes about 0.0349. The comparison there allows 1e-6, because
// the settings are floats.
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The program's settings as they were before the test.
struct SetupGuard {
    // The copy is taken when the guard is constructed, so the guard must exist before a test
    // changes a setting. The whole structure is assigned back at the end, also when a failed check
    // returns early, so one data row cannot leak its settings into the next.
    NSetup saved = NSetup::Program();
    ~SetupGuard() { NSetup::Program() = saved; }
};

// A shown job screen with the demo job, whose environment also answers from a catalogue of the
// built-in tools in a fresh folder (the bevel cutter at holder 1) with two materials.
struct CatalogueScreen {
    // Member order matters, since destruction runs in reverse: the screen goes first, then the
    // guard restores the settings, then the tool list goes, and the set-up system and folder it
    // was built on outlive it.
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    // Held by pointer so that the list can be built in the constructor body, after the set-up
    // system has been given its base folder.
    std::unique_ptr<NListOfTools> tools;
    SetupGuard guard;
    ScreenFixture screen;

    // Runs in a fixed order: base folder, tool list, the two pointers to it, the materials, and
    // last the screen's fields. Filling the material list must come after both AddMaterial calls
    // and before LoadAllItems, because the loaded items show entries of the lists.
    CatalogueScreen() {
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        // The environment borrows the list as a raw pointer; this fixture keeps the ownership.
        screen.environment.tools = tools.get();
        // The program's settings answer from the same catalogue, as in the program.
        NSetup::Program().SetToolCatalogue(tools.get());
        // The environment's own materials go first, so that the position in its list matches the
        // catalogue number less one: CR39 is number 1 and index 0, Poly number 2 and index 1. An
        // eye stores the index, FindMaterial takes the number.
        screen.environment.materials.clear();
        AddMaterial(1, "CR39");
        AddMaterial(2, "Poly");
        screen.form->Fields().FillMaterialList();
        screen.form->Fields().LoadAllItems();
    }
    // The body of a destructor runs before the members are destroyed, so the program's settings
    // drop their pointer while the tool list is still alive.
    ~CatalogueScreen() { NSetup::Program().SetToolCatalogue(nullptr); }

    // Adds the material to the catalogue, creates its settings for the tools, and appends it to
    // the environment's list. Numbers should be passed in sequence, or index and number drift
    // apart. The combo box does not follow by itself: a test that picks the new material calls
    // FillMaterialList and LoadAllItems afterwards. The returned pointer belongs to the catalogue.
    NMaterial* AddMaterial(int32_t number, const std::string& name) {
        NListOfMaterials& list = *tools->GetMaterials();
        NMaterial* material = list.AddMaterial(
            std::make_unique<NMaterial>(number, name, NMaterial::LoaderValues(), &setupSystem));
        // Tool ids may have gaps, so the loop walks up to the highest id and skips those without a
        // tool.
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            if (const NTool* tool = tools->GetTool(id)) {
                list.CreateToolSettings(number, *tool);
            }
        }
        screen.environment.materials.emplace_back(number, name);
        return material;
    }

    // Puts a catalogue tool into a holder, in the catalogue and in the set-up's tool table.
    NTool* Place(int32_t toolId, int32_t position) {
        // The id must exist in the catalogue, as the pointer is used unchecked.
        NTool* tool = tools->GetTool(toolId);
        // The holder is recorded twice because the screen has two sources: the catalogue tool
        // knows its position, and the environment's table knows what is installed. A test that
        // wants them to disagree sets one of the two by hand, as the tool edit test does for a
        // finishing cutter.
        tool->mPosition.SetValue(position);
        screen.environment.Install(position, tool->GetType(), tool->GetProfile());
        return tool;
    }

    // Switches dry polishing on for a wheel and a material.
    void PolishWith(int32_t wheelId, int32_t material) {
        // The material is the catalogue number, counted from 1. Settings are found by material,
        // type name, profile name and kind, so the wheel's own names are used as the key.
        const NTool* wheel = tools->GetTool(wheelId);
        auto* settings =
            dynamic_cast<NPolishingMaterialSettings*>(tools->GetMaterials()->FindSettings(
                material, wheel->mTypeName.GetValue(), wheel->mProfileName.GetValue(),
                NSettingsType::DryPolish));
        // A failure here leaves this helper but not the calling test, which goes on with the
        // failure already recorded.
        QVERIFY(settings != nullptr);
        settings->mPolishUse.SetValue(1);
    }

    TJobForm& Form() { return *screen.form; }
    // These accessors ask the job on each call instead of caching, so after SetActiveEye('L') the
    // same calls lead to the left eye, its lens and its edge.
    NEye* Eye() { return gJob->GetActiveEye(); }
    NLens* Finished() { return gJob->GetActiveFinishedLens(); }
    NEdge* Edge() { return Finished()->GetEdge(); }
};

// The four values of a lens's cutter bevel data.
struct BevelData {
    // The last value is the bevel's Z position. It is FLT_MAX in the expectations for a groover
    // and for zeroed data, where no such position applies.
    double depth, total, front, polish;
};

// The order matches the arguments of SetCutterBevelData: data set with 9, 8, 7, 6 reads back as
// depth 9, total 8, front 7, polish 6.
BevelData BevelOf(const NLens& lens) {
    const NCutterBevelData& data = lens.GetCutterBevelData();
    return {data.GetBevelHeight(), data.GetTotalWidth(), data.GetFrontWidth(),
            data.GetBevelZPosition()};
}

// Centre and radius of a circular outline of evenly spaced points.
struct Circle {
    double x = 0, y = 0, radius = 0;
    uint32_t points = 0;
};

// Takes the mean of the points as the centre, which holds only because they are evenly spaced
// around the full circle, and the distance from it to point 0 as the radius. It does not check
// that the other points lie on that radius.
Circle CircleOf(const NEdge& edge) {
    Circle c;
    c.points = edge.GetPointCount();
    // An empty outline returns all zeros. Going on would divide by zero, giving NaN coordinates,
    // and read a point that does not exist.
    if (c.points == 0) {
        return c;
    }
    for (uint32_t i = 0; i < c.points; ++i) {
        c.x += edge.GetScaledPoint(i).GetX();
        c.y += edge.GetScaledPoint(i).GetY();
    }
    c.x /= c.points;
    c.y /= c.points;
    c.radius = std::hypot(edge.GetScaledPoint(0).GetX() - c.x, edge.GetScaledPoint(0).GetY() - c.y);
    return c;
}

}  // namespace

Q_DECLARE_METATYPE(BevelData)

// ---- Tool choice ---------------------------------------------------------------------------

class JobToolChoiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills a table, and its partner runs
    // once per row, fetching the columns with QFETCH. Column names and types must therefore agree
    // between the two.
    void materialLookups_data();
    void materialLookups();
    void candidates_data();
    void candidates();
    void cutterBevelData_data();
    void cutterBevelData();
    void polishingTool_data();
    void polishingTool();
    void safetyBevelTool_data();
    void safetyBevelTool();
    void drillingTool_data();
    void drillingTool();
    void preparingRemembersFinishingToolsAndAutoBevel();
    void preparingWhileACycleRunsKeepsItsInput();
    void materialBoxTakesThePickAndItsDefaults();
    void patternMaterial_data();
    void patternMaterial();
    void describeToolAndCutter_data();
    void describeToolAndCutter();
    void toolEditShowsTheToolTheJobAskedFor_data();
    void toolEditShowsTheToolTheJobAskedFor();
    void toolEditsShowNothingBeforeAJobChoseATool();
};

void JobToolChoiceTest::materialLookups_data() {
    QTest::addColumn<int>("map");  // 0 Lmatid, 1 AR, 2 thick, 3 (type, CPID)
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("cpid");
    QTest::addColumn<int>("expected");  // material number - 1; -1 for no entry
    // Materials 2 and 3 both carry LMATID 12. The map keeps number 2, which is index 1.
    QTest::newRow("shared LMATID: the lower number") << 0 << 12 << 0 << 1;
    // Material 4 carries 13.8 and is found under 13, at index 3. Rounding would have filed it
    // under 14.
    QTest::newRow("fraction truncated") << 0 << 13 << 0 << 3;
    QTest::newRow("AR: the first") << 1 << 50 << 0 << 1;
    QTest::newRow("thick: the first") << 2 << 60 << 0 << 1;
    // Materials 2 and 4 share type 4 and CPID 1, and here the later one wins: number 4, index 3.
    // This is the opposite of the three single-code maps, where the first material keeps its
    // entry.
    QTest::newRow("shared type and CPID: the higher number") << 3 << 4 << 1 << 3;
    // Material 3 has CPID 1 but type 0, so the pair (0, 1) must not be in the map.
    QTest::newRow("type 0 has no pair") << 3 << 0 << 1 << -1;
    QTest::newRow("unknown LMATID") << 0 << 99 << 0 << -1;
}

void JobToolChoiceTest::materialLookups() {
    QFETCH(int, map);
    QFETCH(int, key);
    QFETCH(int, cpid);
    QFETCH(int, expected);
    CatalogueScreen s;
    // Materials 1 and 2 are the fixture's; 3 and 4 come here. Codes per material:
    // (Lmatid, ARLmatid, ThickLmatid, Lmattype, Cpid).
    const struct {
        int32_t number;
        double lmatid, ar, thick;
        int32_t type, cpid;
    } codes[] = {
        {1, 1, 1, 1, 1, 0}, {2, 12, 50, 60, 4, 1}, {3, 12, 50, 60, 0, 1}, {4, 13.8, 51, 61, 4, 1}};
    s.AddMaterial(3, "Trivex");
    s.AddMaterial(4, "Glass");
    for (const auto& c : codes) {
        NMaterial* m = s.tools->GetMaterials()->FindMaterial(c.number);
        m->mLmatid.SetValue(c.lmatid);
        m->mARLmatid.SetValue(c.ar);
        m->mThickLmatid.SetValue(c.thick);
        m->mLmattype.SetValue(c.type);
        m->mCpid.SetValue(c.cpid);
    }
    // Built after the codes are written, so that it sees the values set above.
    const TMaterialLookups lookups = s.Form().ToolChoice().BuildMaterialLookups();
    int found = -1;
    // The pair map has a two-part key, the other three a single code. All are searched with find,
    // so an absent key gives -1, which no index can be.
    if (map == 3) {
        auto it = lookups.byTypeAndCpid.find({key, cpid});
        found = it != lookups.byTypeAndCpid.end() ? it->second : -1;
    } else {
        const NEye::CodeMap& codeMap = map == 0   ? lookups.byLmatid
                                       : map == 1 ? lookups.byARLmatid
                                                  : lookups.byThickLmatid;
        auto it = codeMap.find(key);
        found = it != codeMap.end() ? it->second : -1;
    }
    QCOMPARE(found, expected);
}

void JobToolChoiceTest::candidates_data() {
    // Holders: the bevel cutter at 1, a steep-bend cutter at 3, and the combined tool at 4 when
    // asked. "list" stands for the first entry of the tool's list on the screen.
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("safetyBevel");
    QTest::addColumn<bool>("polished");
    QTest::addColumn<bool>("corvan");
    QTest::addColumn<int>("spindle");
    QTest::addColumn<QString>("expected");
    // The request names its roughing tool, so no default is offered, although the combined tool in
    // holder 4 would otherwise suit the safety bevel.
    QTest::newRow("roughing named") << "rough" << true << true << false << true << 0 << "unset";
    QTest::newRow("roughing: combined tool for a safety bevel")
        << "rough" << false << true << false << true << 0 << "4";
    // Same set-up as the row before but for the polish: the combined tool is passed over and the
    // list decides.
    QTest::newRow("roughing: polished lens, the list")
        << "rough" << false << true << true << true << 0 << "list";
    // Nothing is asked but a cut, so the cutter already in the spindle, holder 3, is taken before
    // the list. The next row adds a safety bevel, which that cutter does not serve, and falls back
    // to the list.
    QTest::newRow("roughing: the cutter in the spindle")
        << "rough" << false << false << false << false << 3 << "3";
    QTest::newRow("roughing: spindle cutter, safety bevel, the list")
        << "rough" << false << true << false << false << 3 << "list";
    // The combined tool is accepted for a polished lens here because it is already in the spindle.
    // Outside the spindle the same request went to the list.
    QTest::newRow("roughing: the combined tool in the spindle")
        << "rough" << false << true << true << true << 4 << "4";
    QTest::newRow("finishing named") << "finish" << true << false << false << false << 0 << "unset";
    QTest::newRow("finishing: the list")
        << "finish" << false << false << false << false << 0 << "list";
    QTest::newRow("cutter: the list")
        << "cutter" << false << false << false << false << 0 << "list";
}

void JobToolChoiceTest::candidates() {
    QFETCH(QString, candidate);
    QFETCH(bool, named);
    QFETCH(bool, safetyBevel);
    QFETCH(bool, polished);
    QFETCH(bool, corvan);
    QFETCH(int, spindle);
    QFETCH(QString, expected);
    CatalogueScreen s;
    // Type 9 with profile 2 goes into the environment's table alone; the catalogue has no tool
    // placed in holder 3 by this test.
    s.screen.environment.Install(3, 9, 2);
    if (corvan) {
        s.Place(kCorvan, 4);
    }
    s.screen.environment.spindle = spindle;
    // The lists are refilled after the holders are set up, since the defaults can come from a
    // list's first entry. The expected value is read from the same lists further down.
    s.Form().Fields().FillRoughingToolList();
    s.Form().Fields().FillFinishingToolList();
    s.Form().Fields().FillFinishingCutterList();
    TToolRequest request;
    request.safetyBevel = safetyBevel;
    request.polished = polished;
    int32_t got = 0;
    const CListGroup* list = nullptr;
    // Just the flag of the tool under test is set from the column, so a method that looked at the
    // wrong flag would be noticed in the named rows.
    if (candidate == "rough") {
        request.namesRoughingTool = named;
        got = s.Form().ToolChoice().DefaultRoughingTool(request);
        list = s.Form().Fields().mRoughingToolGroup;
    } else if (candidate == "finish") {
        request.namesFinishingTool = named;
        got = s.Form().ToolChoice().DefaultFinishingTool(request);
        list = s.Form().Fields().mFinishingToolGroup;
    } else {
        got = s.Form().ToolChoice().DefaultFinishingCutter(request);
        list = s.Form().Fields().mFinishingCutterGroup;
    }
    // "list" is resolved to the holder number in the first entry at run time, so the row does not
    // depend on how the list is ordered. Other words are holder numbers: "4" becomes 4.
    const int32_t want = expected == "unset"  ? kUnset
                         : expected == "list" ? list->GetEntry(0)->GetValue()
                                              : expected.toInt();
    QCOMPARE(got, want);
}

// Frame types here are 0 plastic, 1 metal, 2 rimless, 3 groove and 4 custom. The rows walk through
// the order of the decision: a kept recut first, then the groover, the rimless case, and last the
// eye's cutter.
void JobToolChoiceTest::cutterBevelData_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("grooverAt5");
    QTest::addColumn<bool>("grooveElement");
    QTest::addColumn<int>("cutter");  // the eye's finishing cutter
    QTest::addColumn<bool>("polishAt2");
    QTest::addColumn<bool>("recut");
    QTest::addColumn<bool>("previousJob");
    QTest::addColumn<QString>("expected");  // groover, cutter, polished cutter, zero, kept
    QTest::newRow("groove with a groover")
        << 3 << true << false << 1 << false << false << false << "groover";
    QTest::newRow("custom with a groove element")
        << 4 << true << true << 1 << false << false << false << "groover";
    QTest::newRow("groove without a groover: the cutter")
        << 3 << false << false << 1 << false << false << false << "cutter";
    QTest::newRow("custom without a groove element")
        << 4 << true << false << 1 << false << false << false << "cutter";
    QTest::newRow("rimless whatever the cutter")
        << 2 << true << false << 1 << false << false << false << "zero";
    QTest::newRow("metal") << 1 << false << false << 1 << false << false << false << "cutter";
    QTest::newRow("metal, polishing wheel set")
        << 1 << false << false << 1 << true << false << false << "polished";
    // Holder 3 has no tool in this test, which is a different case from the two below it. A cutter
    // number that leads to nothing zeroes the data, while 0 or unset leaves the earlier data
    // alone.
    QTest::newRow("plastic, no cutter in the holder")
        << 0 << false << false << 3 << false << false << false << "zero";
    QTest::newRow("metal, no cutter")
        << 1 << false << false << 0 << false << false << false << "kept";
    QTest::newRow("metal, cutter unset")
        << 1 << false << false << kUnset << false << false << false << "kept";
    QTest::newRow("recut keeps its data")
        << 2 << false << false << 1 << false << true << false << "kept";
    // Rimless would zero the data of a new job. A plain recut keeps it, as in the row before, but
    // a recut whose job came from a previous-job file is treated like a new job again.
    QTest::newRow("recut from a previous-job file")
        << 2 << false << false << 1 << false << true << true << "zero";
}

void JobToolChoiceTest::cutterBevelData() {
    QFETCH(int, frame);
    QFETCH(bool, grooverAt5);
    QFETCH(bool, grooveElement);
    QFETCH(int, cutter);
    QFETCH(bool, polishAt2);
    QFETCH(bool, recut);
    QFETCH(bool, previousJob);
    QFETCH(QString, expected);
    CatalogueScreen s;
    // The groover is fetched even when it is not placed, so the pointer is valid for every row;
    // just its holder differs.
    const NTool* groover = grooverAt5 ? s.Place(kGroover, 5) : s.tools->GetTool(kGroover);
    const NTool* wheel = s.tools->GetTool(kPolishWheel);
    if (polishAt2) {
        s.Place(kPolishWheel, 2);
        s.Eye()->SetPolishingTool(2);
    }
    gJob->SetFrameType(frame);
    if (grooveElement) {
        // A custom frame counts as grooved by its elements and not by its type, so the row adds
        // one groove element to it.
        s.Finished()->GetCustomFrame()->AddElement('R', NCustomFrame::kGroove, 0.0, 1.0);
    }
    s.Eye()->SetFinishingCutter(cutter);
    s.Eye()->SetRecut(recut);
    // The groove depth of 0.6 comes back as a bevel height of -0.6 when the groover is used: a
    // groove is a bevel with the sign turned.
    s.Edge()->GetGrooveDepthParam().SetValue(0.6);
    s.Form().CycleInput().SetPreviousJobLoaded(previousJob);
    // Four different values that no tool computation is expected to produce, so that kept data can
    // be told from rewritten data and swapped fields show.
    s.Finished()->SetCutterBevelData(9.0, 8.0, 7.0, 6.0);

    s.Form().ToolChoice().ChooseGroovingTool();
    // The conditional covers the whole "and" expression: holder 5 is expected if a groover is
    // there and the frame is a groove or has a groove element, otherwise unset. A rimless job with
    // a groover in holder 5 thus ends with no grooving tool. The choice runs before the geometry
    // is applied, as it decides whether the groover's widths are used.
    QCOMPARE(s.Eye()->GetGroovingTool(), grooverAt5 && (frame == 3 || grooveElement) ? 5 : kUnset);
    s.Form().ToolChoice().ApplyToolGeometryToEdge(s.Eye());

    const NTool* c = s.tools->GetTool(kBevelCutter);
    BevelData want{};
    if (expected == "groover") {
        want = {-0.6, groover->GetTotalWidth(), groover->GetFrontWidth(), FLT_MAX};
    } else if (expected == "cutter") {
        // The bevel depth is how far the cutter's full radius reaches beyond its bevel radius.
        want = {c->GetRadius() - c->GetBevelRadius(), c->GetTotalWidth(), c->GetFrontWidth(),
                c->GetBevelZPosition()};
    } else if (expected == "polished") {
        // A polishing wheel changes one value of the four. The position is then the wheel's bevel
        // relative to the wheel's own safety bevel, while depth and widths still come from the
        // cutter.
        want = {c->GetRadius() - c->GetBevelRadius(), c->GetTotalWidth(), c->GetFrontWidth(),
                wheel->GetBevelZPosition() - wheel->GetSafetyBevelZPosition()};
    } else if (expected == "zero") {
        want = {0.0, 0.0, 0.0, FLT_MAX};
    } else {
        want = {9.0, 8.0, 7.0, 6.0};
    }
    const BevelData got = BevelOf(*s.Finished());
    QCOMPARE(got.depth, want.depth);
    QCOMPARE(got.total, want.total);
    QCOMPARE(got.front, want.front);
    QCOMPARE(got.polish, want.polish);
    // Comparing with the catalogue tool would also pass if both sides were 0, so the width is
    // checked to be a real one.
    if (expected == "cutter" || expected == "groover") {
        QVERIFY2(got.total > 0.0, "the tool's widths reach the data");
    }
}

void JobToolChoiceTest::polishingTool_data() {
    // The polishing wheel in holder 2 is paired with the bevel cutter in holder 1; "set" is the
    // wheel's holder (2) with the material's method (2), "kept" the eye's earlier choice (5, 1).
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("cutter");
    QTest::addColumn<bool>("polished");
    QTest::addColumn<bool>("polishUse");
    QTest::addColumn<QString>("expected");
    // The full case: cutter in holder 1, polished edge, and a wheel that may polish the material.
    // The two rows below each take away one condition, wheel use or polish, and both clear the
    // earlier choice.
    QTest::newRow("cutter, polished, the wheel polishes") << 1 << 1 << true << true << "set";
    QTest::newRow("cutter, polished, the wheel does not polish")
        << 1 << 1 << true << false << "cleared";
    QTest::newRow("cutter, not polished") << 1 << 1 << false << true << "cleared";
    QTest::newRow("no cutter, not polished") << 1 << 0 << false << true << "cleared";
    // Without a cutter number a polished job keeps what the eye had, whereas the unpolished row
    // above clears it. So the missing polish is acted on even when there is no cutter.
    QTest::newRow("no cutter, polished") << 1 << 0 << true << true << "kept";
    QTest::newRow("rimless: any wheel for the finishing tool") << 2 << 1 << true << true << "set";
    // Cutter holder 3 is empty, so the search goes on from the finishing tool in holder 1 and
    // reaches the same wheel in holder 2.
    QTest::newRow("cutter holder empty: the finishing tool's wheel")
        << 1 << 3 << true << true << "set";
}

void JobToolChoiceTest::polishingTool() {
    QFETCH(int, frame);
    QFETCH(int, cutter);
    QFETCH(bool, polished);
    QFETCH(bool, polishUse);
    QFETCH(QString, expected);
    CatalogueScreen s;
    s.Place(kPolishWheel, 2);
    if (polishUse) {
        s.PolishWith(kPolishWheel, 1);
    }
    // The method belongs to the material and not to the wheel. The eye starts with method 1, so
    // reading 2 afterwards shows that it was taken over.
    s.tools->GetMaterials()->FindMaterial(1)->mPolishMethod.SetValue(2);
    gJob->SetFrameType(frame);
    s.Eye()->SetFinishingCutter(cutter);
    s.Eye()->SetFinishingTool(1);
    s.Edge()->SetPolish(polished ? 1 : 0);
    // The eye starts with holder 5 for both polishing tools, which is neither the wheel's holder
    // nor unset. That keeps the three outcomes apart: 2 is set, unset is cleared, 5 is kept.
    s.Eye()->SetPolishingTool(5);
    s.Eye()->SetPolishing2Tool(5);
    s.Eye()->SetPolishingMethod(1);
    s.Form().ToolChoice().PrepareJobForMachine();
    if (expected == "set") {
        QCOMPARE(s.Eye()->GetPolishingTool(), 2);
        QCOMPARE(s.Eye()->GetPolishingMethod(), 2);
        // Choosing a wheel also clears the second polishing tool, so a holder from an earlier
        // choice does not linger.
        QCOMPARE(s.Eye()->GetPolishing2Tool(), kUnset);
    } else if (expected == "cleared") {
        QCOMPARE(s.Eye()->GetPolishingTool(), kUnset);
        QCOMPARE(s.Eye()->GetPolishing2Tool(), kUnset);
    } else {
        QCOMPARE(s.Eye()->GetPolishingTool(), 5);
        QCOMPARE(s.Eye()->GetPolishing2Tool(), 5);
    }
}

void JobToolChoiceTest::safetyBevelTool_data() {
    QTest::addColumn<int>("preset");   // the setting "DefaultSBTool"
    QTest::addColumn<int>("toolAt6");  // catalogue tool id in holder 6, 0 for none
    QTest::addColumn<bool>("frontSB");
    QTest::addColumn<int>("expected");
    // The lookup finds the polishing wheel in holder 2 that polishes the material.
    QTest::newRow("preset holds a safety-bevel tool") << 6 << kSafetyBevel << true << 6;
    QTest::newRow("preset holds a combined tool") << 6 << kCorvan << true << 6;
    // A preset is followed only if its holder has a suitable tool. A drill-mill in holder 6 is not
    // one, so the lookup gives the wheel in holder 2.
    QTest::newRow("preset holds a drill: lookup") << 6 << kDrillMill << true << 2;
    QTest::newRow("preset holder empty: lookup") << 6 << 0 << true << 2;
    // The safety-bevel tool is in holder 6, but no preset points to it. The lookup gives 2, which
    // tells it apart from a preset that was followed.
    QTest::newRow("preset 0: lookup") << 0 << kSafetyBevel << true << 2;
    QTest::newRow("preset unset: lookup") << kUnset << kSafetyBevel << true << 2;
    // With neither safety bevel on, the eye's tool is not touched, not even cleared, so the 4 set
    // beforehand remains.
    QTest::newRow("no safety bevel: untouched") << 6 << kSafetyBevel << false << 4;
}

void JobToolChoiceTest::safetyBevelTool() {
    QFETCH(int, preset);
    QFETCH(int, toolAt6);
    QFETCH(bool, frontSB);
    QFETCH(int, expected);
    CatalogueScreen s;
    // Wheel and polish permission are in place for all rows, so that the lookup has something to
    // find and a fallback shows as 2.
    s.Place(kPolishWheel, 2);
    s.PolishWith(kPolishWheel, 1);
    if (toolAt6 != 0) {
        s.Place(toolAt6, 6);
    }
    NSetup::Program().DefaultSBTool = preset;
    s.Edge()->SetFrontSafetyBevelOn(frontSB);
    // The back bevel is switched off so that the front flag alone decides whether a tool is
    // needed.
    s.Edge()->SetBackSafetyBevelOn(false);
    s.Eye()->SetSafetyBevelingTool(4);

    s.Form().ToolChoice().PrepareJobForMachine();
    QCOMPARE(s.Eye()->GetSafetyBevelingTool(), expected);
}

void JobToolChoiceTest::drillingTool_data() {
    QTest::addColumn<int>("drillMillAt");
    QTest::addColumn<int>("drillAt");
    QTest::addColumn<bool>("features");
    QTest::addColumn<int>("expected");
    // The lowest holder wins, not the kind of tool. Here that is the drill-mill in 6 before the
    // drill in 7; the next row turns the kinds round, with the drill in 3 before the drill-mill in
    // 5.
    QTest::newRow("drill-mill 6 before drill 7") << 6 << 7 << true << 6;
    QTest::newRow("the first holder, whatever its kind") << 5 << 3 << true << 3;
    QTest::newRow("no drill features") << 6 << 7 << false << kUnset;
    QTest::newRow("no drilling tool") << 0 << 0 << true << kUnset;
}

void JobToolChoiceTest::drillingTool() {
    QFETCH(int, drillMillAt);
    QFETCH(int, drillAt);
    QFETCH(bool, features);
    QFETCH(int, expected);
    CatalogueScreen s;
    if (drillMillAt != 0) {
        s.Place(kDrillMill, drillMillAt);
    }
    if (drillAt != 0) {
        // The drill is entered in the environment's table alone, as type 7 and profile 1, so the
        // choice has to work from that table.
        s.screen.environment.Install(drillAt, 7, 1);
    }
    if (features) {
        auto feature = std::make_unique<NDrillFeature>();
        feature->SetFeatureType(NDrillFeature::kHole);
        s.Finished()->AppendDrillFeature(std::move(feature));
    }
    // A leftover choice of holder 1. The rows expecting unset thereby prove that the value is
    // cleared and not simply left as it was.
    s.Eye()->SetDrillingTool(1);
    s.Form().ToolChoice().PrepareJobForMachine();
    QCOMPARE(s.Eye()->GetDrillingTool(), expected);
}

void JobToolChoiceTest::preparingRemembersFinishingToolsAndAutoBevel() {
    CatalogueScreen s;
    NSetup::Program().AutoBevelMethod = 3;
    NSetup::Program().BevelPercent = 40.0f;
    NSetup::Program().CenterAutoBevel = 0;
    // The finishing tool is set and the cutter is not, while both remembered values hold something
    // else. After preparing, the remembered tool goes from 5 to 1 and the remembered cutter stays
    // 6.
    s.Eye()->SetFinishingTool(1);
    s.Eye()->SetFinishingCutter(kUnset);
    s.Eye()->SetLastFinishingTool(5);
    s.Eye()->SetLastFinishingCutter(6);
    s.Form().ToolChoice().PrepareJobForMachine();
    QVERIFY(s.Form().CycleInput().GetCycleParams() != nullptr);
    QCOMPARE(s.Eye()->GetLastFinishingTool(), 1);
    QCOMPARE(s.Eye()->GetLastFinishingCutter(), 6);  // an unset cutter is not remembered
    // The mode, percentage and limit come from AutoBevelMethod, BevelPercent and CenterAutoBevel,
    // in that order. 40.0 is exact as a float, so the double read back is equal.
    QCOMPARE(s.Finished()->GetAutoBevelMode(), 3);
    QCOMPARE(s.Finished()->GetAutoBevelPercent(), 40.0);
    QCOMPARE(s.Finished()->GetAutoBevelLimit(), 0);
}

void JobToolChoiceTest::preparingWhileACycleRunsKeepsItsInput() {
    CatalogueScreen s;
    s.Form().ToolChoice().PrepareJobForMachine();
    // A borrowed pointer to the record that the cycle input owns. It stays usable just as long as
    // the cycle input holds on to that record.
    NCycleParams* running = s.Form().CycleInput().GetCycleParams();
    s.Form().CycleInput().FillCycleInput(*running);
    s.Form().Panel().SetCycleRunning(true);
    s.Form().ToolChoice().PrepareJobForMachine();
    // Preparing during a cycle must make a second record and keep the first alive. As both exist
    // at this point, different addresses are certain, which would not hold if the first had been
    // freed and its memory reused.
    QVERIFY(s.Form().CycleInput().GetCycleParams() != running);
    // The running cycle still reads its record (the address sanitizer sees a freed one).
    QCOMPARE(running->mActiveEyeCode, int32_t{'R'});
    QVERIFY(running->GetMaterial() != nullptr);
    s.Form().Panel().SetCycleRunning(false);
    // Prepared once more after the cycle has ended, when the old record may be released. From here
    // on the earlier pointer must not be read.
    s.Form().ToolChoice().PrepareJobForMachine();
}

void JobToolChoiceTest::materialBoxTakesThePickAndItsDefaults() {
    CatalogueScreen s;
    auto* box = qobject_cast<QComboBox*>(s.Form().FindControl("MaterialComboBox"));
    QVERIFY(box != nullptr);
    // Poly polishes by default, and the cutter can polish it; the edges still follow the
    // defaults.
    s.tools->GetMaterials()->FindMaterial(2)->mPolish.SetValue(1);
    // Entered for material number 2, Poly. Without it the material's polish default would have no
    // tool behind it.
    s.screen.environment.settings.emplace_back(1, 2, true);
    for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
        eye->SetMaterial(6);  // no such material
        eye->GetFinishedLens()->GetEdge()->SetPolish(0);
    }
    s.Form().Fields().LoadAllItems();
    // Two materials and a "?" entry, which stands for the eye's index 6 that the list lacks.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentText(), QStringLiteral("?"));

    // Opening the box removes the "?" and makes the material the current item. The count drops
    // from 3 to 2, and index 1 is then Poly, so the pick below relies on this call.
    s.Form().ToolChoice().ComboBoxDropDown();
    QCOMPARE(box->count(), 2);
    QCOMPARE(s.Form().GetCurrentItem(), static_cast<CTextItem*>(s.Form().Fields().mMaterialItem));
    box->setCurrentIndex(1);
    // Closing the box is what stores the pick in the job and applies the material's defaults;
    // setting the index alone is not relied on for that.
    s.Form().ToolChoice().ComboBoxCloseUp();
    QCOMPARE(s.Eye()->GetMaterial(), 1);
    QVERIFY2(s.Edge()->IsPolish(), "the picked material's polish default applies");
    // The default reaches the other eye's edge too, which was also set to unpolished above.
    QVERIFY(gJob->GetOtherFinishedLens()->GetEdge()->IsPolish());
}

void JobToolChoiceTest::patternMaterial_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pattern");
    QTest::newRow("Pattern") << "Pattern" << true;
    // The name is compared with its case, so "pattern" is an ordinary material.
    QTest::newRow("other case") << "pattern" << false;
    QTest::newRow("other material") << "Trivex" << false;
}

void JobToolChoiceTest::patternMaterial() {
    QFETCH(QString, name);
    QFETCH(bool, pattern);
    CatalogueScreen s;
    // The third material, so it is index 2 in the box and in the eye. The screen's list is
    // refilled below because it was filled before this one existed.
    s.AddMaterial(3, name.toStdString());
    s.Form().Fields().FillMaterialList();
    s.Form().Fields().LoadAllItems();
    auto* box = qobject_cast<QComboBox*>(s.Form().FindControl("MaterialComboBox"));
    s.Form().ToolChoice().ComboBoxDropDown();
    box->setCurrentIndex(2);
    s.Form().ToolChoice().ComboBoxCloseUp();
    QCOMPARE(s.Eye()->GetMaterial(), 2);
    // The pattern material forces a rimless frame and locks the frame field. Any other name leaves
    // the demo job's metal frame and an editable field.
    QCOMPARE(gJob->GetFrameType(), pattern ? int32_t{NJob::kRimless} : int32_t{NJob::kMetal});
    QCOMPARE(s.Form().FindControl("FrameEdit")->isEnabled(), !pattern);
    auto text = [&](const char* control) {
        return qobject_cast<QLineEdit*>(s.Form().FindControl(control))->text();
    };
    // The pattern also brings fixed values: thickness 3.0, base curve 0.0 and Dy 0.0. They are
    // read from the edits, so the fields must have been refreshed after the pick.
    if (pattern) {
        QCOMPARE(text("CenterThicknessEdit"), QStringLiteral("3.0"));
        QCOMPARE(text("BaseCurveEdit"), QStringLiteral("0.0"));
        QCOMPARE(text("DyEdit"), QStringLiteral("0.0"));
    }
}

// The text for a tool the job asks for at a holder position: the kind of tool the catalogue
// holds there, in "?[...]"; nothing for a position without a catalogue tool or a kind without a
// text. Tools by type (cutter, combined tool) or mill profile, cutters by profile.
void JobToolChoiceTest::describeToolAndCutter_data() {
    // One holder is described in two ways that do not depend on each other. The tool text looks at
    // the kind of tool and the cutter text at its profile, so a mill can get a cutter text and a
    // groover can lack a tool text.
    QTest::addColumn<int>("toolId");  // 0: the holder stays empty
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("cutter");
    QTest::newRow("bevel cutter") << kBevelCutter << "?[Cutter]"
                                  << "?[Bevel]";
    QTest::newRow("combined tool") << kCorvan << "?[Bevel & SB Combined Tool]"
                                   << "?[Bevel]";
    QTest::newRow("1/4 mill") << 9 << "?[1/4\" (2 Flute)]"
                              << "?[Steep-Bend 1]";
    QTest::newRow("1/8 mill") << 33 << "?[1/8\" (2 Flute)]" << QString();
    QTest::newRow("1/4 Stratum mill") << 38 << "?[1/4\" Stratum 2-Flute Mill]" << QString();
    QTest::newRow("1/8 Stratum mill") << 41 << "?[1/8\" Stratum 2-Flute Mill]" << QString();
    QTest::newRow("steep-bend 2 cutter") << 18 << "?[Cutter]"
                                         << "?[Steep-Bend 2]";
    QTest::newRow("shallow cutter") << 19 << "?[Cutter]"
                                    << "?[Shallow]";
    QTest::newRow("T-bevel cutter") << 29 << "?[Cutter]"
                                    << "?[T-Bevel]";
    QTest::newRow("Stratum blade") << 42 << "?[Cutter]"
                                   << "?[Stratum (PCD)]";
    QTest::newRow("long bevel cutter") << 43 << "?[Cutter]"
                                       << "?[Bevel Long \"11mm\"]";
    QTest::newRow("groover of profile 3: no text") << 39 << QString() << "?[Steep-Bend 2]";
    QTest::newRow("safety bevel tool (profile 1)") << kSafetyBevel << QString() << "?[Bevel]";
    QTest::newRow("no catalogue tool there") << 0 << QString() << QString();
}

void JobToolChoiceTest::describeToolAndCutter() {
    QFETCH(int, toolId);
    QFETCH(QString, tool);
    QFETCH(QString, cutter);
    CatalogueScreen s;
    constexpr int32_t kPosition = 5;
    // With id 0 nothing is placed, and both texts are expected to be empty for holder 5.
    if (toolId != 0) {
        s.Place(toolId, kPosition);
    }
    QCOMPARE(s.Form().ToolChoice().DescribeTool(kPosition), tool);
    QCOMPARE(s.Form().ToolChoice().DescribeCutter(kPosition), cutter);
    // An unset position is asked for in every row, after a tool has been placed, to show that it
    // finds no tool and gives no text.
    QCOMPARE(s.Form().ToolChoice().DescribeTool(NUtils::kUnsetInt), QString());
}

// A job asking for a tool that the editor's list does not offer: the edit shows what the
// catalogue holds there, in red, for that eye only; the operator's pick replaces it.
void JobToolChoiceTest::toolEditShowsTheToolTheJobAskedFor_data() {
    QTest::addColumn<int>("editor");  // 0 roughing, 1 finishing cutter
    QTest::addColumn<int>("toolId");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("picked");
    // A mill that is not the carving tool is no roughing choice.
    QTest::newRow("roughing: a mill") << 0 << 9 << "?[1/4\" (2 Flute)]"
                                      << "Cutter";
    // A cutter the tool store does not hold is no finishing choice.
    QTest::newRow("finishing cutter: a steep-bend cutter") << 1 << 15 << "?[Steep-Bend 1]"
                                                           << "Bevel";
}

void JobToolChoiceTest::toolEditShowsTheToolTheJobAskedFor() {
    QFETCH(int, editor);
    QFETCH(int, toolId);
    QFETCH(QString, shown);
    QFETCH(QString, picked);
    CatalogueScreen s;
    constexpr int32_t kPosition = 4;
    NTool* tool = s.tools->GetTool(toolId);
    // The catalogue is told the position in both cases, as the text in "?[...]" comes from there.
    // For roughing the tool is also installed, and it is its kind that keeps it off the list; for
    // the finishing cutter the table is left alone, and that keeps it off.
    tool->mPosition.SetValue(kPosition);
    if (editor == 0) {
        s.screen.environment.Install(kPosition, tool->GetType(), tool->GetProfile());
        // Just the right eye asks for the tool. The left keeps the demo job's choice, so switching
        // eyes below shows whether the text belongs to one eye.
        gJob->GetRightEye()->SetRoughingTool(kPosition);
    } else {
        gJob->GetRightEye()->SetFinishingCutter(kPosition);
    }
    s.screen.Reload();
    CListEditItem* item =
        editor == 0 ? s.Form().Fields().mRoughingToolItem : s.Form().Fields().mFinishingCutterItem;
    auto* edit = qobject_cast<QTextEdit*>(item->GetControl());
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->toPlainText(), shown);
    // The other eye asked for the demo job's tool, which the list offers.
    s.Form().FocusItem(s.Form().Fields().mEyeItem);
    // The same key acts on the focused item: on the eye item it switches the eye, as the next
    // check confirms, and on a tool item it steps to an entry of the list. The focus must be moved
    // before each use.
    s.Form().HandleKey(39);
    QCOMPARE(gJob->GetActiveEyeCode(), int32_t{'L'});
    QVERIFY(edit->toPlainText() != shown);
    s.Form().HandleKey(39);
    QCOMPARE(edit->toPlainText(), shown);
    // The operator's pick shows, and stays after the eye goes and comes back.
    s.Form().FocusItem(item);
    s.Form().HandleKey(39);
    // One step from a tool that is not in the list lands on an offered one, and the "?[...]" text
    // is gone.
    QCOMPARE(edit->toPlainText(), picked);
    s.Form().FocusItem(s.Form().Fields().mEyeItem);
    s.Form().HandleKey(39);
    // Two presses go to the left eye and back. If the request were still remembered after the
    // pick, the right eye would show the "?[...]" text again here.
    s.Form().HandleKey(39);
    QCOMPARE(edit->toPlainText(), picked);
}

// Before a job is loaded no eye has its tools: the editors show nothing, not the "?" of a
// value the list lacks.
void JobToolChoiceTest::toolEditsShowNothingBeforeAJobChoseATool() {
    CatalogueScreen s;
    // Both eyes are cleared, so the result does not depend on which one is active. The reload
    // after it makes the edits read the cleared values.
    for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
        eye->SetRoughingTool(NUtils::kUnsetInt);
        eye->SetFinishingTool(NUtils::kUnsetInt);
        eye->SetFinishingCutter(NUtils::kUnsetInt);
        eye->SetShelvingTool(NUtils::kUnsetInt);
    }
    s.screen.Reload();
    for (CListEditItem* item :
         {s.Form().Fields().mRoughingToolItem, s.Form().Fields().mFinishingToolItem,
          s.Form().Fields().mShelvingToolItem}) {
        auto* edit = qobject_cast<QTextEdit*>(item->GetControl());
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->toPlainText(), QString());
    }
}

// ---- Cycle input ---------------------------------------------------------------------------

class JobCycleInputTest : public QObject {
    Q_OBJECT

private slots:
    void inputFields();
    void frameTypes_data();
    void frameTypes();
    void blockSize_data();
    void blockSize();
    void chucks_data();
    void chucks();
    void probeBlankOffset_data();
    void probeBlankOffset();
    void lensRulesRebuilt_data();
    void lensRulesRebuilt();
    void missingMaterialLeavesTheInputIncomplete();
    void jobFile_data();
    void jobFile();
    void blankCircles_data();
    void blankCircles();
    void editingDxPlacesTheBlanks();
};

void JobCycleInputTest::inputFields() {
    CatalogueScreen s;
    NSetup& setup = NSetup::Program();
    // The settings get values that differ from one another wherever a mix-up is likely, and
    // fractions such as 0.625 that a float holds exactly. A field filled from the wrong setting
    // then fails by name in the table below.
    setup.BevelFrontMinDist = 0.75f;
    setup.BevelBackMinDist = 0.625f;
    setup.BevelAdj = 0.25f;
    setup.ShelfAdj = 0.125f;
    setup.AxisAdj = 2.0f;
    setup.RoughDifferential = 1.25f;
    setup.VelScan = 3.5f;
    setup.ThinGrooveEdge = 2.25f;
    setup.MinSafetyBevelEdgeWarning = 1;
    setup.MinSafetyBevelEdgeBevel = 3.5f;
    setup.MinSafetyBevelEdgeRimless = 1.25f;
    setup.MinSafetyBevelEdgeGroove = 1.75f;
    setup.ProbeFirst = 2;
    setup.MaxTiltBevel = 50.0f;
    setup.MaxTiltRimless = 40.0f;
    setup.MaxTiltShelf = 30.0f;
    setup.TraceSizeAdj = 0.5f;
    setup.ProbeDeltaWarning = 0.75f;
    setup.DontSafetyBevelSmallB = 1;
    setup.MaxFeedRate = 9.0f;
    s.screen.environment.mode = 4;
    s.screen.environment.probePoints = 256;
    // The left eye is made active to separate the two kinds of lens values: the bevel limits are
    // written to both lenses, the bevel and shelf adjustments to the active one. The right lens
    // must therefore still have an unset bevel offset.
    gJob->SetActiveEye('L');
    s.Eye()->SetUseTraceSizeAdjustment(true);
    // The job's frame is metal while the last frame was custom. The custom frame must then count
    // as in use, yet the input is still a full-rim one.
    s.Eye()->SetLastFrameType(NJob::kCustom);
    s.Eye()->SetMaterial(1);

    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);

    struct Check {
        const char* name;
        double got;
        double want;
    };
    NLens* left = gJob->GetLeftEye()->GetFinishedLens();
    NLens* right = gJob->GetRightEye()->GetFinishedLens();
    // Some values are turned on the way. The bevel adjustment 0.25 arrives as -0.25, and the axis
    // adjustment of 2 degrees as about -0.0349 radians, while the shelf adjustment keeps its sign.
    // Flags are written as 1.0 or 0.0 so that they fit the same table.
    const Check checks[] = {
        {"front bevel limit, left", left->GetFrontBevelLimit(), 0.75},
        {"back bevel limit, left", left->GetBackBevelLimit(), 0.625},
        {"front bevel limit, right", right->GetFrontBevelLimit(), 0.75},
        {"back bevel limit, right", right->GetBackBevelLimit(), 0.625},
        {"bevel adjustment of the active lens", left->GetBevelOffset(), -0.25},
        {"shelf adjustment of the active lens", left->GetShelfOffset(), 0.125},
        {"bevel adjustment of the other lens untouched", right->GetBevelOffset(),
         NUtils::kUnsetReal},
        {"axis adjustment", p.GetAxisAdj(), -Radians(2.0)},
        {"rough differential", p.GetRoughDifferential(), 1.25},
        {"full rim", p.IsFullRimFrame() ? 1.0 : 0.0, 1.0},
        {"custom frame in use (last frame Custom)", left->GetCustomFrame()->IsEnabled() ? 1.0 : 0.0,
         1.0},
        {"scan velocity", p.GetVelScan(), 3.5},
        {"thin groove edge", p.GetThinGrooveEdge(), 2.25},
        {"minimum edge warning", p.mMinSafetyBevelEdgeWarning ? 1.0 : 0.0, 1.0},
        {"minimum edge bevel", p.mMinSafetyBevelEdgeBevel, 3.5},
        {"minimum edge rimless", p.mMinSafetyBevelEdgeRimless, 1.25},
        {"minimum edge groove", p.mMinSafetyBevelEdgeGroove, 1.75},
        {"probe first", static_cast<double>(p.GetProbeFirst()), 2.0},
        {"max tilt bevel", p.GetMaxTiltBevel(), Radians(50.0)},
        {"max tilt rimless", p.GetMaxTiltRimless(), Radians(40.0)},
        {"max tilt shelf", p.GetMaxTiltShelf(), Radians(30.0)},
        {"max tilt default", p.GetMaxTiltDefault(), Radians(55.0)},
        {"trace size adjustment", p.GetTraceSizeAdj(), 0.5},
        {"trace size flag", static_cast<double>(p.GetTraceSizeAdjFlag()), 0.0},
        {"polishing tilt offset (metal)", p.GetPolishingTiltOffset(), 0.0},
        {"finishing switch", p.GetFinishSmoothing(), 1.0},
        {"operation mode", static_cast<double>(p.GetOperationMode()), 4.0},
        {"eye code", static_cast<double>(p.mActiveEyeCode), 'L'},
        {"probe delta warning", p.mProbeDeltaWarning, 0.75},
        {"probe points", static_cast<double>(p.mProbePointCount), 256.0},
        {"shape rotation", p.GetShapeRotation(), 0.0},
        {"pattern material", p.IsPatternMaterial() ? 1.0 : 0.0, 0.0},
        {"small-B switch", p.GetDontSafetyBevelSmallB() ? 1.0 : 0.0, 1.0},
        {"feed-rate cap", p.GetMaxFeedRate(), 9.0},
        {"complete", p.IsComplete() ? 1.0 : 0.0, 1.0},
    };
    for (const Check& c : checks) {
        // A NaN also fails this comparison. The message names the row with both values, since the
        // source line is the same for all of them, and the first failure ends the test.
        QVERIFY2(std::abs(c.got - c.want) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2, not %3").arg(c.name).arg(c.got).arg(c.want)));
    }
    // The eye's index 1 is catalogue number 2. The pointers are compared, so it must be the
    // catalogue's own material and not a copy.
    QCOMPARE(p.GetMaterial(), s.tools->GetMaterials()->FindMaterial(2));
    QVERIFY2(p.GetMaterialParams(1) != nullptr, "the cutter in holder 1 has its parameters");
}

void JobCycleInputTest::frameTypes_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("roughDifferential");
    QTest::addColumn<double>("tiltOffset");
    QTest::addColumn<bool>("fullRim");
    QTest::addColumn<bool>("customInUse");
    QTest::newRow("plastic") << 0 << 1.25 << 0.0 << true << false;
    QTest::newRow("metal") << 1 << 1.25 << 0.0 << true << false;
    // Rimless and groove take the rimless rough differential and the polishing tilt offset; the
    // other three take 1.25 and no tilt. Custom goes with plastic and metal in this, but unlike
    // them it is not a full rim.
    QTest::newRow("rimless") << 2 << 2.5 << 4.0 << false << false;
    QTest::newRow("groove") << 3 << 2.5 << 4.0 << false << false;
    QTest::newRow("custom") << 4 << 1.25 << 0.0 << false << true;
}

void JobCycleInputTest::frameTypes() {
    QFETCH(int, frame);
    QFETCH(double, roughDifferential);
    QFETCH(double, tiltOffset);
    QFETCH(bool, fullRim);
    QFETCH(bool, customInUse);
    CatalogueScreen s;
    NSetup::Program().RoughDifferential = 1.25f;
    NSetup::Program().RoughDifferentialRimless = 2.5f;
    NSetup::Program().PolishingTiltOffset = 4.0f;
    gJob->SetFrameType(frame);
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(static_cast<double>(p.GetRoughDifferential()), roughDifferential);
    QCOMPARE(p.GetPolishingTiltOffset(), tiltOffset);
    QCOMPARE(p.IsFullRimFrame(), fullRim);
    QCOMPARE(s.Finished()->GetCustomFrame()->IsEnabled(), customInUse);
}

void JobCycleInputTest::blockSize_data() {
    QTest::addColumn<bool>("large");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // The check box decides the size of the rectangle that the probe has to respect: 57 by 32 for
    // a large block, 34 by 30 otherwise.
    QTest::newRow("large block") << true << 57.0 << 32.0;
    QTest::newRow("standard block") << false << 34.0 << 30.0;
}

void JobCycleInputTest::blockSize() {
    QFETCH(bool, large);
    QFETCH(double, width);
    QFETCH(double, height);
    CatalogueScreen s;
    auto* box = qobject_cast<QCheckBox*>(s.Form().FindControl("LargeBlockCheckBox"));
    QVERIFY(box != nullptr);
    auto* item = dynamic_cast<CCheckEditItem*>(s.Form().FindItem("CHK_LARGE_BLOCK"));
    QVERIFY(item != nullptr);
    item->SetChecked(large ? 1 : 0);
    // Checking the item changes the item; storing it passes the value on to the cycle input, where
    // the next check reads it before the record is filled.
    item->StoreValue();
    QCOMPARE(s.Form().CycleInput().GetLargeBlock(), large);
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(p.GetProbeRectangleWidth(), width);
    QCOMPARE(p.GetProbeRectangleHeight(), height);
}

void JobCycleInputTest::chucks_data() {
    QTest::addColumn<bool>("thick");
    QTest::addColumn<bool>("ar");
    QTest::addColumn<float>("rough");
    QTest::addColumn<float>("finish");
    QTest::newRow("plain") << false << false << 10.0f << 11.0f;
    QTest::newRow("AR") << false << true << 14.0f << 15.0f;
    QTest::newRow("thick") << true << false << 18.0f << 19.0f;
    // With both flags set the thick pair is used, 18 and 19, and the AR pair 14 and 15 is ignored.
    // Rough and finish differ in each pair, so a swap would show as well.
    QTest::newRow("thick wins over AR") << true << true << 18.0f << 19.0f;
}

void JobCycleInputTest::chucks() {
    QFETCH(bool, thick);
    QFETCH(bool, ar);
    QFETCH(float, rough);
    QFETCH(float, finish);
    CatalogueScreen s;
    // Catalogue number 1 is the material of the demo job's eye, index 0.
    NMaterial* m = s.tools->GetMaterials()->FindMaterial(1);
    m->mRoughChuck.SetValue(10);
    m->mFinishChuck.SetValue(11);
    m->mARRoughChuck.SetValue(14);
    m->mARFinishChuck.SetValue(15);
    m->mThickRoughChuck.SetValue(18);
    m->mThickFinishChuck.SetValue(19);
    s.Edge()->SetThick(thick ? 1 : 0);
    s.Edge()->SetAntiReflective(ar ? 1 : 0);
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(p.GetRoughChuck(), rough);
    QCOMPARE(p.GetFinishChuck(), finish);
}

void JobCycleInputTest::probeBlankOffset_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("diameter");
    QTest::addColumn<bool>("dx");
    QTest::addColumn<bool>("dy");
    QTest::addColumn<bool>("boxValues");  // all four of FBOCIN, FBOCUP, BCOCIN, BCOCUP
    QTest::addColumn<bool>("expected");
    QTest::newRow("everything known") << 1 << true << true << true << false << false;
    // Dy is unknown and the box values cannot replace it, so the blank's offset is not known and
    // has to be probed. In the next row the four box values stand in for the missing Dy, and no
    // probing is asked for.
    QTest::newRow("Dy and a box value missing") << 1 << true << true << false << false << true;
    QTest::newRow("Dy missing, box values known") << 1 << true << true << false << true << false;
    // The diameter has no substitute: without it the offset is probed although every other value
    // is known.
    QTest::newRow("no blank diameter") << 1 << false << true << true << true << true;
    QTest::newRow("setting off") << 0 << false << false << false << false << false;
}

void JobCycleInputTest::probeBlankOffset() {
    QFETCH(int, setting);
    QFETCH(bool, diameter);
    QFETCH(bool, dx);
    QFETCH(bool, dy);
    QFETCH(bool, boxValues);
    QFETCH(bool, expected);
    CatalogueScreen s;
    NSetup::Program().ProbeBlankOffset = setting;
    const double unset = NUtils::kUnsetReal;
    s.Eye()->GetBlankLens()->DiameterParam().SetValue(diameter ? 70.0 : unset);
    s.Finished()->DxParam().SetValue(dx ? 1.0 : unset);
    s.Finished()->DyParam().SetValue(dy ? 1.0 : unset);
    // The four box values are set or unset together. The rows do not cover a job that has just
    // some of them.
    const double box = boxValues ? 2.0 : unset;
    s.Finished()->SetFbocin(box);
    s.Finished()->SetFbocup(box);
    s.Finished()->SetBcocin(box);
    s.Finished()->SetBcocup(box);
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(p.GetUseProbeBlankOffset(), expected);
}

void JobCycleInputTest::lensRulesRebuilt_data() {
    QTest::addColumn<bool>("recut");
    QTest::addColumn<bool>("previousJob");
    QTest::addColumn<bool>("expected");
    QTest::newRow("new job") << false << false << true;
    QTest::newRow("recut") << true << false << false;
    // A recut normally keeps the rules its lens was made with. Loading it from a previous-job file
    // lifts that, the same exception as for the cutter bevel data.
    QTest::newRow("recut from a previous-job file") << true << true << true;
}

void JobCycleInputTest::lensRulesRebuilt() {
    QFETCH(bool, recut);
    QFETCH(bool, previousJob);
    QFETCH(bool, expected);
    CatalogueScreen s;
    s.Eye()->SetRecut(recut);
    s.Form().CycleInput().SetPreviousJobLoaded(previousJob);
    QCOMPARE(s.Form().CycleInput().MayRebuildLensRules(), expected);
    // The limits and adjustments are written either way.
    NSetup::Program().BevelFrontMinDist = 0.875f;
    // Both settings differ from what the lens had, so the checks show that a recut, too, gets
    // today's limit and shelf adjustment.
    NSetup::Program().ShelfAdj = 0.5f;
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(s.Finished()->GetFrontBevelLimit(), 0.875);
    QCOMPARE(s.Finished()->GetShelfOffset(), 0.5);
}

void JobCycleInputTest::missingMaterialLeavesTheInputIncomplete() {
    CatalogueScreen s;
    // Two ways to have no material: index 5, which would be catalogue number 6 where there are
    // two, and no index at all. The material and its tool parameters must then be null, and anyone
    // reading them has to ask IsComplete first.
    for (int32_t material : {5, kUnset}) {
        s.Eye()->SetMaterial(material);
        NCycleParams p;
        s.Form().CycleInput().FillCycleInput(p);
        QVERIFY2(!p.IsComplete(), "a material the catalogue lacks leaves the input incomplete");
        QVERIFY(p.GetMaterial() == nullptr);
        QVERIFY(p.GetMaterialParams(1) == nullptr);
        // Everything else is filled.
        QCOMPARE(p.mActiveEyeCode, int32_t{'R'});
        QVERIFY(!p.mJobFile.empty());
    }
    // The limits check refuses the start on the material field.
    TJobForm::TSideFrame frame = TJobForm::TSideFrame::None;
    CTextItem* item = nullptr;
    // The call returns false when a field is lacking and hands that field back through the second
    // argument. The eye still has the unset material from the last round of the loop.
    QVERIFY(!s.Form().Limits().FindMissingJobField(frame, item));
    QCOMPARE(item, static_cast<CTextItem*>(s.Form().Fields().mMaterialItem));
}

void JobCycleInputTest::jobFile_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");  // empty: no file, the input is incomplete
    QTest::newRow("plain number") << "123456"
                                  << "./previousjobs/123456.xml";
    // Separators and certain dots become a percent sign with their hexadecimal code: "/" is %2F
    // and "." is %2E. A dot is replaced at the start of the name or right after another dot. So
    // the first ".." turns into %2E%2E, but the second, which follows a slash, into .%2E, and no
    // ".." remains.
    QTest::newRow("climbing out") << "../../etc/passwd"
                                  << "./previousjobs/%2E%2E%2F.%2E%2Fetc%2Fpasswd.xml";
    QTest::newRow("absolute path") << "/tmp/x"
                                   << "./previousjobs/%2Ftmp%2Fx.xml";
    QTest::newRow("backslashes") << "..\\..\\boot"
                                 << "./previousjobs/%2E%2E%5C.%2E%5Cboot.xml";
    // Tab and line feed are replaced by the same scheme, as %09 and %0A, and the digits around
    // them stay.
    QTest::newRow("control characters") << "12\t3\n4"
                                        << "./previousjobs/12%093%0A4.xml";
    // A number made of dots alone gives no file name at all instead of an encoded one, just as an
    // empty number does.
    QTest::newRow("dots only") << ".."
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void JobCycleInputTest::jobFile() {
    QFETCH(QString, number);
    QFETCH(QString, expected);
    CatalogueScreen s;
    // The number is written straight into the job's buffer. The size passed includes the
    // terminating zero, and a longer text would be cut.
    std::snprintf(gJob->GetNumberBuffer(), NJob::GetNumberLength() + 1, "%s",
                  number.toStdString().c_str());
    std::snprintf(NSetup::Program().PreviousJobsFolder, sizeof NSetup::Program().PreviousJobsFolder,
                  "%s", "./previousjobs");
    NCycleParams p;
    s.Form().CycleInput().FillCycleInput(p);
    QCOMPARE(QString::fromStdString(p.mJobFile), expected);
    // Without a file name the input must not count as complete, even though the material is
    // present.
    QCOMPARE(p.IsComplete(), !expected.isEmpty());
    if (!expected.isEmpty()) {
        // The folder part is cut off first, because its own slash would otherwise trip the check
        // for separators.
        const std::string name = p.mJobFile.substr(std::string("./previousjobs/").size());
        QVERIFY2(name.find('/') == std::string::npos && name.find("..") == std::string::npos,
                 "the file stays in the previous-jobs folder");
    }
}

void JobCycleInputTest::blankCircles_data() {
    QTest::addColumn<double>("diameter");    // 0: not set
    QTest::addColumn<bool>("useBoxValues");  // decentration from BCOCIN/FBOCIN, not Dx/Dy
    QTest::addColumn<bool>("rightRecut");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("rightX");
    QTest::addColumn<double>("leftX");
    QTest::addColumn<double>("y");
    // Without a diameter the radius is 45. The centre lies opposite to the decentration: Dx 2 and
    // Dy 1 give (-2, -1) for the right eye. The left eye mirrors x, giving (2, -1), but not y.
    QTest::newRow("no diameter, Dx 2, Dy 1")
        << 0.0 << false << false << 45.0 << -2.0 << 2.0 << -1.0;
    QTest::newRow("diameter 70") << 70.0 << false << false << 35.0 << -2.0 << 2.0 << -1.0;
    // With Dx and Dy unset, the decentration is the difference of the box values: BCOCIN 4 less
    // FBOCIN 1 is 3, and BCOCUP 1.5 less FBOCUP 1 is 0.5. The radius is half of 65.
    QTest::newRow("from the box values") << 65.0 << true << false << 32.5 << -3.0 << 3.0 << -0.5;
    // The right blank keeps its earlier circle with x 0, while the left one is still placed at x
    // 2. The earlier circle already has y -1, so one y column serves both eyes.
    QTest::newRow("recut right eye kept") << 70.0 << false << true << 35.0 << 0.0 << 2.0 << -1.0;
}

void JobCycleInputTest::blankCircles() {
    QFETCH(double, diameter);
    QFETCH(bool, useBoxValues);
    QFETCH(bool, rightRecut);
    QFETCH(double, radius);
    QFETCH(double, rightX);
    QFETCH(double, leftX);
    QFETCH(double, y);
    CatalogueScreen s;
    const double unset = NUtils::kUnsetReal;
    for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
        NLens* f = eye->GetFinishedLens();
        eye->GetBlankLens()->DiameterParam().SetValue(diameter > 0.0 ? diameter : unset);
        f->DxParam().SetValue(useBoxValues ? unset : 2.0);
        f->DyParam().SetValue(useBoxValues ? unset : 1.0);
        f->SetBcocin(useBoxValues ? 4.0 : unset);
        f->SetFbocin(useBoxValues ? 1.0 : unset);
        f->SetBcocup(useBoxValues ? 1.5 : unset);
        f->SetFbocup(useBoxValues ? 1.0 : unset);
    }
    // A recut eye's blank keeps the circle it had: one of its own diameter about the origin.
    gJob->GetRightEye()->GetBlankLens()->GetEdge()->MakeCircle(70.0, 90.0, 0.0, -1.0);
    // The earlier circle is made in every row, but it survives just where this flag is set;
    // otherwise the placing replaces it.
    gJob->GetRightEye()->SetRecut(rightRecut);
    s.Form().CycleInput().PositionBlankEdges();
    const Circle r = CircleOf(*gJob->GetRightEye()->GetBlankLens()->GetEdge());
    const Circle l = CircleOf(*gJob->GetLeftEye()->GetBlankLens()->GetEdge());
    QCOMPARE(r.points, 400u);
    QCOMPARE(l.points, 400u);
    // The centre is a mean of 400 rounded points, so it is compared within 1e-9 and not for
    // equality.
    QVERIFY2(std::abs(r.x - rightX) < 1e-9 && std::abs(r.y - y) < 1e-9,
             qPrintable(QStringLiteral("right centre (%1, %2)").arg(r.x).arg(r.y)));
    QVERIFY2(std::abs(l.x - leftX) < 1e-9 && std::abs(l.y - y) < 1e-9,
             qPrintable(QStringLiteral("left centre (%1, %2)").arg(l.x).arg(l.y)));
    QVERIFY(std::abs(l.radius - radius) < 1e-9);
    QVERIFY(std::abs(r.radius - (rightRecut ? 35.0 : radius)) < 1e-9);
}

void JobCycleInputTest::editingDxPlacesTheBlanks() {
    CatalogueScreen s;
    for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
        // Both eyes start from the same decentration of 0, and equal values are linked below. The
        // left eye staying at 0.0 afterwards then proves that Dx is not carried across by the
        // link.
        eye->GetFinishedLens()->DxParam().SetValue(0.0);
        eye->GetFinishedLens()->DyParam().SetValue(0.0);
    }
    s.Form().Fields().LoadAllItems();
    s.Form().Fields().LinkEqualEyeValues();
    // The side frame with the Dx field is shown before the field is focused, and the check after
    // it makes sure that the focus arrived. Otherwise the keys below would go to another field.
    s.Form().ShowSideFrame(TJobForm::TSideFrame::Generator);
    s.Form().FocusItem(s.Form().Fields().mDxItem);
    QCOMPARE(s.Form().GetCurrentItem(), static_cast<CTextItem*>(s.Form().Fields().mDxItem));
    for (char key : {'3', '0', '0', '\r'}) {  // two decimals: 3.00, then Enter
        s.screen.Key(static_cast<uint16_t>(key));
    }
    QCOMPARE(gJob->GetRightEye()->GetFinishedLens()->GetDx(), 3.0);
    QCOMPARE(gJob->GetLeftEye()->GetFinishedLens()->GetDx(), 0.0);  // Dx is per eye
    // Nothing here calls PositionBlankEdges: finishing the edit must do it. With Dx 3 the right
    // blank goes to x -3, and the left stays at 0.
    const Circle r = CircleOf(*gJob->GetRightEye()->GetBlankLens()->GetEdge());
    const Circle l = CircleOf(*gJob->GetLeftEye()->GetBlankLens()->GetEdge());
    QVERIFY2(std::abs(r.x + 3.0) < 1e-9 && std::abs(l.x) < 1e-9,
             "the right blank moves against its decentration");
    // The radius is half the blank's diameter, 35 for 70, and not the 45 used when no diameter is
    // set.
    QVERIFY(std::abs(r.radius - 35.0) < 1e-9);
}

// Both classes are declared with Q_OBJECT in a source file and not in a header, so the moc output
// is included at the end, after their declarations.
TARVO_QT_TEST(JobToolChoiceTest)
TARVO_QT_TEST(JobCycleInputTest)

#include "JobToolChoiceTest.moc"
