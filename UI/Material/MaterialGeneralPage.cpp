#include "UI/Material/MaterialGeneralPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "src/materials/NMaterial.h"

namespace NMaterialPages {

namespace {

constexpr const char* kChuckHelp[] = {
    "The force the machine exerts in clamping the lens during roughing. For lenses\n"
    "with Anti-reflective Coatings (AR), the pressure can be reduced\n"
    "to prevent cracking or crazing of the lens.  Multiply entered value\n"
    "times 10 to get approximate force in pounds. (e.g. 6 x 10 = 60lbs.).",
    "The force the machine exerts in clamping the lens during finishing. For lenses\n"
    "with Anti-reflective Coatings (AR), the pressure can be reduced\n"
    "to prevent cracking or crazing of the lens.  Multiply entered value\n"
    "times 10 to get approximate force in pounds. (e.g. 6 x 10 = 60lbs.)."};
constexpr const char* kLmatidHelp =
    "Enter the LMATID value for this material.\nThis value needs to match the LMATID value\n"
    "sent by the host software for this material.";
constexpr const char* kFeedHelp[] = {
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during a regular cycle.\n",
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during an AR coated lens cycle.\n",
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during a thick lens cycle.\n"};
constexpr const char* kSpeedHelp[] = {
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during a regular cycle.\n",
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during an AR coated lens cycle.\n",
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during a thick lens cycle.\n"};

// The chuck pressures' edits start at 1.0: the material stores less as invalid and then reads
// it as its minimum, so an edit accepting it would lose the entered value.
const std::array<TGeneralRow, 11> kRows = {{
    {TRowKind::Number,
     "RoughChuck",
     "LBL_ROUGH_CHUCK",
     "Roughing",
     1,
     1.0,
     20.0,
     {kChuckHelp[0], kChuckHelp[0], kChuckHelp[0]},
     {{"EDT_ROUGH_CHUCK", "RoughChuck", "HNT_MATERIAL_ROUGH_CHUCK",
       "Chuck pressure to use during roughing cycle (lbs, x10).", "HLP_MATERIAL_ROUGH_CHUCK",
       "Roughing Chuck"},
      {"EDT_AR_ROUGH_CHUCK", "ARRoughChuck", "HNT_AR_ROUGH_CHUCK",
       "Chuck pressure to use for an AR coated lens roughing cycle (lbs, x10).",
       "HLP_AR_ROUGH_CHUCK", "AR Roughing Chuck"},
      {"EDT_THICK_ROUGH_CHUCK", "ThickRoughChuck", "HNT_THICK_ROUGH_CHUCK",
       "Chuck pressure to use for a thick lens during roughing cycle (lbs, x10).",
       "HLP_THICK_ROUGH_CHUCK", "Thick Roughing Chuck"}}},
    {TRowKind::Number,
     "FinishChuck",
     "LBL_FINISH_CHUCK",
     "Finishing",
     1,
     1.0,
     20.0,
     {kChuckHelp[1], kChuckHelp[1], kChuckHelp[1]},
     {{"EDT_FINISH_CHUCK", "FinishChuck", "HNT_MATERIAL_FINISH_CHUCK",
       "Chuck pressure to use during finishing cycles (lbs, x10).", "HLP_MATERIAL_FINISH_CHUCK",
       "Finishing Chuck"},
      {"EDT_AR_FINISH_CHUCK", "ARFinishChuck", "HNT_AR_FINISH_CHUCK",
       "Chuck pressure to use for an AR coated lens finishing cycle (lbs, x10).",
       "HLP_AR_FINISH_CHUCK", "AR Finishing Chuck"},
      {"EDT_THICK_FINISH_CHUCK", "ThickFinishChuck", "HNT_THICK_FINISH_CHUCK",
       "Chuck pressure to use for a thick lens during finishing cycle (lbs, x10).",
       "HLP_THICK_FINISH_CHUCK", "Thick Finishing Chuck"}}},
    {TRowKind::Check,
     "Polish",
     "LBL_POLISH",
     "Polish",
     0,
     0,
     1,
     {"If checked, the polishing cycle will be\na default for this material.",
      "If checked, the polishing cycle will be\na default for an AR coated lens of this material.",
      "If checked, the polishing cycle will be\na default for a thick lens of this material."},
     {{"CHK_POLISH", "Polish", "HNT_MATERIAL_POLISH",
       "If checked, polish will be enabled by default for this material.", "HLP_MATERIAL_POLISH",
       "Polish"},
      {"CHK_AR_POLISH", "ARPolish", "HNT_AR_POLISH",
       "If checked, polish will be enabled by default for an AR coated lens of this material.",
       "HLP_AR_POLISH", "AR Polish"},
      {"CHK_THICK_POLISH", "ThickPolish", "HNT_THICK_POLISH",
       "If checked, polish will be enabled by default for a thick lens of this material.",
       "HLP_THICK_POLISH", "Thick Polish"}}},
    {TRowKind::Check,
     "SafetyBevel",
     "LBL_BACK_SAFETY_BEVEL",
     "Back Safety Bevel",
     0,
     0,
     1,
     {"If checked, the safety bevel cycle will be\na default for this material.",
      "If checked, the safety bevel cycle will be\na default for an AR coated lens of this "
      "material.",
      "If checked, the safety bevel cycle will be\na default for a thick lens of this material."},
     {{"CHK_BACK_SAFETY_BEVEL_POLISH", "BackSB", "HNT_BACK_SAFETY_BEVEL",
       "If checked, safety beveling will be enabled by default for this material.",
       "HLP_BACK_SAFETY_BEVEL", "Safety Bevel"},
      {"CHK_AR_BACK_SAFETY_BEVEL", "ARBackSB", "HNT_AR_BACK_SAFETY_BEVEL",
       "If checked, safety beveling will be enabled by default for an AR coated lens of this "
       "material.",
       "HLP_AR_BACK_SAFETY_BEVEL", "AR Safety Bevel"},
      {"CHK_THICK_BACK_SAFETY_BEVEL", "ThickBackSB", "HNT_THICK_BACK_SAFETY_BEVEL",
       "If checked, safety beveling will be enabled by default for a thick lens of this "
       "material.",
       "HLP_THICK_BACK_SAFETY_BEVEL", "Thick Safety Bevel"}}},
    {TRowKind::Check,
     "FrontSafetyBevel",
     "LBL_FRONT_SAFETY_BEVEL",
     "Front Safety Bevel",
     0,
     0,
     1,
     {"If checked, the front safety bevel cycle will be\na default for this material.",
      "If checked, the front safety bevel cycle will be\na default for an AR coated lens of this "
      "material.",
      "If checked, the front safety bevel cycle will be\na default for a thick lens of this "
      "material."},
     {{"CHK_FRONT_SAFETY_BEVEL_POLISH", "FrontSB", "HNT_FRONT_SAFETY_BEVEL",
       "If checked, front safety beveling will be enabled by default for this material.",
       "HLP_FRONT_SAFETY_BEVEL", "Front Safety Bevel"},
      {"CHK_AR_FRONT_SAFETY_BEVEL", "ARFrontSB", "HNT_AR_FRONT_SAFETY_BEVEL",
       "If checked, front safety beveling will be enabled by default for an AR coated lens of "
       "this material.",
       "HLP_AR_FRONT_SAFETY_BEVEL", "AR Front Safety Bevel"},
      {"CHK_THICK_FRONT_SAFETY_BEVEL", "ThickFrontSB", "HNT_THICK_FRONT_SAFETY_BEVEL",
       "If checked, front safety beveling will be enabled by default for a thick lens of this "
       "material.",
       "HLP_THICK_FRONT_SAFETY_BEVEL", "Thick Front Safety Bevel"}}},
    {TRowKind::List,
     "PolishMethod",
     "LBL_POLISH_METHOD",
     "Polishing Method",
     0,
     0,
     2,
     {"This tells the edger which polishing method\nto use for this material.",
      "This tells the edger which polishing method\nto use for an AR coated lens of this material.",
      "This tells the edger which polishing method\nto use for a thick lens of this material."},
     {{"LST_POLISH_METHOD", "PolishMethod", "HNT_MATERIAL_POLISH_METHOD",
       "Select the polishing method to use for this material.", "HLP_MATERIAL_POLISH_METHOD",
       "Polish Method"},
      {"LST_AR_POLISH_METHOD", "ARPolishMethod", "HNT_AR_POLISH_METHOD",
       "Select the polishing method to use for an AR coated lens for this material.",
       "HLP_AR_POLISH_METHOD", "AR Polish Method"},
      {"LST_THICK_POLISH_METHOD", "ThickPolishMethod", "HNT_THICK_POLISH_METHOD",
       "Select the polishing method to use for a thick lens for this material.",
       "HLP_THICK_POLISH_METHOD", "Thick Polish Method"}}},
    {TRowKind::Number,
     "Lmatid",
     "LBL_LMATID",
     "LMATID",
     0,
     0,
     32767,
     {kLmatidHelp, kLmatidHelp, kLmatidHelp},
     {{"EDT_LMATID", "Lmatid", "HNT_MATERIAL_LMATID",
       "Enter the LMATID value to use for this material.", "HLP_MATERIAL_LMATID", "LMATID"},
      {"EDT_AR_LMATID", "ARLmatid", "HNT_AR_LMATID",
       "Enter the LMATID value to use for this material.", "HLP_AR_LMATID", "LMATID"},
      {"EDT_THICK_LMATID", "ThickLmatid", "HNT_THICK_LMATID",
       "Enter the LMATID value to use for this material.", "HLP_THICK_LMATID", "LMATID"}}},
    {TRowKind::Number,
     "Trigger",
     "LBL_TRIGGER_THICK",
     "Trigger Thick",
     1,
     0,
     30.0,
     {nullptr, nullptr,
      "Enter the thickness in MM when the material should\n"
      "be treated as thick.  The Thick settings will then be\n"
      "applied if any part of the lens is thicker than the value."},
     {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"EDT_THICK_TRIGGER", "ThickTrigger", "HNT_THICK_TRIGGER",
       "Enter thickness in MM when material should be treated as thick.", "HLP_THICK_TRIGGER",
       "Thick Trigger"}}},
    {TRowKind::Number,
     "RoughFeedPercent",
     "LBL_ROUGH_FEED_PER",
     "Rough Feed Percent",
     0,
     0,
     100,
     {kFeedHelp[0], kFeedHelp[1], kFeedHelp[2]},
     {{"EDT_ROUGH_FEED_PERCENT", "RoughFeedPercent", "HNT_ROUGH_FEED_PERCENT",
       "Percentage of normal feed value to be applied during roughing.", "HLP_ROUGH_FEED_PERCENT",
       "Rough Feed Percent"},
      {"EDT_AR_ROUGH_FEED_PERCENT", "ARRoughFeedPercent", "HNT_AR_ROUGH_FEED_PERCENT",
       "Percentage of normal feed value to be applied when roughing an AR coated lens.",
       "HLP_AR_ROUGH_FEED_PERCENT", "AR Rough Feed Percent"},
      {"EDT_THICK_ROUGH_FEED_PERCENT", "ThickRoughFeedPercent", "HNT_THICK_ROUGH_FEED_PERCENT",
       "Percentage of normal feed value to be applied when roughing a thick lens.",
       "HLP_THICK_ROUGH_FEED_PERCENT", "Thick Rough Feed Percent"}}},
    {TRowKind::Number,
     "RoughSpeedPercent",
     "LBL_ROUGH_SPEED_PER",
     "Rough Speed Percent",
     0,
     0,
     100,
     {kSpeedHelp[0], kSpeedHelp[1], kSpeedHelp[2]},
     {{"EDT_ROUGH_SPEED_PERCENT", "RoughSpeedPercent", "HNT_ROUGH_SPEED_PERCENT",
       "Percentage of normal speed value to be applied during roughing.", "HLP_ROUGH_SPEED_PERCENT",
       "Rough Speed Percent"},
      {"EDT_AR_ROUGH_SPEED_PERCENT", "ARRoughSpeedPercent", "HNT_AR_ROUGH_SPEED_PERCENT",
       "Percentage of normal speed value to be applied when roughing an AR coated lens.",
       "HLP_AR_ROUGH_SPEED_PERCENT", "AR Rough Speed Percent"},
      {"EDT_THICK_ROUGH_SPEED_PERCENT", "ThickRoughSpeedPercent", "HNT_THICK_ROUGH_SPEED_PERCENT",
       "Percentage of normal speed value to be applied when roughing a thick lens.",
       "HLP_THICK_ROUGH_SPEED_PERCENT", "Thick Rough Speed Percent"}}},
    {TRowKind::Number,
     "CarveSpeedPercent",
     "LBL_CARVE_SPEED_PER",
     "Carve Speed Percent",
     0,
     0,
     100,
     {kSpeedHelp[0], kSpeedHelp[1], kSpeedHelp[2]},
     {{"EDT_CARVE_SPEED_PERCENT", "CarveSpeedPercent", "HNT_CARVE_SPEED_PERCENT",
       "Percentage of normal speed value to be applied during carving.", "HLP_CARVE_SPEED_PERCENT",
       "Carve Speed Percent"},
      {"EDT_AR_CARVE_SPEED_PERCENT", "ARCarveSpeedPercent", "HNT_AR_CARVE_SPEED_PERCENT",
       "Percentage of normal speed value to be applied when carving an AR coated lens.",
       "HLP_AR_CARVE_SPEED_PERCENT", "AR Carve Speed Percent"},
      {"EDT_THICK_CARVE_SPEED_PERCENT", "ThickCarveSpeedPercent", "HNT_THICK_CARVE_SPEED_PERCENT",
       "Percentage of normal speed value to be applied when carving a thick lens.",
       "HLP_THICK_CARVE_SPEED_PERCENT", "Thick Carve Speed Percent"}}},
}};

}  // namespace

const std::array<TGeneralRow, 11>& GeneralRows() {
    return kRows;
}

}  // namespace NMaterialPages

using NMaterialPages::TRowKind;

namespace {

constexpr int kHeaderTop = 4;
constexpr int kFirstRowTop = 34;
constexpr int kRowStep = 37;
constexpr int kColumnLeft[] = {370, 500, 630};
constexpr const char* kColumnPrefix[] = {"Material", "AR", "Thick"};

// Group labels: key, text, first row, rows spanned.
struct TGroup {
    const char* name;
    const char* key;
    const char* text;
    int firstRow;
    int rows;
};
constexpr TGroup kGroups[] = {
    {"ChuckPressureLabel", "LBL_CHUCK_PRESSURE", "Chuck Pressure", 0, 2},
    {"MatDefaultOptLabel", "LBL_MAT_DEFAULT_OPT", "Material Default Options", 2, 3},
    {"PolishingLabel", "LBL_POLISHING", "Polishing", 5, 1},
    {"DCSOMALabel", "LBL_DCSOMA", "DSC / OMA", 6, 1},
    {"ProcessSettingsLabel", "LBL_PROCESS_SETTINGS", "Process Settings", 7, 4},
};

int RowTop(int row) {
    return kFirstRowTop + row * kRowStep;
}

}  // namespace

TMaterialGeneralFrame::TMaterialGeneralFrame(QWidget* parent, TStatusBar* status)
    : QWidget(parent), mPolishMethods(std::make_unique<CListGroup>()) {
    setObjectName("GeneralFrame");
    Build(status);
}

TMaterialGeneralFrame::~TMaterialGeneralFrame() = default;

void TMaterialGeneralFrame::Build(TStatusBar* status) {
    const auto& rows = NMaterialPages::GeneralRows();
    // Hints and helps, row by row, column by column.
    std::array<std::array<CHintLine*, kColumns>, kRows> hints{};
    std::array<std::array<CHelpBox*, kColumns>, kRows> helps{};
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const NMaterialPages::TGeneralColumn& column = rows[r].columns[c];
            if (column.key == nullptr) {
                continue;
            }
            hints[r][c] = new CHintLine(column.hintKey, status);
            hints[r][c]->SetText(QString::fromUtf8(column.hint));
            helps[r][c] = new CHelpBox(column.helpKey);
            helps[r][c]->SetTexts(QString::fromUtf8(column.helpTitle),
                                  QString::fromUtf8(rows[r].help[c]));
            mHelpItems.push_back(hints[r][c]);
            mHelpItems.push_back(helps[r][c]);
        }
    }
    // Labels: column heads, groups, row labels (the polishing methods' entries after theirs).
    const char* heads[][3] = {{"RegularLabel", "LBL_REGULAR", "Regular"},
                              {"ARLabel", "LBL_AR", "AR"},
                              {"ThickLabel", "LBL_THICK", "Thick"}};
    for (int c = 0; c < kColumns; ++c) {
        auto* label = new QLabel(QString::fromUtf8(heads[c][2]), this);
        label->setObjectName(heads[c][0]);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(kColumnLeft[c], kHeaderTop, 100, 24);
        mLabelItems.push_back(new CLabelItem(heads[c][1], label, label->text()));
    }
    for (const TGroup& group : kGroups) {
        auto* label = new QLabel(QString::fromUtf8(group.text), this);
        label->setObjectName(group.name);
        label->setWordWrap(true);
        label->setGeometry(6, RowTop(group.firstRow), 150, group.rows * kRowStep - 10);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mLabelItems.push_back(new CLabelItem(group.key, label, label->text()));
        if (group.firstRow > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setGeometry(6, RowTop(group.firstRow) - 6, 730, 2);
        }
    }
    for (int r = 0; r < kRows; ++r) {
        auto* label = new QLabel(QString::fromUtf8(rows[r].label), this);
        label->setObjectName(QString::fromUtf8(rows[r].name) + "Label");
        label->setGeometry(160, RowTop(r), 205, 27);
        mLabelItems.push_back(new CLabelItem(rows[r].labelKey, label, label->text()));
        if (r == kPolishMethodRow) {
            const char* entries[][2] = {{"LST_POLISH_DRY", "Dry"},
                                        {"LST_POLISH_WET", "Wet"},
                                        {"LST_POLISH_BOTH", "Dry/Wet"}};
            for (int value = 0; value < 3; ++value) {
                mLabelItems.push_back(new CListEntry(entries[value][0],
                                                     QString::fromUtf8(entries[value][1]), value,
                                                     mPolishMethods.get(), 100, 27));
            }
        }
    }
    // The edits, row by row, Regular, AR, Thick.
    for (int r = 0; r < kRows; ++r) {
        const NMaterialPages::TGeneralRow& row = rows[r];
        for (int c = 0; c < kColumns; ++c) {
            const NMaterialPages::TGeneralColumn& column = row.columns[c];
            if (column.key == nullptr) {
                continue;
            }
            const QString name = QString::fromUtf8(kColumnPrefix[c]) + row.name;
            const QRect where(kColumnLeft[c], RowTop(r), 100, 27);
            CTextItem* item = nullptr;
            if (row.kind == TRowKind::Check) {
                auto* box = new QCheckBox(this);
                box->setObjectName(name);
                box->setGeometry(kColumnLeft[c] + 40, RowTop(r), 24, 27);
                item = new CCheckEditItem(column.key, box, &mFlags[r][c], hints[r][c], helps[r][c]);
                mControls[r][c] = box;
            } else {
                auto* edit = new QLineEdit(this);
                edit->setObjectName(name);
                edit->setGeometry(where);
                edit->setAlignment(Qt::AlignRight);
                if (row.kind == TRowKind::List) {
                    TChangeCallback changed;
                    if (c == 0) {
                        changed = [this](QWidget*, uint16_t key) { PolishMethodChanged(key); };
                    }
                    item = new CListEditItem(column.key, edit, &mFlags[r][c], mPolishMethods.get(),
                                             hints[r][c], helps[r][c], changed);
                    // The AR and Thick methods follow the regular one.
                    edit->setEnabled(c == 0);
                } else {
                    mNumberRefs[r][c] = &mNumbers[r][c];
                    item = new CDoubleEditItem(column.key, edit, &mNumberRefs[r][c], row.minimum,
                                               row.maximum, row.decimals, hints[r][c], helps[r][c]);
                }
                mControls[r][c] = edit;
            }
            mEdits[r][c] = item;
            mEditItems.push_back(item);
        }
    }
}

void TMaterialGeneralFrame::AppendItems(TItemList& list) const {
    list.insert(list.end(), mHelpItems.begin(), mHelpItems.end());
    list.insert(list.end(), mLabelItems.begin(), mLabelItems.end());
    list.insert(list.end(), mEditItems.begin(), mEditItems.end());
}

CTextItem* TMaterialGeneralFrame::FindItem(const std::string& key) const {
    for (CTextItem* item : mEditItems) {
        if (item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

void TMaterialGeneralFrame::ShowMaterial(const NMaterial& material) {
    const auto& rows = NMaterialPages::GeneralRows();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            CTextItem* item = mEdits[r][c];
            if (item == nullptr) {
                continue;
            }
            NParam* param = material.FindValue(rows[r].columns[c].parameter);
            switch (rows[r].kind) {
                case TRowKind::Number: {
                    auto* number = static_cast<NDoubleParam*>(param);
                    mNumbers[r][c] = number != nullptr ? number->GetValue() : 0.0;
                    item->LoadValue();
                    mShownTexts[r][c] = static_cast<QLineEdit*>(mControls[r][c])->text();
                    break;
                }
                case TRowKind::Check: {
                    auto* flag = static_cast<NIntParam*>(param);
                    mFlags[r][c] = flag != nullptr && flag->GetValue() != 0 ? 1 : 0;
                    mShownFlags[r][c] = mFlags[r][c];
                    static_cast<CCheckEditItem*>(item)->SetChecked(mFlags[r][c]);
                    break;
                }
                case TRowKind::List: {
                    auto* method = static_cast<NIntParam*>(param);
                    mShownFlags[r][c] = method != nullptr ? method->GetValue() : 0;
                    mFlags[r][c] = mShownFlags[r][c];
                    static_cast<CListEditItem*>(item)->SetValue(mShownFlags[r][c]);
                    break;
                }
            }
        }
    }
    // A pattern has only its regular values; its regular polishing method is fixed too.
    const bool pattern = material.mName.GetValue() == "Pattern";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            QWidget* control = mControls[r][c];
            if (control == nullptr) {
                continue;
            }
            if (r == kPolishMethodRow) {
                if (c == 0) {
                    control->setEnabled(!pattern);
                } else if (pattern) {
                    control->setEnabled(false);
                }
            } else if (c > 0) {
                control->setEnabled(!pattern);
            }
        }
    }
}

void TMaterialGeneralFrame::StoreMaterial(NMaterial* material) {
    if (material == nullptr) {
        return;
    }
    const auto& rows = NMaterialPages::GeneralRows();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            CTextItem* item = mEdits[r][c];
            if (item == nullptr) {
                continue;
            }
            NParam* param = material->FindValue(rows[r].columns[c].parameter);
            if (param == nullptr) {
                continue;
            }
            if (rows[r].kind == TRowKind::Number) {
                if (static_cast<QLineEdit*>(mControls[r][c])->text() == mShownTexts[r][c]) {
                    continue;
                }
                auto* number = static_cast<CDoubleEditItem*>(item);
                static_cast<NDoubleParam*>(param)->SetValue(number->GetValue());
                mShownTexts[r][c] = static_cast<QLineEdit*>(mControls[r][c])->text();
                continue;
            }
            int32_t value = mFlags[r][c];
            if (rows[r].kind == TRowKind::Check) {
                value = static_cast<CCheckEditItem*>(item)->IsChecked() ? 1 : 0;
            }
            if (value != mShownFlags[r][c]) {
                static_cast<NIntParam*>(param)->SetValue(value);
                mShownFlags[r][c] = value;
            }
        }
    }
}

void TMaterialGeneralFrame::PolishMethodChanged(uint16_t key) {
    if (mPolishMethodChanged) {
        mPolishMethodChanged();
    }
    if (key != 0) {
        for (int c = 1; c < kColumns; ++c) {
            static_cast<CListEditItem*>(mEdits[kPolishMethodRow][c])
                ->SetValue(mFlags[kPolishMethodRow][0]);
        }
    }
}
