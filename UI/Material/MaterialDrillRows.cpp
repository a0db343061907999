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
#include "src/materials/NMaterialSettings.h"
#include "src/utils/setup/NParam.h"

namespace NMaterialPages {

namespace {

// The drill pullback speed's edit ends at 15, where its parameter's valid range ends.
const std::vector<TDrillRow> kDrillRowTable = {
    {8, kEntryGroup, "LBL_ENTRY_SAFETY_DISTANCE", "Safety Distance (mm)", "MaterialEntrySafety",
     "EDT_MATERIAL_ENTRY_SAFETY", 0, 15, 2, "StartDistance", -1, "HNT_ENTRY_SAFETY_DISTANCE",
     "Entry Safety Distance.", "HLP_ENTRY_SAFETY_DISTANCE", "Safety Distance Entry (mm)",
     "Specifies the offset between the Start Point and the lens back surface. The valid range is: "
     "XXX-XXX"},
    {9, kEntryGroup, "LBL_ENTRY_TOTAL_DISTANCE", "Total Distance (mm)", "MaterialEntryTotal",
     "EDT_MATERIAL_ENTRY_TOTAL", 0, 15, 2, "EntryDistance", -1, "HNT_ENTRY_TOTAL_DISTANCE",
     "Entry Total Distance.", "HLP_ENTRY_TOTAL_DISTANCE", "Entry Total Distance (mm)",
     "Specifies the Entry Point as the distance from the Start Point. At the entry point, the tool "
     "is being safely engaged into the lens. The valid range is XXX-XXX "},
    {10, kEntryGroup, "LBL_ENTRY_TOOL_RPM", "Tool RPM", "MaterialEntryToolRPM",
     "EDT_MATERIAL_ENTRY_TOOL_RPM", 5, 30, 0, "EntryRPM", -1, "HNT_ENTRY_TOOL_RPM",
     "Entry Tool RPM.", "HLP_ENTRY_TOOL_RPM", "Tool RPM Entry",
     "Specifies the Rotational Speed of the Tool between the Start Point and Entry Point. The "
     "valid range is: XXX-XXX"},
    {11, kEntryGroup, "LBL_ENTRY_SPEED", "Speed (mm/sec)", "MaterialEntrySpeed",
     "EDT_MATERIAL_ENTRY_SPEED", 0, 15, 2, "EntrySpeed", -1, "HNT_ENTRY_SPEED", "Entry Speed.",
     "HLP_ENTRY_SPEED", "Entry Speed (mm/sec)",
     "Specifies the Speed applied between the Start Point and the Entry Point. The valid range is: "
     "XXX-XXX"},
    {12, kExitGroup, "LBL_EXIT_SAFETY_DISTANCE", "Safety Distance (mm)", "MaterialExitSafety",
     "EDT_MATERIAL_EXIT_SAFETY", 0, 15, 2, "PunchThruDistance", -1, "HNT_EXIT_SAFETY_DISTANCE",
     "Exit Safety Distance.", "HLP_EXIT_SAFETY_DISTANCE", "Safety Distance Exit (mm)",
     "Specifies the offset between the End Point and the lens front surface. The valid range is: "
     "XXX-XXX"},
    {13, kExitGroup, "LBL_EXIT_TOTAL_DISTANCE", "Total Distance (mm)", "MaterialExitTotal",
     "EDT_MATERIAL_EXIT_TOTAL", 0, 15, 2, "ExitDistance", -1, "HNT_EXIT_TOTAL_DISTANCE",
     "Exit Total Distance.", "HLP_EXIT_TOTAL_DISTANCE", "Exit Total Distance (mm)",
     "Specifies the Exit Point as the distance from the End Point. At the Exit Point, the tool is "
     "punching through the lens. The valid range is XXX-XXX "},
    {14, kExitGroup, "LBL_EXIT_TOOL_RPM", "Tool RPM", "MaterialExitToolRPM",
     "EDT_MATERIAL_EXIT_TOOL_RPM", 5, 30, 0, "ExitRPM", -1, "HNT_EXIT_TOOL_RPM", "Exit Tool RPM.",
     "HLP_EXIT_TOOL_RPM", "Tool RPM Exit",
     "Specifies the Rotational Speed of the Tool between the Exit Point and End Point. The valid "
     "range is: XXX-XXX"},
    {15, kExitGroup, "LBL_EXIT_SPEED", "Speed (mm/sec)", "MaterialExitSpeed",
     "EDT_MATERIAL_EXIT_SPEED", 0, 15, 2, "ExitSpeed", -1, "HNT_EXIT_SPEED", "Exit Speed.",
     "HLP_EXIT_SPEED", "Exit Speed (mm/sec)",
     "Specifies the Speed applied between the Exit Point and the End Point. The valid range is: "
     "XXX-XXX"},
    {16, kDrillWideningGroup, "LBL_DRILL_WIDENING_SLOT_SPEED", "Slot Entry Speed (mm/sec)",
     "MaterialWideningSlotEntrySpeed", "EDT_MATERIAL_WIDENING_SLOT_SPEED", 0, 15, 2,
     "SlotEntrySpeed", -1, "HNT_WIDENING_SLOT_SPEED", "Widening Slot Speed.",
     "HLP_WIDENING_SLOT_SPEED", "Slot Entry Speed (mm/sec)",
     "Specifies the Speed applied for the first cut on slots. At this point, tool is fully "
     "surrounded by lens material. The valid range is: XXX-XXX"},
    {17, kDrillWideningGroup, "LBL_DRILL_WIDENING_DIRECTION", "Direction",
     "MaterialWideningDirection", "LST_DRILL_WIDENING_DIRECTION", 0, 0, 0, "MillingType", 0,
     "HNT_WIDENING_DIRECTION", "Widening Direction.", "HLP_WIDENING_DIRECTION",
     "Widening Direction",
     "Specifies the lens rotation relative to the tool as Clockwise (CW), or Counter Clockwise "
     "(CCW) when widening a hole or slot"},
    {18, kDrillWideningGroup, "LBL_DRILL_WIDENING_FEED", "Feed (% Diameter)", "MaterialFeed",
     "EDT_MATERIAL_DRILL_WIDENING_FEED", 0, 500, 2, "WideFeed", -1, "HNT_DRILL_WIDENING_FEED",
     "Widening Feed.", "HLP_DRILL_WIDENING_FEED", "Widening Feed (% Diameter)",
     "Specifies the maximum amount of material to be removed per revolution of the lens during "
     "widening. Number is  radial.  The valid range is: XXX-XXX "},
    {19, kDrillWideningGroup, "LBL_DRILL_WIDENING_SPEED", "Speed (mm/sec)", "MaterialWideningSpeed",
     "EDT_MATERIAL_WIDENING_SPEED", 0, 15, 2, "WideSpeed", -1, "HNT_WIDENING_SPEED",
     "Widening Speed.", "HLP_WIDENING_SPEED", "Widening Speed (mm/sec)",
     "Specifies the speed for the widening motion. The valid range is XXX-XXX"},
    {20, kDrillWideningGroup, "LBL_DRILL_WIDENING_SKIM_CUT_TAKE_OFF", "Skim Cut Take Off X (mm)",
     "MaterialWideningSkimCutTakeOff", "EDT_MATERIAL_WIDENING_SKIM_CUT_TAKE_OFF", 0, 30, 2,
     "SmoothingOffset", -1, "HNT_WIDENING_SKIM_CUT_TAKE_OFF", "Widening Skim Cut Take Off.",
     "HLP_WIDENING_SKIM_CUT_TAKE_OFF", "Widening Skim Cut Take Off X (mm)",
     "Specifies the amount of Material that will be removed during the Skim Cut. Number is radial. "
     "The valid range is: XXX-XXX"},
    {21, kDrillWideningGroup, "LBL_DRILL_WIDENING_SKIM_CUT_SPEED", "Skim Cut Speed (mm/sec)",
     "MaterialWideningSkimCutSpeed", "EDT_MATERIAL_WIDENING_SKIM_CUT_SPEED", 0, 15, 2,
     "SmoothingSpeed", -1, "HNT_WIDENING_SKIM_CUT_SPEED", "Widening Skim Cut Speed.",
     "HLP_WIDENING_SKIM_CUT_SPEED", "Widening Skim Cut Speed (mm/sec)",
     "Specifies the amount of Material that will be removed during the Skim Cut. Number is radial. "
     "The valid range is: XXX-XXX"},
    {22, kDrillWideningGroup, "LBL_DRILL_WIDENING_PULLBACK", "Pullback", "MaterialWideningPullback",
     "LST_DRILL_WIDENING_PULLBACK", 0, 0, 0, "WidePullback", 1, "HNT_WIDENING_PULLBACK",
     "Widening Pullback.", "HLP_WIDENING_PULLBACK", "Widening Pullback",
     "Specifies if the tool is pecking at the lens during during sloting / widening of holes."},
    {23, kDrillWideningGroup, "LBL_DRILL_WIDENING_BITE_DEPTH", "Bite Depth (% Diameter)",
     "MaterialWideningBiteDepth", "EDT_MATERIAL_WIDENING_BITE_DEPTH", 0, 500, 2,
     "WidePullbackDistance", -1, "HNT_WIDENING_BITE_DEPTH", "Widening Bite Depth.",
     "HLP_WIDENING_BITE_DEPTH", "Widening Bite Depth (% Diameter)",
     "Specifies the depth of cut per widening revolution before reversing direction as a % of "
     "drill diameter.If the specified Depth is less than the lens thickness, then multiple bites "
     "will be necessary to penetrate the lens.  The valid range is: XXX-XXX"},
    {24, kDrillWideningGroup, "LBL_DRILL_WIDENING_PULLBACK_SPEED", "Pullback Speed (mm/sec)",
     "MaterialWideningPullbackSpeed", "EDT_MATERIAL_WIDENING_PULLBACK_SPEED", 0, 15, 2,
     "WidePullbackSpeed", -1, "HNT_WIDENING_PULLBACK_SPEED", "Widening Pullback Speed.",
     "HLP_WIDENING_PULLBACK_SPEED", "Widening Pullback Speed (mm/sec)",
     "Specifies the speed for the pullback motion. The valid range is XXX-XXX"},
    {25, kDrillGroup, "LBL_DRILL_TOOL_RPM", "Tool RPM", "MaterialDrillToolRPM",
     "EDT_MATERIAL_DRILL_TOOL_RPM", 5, 30, 0, "DrillRPM", -1, "HNT_DRILL_TOOL_RPM", "Tool RPM.",
     "HLP_DRILL_TOOL_RPM", "Tool RPM Drill",
     "Specifies the Rotational Speed of the Tool between the Entry Point and Exit Point. The valid "
     "range is: XXX-XXX"},
    {26, kDrillGroup, "LBL_DRILL_SPEED", "Speed(mm/sec)", "MaterialDrillSpeed",
     "EDT_MATERIAL_DRILL_SPEED", 0, 15, 2, "DrillSpeed", -1, "HNT_DRILL_SPEED", "Speed.",
     "HLP_DRILL_SPEED", "Drill Speed",
     "Specifies the Speed applied between the Entry Point and the Exit Point. The valid range is: "
     "XXX-XXX"},
    {27, kDrillGroup, "LBL_DRILL_PULLBACK", "Pullback", "MaterialDrillPullback",
     "LST_DRILL_PULLBACK", 0, 0, 0, "Pullback", 2, "HNT_DRILL_PULLBACK", "Pullback.",
     "HLP_DRILL_PULLBACK", "Pullback",
     "Specifies if the tool is pecking at the lens during drilling. "},
    {28, kDrillGroup, "LBL_DRILL_BITE_DEPTH", "Bite Depth (mm)", "MaterialDrillBiteDepth",
     "EDT_MATERIAL_DRILL_BITE_DEPTH", 0, 15, 2, "PullbackDistance", -1, "HNT_DRILL_BITE_DEPTH",
     "Bite Depth.", "HLP_DRILL_BITE_DEPTH", "Bite Depth (mm)",
     "Depth to bite into the lens before reversing direction.  If the specified Depth is less than "
     "the lens thickness, then multiple bites will be necessary to penetrate the lens.  The valid "
     "range is: XXX-XXX"},
    {29, kDrillGroup, "LBL_DRILL_PULLBACK_SPEED", "Pullback Speed(mm/sec)",
     "MaterialDrillPullbackSpeed", "EDT_MATERIAL_DRILL_PULLBACK_SPEED", 0, 15, 2, "PullbackSpeed",
     -1, "HNT_DRILL_PULLBACK_SPEED", "Pullback Speed.", "HLP_DRILL_PULLBACK_SPEED",
     "Pullback Speed Drill (mm/sec)",
     "Specifies the speed for the pullback motion. The valid range is XXX-XXX"},
};

}  // namespace

const std::vector<TDrillRow>& DrillRows() {
    return kDrillRowTable;
}

}  // namespace NMaterialPages

namespace {

QRect DrillLabelPlace(const QWidget* box, int top) {
    const int edit = box->width() > 350 ? 158 : 132;
    return QRect(6, top, box->width() - edit - 16, 27);
}
QRect DrillEditPlace(const QWidget* box, int top) {
    const int edit = box->width() > 350 ? 158 : 132;
    return QRect(box->width() - edit - 6, top, edit, 27);
}

}  // namespace

void TMaterialCycleFrame::BuildDrillRows(TStatusBar* status) {
    using NMaterialPages::TDrillRow;
    const auto& rows = NMaterialPages::DrillRows();
    for (const TDrillRow& row : rows) {
        auto* line = new CHintLine(row.hintKey, status);
        line->SetText(QString::fromUtf8(row.hint));
        auto* help = new CHelpBox(row.helpKey);
        help->SetTexts(QString::fromUtf8(row.helpTitle), QString::fromUtf8(row.helpText));
        mHelpItems.push_back(line);
        mHelpItems.push_back(help);
        mDrillHelp.emplace_back(line, help);
    }
    std::array<int, NMaterialPages::kCycleGroups> places{};
    for (const TDrillRow& row : rows) {
        QGroupBox* box = mGroupBoxes[row.group];
        const int top = 18 + 28 * places[row.group]++;
        auto* label = new QLabel(QString::fromUtf8(row.label), box);
        label->setObjectName(std::string(row.control).substr(8).append("Label").c_str());
        label->setGeometry(DrillLabelPlace(box, top));
        mLabelItems.push_back(new CLabelItem(row.labelKey, label));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(row.control);
        edit->setGeometry(DrillEditPlace(box, top));
        edit->setAlignment(Qt::AlignRight);
        mControls.push_back(edit);
        mDrillLabels.push_back(label);
        mDrillEdits.push_back(edit);
        if (row.list >= 0) {
            const char* yesNo[][2] = {{"_YES", "Yes"}, {"_NO", "No"}};
            mGroups.push_back(std::make_unique<CListGroup>());
            mDrillGroups[static_cast<size_t>(row.list)] = mGroups.back().get();
            const std::string key = row.key;
            for (int e = 0; e < 2; ++e) {
                const bool direction = row.list == 0;
                const std::string entryKey =
                    key + (direction ? (e == 0 ? "_CW" : "_CCW") : yesNo[e][0]);
                const char* text =
                    direction ? (e == 0 ? "Clockwise" : "Counter Clockwise") : yesNo[e][1];
                mLabelItems.push_back(new CListEntry(entryKey, QString::fromUtf8(text), 1 - e,
                                                     mGroups.back().get(), edit));
            }
        }
    }
    mDrillNumbers.assign(rows.size(), 0.0);
    mDrillRefs.resize(rows.size());
    mDrillShown.resize(rows.size());
}

void TMaterialCycleFrame::BuildDrillItems() {
    const auto& rows = NMaterialPages::DrillRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* hint = static_cast<CHintLine*>(mDrillHelp[i].first);
        auto* help = static_cast<CHelpBox*>(mDrillHelp[i].second);
        CTextItem* item = nullptr;
        if (rows[i].list >= 0) {
            const auto list = static_cast<size_t>(rows[i].list);
            item = new CListEditItem(rows[i].key, mDrillEdits[i], &mDrillListValues[list],
                                     mDrillGroups[list], hint, help, [this](QWidget*, uint16_t) {
                                         if (mListChanged) {
                                             mListChanged();
                                         }
                                     });
        } else {
            mDrillRefs[i] = &mDrillNumbers[i];
            item = new CDoubleEditItem(rows[i].key, mDrillEdits[i], &mDrillRefs[i], rows[i].minimum,
                                       rows[i].maximum, rows[i].decimals, hint, help);
        }
        mDrillItems.push_back(item);
        mEditItems.push_back(item);
    }
}

void TMaterialCycleFrame::ShowDrillRows(NMaterialSettings& record) {
    const auto& rows = NMaterialPages::DrillRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        NParam* param = record.FindKey(rows[i].parameter);
        if (rows[i].list >= 0) {
            if (auto* value = dynamic_cast<NIntParam*>(param)) {
                const auto list = static_cast<size_t>(rows[i].list);
                mDrillListShown[list] = value->GetValue();
                static_cast<CListEditItem*>(mDrillItems[i])->SetValue(mDrillListShown[list]);
            }
        } else if (auto* value = dynamic_cast<NDoubleParam*>(param)) {
            mDrillNumbers[i] = value->GetValue();
            mDrillItems[i]->LoadValue();
            mDrillShown[i] = mDrillEdits[i]->text();
        }
    }
}

void TMaterialCycleFrame::StoreDrillRows(NMaterialSettings& record) {
    const auto& rows = NMaterialPages::DrillRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        NParam* param = record.FindKey(rows[i].parameter);
        if (rows[i].list >= 0) {
            const auto list = static_cast<size_t>(rows[i].list);
            auto* value = dynamic_cast<NIntParam*>(param);
            if (value != nullptr && mDrillListValues[list] != mDrillListShown[list]) {
                value->SetValue(mDrillListValues[list]);
                mDrillListShown[list] = mDrillListValues[list];
            }
            continue;
        }
        auto* value = dynamic_cast<NDoubleParam*>(param);
        if (value != nullptr && mDrillEdits[i]->text() != mDrillShown[i]) {
            value->SetValue(static_cast<CDoubleEditItem*>(mDrillItems[i])->GetValue());
            mDrillShown[i] = mDrillEdits[i]->text();
        }
    }
}
