// The Drilling page's rows of the material cycle page: entry, exit, drill and widening, with
// the drill pullback, widening pullback and widening direction choices.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Material/MaterialCyclePage.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "src/materials/NMaterialSettings.h"
#include "src/utils/setup/NParam.h"

namespace NMaterialPages {

namespace {

using NSettingRows::TKind;

// Each choice holds its translation key, its English text and the integer it stands for. That
// integer is what the record's parameter receives, so the entries may be reordered on screen but
// their numbers may not change without changing the meaning of stored records. Here Clockwise is 1
// although it comes first.
constexpr NSettingRows::TChoice kWideningDirections[] = {
    {"LST_DRILL_WIDENING_DIRECTION_CW", "Clockwise", 1},
    {"LST_DRILL_WIDENING_DIRECTION_CCW", "Counter Clockwise", 0}};
// Kept apart from the drill pullback choices because the keys differ, which lets the two lists be
// translated separately even though their texts and numbers are the same.
constexpr NSettingRows::TChoice kWideningPullbacks[] = {
    {"LST_DRILL_WIDENING_PULLBACK_YES", "Yes", 1}, {"LST_DRILL_WIDENING_PULLBACK_NO", "No", 0}};
constexpr NSettingRows::TChoice kDrillPullbacks[] = {{"LST_DRILL_PULLBACK_YES", "Yes", 1},
                                                     {"LST_DRILL_PULLBACK_NO", "No", 0}};

// Numbered and placed as the cycle rows are. The drill pullback speed's edit ends at 15, where
// its parameter's valid range ends.
const NSettingRows::TSettingRow kDrillRowTable[] = {
    {.labelKey = "LBL_ENTRY_SAFETY_DISTANCE",
     .label = "Safety Distance (mm)",
     .labelControl = "EntrySafetyLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_ENTRY_SAFETY",
     .control = "MaterialEntrySafety",
     .parameter = "StartDistance",
     .copy = 8,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_ENTRY_SAFETY_DISTANCE",
     .hint = "Entry Safety Distance.",
     .helpKey = "HLP_ENTRY_SAFETY_DISTANCE",
     .helpTitle = "Safety Distance Entry (mm)",
     .help = "Specifies the offset between the Start Point and the lens back surface. The valid "
             "range is: "
             "XXX-XXX",
     .place = {.page = kEntryGroup, .slot = 0}},
    {.labelKey = "LBL_ENTRY_TOTAL_DISTANCE",
     .label = "Total Distance (mm)",
     .labelControl = "EntryTotalLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_ENTRY_TOTAL",
     .control = "MaterialEntryTotal",
     .parameter = "EntryDistance",
     .copy = 9,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_ENTRY_TOTAL_DISTANCE",
     .hint = "Entry Total Distance.",
     .helpKey = "HLP_ENTRY_TOTAL_DISTANCE",
     .helpTitle = "Entry Total Distance (mm)",
     .help = "Specifies the Entry Point as the distance from the Start Point. At the entry point, "
             "the tool "
             "is being safely engaged into the lens. The valid range is XXX-XXX ",
     .place = {.page = kEntryGroup, .slot = 1}},
    {.labelKey = "LBL_ENTRY_TOOL_RPM",
     .label = "Tool RPM",
     .labelControl = "EntryToolRPMLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_ENTRY_TOOL_RPM",
     .control = "MaterialEntryToolRPM",
     .parameter = "EntryRPM",
     .copy = 10,
     .decimals = 0,
     .minimum = 5,
     .maximum = 30,
     .hintKey = "HNT_ENTRY_TOOL_RPM",
     .hint = "Entry Tool RPM.",
     .helpKey = "HLP_ENTRY_TOOL_RPM",
     .helpTitle = "Tool RPM Entry",
     .help =
         "Specifies the Rotational Speed of the Tool between the Start Point and Entry Point. The "
         "valid range is: XXX-XXX",
     .place = {.page = kEntryGroup, .slot = 2}},
    {.labelKey = "LBL_ENTRY_SPEED",
     .label = "Speed (mm/sec)",
     .labelControl = "EntrySpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_ENTRY_SPEED",
     .control = "MaterialEntrySpeed",
     .parameter = "EntrySpeed",
     .copy = 11,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_ENTRY_SPEED",
     .hint = "Entry Speed.",
     .helpKey = "HLP_ENTRY_SPEED",
     .helpTitle = "Entry Speed (mm/sec)",
     .help = "Specifies the Speed applied between the Start Point and the Entry Point. The valid "
             "range is: "
             "XXX-XXX",
     .place = {.page = kEntryGroup, .slot = 3}},
    {.labelKey = "LBL_EXIT_SAFETY_DISTANCE",
     .label = "Safety Distance (mm)",
     .labelControl = "ExitSafetyLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_EXIT_SAFETY",
     .control = "MaterialExitSafety",
     .parameter = "PunchThruDistance",
     .copy = 12,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_EXIT_SAFETY_DISTANCE",
     .hint = "Exit Safety Distance.",
     .helpKey = "HLP_EXIT_SAFETY_DISTANCE",
     .helpTitle = "Safety Distance Exit (mm)",
     .help = "Specifies the offset between the End Point and the lens front surface. The valid "
             "range is: "
             "XXX-XXX",
     .place = {.page = kExitGroup, .slot = 0}},
    {.labelKey = "LBL_EXIT_TOTAL_DISTANCE",
     .label = "Total Distance (mm)",
     .labelControl = "ExitTotalLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_EXIT_TOTAL",
     .control = "MaterialExitTotal",
     .parameter = "ExitDistance",
     .copy = 13,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_EXIT_TOTAL_DISTANCE",
     .hint = "Exit Total Distance.",
     .helpKey = "HLP_EXIT_TOTAL_DISTANCE",
     .helpTitle = "Exit Total Distance (mm)",
     .help = "Specifies the Exit Point as the distance from the End Point. At the Exit Point, the "
             "tool is "
             "punching through the lens. The valid range is XXX-XXX ",
     .place = {.page = kExitGroup, .slot = 1}},
    {.labelKey = "LBL_EXIT_TOOL_RPM",
     .label = "Tool RPM",
     .labelControl = "ExitToolRPMLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_EXIT_TOOL_RPM",
     .control = "MaterialExitToolRPM",
     .parameter = "ExitRPM",
     .copy = 14,
     .decimals = 0,
     .minimum = 5,
     .maximum = 30,
     .hintKey = "HNT_EXIT_TOOL_RPM",
     .hint = "Exit Tool RPM.",
     .helpKey = "HLP_EXIT_TOOL_RPM",
     .helpTitle = "Tool RPM Exit",
     .help = "Specifies the Rotational Speed of the Tool between the Exit Point and End Point. The "
             "valid "
             "range is: XXX-XXX",
     .place = {.page = kExitGroup, .slot = 2}},
    {.labelKey = "LBL_EXIT_SPEED",
     .label = "Speed (mm/sec)",
     .labelControl = "ExitSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_EXIT_SPEED",
     .control = "MaterialExitSpeed",
     .parameter = "ExitSpeed",
     .copy = 15,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_EXIT_SPEED",
     .hint = "Exit Speed.",
     .helpKey = "HLP_EXIT_SPEED",
     .helpTitle = "Exit Speed (mm/sec)",
     .help = "Specifies the Speed applied between the Exit Point and the End Point. The valid "
             "range is: "
             "XXX-XXX",
     .place = {.page = kExitGroup, .slot = 3}},
    {.labelKey = "LBL_DRILL_WIDENING_SLOT_SPEED",
     .label = "Slot Entry Speed (mm/sec)",
     .labelControl = "WideningSlotEntrySpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_SLOT_SPEED",
     .control = "MaterialWideningSlotEntrySpeed",
     .parameter = "SlotEntrySpeed",
     .copy = 16,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_WIDENING_SLOT_SPEED",
     .hint = "Widening Slot Speed.",
     .helpKey = "HLP_WIDENING_SLOT_SPEED",
     .helpTitle = "Slot Entry Speed (mm/sec)",
     .help = "Specifies the Speed applied for the first cut on slots. At this point, tool is fully "
             "surrounded by lens material. The valid range is: XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 0}},
    {.labelKey = "LBL_DRILL_WIDENING_DIRECTION",
     .label = "Direction",
     .labelControl = "WideningDirectionLabel",
     .kind = TKind::List,
     .key = "LST_DRILL_WIDENING_DIRECTION",
     .control = "MaterialWideningDirection",
     .parameter = "MillingType",
     .copy = 17,
     .choices = kWideningDirections,
     .hintKey = "HNT_WIDENING_DIRECTION",
     .hint = "Widening Direction.",
     .helpKey = "HLP_WIDENING_DIRECTION",
     .helpTitle = "Widening Direction",
     .help =
         "Specifies the lens rotation relative to the tool as Clockwise (CW), or Counter Clockwise "
         "(CCW) when widening a hole or slot",
     .place = {.page = kDrillWideningGroup, .slot = 1}},
    {.labelKey = "LBL_DRILL_WIDENING_FEED",
     .label = "Feed (% Diameter)",
     .labelControl = "FeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_DRILL_WIDENING_FEED",
     .control = "MaterialFeed",
     .parameter = "WideFeed",
     .copy = 18,
     .decimals = 2,
     .minimum = 0,
     .maximum = 500,
     .hintKey = "HNT_DRILL_WIDENING_FEED",
     .hint = "Widening Feed.",
     .helpKey = "HLP_DRILL_WIDENING_FEED",
     .helpTitle = "Widening Feed (% Diameter)",
     .help =
         "Specifies the maximum amount of material to be removed per revolution of the lens during "
         "widening. Number is  radial.  The valid range is: XXX-XXX ",
     .place = {.page = kDrillWideningGroup, .slot = 2}},
    {.labelKey = "LBL_DRILL_WIDENING_SPEED",
     .label = "Speed (mm/sec)",
     .labelControl = "WideningSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_SPEED",
     .control = "MaterialWideningSpeed",
     .parameter = "WideSpeed",
     .copy = 19,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_WIDENING_SPEED",
     .hint = "Widening Speed.",
     .helpKey = "HLP_WIDENING_SPEED",
     .helpTitle = "Widening Speed (mm/sec)",
     .help = "Specifies the speed for the widening motion. The valid range is XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 3}},
    {.labelKey = "LBL_DRILL_WIDENING_SKIM_CUT_TAKE_OFF",
     .label = "Skim Cut Take Off X (mm)",
     .labelControl = "WideningSkimCutTakeOffLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_SKIM_CUT_TAKE_OFF",
     .control = "MaterialWideningSkimCutTakeOff",
     .parameter = "SmoothingOffset",
     .copy = 20,
     .decimals = 2,
     .minimum = 0,
     .maximum = 30,
     .hintKey = "HNT_WIDENING_SKIM_CUT_TAKE_OFF",
     .hint = "Widening Skim Cut Take Off.",
     .helpKey = "HLP_WIDENING_SKIM_CUT_TAKE_OFF",
     .helpTitle = "Widening Skim Cut Take Off X (mm)",
     .help = "Specifies the amount of Material that will be removed during the Skim Cut. Number is "
             "radial. "
             "The valid range is: XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 4}},
    {.labelKey = "LBL_DRILL_WIDENING_SKIM_CUT_SPEED",
     .label = "Skim Cut Speed (mm/sec)",
     .labelControl = "WideningSkimCutSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_SKIM_CUT_SPEED",
     .control = "MaterialWideningSkimCutSpeed",
     .parameter = "SmoothingSpeed",
     .copy = 21,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_WIDENING_SKIM_CUT_SPEED",
     .hint = "Widening Skim Cut Speed.",
     .helpKey = "HLP_WIDENING_SKIM_CUT_SPEED",
     .helpTitle = "Widening Skim Cut Speed (mm/sec)",
     .help = "Specifies the amount of Material that will be removed during the Skim Cut. Number is "
             "radial. "
             "The valid range is: XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 5}},
    {.labelKey = "LBL_DRILL_WIDENING_PULLBACK",
     .label = "Pullback",
     .labelControl = "WideningPullbackLabel",
     .kind = TKind::List,
     .key = "LST_DRILL_WIDENING_PULLBACK",
     .control = "MaterialWideningPullback",
     .parameter = "WidePullback",
     .copy = 22,
     .choices = kWideningPullbacks,
     .hintKey = "HNT_WIDENING_PULLBACK",
     .hint = "Widening Pullback.",
     .helpKey = "HLP_WIDENING_PULLBACK",
     .helpTitle = "Widening Pullback",
     .help =
         "Specifies if the tool is pecking at the lens during during sloting / widening of holes.",
     .place = {.page = kDrillWideningGroup, .slot = 6}},
    {.labelKey = "LBL_DRILL_WIDENING_BITE_DEPTH",
     .label = "Bite Depth (% Diameter)",
     .labelControl = "WideningBiteDepthLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_BITE_DEPTH",
     .control = "MaterialWideningBiteDepth",
     .parameter = "WidePullbackDistance",
     .copy = 23,
     .decimals = 2,
     .minimum = 0,
     .maximum = 500,
     .hintKey = "HNT_WIDENING_BITE_DEPTH",
     .hint = "Widening Bite Depth.",
     .helpKey = "HLP_WIDENING_BITE_DEPTH",
     .helpTitle = "Widening Bite Depth (% Diameter)",
     .help =
         "Specifies the depth of cut per widening revolution before reversing direction as a % of "
         "drill diameter.If the specified Depth is less than the lens thickness, then multiple "
         "bites "
         "will be necessary to penetrate the lens.  The valid range is: XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 7}},
    {.labelKey = "LBL_DRILL_WIDENING_PULLBACK_SPEED",
     .label = "Pullback Speed (mm/sec)",
     .labelControl = "WideningPullbackSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_PULLBACK_SPEED",
     .control = "MaterialWideningPullbackSpeed",
     .parameter = "WidePullbackSpeed",
     .copy = 24,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_WIDENING_PULLBACK_SPEED",
     .hint = "Widening Pullback Speed.",
     .helpKey = "HLP_WIDENING_PULLBACK_SPEED",
     .helpTitle = "Widening Pullback Speed (mm/sec)",
     .help = "Specifies the speed for the pullback motion. The valid range is XXX-XXX",
     .place = {.page = kDrillWideningGroup, .slot = 8}},
    {.labelKey = "LBL_DRILL_TOOL_RPM",
     .label = "Tool RPM",
     .labelControl = "DrillToolRPMLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_DRILL_TOOL_RPM",
     .control = "MaterialDrillToolRPM",
     .parameter = "DrillRPM",
     .copy = 25,
     .decimals = 0,
     .minimum = 5,
     .maximum = 30,
     .hintKey = "HNT_DRILL_TOOL_RPM",
     .hint = "Tool RPM.",
     .helpKey = "HLP_DRILL_TOOL_RPM",
     .helpTitle = "Tool RPM Drill",
     .help = "Specifies the Rotational Speed of the Tool between the Entry Point and Exit Point. "
             "The valid "
             "range is: XXX-XXX",
     .place = {.page = kDrillGroup, .slot = 0}},
    {.labelKey = "LBL_DRILL_SPEED",
     .label = "Speed(mm/sec)",
     .labelControl = "DrillSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_DRILL_SPEED",
     .control = "MaterialDrillSpeed",
     .parameter = "DrillSpeed",
     .copy = 26,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_DRILL_SPEED",
     .hint = "Speed.",
     .helpKey = "HLP_DRILL_SPEED",
     .helpTitle = "Drill Speed",
     .help = "Specifies the Speed applied between the Entry Point and the Exit Point. The valid "
             "range is: "
             "XXX-XXX",
     .place = {.page = kDrillGroup, .slot = 1}},
    {.labelKey = "LBL_DRILL_PULLBACK",
     .label = "Pullback",
     .labelControl = "DrillPullbackLabel",
     .kind = TKind::List,
     .key = "LST_DRILL_PULLBACK",
     .control = "MaterialDrillPullback",
     .parameter = "Pullback",
     .copy = 27,
     .choices = kDrillPullbacks,
     .hintKey = "HNT_DRILL_PULLBACK",
     .hint = "Pullback.",
     .helpKey = "HLP_DRILL_PULLBACK",
     .helpTitle = "Pullback",
     .help = "Specifies if the tool is pecking at the lens during drilling. ",
     .place = {.page = kDrillGroup, .slot = 2}},
    {.labelKey = "LBL_DRILL_BITE_DEPTH",
     .label = "Bite Depth (mm)",
     .labelControl = "DrillBiteDepthLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_DRILL_BITE_DEPTH",
     .control = "MaterialDrillBiteDepth",
     .parameter = "PullbackDistance",
     .copy = 28,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_DRILL_BITE_DEPTH",
     .hint = "Bite Depth.",
     .helpKey = "HLP_DRILL_BITE_DEPTH",
     .helpTitle = "Bite Depth (mm)",
     .help = "Depth to bite into the lens before reversing direction.  If the specified Depth is "
             "less than "
             "the lens thickness, then multiple bites will be necessary to penetrate the lens.  "
             "The valid "
             "range is: XXX-XXX",
     .place = {.page = kDrillGroup, .slot = 3}},
    {.labelKey = "LBL_DRILL_PULLBACK_SPEED",
     .label = "Pullback Speed(mm/sec)",
     .labelControl = "DrillPullbackSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_DRILL_PULLBACK_SPEED",
     .control = "MaterialDrillPullbackSpeed",
     .parameter = "PullbackSpeed",
     .copy = 29,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_DRILL_PULLBACK_SPEED",
     .hint = "Pullback Speed.",
     .helpKey = "HLP_DRILL_PULLBACK_SPEED",
     .helpTitle = "Pullback Speed Drill (mm/sec)",
     .help = "Specifies the speed for the pullback motion. The valid range is XXX-XXX",
     .place = {.page = kDrillGroup, .slot = 4}},
};

}  // namespace

// The span points at a table that lives as long as the program, so callers may keep it. The order
// of the rows matters: a row's position is the index into the frame's labels, edits, items,
// numbers and shown texts. There are 22 rows, three of them lists: widening direction at 9,
// widening pullback at 14 and drill pullback at 19. The lists are also counted on their own as 0,
// 1 and 2, in that order.
std::span<const NSettingRows::TSettingRow> DrillRows() {
    return kDrillRowTable;
}

}  // namespace NMaterialPages

namespace {

// Places a row's label in the room left of its edit. In a box 400 wide the edit takes 158, so the
// label is 226 wide and ends at 232, four pixels before the edit starts at 236. The box must
// already have its final width, since nothing here moves the row if the box is resized later.
QRect DrillLabelPlace(const QWidget* box, int top) {
    // A box of exactly 350 still gets the narrow edit. In one 300 wide the edit takes 132 and the
    // label 152.
    const int edit = box->width() > 350 ? 158 : 132;
    return QRect(6, top, box->width() - edit - 16, 27);
}
QRect DrillEditPlace(const QWidget* box, int top) {
    // Has to be the same split as in DrillLabelPlace. If one function took 158 and the other 132
    // for the same box, label and edit would overlap by 22 pixels or stand 30 apart. The edit ends
    // 6 pixels before the right side of the box.
    const int edit = box->width() > 350 ? 158 : 132;
    return QRect(box->width() - edit - 6, top, edit, 27);
}

}  // namespace

// Creates the widgets, hints and help boxes of the drill rows and sizes the per-row stores. It
// must run before BuildDrillItems, which reads what is stored here, and after the group boxes
// exist and have their widths. It is meant for a single call: the containers are appended to, so a
// second call would add another set of rows and the positions would no longer match the table.
void TMaterialCycleFrame::BuildDrillRows(TStatusBar* status) {
    using NSettingRows::TSettingRow;
    const auto rows = NMaterialPages::DrillRows();
    for (const TSettingRow& row : rows) {
        // The hint line and help box of a row are made together and stored twice as plain
        // pointers: in mHelpItems with the frame's other help texts, and as a pair in mDrillHelp,
        // where the row's position finds them again. Both containers name the same objects, so
        // only one of them may be used to delete them.
        auto* line = new CHintLine(row.hintKey, status);
        line->SetText(QString::fromUtf8(row.hint));
        auto* help = new CHelpBox(row.helpKey);
        help->SetTexts(QString::fromUtf8(row.helpTitle), QString::fromUtf8(row.help));
        mHelpItems.push_back(line);
        mHelpItems.push_back(help);
        // Hint line first, help box second: BuildDrillItems casts the two back to their types by
        // this order, with no check at run time.
        mDrillHelp.emplace_back(line, help);
    }
    // Counts list rows only, while the row's position counts all rows. BuildDrillItems,
    // ShowDrillRows and StoreDrillRows keep the same second counter, and the four must advance it
    // alike for a list to find its own group and value.
    size_t list = 0;
    for (const TSettingRow& row : rows) {
        // In this table the page field holds a group box number such as kEntryGroup, so it serves
        // directly as the index into mGroupBoxes. The box must exist by now.
        QGroupBox* box = mGroupBoxes[row.place.page];
        // Rows are 27 high and stand 28 apart, which leaves one pixel between them. Slot 0 starts
        // at 18; slot 8, the last widening row, starts at 242 and ends at 269, so that box has to
        // be at least that tall.
        const int top = 18 + 28 * row.place.slot;
        auto* label = new QLabel(QString::fromUtf8(row.label), box);
        label->setObjectName(row.labelControl);
        label->setGeometry(DrillLabelPlace(box, top));
        mLabelItems.push_back(new CLabelItem(row.labelKey, label));
        // A list row gets a line edit too, not a combo box. That gives each row exactly one entry
        // in mDrillEdits and keeps its positions equal to those of the table.
        auto* edit = new QLineEdit(box);
        edit->setObjectName(row.control);
        edit->setGeometry(DrillEditPlace(box, top));
        edit->setAlignment(Qt::AlignRight);
        mControls.push_back(edit);
        mDrillLabels.push_back(label);
        mDrillEdits.push_back(edit);
        if (row.kind == NSettingRows::TKind::List) {
            // The group is owned by mGroups, and mDrillGroups keeps a plain pointer to it. When
            // mGroups grows, the unique_ptr objects move but the groups stay where they are, so
            // the pointers remain valid. mDrillGroups is filled by index, not appended to, so it
            // needs a slot for each list row in the table; a fourth list row would need a fourth
            // slot.
            mGroups.push_back(std::make_unique<CListGroup>());
            mDrillGroups[list++] = mGroups.back().get();
            for (const NSettingRows::TChoice& choice : row.choices) {
                // The entries are tied to the row's group and edit, and carry the number that the
                // choice stands for. They go into mLabelItems beside the row labels.
                mLabelItems.push_back(new CListEntry(choice.key, QString::fromUtf8(choice.text),
                                                     choice.value, mGroups.back().get(), edit));
            }
        }
    }
    // All three stores get one slot per row, list rows included, so that one index serves them
    // all; the slots of the list rows are simply not used. The sizes must be final here, because
    // BuildDrillItems hands out addresses inside mDrillNumbers and mDrillRefs, and a later growth
    // of either would leave the items pointing at freed memory.
    mDrillNumbers.assign(rows.size(), 0.0);
    mDrillRefs.resize(rows.size());
    mDrillShown.resize(rows.size());
}

// Makes one edit item per row, a list item or a number item by the row's kind, and ties it to the
// frame's own storage. ShowDrillRows and StoreDrillRows later cast the items back by testing the
// same kind, so the choice made here must agree with theirs.
void TMaterialCycleFrame::BuildDrillItems() {
    const auto rows = NMaterialPages::DrillRows();
    size_t list = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* hint = static_cast<CHintLine*>(mDrillHelp[i].first);
        auto* help = static_cast<CHelpBox*>(mDrillHelp[i].second);
        CTextItem* item = nullptr;
        if (rows[i].kind == NSettingRows::TKind::List) {
            // The item gets the address of this list's slot in mDrillListValues, and
            // StoreDrillRows reads the current choice from there. The frame must therefore outlive
            // the item, for this address as well as for the captured this.
            item = new CListEditItem(rows[i].key, mDrillEdits[i], &mDrillListValues[list],
                                     mDrillGroups[list], hint, help, [this](QWidget*, uint16_t) {
                                         // Tested when the choice changes, not when the item is
                                         // built, so the callback may be set after this call or
                                         // left empty.
                                         if (mListChanged) {
                                             mListChanged();
                                         }
                                     });
            ++list;
        } else {
            // The item reaches its number through two steps: it is given the address of
            // mDrillRefs[i], which points at mDrillNumbers[i]. The reference is set first, so the
            // item never sees a null one while it is being constructed.
            mDrillRefs[i] = &mDrillNumbers[i];
            item = new CDoubleEditItem(rows[i].key, mDrillEdits[i], &mDrillRefs[i], rows[i].minimum,
                                       rows[i].maximum, rows[i].decimals, hint, help);
        }
        // Exactly one item is appended per row, which is why mDrillItems[i] belongs to row i. The
        // same pointer also joins mEditItems, the frame's common list of edits.
        mDrillItems.push_back(item);
        mEditItems.push_back(item);
    }
}

// Loads the record's values into the rows and remembers what was shown, as the baseline against
// which StoreDrillRows detects changes. A parameter that is missing or of another type makes the
// dynamic_cast give null, and that row and its baseline stay as they were. The items must have
// been built before this is called.
void TMaterialCycleFrame::ShowDrillRows(NMaterialSettings& record) {
    const auto rows = NMaterialPages::DrillRows();
    size_t list = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        NParam* param = record.FindKey(rows[i].parameter);
        if (rows[i].kind == NSettingRows::TKind::List) {
            // List rows need an NIntParam and number rows an NDoubleParam. That includes the RPM
            // rows: they show no decimals but are still looked up as doubles.
            if (auto* value = dynamic_cast<NIntParam*>(param)) {
                mDrillListShown[list] = value->GetValue();
                static_cast<CListEditItem*>(mDrillItems[i])->SetValue(mDrillListShown[list]);
            }
            // Advances even when the parameter was not found. Otherwise, with MillingType missing,
            // the widening pullback would be loaded into slot 0, which belongs to the direction
            // list.
            ++list;
        } else if (auto* value = dynamic_cast<NDoubleParam*>(param)) {
            // The order counts: the number is put where the item's reference points, LoadValue
            // brings it into the edit, and only then is the text read back. The baseline is thus
            // the text as the item formats it, not the raw number.
            mDrillNumbers[i] = value->GetValue();
            mDrillItems[i]->LoadValue();
            mDrillShown[i] = mDrillEdits[i]->text();
        }
    }
}

// Writes back only the rows that differ from what was last shown or stored, so an untouched row
// leaves its parameter alone. A stored number with more digits than the edit displays therefore
// keeps them unless the operator changes the text.
void TMaterialCycleFrame::StoreDrillRows(NMaterialSettings& record) {
    const auto rows = NMaterialPages::DrillRows();
    size_t list = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        NParam* param = record.FindKey(rows[i].parameter);
        if (rows[i].kind == NSettingRows::TKind::List) {
            auto* value = dynamic_cast<NIntParam*>(param);
            // Compares numbers, not texts, so a caption that changes with the language does not
            // count as a new choice.
            if (value != nullptr && mDrillListValues[list] != mDrillListShown[list]) {
                value->SetValue(mDrillListValues[list]);
                // The stored choice becomes the new baseline, so storing again without a further
                // change writes nothing.
                mDrillListShown[list] = mDrillListValues[list];
            }
            ++list;
            // Keeps list rows away from the number part below, where their item would be cast to
            // the wrong class.
            continue;
        }
        auto* value = dynamic_cast<NDoubleParam*>(param);
        const auto* number = static_cast<CDoubleEditItem*>(mDrillItems[i]);
        // Three conditions must hold: the record has the parameter as a double, the text differs
        // from the baseline, and TakesEntry accepts the item's entry. If the entry is refused, the
        // parameter keeps its old value and the baseline is not moved, so the row still counts as
        // changed at the next store.
        if (value != nullptr && mDrillEdits[i]->text() != mDrillShown[i] &&
            NMaterialPages::TakesEntry(*number)) {
            // The value is taken from the item, while the baseline below is taken from the edit's
            // text. Text typed differently for the same number, such as 2.5 over a shown 2.50,
            // passes the comparison and writes the number again, which does no more than repeat
            // it.
            value->SetValue(number->GetValue());
            mDrillShown[i] = mDrillEdits[i]->text();
        }
    }
}
