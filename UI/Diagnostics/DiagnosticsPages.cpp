// The controls of the diagnostics screen's pages, placed as designed: the output rows of the
// I/O, Probe and Automation pages with their state check boxes.

#include "UI/Diagnostics/DiagnosticsPages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <string>
#include <tuple>
#include <utility>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsCycles.h"
#include "UI/Diagnostics/DiagnosticsLoaderTest.h"
#include "UI/Diagnostics/DiagnosticsOutputCommands.h"
#include "UI/Diagnostics/DiagnosticsOutputs.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Diagnostics/DiagnosticsService.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/StatusBar.h"

namespace {

// One row of an output page: two output buttons and up to two state check boxes beside them.
struct TOutputButtonRow {
    // Both names are required: the page loops pass them to NewButton without a null test. They are
    // also the names by which the refreshes and click handlers find the buttons later, so renaming
    // one here means renaming it there.
    const char* first;
    const char* second;
    // Null when the row has no such box; the page loops test this before creating it, and the
    // space beside the buttons stays empty.
    const char* firstCheck;
    // May be null even when the box exists, as for ClampClosedCheckBox. The caption field then
    // carries the text without a language key.
    const char* firstKey;
    const char* firstCaption;
    const char* secondCheck;
    const char* secondKey;
    const char* secondCaption;
};

// The row order is the layout: row i sits at y = 8 + i * 45, so the ninth and last row is at 8 + 8
// * 45 = 368. A tenth row would land at 413, where CreateIoPage puts the barcode button and edit.
constexpr TOutputButtonRow kIoRows[] = {
    {"OpenDoorButton", "CloseDoorButton", "DoorOpenCheckBox", "CHK_DOOR_OPEN", "A Door Is Open",
     "DoorClosedCheckBox", "CHK_DOOR_CLOSED", "Doors Are Closed"},
    {"CloseClampButton", "OpenClampButton", "ClampClosedCheckBox", nullptr, "Lens Clamp Closed",
     "ClampOpenCheckBox", nullptr, "Lens Clamp Open"},
    {"RaiseLensClampButton", "LowerLensClampButton", "LensClampClosedCheckBox",
     "CHK_LENS_CLAMP_CLOSED", "Chuck Raised Up", "LensClampOpenCheckBox", "CHK_LENS_CLAMP_OPEN",
     "Chuck Lowered Down"},
    {"CloseLensClampArmButton", "OpenLensClampArmButton", "LensClampOverChuckCheckBox",
     "CHK_LENS_CLAMP_OVER_CHUCK", "Lens Clamp Over Chuck", "LensClampHomeCheckBox",
     "CHK_LENS_CLAMP_HOME", "Lens Clamp Home"},
    {"OpenToolStoreButton", "CloseToolStoreButton", "ToolStoreOpenCheckBox", "CHK_TOOL_STORE_OPEN",
     "Tool Store Open", "ToolStoreClosedCheckBox", "CHK_TOOL_STORE_CLOSED", "Tool Store Closed"},
    {"ExtendToolStoreButton", "RetractToolStoreButton", "ToolStoreExtendedCheckBox",
     "CHK_TOOL_STORE_EXTENDED", "Tool Store Extended", "ToolStoreRetractedCheckBox",
     "CHK_TOOL_STORE_RETRACTED", "Tool Store Retracted"},
    {"SpindleClampOpenButton", "SpindleClampCloseButton", "SpindleClampOpenCheckBox",
     "CHK_SPINDLE_CLAMP_OPEN", "Spindle Clamp Open", "SpindleClampClosedCheckBox",
     "CHK_SPINDLE_CLAMP_CLOSED", "Spindle Clamp Closed"},
    {"ChuckVacuumOnButton", "ChuckVacuumOffButton", "ChuckVacSensedCheckBox", nullptr,
     "Chuck Vacuum Sensed", nullptr, nullptr, nullptr},
    {"ChuckAirOnButton", "ChuckAirOffButton", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The order matters twice. Rows 0 to 8 fill the left column and rows 9 to 13 the right one, split
// by index in CreateAutomationPage, so inserting a row before the tray lock shifts the split. The
// stopper names must also keep the numbers 1 to 4, because TDiagnosticsRefresh::Stopper builds
// them from the stopper index plus one.
constexpr TOutputButtonRow kAutomationRows[] = {
    {"AutomationDoorOpenButton", "AutomationDoorCloseButton", "AutomationDoorOpenCheckBox",
     "CHK_AUTOMATION_DOOR_OPEN", "Door Is Open", "AutomationDoorClosedCheckBox",
     "CHK_AUTOMATION_DOOR_CLOSED", "Door Is Closed"},
    {"SlideInButton", "SlideOutButton", "SlideInCheckBox", "CHK_SLIDE_IN", "Slide In",
     "SlideOutCheckBox", "CHK_SLIDE_OUT", "Slide Out"},
    {"ArmUpButton", "ArmDownButton", "ArmUpCheckBox", "CHK_ARM_UP", "Arm Up", "ArmDownCheckBox",
     "CHK_ARM_DOWN", "Arm Down"},
    {"ArmInButton", "ArmOutButton", "ArmInCheckBox", "CHK_ARM_IN", "Arm In", "ArmOutCheckBox",
     "CHK_ARM_OUT", "Arm Out"},
    {"Cup1FaceDownButton", "Cup2FaceDownButton", "Cup1FaceDownCheckBox", "CHK_UNCUT_CUP_FACE_DOWN",
     "Uncut Cup Face Down", "Cup2FaceDownCheckBox", "CHK_FINISHED_CUP_FACE_DOWN",
     "Finished Cup Face Down"},
    {"Vacuum1OnButton", "Vacuum1OffButton", "Vacuum1SensedCheckBox", "CHK_VACUUM_1_SENSED",
     "Vacuum 1 Sensed", nullptr, nullptr, nullptr},
    {"Vacuum2OnButton", "Vacuum2OffButton", "Vacuum2SensedCheckBox", "CHK_VACUUM_2_SENSED",
     "Vacuum 2 Sensed", nullptr, nullptr, nullptr},
    {"Air1OnButton", "Air1OffButton", "Air1OnCheckBox", "CHK_AIR_1_ON", "Air 1 On",
     "Air1OffCheckBox", "CHK_AIR_1_OFF", "Air 1 Off"},
    {"Air2OnButton", "Air2OffButton", "Air2OnCheckBox", "CHK_AIR_2_ON", "Air 2 On",
     "Air2OffCheckBox", "CHK_AIR_2_OFF", "Air 2 Off"},
    {"TrayLockButton", "TrayUnlockButton", "TrayLockedCheckBox", "CHK_TRAY_LOCKED", "Tray Locked",
     nullptr, nullptr, nullptr},
    {"LockPosition1Button", "UnlockPosition1Button", "Position1LockedCheckBox",
     "CHK_POSITION_1_LOCKED", "Stopper 1 Locked", "Position1SensedCheckBox",
     "CHK_POSITION_1_SENSED", "Position 1 Sensed"},
    {"LockPosition2Button", "UnlockPosition2Button", "Position2LockedCheckBox",
     "CHK_POSITION_2_LOCKED", "Stopper 2 Locked", "Position2SensedCheckBox",
     "CHK_POSITION_2_SENSED", "Position 2 Sensed"},
    {"LockPosition3Button", "UnlockPosition3Button", "Position3LockedCheckBox",
     "CHK_POSITION_3_LOCKED", "Stopper 3 Locked", "Position3SensedCheckBox",
     "CHK_POSITION_3_SENSED", "Position 3 Sensed"},
    {"LockPosition4Button", "UnlockPosition4Button", "Position4LockedCheckBox",
     "CHK_POSITION_4_LOCKED", "Inlet Stopper Locked", "Position4SensedCheckBox",
     "CHK_POSITION_4_SENSED", "Inlet Position Sensed"},
};

// The captions of the buttons that are not rows of the output table (no language item).
QString PlainCaption(const char* name) {
    // Converted to a QString so that the comparisons below test the characters; comparing the
    // const char pointers would test addresses.
    const QString n = QString::fromLatin1(name);
    if (n == "CloseClampButton")
        return QStringLiteral("Close Clamp");
    if (n == "OpenClampButton")
        return QStringLiteral("Open Clamp");
    if (n == "ChuckVacuumOnButton")
        return QStringLiteral("Chuck Vacuum On");
    if (n == "ChuckVacuumOffButton")
        return QStringLiteral("Chuck Vacuum Off");
    if (n == "ChuckAirOnButton")
        return QStringLiteral("Chuck Air On");
    if (n == "ChuckAirOffButton")
        return QStringLiteral("Chuck Air Off");
    // An empty caption for every other button of the I/O rows; for those the key and caption stand
    // in the output table.
    return QString();
}

}  // namespace

namespace NDiagnosticsPages {

// Places the controls in two columns: the output rows at x = 8 with their boxes at 388, and the
// machine states, chuck force group and mist, air and vacuum buttons at x = 610. The buttons must
// be created before the connects, since form.Button looks them up by name. Only the buttons
// without a table row are connected here.
void CreateIoPage(TDiagnosticsForm& form, QWidget* page) {
    TDiagnosticsControls& controls = form.Controls();
    int top = 8;
    for (const TOutputButtonRow& row : kIoRows) {
        controls.NewButton(page, row.first, QRect(8, top, 184, 42), PlainCaption(row.first));
        controls.NewButton(page, row.second, QRect(196, top, 184, 42), PlainCaption(row.second));
        // Each box is tested by itself, so a row may have two, one (chuck vacuum) or none (chuck
        // air).
        if (row.firstCheck != nullptr) {
            controls.NewCheck(page, row.firstCheck, QRect(388, top, 210, 21), row.firstKey,
                              QString::fromUtf8(row.firstCaption));
        }
        if (row.secondCheck != nullptr) {
            // The two boxes are 21 high each and stacked, which gives 42, exactly the height of
            // the buttons beside them.
            controls.NewCheck(page, row.secondCheck, QRect(388, top + 21, 210, 21), row.secondKey,
                              QString::fromUtf8(row.secondCaption));
        }
        // Advances even when a row has no box: 42 for the button and a gap of 3.
        top += 45;
    }
    // These two buttons have no row in the output table, so their clicks go to methods of their
    // own and not through ClickOutput. The form is the context object, so Qt drops the connection
    // when the form is destroyed.
    QObject::connect(form.Button("CloseClampButton"), &QPushButton::clicked, &form,
                     [&form] { form.Outputs().CloseClamp(); });
    QObject::connect(form.Button("OpenClampButton"), &QPushButton::clicked, &form,
                     [&form] { form.Outputs().OpenClamp(); });
    // The chuck vacuum and air: only an automation cell's chuck has them (the layout rules).
    const char* chuck[] = {"ChuckVacuumOnButton", "ChuckVacuumOffButton", "ChuckAirOnButton",
                           "ChuckAirOffButton"};
    // The position in the array is the command passed on: 0 vacuum on, 1 vacuum off, 2 air on, 3
    // air off. Reordering the names would make the buttons drive the wrong output. The index is
    // captured by value because the loop variable is gone by the time of the click.
    for (int i = 0; i < 4; ++i) {
        QObject::connect(form.Button(chuck[i]), &QPushButton::clicked, &form,
                         [&form, i] { form.Outputs().ChuckVacuumOrAir(i); });
        // Hidden from the start; the buttons exist on every machine, so lookups by name still find
        // them.
        form.Button(chuck[i])->hide();
    }
    // Hidden together with its buttons. TDiagnosticsRefresh::LensClamp writes it only with a
    // loader of type 2.
    form.Check("ChuckVacSensedCheckBox")->hide();

    struct TStateCheck {
        const char* name;
        const char* key;
        const char* caption;
    };
    // Boxes for states that no output button of this page sets directly. They are filled by
    // different refreshes: the tool length sensor by ToolStore, the installed tool by Spindle, the
    // vacuum by Vacuum, the external start by the start button group and the rest by
    // MachineHealth.
    const TStateCheck states[] = {
        {"EStopPressedCheckBox", "CHK_ESTOP_PRESSED", "E-Stop Pressed"},
        {"AirPressureLowCheckBox", "CHK_AIR_PRESSURE_LOW", "Air Pressure Low"},
        {"ChillerOverheatedCheckBox", "CHK_CHILLER_OVERHEATED", "Chiller Overheated"},
        {"ExternalStartPressedCheckBox", "CHK_EXTERNAL_START_PRESSED", "External Start Pressed"},
        {"ToolLengthSensorPressedCheckBox", "CHK_TOOL_LENGTH_SENSOR_PRESSED",
         "Tool Length Sensor Pressed"},
        {"VacuumOKCheckBox", "CHK_VACUUM_OK", "Vacuum OK"},
        {"WaterLevelOKCheckBox", "CHK_WATER_LEVEL_OK", "Water Level OK"},
        {"ToolInstalledCheckBox", "CHK_TOOL_INSTALLER", "Tool Installed"},
    };
    // Starts again at the top for the right column. Eight boxes at a pitch of 24 put the last one
    // at 8 + 7 * 24 = 176, ending at 198.
    top = 8;
    for (const TStateCheck& state : states) {
        controls.NewCheck(page, state.name, QRect(610, top, 280, 22), state.key,
                          QString::fromUtf8(state.caption));
        top += 24;
    }

    // The service builds this group itself. In this column the code here leaves the space from 198
    // down to 334 free.
    form.Service().CreateChuckForceGroup(page);

    // A fixed start, not derived from the boxes above: the three pairs land at 334, 378 and 422,
    // so growth of the column above has to be checked against this number.
    top = 334;
    // std::pair deduces const char* from the literals, so the three pairs have one type although
    // the names differ in length; the braced list needs that to compile.
    for (const auto& [on, off] :
         {std::pair{"MistOnButton", "MistOffButton"}, std::pair{"AirOnButton", "AirOffButton"},
          std::pair{"VacuumOnButton", "VacuumOffButton"}}) {
        // Created without a caption, as are the other buttons whose texts come with their output
        // table row.
        controls.NewButton(page, on, QRect(610, top, 138, 40), QString());
        controls.NewButton(page, off, QRect(752, top, 138, 40), QString());
        top += 44;
    }
    // Below the output rows, clear of the keypad.
    controls.NewButton(page, "TriggerBarcodeButton", QRect(8, 8 + 9 * 45, 184, 42), QString());
    // The offset of 7 centres the edit of height 28 beside the button of height 42. The edit stays
    // empty without a loader, because TDiagnosticsRefresh::Barcode fills it only when there is
    // one.
    controls.NewEdit(page, "BarcodeValueEdit", QRect(196, 8 + 9 * 45 + 7, 184, 28));
}

// Builds the page from top to bottom: tip buttons and boxes, raise and lower buttons, then the
// table of probe values. It connects only the repeatability test. The edit names must match those
// in TDiagnosticsRefresh::Probes, which skips a name it cannot find without any message.
void CreateProbePage(TDiagnosticsForm& form, QWidget* page) {
    TDiagnosticsControls& controls = form.Controls();
    controls.NewButton(page, "ProbeCloseButton", QRect(8, 8, 150, 52), QString());
    controls.NewButton(page, "ProbeOpenButton", QRect(164, 8, 150, 52), QString());
    // The upper and lower boxes show one common state: the refresh reads closed and open once for
    // the probing system and writes each result to both.
    controls.NewCheck(page, "UpperProbeClosedCheckBox", QRect(330, 8, 260, 22),
                      "CHK_UPPER_PROBE_TIP_CLOSED", "Upper Probe Tip Closed");
    controls.NewCheck(page, "UpperProbeOpenCheckBox", QRect(330, 32, 260, 22),
                      "CHK_UPPER_PROBE_TIP_OPEN", "Upper Probe Tip Open");
    controls.NewCheck(page, "LowerProbeClosedCheckBox", QRect(600, 8, 260, 22),
                      "CHK_LOWER_PROBE_TIP_CLOSED", "Lower Probe Tip Closed");
    controls.NewCheck(page, "LowerProbeOpenCheckBox", QRect(600, 32, 260, 22),
                      "CHK_LOWER_PROBE_TIP_OPEN", "Lower Probe Tip Open");
    controls.NewButton(page, "ProbeLowerButton", QRect(8, 70, 150, 42), QString());
    controls.NewButton(page, "ProbeRaiseButton", QRect(164, 70, 150, 42), QString());
    controls.NewCheck(page, "ProbesLoweredCheckBox", QRect(330, 70, 260, 22), "CHK_PROBES_LOWERED",
                      "Probes Lowered");
    controls.NewCheck(page, "ProbesRaisedCheckBox", QRect(330, 94, 260, 22), "CHK_PROBES_RAISED",
                      "Probes Raised");
    // Not a row of the output table, so its caption item and its click are both set up here.
    QPushButton* testProbes = controls.NewButton(page, "TestProbeButton", QRect(660, 70, 230, 42),
                                                 QStringLiteral("Probe Repeatability Test"));
    controls.Add<CButtonItem>("BTN_TEST_PROBES", testProbes,
                              QStringLiteral("Probe Repeatability Test"));
    QObject::connect(testProbes, &QPushButton::clicked, &form,
                     [&form] { form.Cycles().TestProbeButtonClick(); });

    // Makes a label and, when it has a key, a caption item for it; with a null key, as for
    // AbsoluteValueLabel, the text stays as given. The page is the label's parent and deletes it.
    // The controls are captured by reference, which is enough because the lambda is used only
    // inside this function.
    auto label = [&controls, page](const char* name, const char* key, const char* text, QRect at) {
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        l->setText(QString::fromUtf8(text));
        if (key != nullptr) {
            controls.Add<CLabelItem>(key, l, QString::fromUtf8(text));
        }
    };
    // The two headings share x = 330 and x = 490 with the edits below, so upper and lower values
    // stand under their own heading.
    label("UpperProbeLabel", "LBL_UPPER_PROBE", "Upper Probe", QRect(330, 118, 150, 22));
    label("LowerProbeLabel", "LBL_LOWER_PROBE", "Lower Probe", QRect(490, 118, 150, 22));
    struct TProbeValueRow {
        const char* label;
        const char* key;
        const char* text;
        const char* upper;
        // Null in the single-value rows below, whose loop does not read it.
        const char* lower;
    };
    const TProbeValueRow rows[] = {
        {"ProbeMmValueLabel", "LBL_PROBE_MM_VALUE", "mm value", "UpperProbeEdit", "LowerProbeEdit"},
        {"AnalogZ0Label", "LBL_ANALOG_Z0", "Value of tip at Z0", "Analog0UpperEdit",
         "Analog0LowerEdit"},
        {"RawValueLabel", "LBL_RAW_VALUE", "Raw value", "RawValueUpperEdit", "RawValueLowerEdit"},
        {"FactorZAnalogLabel", "LBL_PROBE_FACTOR_Z_ANALOG", "mm to analog value factor",
         "FactorZAnalogUpperEdit", "FactorZAnalogLowerEdit"},
        {"ProbeXBiasLabel", "LBL_PROBE_X_BIAS", "X probe tip offset", "ProbeXBiasUpperEdit",
         "ProbeXBiasLowerEdit"},
        {"ProbeYBiasLabel", "LBL_PROBE_Y_BIAS", "Y probe tip offset", "ProbeYBiasUpperEdit",
         "ProbeYBiasLowerEdit"},
        {"AbsoluteValueLabel", nullptr, "Absolute value", "UpperProbeAbsoluteValue",
         "LowerProbeAbsoluteValue"},
    };
    // Just below the headings, which end at 118 + 22 = 140.
    int top = 142;
    for (const TProbeValueRow& row : rows) {
        // The label is 22 high and the edit 26, so 2 more at the top lines up their middles.
        label(row.label, row.key, row.text, QRect(8, top + 2, 310, 22));
        controls.NewEdit(page, row.upper, QRect(330, top, 150, 26));
        controls.NewEdit(page, row.lower, QRect(490, top, 150, 26));
        top += 29;
    }
    // Values of the probing system as a whole, not of one probe, so each has one edit, in the
    // upper probe's column. The edit names are the keys of the refresh and have to stay as they
    // are on both sides.
    const TProbeValueRow singles[] = {
        {"LensThicknessLabel", "LBL_LENS_THICKNESS", "Probe tip spacing mm", "LensThicknessmmEdit",
         nullptr},
        {"ProbesClosedDiffLabel", "LBL_PROBES_CLOSED_DIFF", "Minimum lens thickness",
         "ProbesClosedDifferenceEdit", nullptr},
        {"PlateThicknessLabel", "LBL_PLATE_THICKNESS", "Calibration plate thickness",
         "FORCELLA_SCANEdit", nullptr},
        {"TipGradientThresholdLabel", "LBL_TIP_GRADIENT_THRESHOLD",
         "Threshold of tip gradient error", "TipGradientThresholdEdit", nullptr},
    };
    // A gap between the two blocks: seven rows of 29 from 142 end at 345, so the single values
    // start at 353.
    top += 8;
    for (const TProbeValueRow& row : singles) {
        label(row.label, row.key, row.text, QRect(8, top + 2, 310, 22));
        controls.NewEdit(page, row.upper, QRect(330, top, 150, 26));
        top += 29;
    }
}

// Runs the table through two columns, then adds the belt, position and lens clamp buttons below
// the stoppers and hands the rest of the page to the loader tests. The second caption items need
// their buttons to exist already, so the row loop has to come first. The page is built the same
// with or without a loader; the refresh does the enabling.
void CreateAutomationPage(TDiagnosticsForm& form, QWidget* page) {
    TDiagnosticsControls& controls = form.Controls();
    int top = 8;
    int index = 0;
    for (const TOutputButtonRow& row : kAutomationRows) {
        // The loader's arm in the left column, the tray lock and stoppers in the right, a little
        // lower each, so that the loader tests fit below them.
        const bool right = index >= 9;
        const int left = right ? 460 : 8;
        const int width = right ? 96 : 130;
        const int height = right ? 40 : 45;
        // The tray lock is row 9 and opens the right column at the top again; without the reset it
        // would start at 8 + 9 * 49 = 449, below the last left row.
        if (index == 9) {
            top = 8;
        }
        controls.NewButton(page, row.first, QRect(left, top, width, height), QString());
        controls.NewButton(page, row.second, QRect(left + width + 4, top, width, height),
                           QString());
        // Past both buttons: they end at left + 2 * width + 4, and 8 more is the gap. On the left
        // that is 8 + 260 + 12 = 280, and with a width of 172 the boxes end at 452, just short of
        // the right column at 460. On the right it is 460 + 192 + 12 = 664.
        const int checks = left + 2 * width + 12;
        const int checkWidth = right ? 228 : 172;
        if (row.firstCheck != nullptr) {
            controls.NewCheck(page, row.firstCheck, QRect(checks, top, checkWidth, right ? 21 : 22),
                              row.firstKey, QString::fromUtf8(row.firstCaption));
        }
        if (row.secondCheck != nullptr) {
            // The second box starts one pixel below the first: 23 + 22 = 45 fills the left button
            // height, 22 + 21 = 43 stays within the right pitch of 44.
            controls.NewCheck(page, row.secondCheck,
                              QRect(checks, top + (right ? 22 : 23), checkWidth, right ? 21 : 22),
                              row.secondKey, QString::fromUtf8(row.secondCaption));
        }
        // Must be the pitch of the row just placed, so it uses the same column flag as the sizes
        // above.
        top += right ? 44 : 49;
        ++index;
    }
    // The second captions of the two-caption buttons, inactive until a refresh chooses them.
    struct TSecondCaption {
        const char* button;
        const char* key;
        const char* caption;
    };
    // The keys are the second halves of the pairs that TDiagnosticsRefresh::LoaderArm passes to
    // SetCaption; a loader of type 1 shows these texts. The line breaks split the caption over two
    // lines of the button.
    const TSecondCaption seconds[] = {
        {"ArmInButton", "BTN_ARM_IN_MACHINE", "Loader In\r\nMachine"},
        {"ArmOutButton", "BTN_ARM_OVER_BELT", "Loader Over\r\nBelt"},
        {"Cup1FaceDownButton", "BTN_UNCUT_FRONT", "Finished\nBack"},
        {"Cup2FaceDownButton", "BTN_UNCUT_BACK", "Finished\nFront"},
    };
    for (const TSecondCaption& second : seconds) {
        // Several caption items may share one button, but only one may manage its text at a time.
        // The added item is therefore switched off at once, and SetCaption later changes the pair
        // over.
        controls
            .Add<CButtonItem>(second.key, form.Button(second.button),
                              QString::fromUtf8(second.caption))
            ->SetAlternate(false);
    }

    // Directly below the five rows of the right column: 8 + 5 * 44 = 228. A further row in that
    // column would need the 5 raised.
    top = 8 + 5 * 44;
    controls.NewButton(page, "BeltStopButton", QRect(460, top, 140, 40), QString());
    controls.NewButton(page, "BeltForwardButton", QRect(604, top, 140, 40), QString());
    controls.NewButton(page, "BeltReverseButton", QRect(748, top, 140, 40), QString());
    top += 44;
    controls.NewButton(page, "CAxisPositionButton", QRect(460, top, 210, 40), QString());
    // The alternative to the loading position caption. UpdateTick switches between the two from
    // the C axis toggle, and only while the front door is closed.
    controls
        .Add<CButtonItem>("BTN_C_AXIS_POS_HOME", form.Button("CAxisPositionButton"),
                          QStringLiteral("C Axis To Home Pos"))
        ->SetAlternate(false);
    controls.NewButton(page, "SpindlePosButton", QRect(678, top, 210, 40), QString());
    // The same arrangement for the spindle, driven by its own toggle.
    controls
        .Add<CButtonItem>("BTN_SPINDLE_HOME_POS", form.Button("SpindlePosButton"),
                          QStringLiteral("Set Spindle Home Pos"))
        ->SetAlternate(false);
    top += 44;
    // The automation lens-clamp button: "Lower Chuck" while lowering is possible, "Raise Chuck"
    // while raising is.
    auto* clamp = controls.NewButton(page, "AutomationLensClampButton", QRect(460, top, 140, 48),
                                     QStringLiteral("Lower\nChuck"));
    // Left active, unlike the raise item added next, so the button reads "Lower Chuck" until the
    // first lens clamp refresh decides.
    controls.Add<CButtonItem>("BTN_AUTOMATION_OPEN_LENS_CLAMP", clamp,
                              QStringLiteral("Lower\nChuck"));
    controls
        .Add<CButtonItem>("BTN_AUTOMATION_CLOSE_LENS_CLAMP", clamp, QStringLiteral("Raise\nChuck"))
        ->SetAlternate(false);
    QObject::connect(clamp, &QPushButton::clicked, &form, [&form] {
        // The active caption decides the move, not a new query of the clamp, so a click does what
        // the button says even if the state has changed since the last refresh. The item was added
        // above as a CButtonItem, which the unchecked cast relies on.
        const bool raise =
            static_cast<CButtonItem*>(form.FindItem("BTN_AUTOMATION_CLOSE_LENS_CLAMP"))
                ->IsCaptionManaged();
        // Runs the click of the matching I/O page button, with the same checks and bypass rule.
        // The result is dereferenced untested, so both names must stay rows of the output table.
        form.Outputs().ClickOutput(
            *FindDiagnosticsOutput(raise ? "RaiseLensClampButton" : "LowerLensClampButton"));
    });
    // Repeats the chuck boxes of the I/O page under names of their own, since lookups go by name;
    // LensClamp writes both pairs from the same queries.
    controls.NewCheck(page, "AutomationLensClampClosedCheckBox", QRect(612, top, 250, 22),
                      "CHK_AUTOMATION_LENS_CLAMP_CLOSED", "Chuck Raised Up");
    controls.NewCheck(page, "AutomationLensClampOpenCheckBox", QRect(612, top + 24, 250, 22),
                      "CHK_AUTOMATION_LENS_CLAMP_OPEN", "Chuck Lowered Down");
    // The clamp button starts at 228 + 2 * 44 = 316 and is 48 high, so the loader tests begin at
    // 370, 6 below it.
    form.LoaderTest().CreateControls(page, top + 54);
}

}  // namespace NDiagnosticsPages
