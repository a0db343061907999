/*
 * Maps a tool's type and profile to the fixed layout its detail dialog is drawn with. The layouts
 * sit in one table that is built on first use and never changed afterwards. Selection picks a
 * class name by type and, for some types, by profile, then searches the table for that name and
 * hands out a pointer into it. The picture's path is put together separately from the chosen row,
 * so selecting a kind touches no file.
 */
#include <filesystem>

#include "UI/Shell/ToolPictures.h"
#include "UI/Tools/ToolDetailForm.h"
#include "src/materials/NTool.h"

namespace NToolDetailKinds {

namespace {

using TBoxes = std::vector<std::pair<const char*, QPoint>>;

// All eight parameters are of type QPoint, so two swapped arguments still compile and merely put
// the values in each other's places. Keep the calls in the table in exactly this order.
TBoxes Cutter(QPoint shaft, QPoint toBevel, QPoint front, QPoint bevel, QPoint rimless,
              QPoint frontWidth, QPoint backWidth, QPoint rimlessShelf) {
    return {{"ShaftDiameter", shaft}, {"CalibrationToBevel", toBevel}, {"FrontShelfRadius", front},
            {"BevelRadius", bevel},   {"RimlessShelfRadius", rimless}, {"FrontWidth", frontWidth},
            {"BackWidth", backWidth}, {"RimlessShelf", rimlessShelf}};
}

// The first eight points go to Cutter in the same order, and the two safety bevel boxes follow at
// the end of the list.
TBoxes Wheel(QPoint shaft, QPoint toBevel, QPoint front, QPoint bevel, QPoint rimless,
             QPoint frontWidth, QPoint backWidth, QPoint rimlessShelf, QPoint sbWidth,
             QPoint sbAngle) {
    TBoxes boxes =
        Cutter(shaft, toBevel, front, bevel, rimless, frontWidth, backWidth, rimlessShelf);
    boxes.push_back({"SafetyBevelWidth", sbWidth});
    boxes.push_back({"SafetyBevelAngle", sbAngle});
    return boxes;
}

// The rectangles are x, y, width and height: this one spans x 118 to 654 and y 6 to 300. The areas
// of all kinds with a drawing end at y 300, also the one that starts at y 8 with a height of 292.
const QRect kCutterArea(118, 6, 536, 294);
const QRect kPolishArea(152, 6, 504, 294);

}  // namespace

// The plain kind has to stay first, because For returns the front row for types it doesn't list.
// Box points use the same coordinates as the area and aren't offsets into it: the drill's shaft
// box at x 596 exceeds the area's width of 524, yet lies within its span of 133 to 657.
const std::vector<TToolDetailKind>& All() {
    // Being static and const, the rows keep their addresses until the program ends. The dialog
    // holds its kind by reference and depends on that.
    static const std::vector<TToolDetailKind> kinds = {
        {"TToolDetailForm", nullptr, nullptr, QRect(182, 6, 116, 113), {}},
        {"TToolCutterDetailForm", "09001", "Replaceable Cutter Assembly, 20mm", kCutterArea,
         Cutter({449, 175}, {150, 15}, {142, 116}, {237, 116}, {303, 116}, {136, 44}, {248, 44},
                {312, 14})},
        // Its rimless shelf radius one pixel further right, clear of the widened bevel radius.
        {"TTool11mmLongCutterDetailForm", "09015", "11mm Long Cutter", kCutterArea,
         Cutter({528, 183}, {192, 8}, {168, 126}, {318, 126}, {383, 126}, {205, 41}, {318, 41},
                {388, 8})},
        {"TToolSteepbend1CutterDetailForm", "09002", "Steep-Bend 1", kCutterArea,
         Cutter({473, 175}, {147, 11}, {144, 118}, {242, 118}, {328, 118}, {139, 42}, {245, 30},
                {312, 11})},
        {"TToolSteepbend2CutterDetailForm", "09003", "Steep-Bend 2", kCutterArea,
         Cutter({467, 182}, {157, 11}, {149, 126}, {239, 126}, {314, 126}, {149, 44}, {261, 35},
                {324, 11})},
        {"TToolShallowCutterDetailForm", "09004", "Shallow Bevel", kCutterArea,
         Cutter({505, 175}, {163, 8}, {158, 111}, {252, 111}, {344, 111}, {165, 36}, {262, 36},
                {346, 8})},
        {"TToolTBevelCutterDetailForm", "09013", "T-Bevel", kCutterArea,
         Cutter({466, 172}, {149, 8}, {134, 110}, {228, 110}, {307, 110}, {134, 36}, {252, 30},
                {316, 8})},
        {"TToolPolishDetailForm", "03001", "polish chamfer wheel, 20mm", kPolishArea,
         Wheel({419, 157}, {204, 10}, {223, 112}, {285, 112}, {366, 112}, {204, 270}, {306, 270},
               {310, 10}, {172, 39}, {152, 96})},
        {"TToolSteepbend2PolishDetailForm", "03103", "polish wheel, 20mm, Steep-bend2, SB.M",
         kPolishArea,
         Wheel({371, 149}, {180, 10}, {208, 112}, {264, 112}, {332, 96}, {180, 254}, {290, 273},
               {276, 8}, {216, 43}, {136, 96})},
        {"TToolShallowPolishDetailForm", "03104", "polish wheel, 20mm, Shallow", kPolishArea,
         Wheel({410, 147}, {222, 6}, {238, 114}, {288, 114}, {372, 114}, {208, 246}, {314, 273},
               {304, 20}, {152, 30}, {168, 100})},
        // The drawing's area ends at the dialog's right edge, and the safety bevel's width stands
        // clear of the tool's style.
        {"TToolCorvanDetailForm", "12001", "0.375in 4 flute drill", QRect(133, 6, 524, 294),
         Wheel({596, 138}, {165, 54}, {112, 116}, {228, 121}, {299, 116}, {142, 212}, {259, 198},
               {399, 64}, {114, 80}, {109, 163})},
        {"TToolSafetyBevelDetailForm",
         "",
         "safety bevel assembly",
         kPolishArea,
         {{"ShaftDiameter", {439, 179}},
          {"CalibrationToBevel", {396, 222}},
          {"FrontShelfRadius", {191, 139}},
          {"SafetyBevelWidth", {203, 53}},
          {"SafetyBevelAngle", {184, 222}}}},
        {"TToolGroover80DetailForm",
         "05002",
         "8.0 groover",
         QRect(136, 6, 520, 294),
         {{"ShaftDiameter", {369, 140}},
          {"CalibrationToGrooveCenter", {172, 70}},
          {"Width", {172, 209}},
          {"Diameter", {96, 140}}}},
        {"TToolMill1_4in2FluteDetailForm",
         "08002",
         "mill, 1_4in, 2 Flute",
         QRect(112, 6, 542, 294),
         {{"ShaftDiameter", {454, 168}}, {"Diameter", {92, 168}}, {"FluteLength", {248, 88}}}},
        {"TToolMill1_8in2FluteDetailForm",
         "08008",
         "mill, 1_8in, 2 Flute",
         QRect(112, 6, 542, 294),
         {{"ShaftDiameter", {448, 159}}, {"Diameter", {92, 159}}, {"FluteLength", {234, 79}}}},
        {"TToolMillDrillDetailForm",
         "06001",
         "mill-drill assembly",
         QRect(112, 8, 542, 292),
         {{"ShaftDiameter", {454, 141}}, {"Diameter", {94, 92}}, {"FluteLength", {176, 186}}}},
    };
    return kinds;
}

namespace {

// The name must match a className letter for letter. A misspelt one compiles and yields null at
// run time, which a caller can't tell from a mill without a drawing.
const TToolDetailKind* Named(const char* name) {
    // Iterating by reference matters, since the address returned must be that of the table's row
    // and not of a loop copy.
    for (const TToolDetailKind& kind : All()) {
        // Converting to std::string compares the characters; comparing the two pointers would not.
        if (std::string(kind.className) == name) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace

// Profile numbers count only within their type: profile 2 is Steep-Bend 1 for a cutter but the 1/4
// inch drawing for a mill.
const TToolDetailKind* For(int32_t type, int32_t profile) {
    switch (type) {
        case NToolType::Polish:
            // Any profile other than 103 and 104 falls back to the general polishing wheel.
            return Named(profile == 103   ? "TToolSteepbend2PolishDetailForm"
                         : profile == 104 ? "TToolShallowPolishDetailForm"
                                          : "TToolPolishDetailForm");
        case NToolType::Groove:
            return Named("TToolGroover80DetailForm");
        case NToolType::DrillMill:
        case NToolType::Drill:
            return Named("TToolMillDrillDetailForm");
        case NToolType::Mill:
            if (profile == 2 || profile == 10) {
                return Named("TToolMill1_4in2FluteDetailForm");
            }
            if (profile == 8 || profile == 11) {
                return Named("TToolMill1_8in2FluteDetailForm");
            }
            // Unlike the polish and cutter cases, there is no general mill drawing to fall back
            // on. Profile 5, for example, gives null, so callers must test the result before using
            // it.
            return nullptr;
        case NToolType::Cutter:
            switch (profile) {
                case 2:
                    return Named("TToolSteepbend1CutterDetailForm");
                case 3:
                    return Named("TToolSteepbend2CutterDetailForm");
                case 4:
                    return Named("TToolShallowCutterDetailForm");
                case 13:
                    return Named("TToolTBevelCutterDetailForm");
                case 15:
                    return Named("TTool11mmLongCutterDetailForm");
                // Profiles not listed above, such as 1 or 14, share the general cutter drawing and
                // never give null.
                default:
                    return Named("TToolCutterDetailForm");
            }
        case NToolType::Corvan:
            return Named("TToolCorvanDetailForm");
        case NToolType::SafetyBevel:
            return Named("TToolSafetyBevelDetailForm");
        default:
            // An unlisted type gets the plain dialog, with no picture and no boxes, whatever its
            // profile.
            return &All().front();
    }
}

std::string PictureFile(const TToolDetailKind& kind) {
    // This test must come before number is read, because the plain kind has null for both. A row
    // with a picture therefore needs a non-null number, with "" when it has none.
    if (kind.picture == nullptr) {
        return {};
    }
    // The leading space belongs to the number, so that leaving the number out doesn't double the
    // gap. With "05002" the name becomes "Tool Detail 05002 - 8.0 groover.png"; with "" it becomes
    // "Tool Detail - safety bevel assembly.png".
    const std::string number = kind.number[0] != '\0' ? std::string(" ") + kind.number : "";
    return std::string(NToolPictures::kImagesFolder) + "/Tool Detail" + number + " - " +
           kind.picture + ".png";
}

}  // namespace NToolDetailKinds
