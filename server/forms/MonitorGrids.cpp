// The status grids of the server monitor, its status bars and the threads panel, rewritten at
// every display tick from fresh copies of the PLC values. The grids keep their layout from tick
// to tick (it changes only with the number of rows or the panel's width) and draw again only the
// cells whose text or colour changed.

#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/ColorGrid.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlCommon.h"
#include "server/pvi/BRRequestNames.h"

namespace Corvan {

namespace {

// The position in this list is the axis index used throughout: the entry in fAxes, the panel in
// stbr_Status and, plus one, the row in sgr_AxisInfos. Index 4 is C, the one axis ShownPosition
// turns into an angle, so the order can't change on its own.
constexpr const char* kAxisLetters[5] = {"X", "Y", "Z", "A", "C"};

QString F3(double value) {
    return Q(FloatToStrFixed(3, value));
}

QString F4(double value) {
    return Q(FloatToStrFixed(4, value));
}

// Normal yields an invalid QColor, meaning no colour of its own. GridColor tests for Normal before
// it calls this, so a plain cell keeps the brush it came with.
QColor ColorOf(TCellColor color) {
    switch (color) {
        case TCellColor::Green:
            return QColor(0, 255, 0);
        case TCellColor::Red:
            return QColor(255, 0, 0);
        case TCellColor::Yellow:
            return QColor(255, 255, 0);
        case TCellColor::Silver:
            return QColor(192, 192, 192);
        case TCellColor::Normal:
            break;
    }
    return QColor();
}

// Reads a PLC list by index and gives a default value when the list is shorter, so a short or
// empty answer shows as zeros, false or a default record instead of reading past the end. A
// negative number cast to size_t becomes huge and ends in the same default. The result is a copy.
template <typename T>
T ValueAt(const std::vector<T>& values, size_t index) {
    return index < values.size() ? values[index] : T{};
}

QString Bool(bool value) {
    return value ? "True" : "False";
}

// The C axis is shown in [0, 360).
double ShownPosition(int axis, double position) {
    return axis == 4 ? NormalizeAngle(1, position) : position;
}

}  // namespace

// Sets size, widths and captions; run from the fill methods at each refresh, between BeginUpdate
// and EndUpdate. A negative width marks the column that takes the remaining space. Captions go
// into row 0 when there is a fixed row. Data cells have to be written after this call, because it
// overwrites row 1.
void TFrm_CorvanServerMonitor::SetupGrid(TColorStringGrid* grid,
                                         const std::vector<std::pair<const char*, int>>& columns,
                                         int rows, int fixedRows, int fixedCols, int rowHeight) {
    grid->SetColCount(static_cast<int>(columns.size()));
    grid->SetRowCount(rows);
    grid->SetFixedRows(fixedRows);
    grid->SetFixedCols(fixedCols);
    if (grid->DefaultRowHeight() != rowHeight)
        grid->SetDefaultRowHeight(rowHeight);
    // The last column takes the rest of the panel: its width less the columns before it and
    // one grid line per column.
    int used = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        int width = columns[c].second;
        // This subtracts just the columns already passed, so a negative width belongs in the last
        // place. Example for the requests grid: 35 + 120 + 65 = 220 used and 4 grid lines, so a
        // viewport of 400 leaves 176. From 244 downwards the column stays at its minimum of 20 and
        // no longer fits the panel.
        if (width < 0)
            width =
                std::max(20, grid->viewport()->width() - used - static_cast<int>(columns.size()));
        grid->SetColWidth(static_cast<int>(c), width);
        used += width;
        if (fixedRows > 0)
            grid->SetCell(static_cast<int>(c), 0, columns[c].first);
        // Puts a dash in the first data row as a placeholder. The fill loops write over it where
        // they have data; it remains when there is none, as with an empty command queue.
        if (rows > 1)
            grid->SetCell(static_cast<int>(c), 1, "-");
    }
}

// Works in two steps: first it copies the values into members, then the fill methods write texts
// from them. GridColor reads the same members later, while drawing, so text and colour come from
// one refresh. Without a connection it returns early: the texts and copies of the last refresh
// stay, and fConnected is what tells GridColor to stop colouring the PLC grids.
void TFrm_CorvanServerMonitor::UpdateDisplay() {
    fConnected = PlcConnected();
    if (!fConnected)
        return;
    // These copies have to be complete before the first fill method runs. A value fetched between
    // two fills would let a grid, the status bars and the button pictures show different moments.
    fInfo = fPlc.Info();
    fStatus = fPlc.RequestStatus();
    fAxes = fPlc.Axes();
    fInputs = fPlc.Inputs();
    fOutputs = fPlc.Outputs();
    fPlcTool = fPlc.ToolConfiguration();
    fCommands = fRuntime.Commands();
    fTool = fRuntime.ToolConfiguration();
    FillActiveCommands();
    FillInfos();
    FillAxisInfos();
    FillInputsOutputs();
    FillRequests();
    FillToolConfiguration();
    FillCoordinateSystem();
    FillProbeConfiguration();
    FillSharedProbeConfiguration();
    FillThreads();
    FillStatusBars();
    UpdateManualFunctionPictures();
    // No repaint of the whole window: each grid, label and status bar repaints what of it
    // changed, so that a tick costs what changed rather than the whole window.
}

// Command i stands in row i + 1, and GridColor turns the row back into the index with row - 1. At
// least two rows are kept, so an empty queue shows the captions and a row of dashes; three
// commands give four rows.
void TFrm_CorvanServerMonitor::FillActiveCommands() {
    TColorStringGrid* g = sgr_ActiveCommands;
    g->BeginUpdate();
    SetupGrid(g,
              {{"Num", 25},
               {"Type", 27},
               {"Param", 35},
               {"Msg", 180},
               {"Description", 110},
               {"Info", -1}},
              std::max(2, static_cast<int>(fCommands.size()) + 1), 1, 0);
    for (size_t i = 0; i < fCommands.size(); ++i) {
        const TMonitorCommand& c = fCommands[i];
        const int row = static_cast<int>(i) + 1;
        g->SetCell(0, row, QString::number(i));
        g->SetCell(1, row, QString::number(c.Type));
        g->SetCell(2, row, QString::number(c.Parameter));
        g->SetCell(3, row, Q(c.Msg));
        g->SetCell(4, row, Q(c.Description));
        g->SetCell(5, row, Q(c.AdditionalInfo));
    }
    g->EndUpdate();
}

void TFrm_CorvanServerMonitor::FillInfos() {
    TColorStringGrid* g = sgr_Infos;
    const std::vector<TInfoRow>& rows = InfoRows();
    g->BeginUpdate();
    SetupGrid(g, {{"Num", 35}, {"Description", 120}, {"Raw Value", 65}, {"Value descr.", -1}},
              static_cast<int>(rows.size()) + 1, 1, 2);
    // Lets InfoValueText ask the runtime for the wording of a command state, so the table code
    // needs no access to the runtime itself.
    const auto stateText = [this](int32_t state) { return fRuntime.CommandStateText(state); };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // The row order comes from InfoRows, not from the PLC list: the value is looked up by the
        // row's own index. GridColor repeats this lookup, so both have to change together.
        const int32_t value = ValueAt(fInfo, static_cast<size_t>(rows[i].index));
        g->SetCell(0, row, QString::number(rows[i].index));
        g->SetCell(1, row, rows[i].description);
        g->SetCell(2, row, QString::number(value));
        g->SetCell(3, row, Q(InfoValueText(rows[i].index, value, stateText)));
    }
    g->EndUpdate();
}

void TFrm_CorvanServerMonitor::FillAxisInfos() {
    TColorStringGrid* g = sgr_AxisInfos;
    g->BeginUpdate();
    SetupGrid(g,
              {{"Exists", 35},
               {"Name", 35},
               {"Current pos.", 90},
               {"Trigger pos", 90},
               {"Referencing", 65},
               {"Referenced", 65},
               {"Ref. switch", 60},
               {"Ref. pos.", -1}},
              6, 1, 0);
    // The five rows are fixed whatever the PLC delivers. An axis missing from fAxes is shown from
    // a default record.
    for (int axis = 0; axis < 5; ++axis) {
        const tBRAchsInfo a = ValueAt(fAxes, static_cast<size_t>(axis));
        const int row = axis + 1;
        g->SetCell(0, row, Bool(a.Vorhanden));
        g->SetCell(1, row, Q(a.Name));
        g->SetCell(2, row, F4(ShownPosition(axis, a.IstPos)));
        g->SetCell(3, row, F4(ShownPosition(axis, a.TriggerPos)));
        g->SetCell(4, row, Bool(a.ReffahrtAktiv));
        g->SetCell(5, row, Bool(a.Referenziert));
        g->SetCell(6, row, Bool(a.RefSchalter));
        // The reference point is printed as delivered, while the two positions above pass through
        // ShownPosition and are normalized for the C axis.
        g->SetCell(7, row, F4(a.RefPkt));
    }
    g->EndUpdate();
}

// The cells carry just the number of the input or output; whether it is on shows through the
// colour from GridColor. SetupGrid gets no fixed row here, so no captions are written, and the
// inner loop covers the whole grid, which also replaces the dashes in row 1.
void TFrm_CorvanServerMonitor::FillInputsOutputs() {
    const auto fill = [this](TColorStringGrid* g, int rows, int count) {
        g->BeginUpdate();
        std::vector<std::pair<const char*, int>> columns(20, {"", 25});
        SetupGrid(g, columns, rows, 0, 0, 25);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 20; ++c) {
                // Numbers run from 1, twenty to a row: row 2, column 4 is 2 * 20 + 4 + 1 = 45.
                // InputSelected, OutputSelected and GridColor repeat this formula. Cells past the
                // count are blanked here and drawn silver there.
                const int n = r * 20 + c + 1;
                g->SetCell(c, r, n <= count ? QString::number(n) : QString());
            }
        }
        g->EndUpdate();
    };
    fill(sgr_Inputs, 4, kInputCount);
    fill(sgr_Outputs, 3, kOutputCount);
}

void TFrm_CorvanServerMonitor::FillRequests() {
    TColorStringGrid* g = sgr_Requests;
    const auto& table = RequestTable();
    g->BeginUpdate();
    SetupGrid(g, {{"Num", 35}, {"Description", 120}, {"Status", 65}, {"Result", -1}},
              static_cast<int>(table.size()) + 1, 1, 2);
    for (size_t i = 0; i < table.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // The status is looked up by the request's number from the table, not by its row, so the
        // table may have gaps or another order than fStatus.
        const tBRRequestStatus s = ValueAt(fStatus, static_cast<size_t>(table[i].first));
        g->SetCell(0, row, QString::number(table[i].first));
        g->SetCell(1, row, table[i].second);
        g->SetCell(2, row, s.Status != 0 ? "Active" : "Inactive");
        g->SetCell(3, row, QString::number(s.Result));
    }
    g->EndUpdate();
}

// The order of the twelve values is shared with ToolConfigurationRows and with the index ranges in
// GridColor: 0 to 2 position, 3 to 9 the seven tool lengths, 10 sensor height, 11 default tool.
// Inserting a value means changing all three.
void TFrm_CorvanServerMonitor::FillToolConfiguration() {
    FillConfigurationGrid(
        sgr_ToolConfiguration, ToolConfigurationRows(),
        {F3(fTool.Tool1AbsolutePosition.x), F3(fTool.Tool1AbsolutePosition.y),
         F3(fTool.Tool1AbsolutePosition.z), F3(fTool.ToolLengths[0]), F3(fTool.ToolLengths[1]),
         F3(fTool.ToolLengths[2]), F3(fTool.ToolLengths[3]), F3(fTool.ToolLengths[4]),
         F3(fTool.ToolLengths[5]), F3(fTool.ToolLengths[6]), F3(fTool.SensorZPosition),
         QString::number(fTool.DefaultTool)});
}

// The offsets come first and the reset positions follow directly. Rows are matched by position
// alone, so a different number of offsets would move the reset positions under other descriptions.
void TFrm_CorvanServerMonitor::FillCoordinateSystem() {
    std::vector<QString> values;
    for (const double offset : fRuntime.CoordinateOffsets())
        values.push_back(F3(offset));
    for (const double home : fRuntime.ResetPositions())
        values.push_back(F3(home));
    FillConfigurationGrid(sgr_CoordinateSystemConfiguration, CoordinateSystemRows(), values);
}

void TFrm_CorvanServerMonitor::FillProbeConfiguration() {
    const TMonitorProbeConfiguration p = fRuntime.ProbeConfiguration();
    FillConfigurationGrid(
        sgr_ProbeConfiguration, ProbeConfigurationRows(),
        {F3(p.Z0), QString::number(p.Analog0Lower), QString::number(p.Analog0Upper),
         QString::number(fRuntime.ProbesClosedDifference()), F3(p.FactorZAnalogLower),
         F3(p.FactorZAnalogUpper), F3(p.ProbeResolutionLens), F3(p.ProbeResolutionCalibration),
         F3(p.ProbeResolutionCurvature)});
}

void TFrm_CorvanServerMonitor::FillSharedProbeConfiguration() {
    const TMonitorSharedProbeConfiguration s = fRuntime.SharedProbeConfiguration();
    FillConfigurationGrid(
        sgr_SharedProbeConfiguration, SharedProbeConfigurationRows(),
        {F3(s.ProbeSpindleOffset.x), F3(s.ProbeSpindleOffset.y), F3(s.ZInitialPosition),
         F3(s.UpperTipStartLevel), F3(s.ZMinimumPosition), F3(s.ZMaximumPosition),
         F3(s.CalibrationPlateThickness), F3(s.MinimumProbeDistanceFromC), F3(s.ThinLensThreshold),
         F3(s.TipGradientThreshold)});
}

// Pairs rows and values purely by position. The row table decides the height: a row without a
// value gets an empty cell, and surplus values are ignored.
void TFrm_CorvanServerMonitor::FillConfigurationGrid(TColorStringGrid* g,
                                                     const std::vector<TConfigRow>& rows,
                                                     const std::vector<QString>& values) {
    g->BeginUpdate();
    SetupGrid(g, {{"Num", 35}, {"Description", 120}, {"Value", -1}},
              static_cast<int>(rows.size()) + 1, 1, 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        g->SetCell(0, row, QString::number(rows[i].number));
        g->SetCell(1, row, rows[i].description);
        g->SetCell(2, row, i < values.size() ? values[i] : QString());
    }
    g->EndUpdate();
}

void TFrm_CorvanServerMonitor::FillThreads() {
    // A running thread with counter 120, times 3.6, 10 and 1.2 and id 7 reads "120  (4 / 10 / 1
    // ms)  id 7"; the times are rounded to whole milliseconds. A thread that doesn't exist reads
    // "0".
    const auto thread = [](const TMonitorThreadInfo& t) {
        if (!t.Exists)
            return QString("0");
        return QString("%1  (%2 / %3 / %4 ms)  id %5")
            .arg(t.Counter)
            .arg(std::llround(t.ThreadTime))
            .arg(std::llround(t.SleepTime))
            .arg(std::llround(t.PviReadTime))
            .arg(t.ThreadId);
    };
    lbl_StatusListenerThread->setText(thread(fRuntime.StatusListenerThread()));
    lbl_CommandThread->setText(thread(fRuntime.CommandThread()));
    const TMonitorPviFigures pvi = fPlc.PviFigures();
    lbl_PviAnswerThread->setText(
        QString("%1  id %2").arg(pvi.AnswerThreadCounter).arg(pvi.AnswerThreadId));
    lbl_PviConnectionThread->setText(
        QString("%1  id %2").arg(pvi.StatusThreadCounter).arg(pvi.StatusThreadId));
    lbl_PviAnswerItems->setText(
        QString("%1/%2").arg(pvi.AnswerItemsCreated).arg(pvi.AnswerItemsDestroyed));

    const std::vector<const char*>& captions = PviItemCaptions();
    TColorStringGrid* g = sgr_PviItems;
    g->BeginUpdate();
    std::vector<std::pair<const char*, int>> columns;
    for (const char* caption : captions)
        columns.emplace_back(caption, 30);
    SetupGrid(g, columns, 5, 1, 0, 18);
    // Items are matched to the captions by position, so both lists have to keep the same order. An
    // item that doesn't exist is skipped and keeps the dash from SetupGrid in row 1.
    for (size_t c = 0; c < pvi.Items.size(); ++c) {
        const TMonitorItemFigures& item = pvi.Items[c];
        const int column = static_cast<int>(c);
        if (!item.Exists)
            continue;
        g->SetCell(column, 1, QString::number(item.ReadCount));
        g->SetCell(column, 2, QString::number(std::llround(item.ReadTime)));
        g->SetCell(column, 3, QString::number(item.WriteCount));
        g->SetCell(column, 4, QString::number(std::llround(item.WriteTime)));
    }
    g->EndUpdate();
}

void TFrm_CorvanServerMonitor::FillStatusBars() {
    for (int axis = 0; axis < 5; ++axis) {
        const double position =
            ShownPosition(axis, ValueAt(fAxes, static_cast<size_t>(axis)).IstPos);
        stbr_Status->SetText(
            axis, Q(FormatText("%s: %.3f", {std::string(kAxisLetters[axis]), position})));
    }
    // Panel 5 follows the five axis panels and shows the front of the queue copied in this
    // refresh, the same entry as number 0 in the commands grid.
    if (fCommands.empty()) {
        stbr_Status->SetText(5, "Cmd: ---");
    } else {
        stbr_Status->SetText(
            5, Q("Cmd: " + fCommands.front().Description + " " + fCommands.front().AdditionalInfo));
    }
    const std::vector<double> analog = fPlc.AnalogIn();
    // Channel 0 is the upper probe and channel 1 the lower one, while the status bar shows lower
    // first.
    const double upperRaw = ValueAt(analog, 0);
    const double lowerRaw = ValueAt(analog, 1);
    // Rounds down, so -2.5 becomes -3, and limits the value before the cast, because converting a
    // double outside the int32_t range is undefined behaviour.
    const auto whole = [](double v) {
        return static_cast<int32_t>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
    };
    const int32_t lower = whole(lowerRaw);
    const int32_t upper = whole(upperRaw);
    // Both conversions to millimetres take the current Z position as well as the analog value, so
    // the shown figures can change with Z while the raw ones stand still.
    const double z = ValueAt(fAxes, 2).IstPos;
    const double lowerMM = fRuntime.AnalogToMMLower(lower, z);
    const double upperMM = fRuntime.AnalogToMMUpper(upper, z);
    stbr_Status2->SetText(0, Q(FormatText("Lower: %d -> %.3f mm", {int64_t{lower}, lowerMM})));
    stbr_Status2->SetText(1, Q(FormatText("Upper: %d -> %.3f mm", {int64_t{upper}, upperMM})));
    // The raw difference is taken before rounding and can differ by one from the two numbers
    // shown: 10.2 and 3.9 appear as 10 and 3, but their difference 6.3 appears as 6. The
    // millimetre part subtracts the converted values.
    stbr_Status2->SetText(2,
                          Q(FormatText("Diff.: %d -> %.3f mm",
                                       {int64_t{whole(upperRaw - lowerRaw)}, upperMM - lowerMM})));
}

// fPictures remembers what each button shows, so a glyph is built and set just when the picture
// changes. Both fPictures and bgr_ManualFunctions are indexed without a check and need
// kManualFunctionCount entries before the first refresh.
void TFrm_CorvanServerMonitor::UpdateManualFunctionPictures() {
    for (int i = 0; i < kManualFunctionCount; ++i) {
        const int picture = ManualFunctionPicture(i, fInfo, fStatus);
        if (picture == fPictures[static_cast<size_t>(i)])
            continue;
        fPictures[static_cast<size_t>(i)] = picture;
        bgr_ManualFunctions[static_cast<size_t>(i)]->SetGlyph(PicturePixmap(picture));
    }
}

int TFrm_CorvanServerMonitor::ManualFunctionPictureShown(int index) const {
    return index >= 0 && index < kManualFunctionCount ? fPictures[static_cast<size_t>(index)] : 0;
}

// Asks for the connection at the moment of the click instead of using fConnected from the last
// refresh. Row 1, column 3 is input 24; a click on a cell past the last input leaves the earlier
// name standing.
void TFrm_CorvanServerMonitor::InputSelected(int column, int row) {
    if (!PlcConnected())
        return;
    const int n = row * 20 + column + 1;
    if (n >= 1 && n <= kInputCount)
        stb_CurrentInput->SetText(0, Q(InputName(n)));
}

void TFrm_CorvanServerMonitor::OutputSelected(int column, int row) {
    if (!PlcConnected())
        return;
    const int n = row * 20 + column + 1;
    if (n >= 1 && n <= kOutputCount)
        stb_CurrentOutput->SetText(0, Q(OutputName(n)));
}

// Changes the given style in place, and returning early leaves the cell as the grid would draw it.
// It works from the copies of the last refresh and doesn't query the PLC, so drawing cells causes
// no requests. Rows count from 0 with the captions included, hence the row - 1 below.
void TFrm_CorvanServerMonitor::GridColor(TColorStringGrid* grid, int row, int column,
                                         const TGridCellState& state, TGridCellStyle& style) const {
    if (state.fixed)
        return;
    TCellColor color = TCellColor::Normal;
    // Tested ahead of fConnected because the queue belongs to the runtime, not the PLC: a started
    // command stays green after the connection is lost.
    if (grid == sgr_ActiveCommands) {
        const size_t index = static_cast<size_t>(row - 1);
        if (row >= 1 && index < fCommands.size() && fCommands[index].Started)
            color = TCellColor::Green;
    } else if (!fConnected) {
        return;
    } else if (grid == sgr_Infos) {
        const std::vector<TInfoRow>& rows = InfoRows();
        if (row >= 1 && row <= static_cast<int>(rows.size())) {
            const int index = rows[static_cast<size_t>(row - 1)].index;
            color = InfoValueColor(index, ValueAt(fInfo, static_cast<size_t>(index)));
        }
    } else if (grid == sgr_AxisInfos) {
        if (row >= 1 && row <= 5) {
            const tBRAchsInfo a = ValueAt(fAxes, static_cast<size_t>(row - 1));
            // A missing axis is silver across its whole row, which takes precedence over the state
            // columns. Of those, just the referenced column has a red state; the other two are
            // green or plain.
            if (!a.Vorhanden) {
                color = TCellColor::Silver;
            } else if (column == 4) {
                color = a.ReffahrtAktiv ? TCellColor::Green : TCellColor::Normal;
            } else if (column == 5) {
                color = a.Referenziert ? TCellColor::Green : TCellColor::Red;
            } else if (column == 6) {
                color = a.RefSchalter ? TCellColor::Green : TCellColor::Normal;
            }
        }
    } else if (grid == sgr_Inputs || grid == sgr_Outputs) {
        const bool inputs = grid == sgr_Inputs;
        const int n = row * 20 + column + 1;
        const int count = inputs ? kInputCount : kOutputCount;
        const std::vector<bool>& values = inputs ? fInputs : fOutputs;
        // Cells past the count have to be caught first; otherwise they would read as switched off
        // instead of silver.
        if (n > count) {
            color = TCellColor::Silver;
        } else if (ValueAt(values, static_cast<size_t>(n - 1))) {
            color = TCellColor::Green;
        }
        if (!inputs && state.selected) {
            // QFont returns -1 as point size when the font was set in pixels; the lower limit of 1
            // turns that into 5, a valid size.
            style.font.setPointSize(std::max(1, style.font.pointSize()) + 4);
            style.font.setBold(true);
        }
    } else if (grid == sgr_Requests) {
        const auto& table = RequestTable();
        if (row >= 1 && row <= static_cast<int>(table.size())) {
            const tBRRequestStatus s =
                ValueAt(fStatus, static_cast<size_t>(table[static_cast<size_t>(row - 1)].first));
            if (column == 2)
                color = RequestStatusColor(s.Status);
            else if (column == 3)
                color = RequestResultColor(s.Result);
        }
    } else if (grid == sgr_ToolConfiguration) {
        // Only the value column is compared. Rows 1 to 12 map to index 0 to 11, which serves both
        // the local configuration and the PLC's list, so the two share one order. Row 5 is index
        // 4: ToolLengths[1] against fPlcTool[4]. A value the PLC didn't deliver counts as 0.
        if (column == 2 && row >= 1 && row <= 12) {
            const int index = row - 1;
            double configured = 0.0;
            if (index <= 2) {
                const TVec3Kar& p = fTool.Tool1AbsolutePosition;
                configured = index == 0 ? p.x : index == 1 ? p.y : p.z;
            } else if (index <= 9) {
                configured = fTool.ToolLengths[static_cast<size_t>(index - 3)];
            } else if (index == 10) {
                configured = fTool.SensorZPosition;
            } else {
                configured = fTool.DefaultTool;
            }
            color = ToolValueColor(configured, ValueAt(fPlcTool, static_cast<size_t>(index)));
        }
    }
    // Black text goes with a coloured background only. A cell that stays Normal keeps its brush
    // and font colour, though a selected output has already received its larger bold font.
    if (color != TCellColor::Normal) {
        style.brush = ColorOf(color);
        style.fontColor = Qt::black;
    }
}

QColor TFrm_CorvanServerMonitor::CellBrush(TColorStringGrid* grid, int row, int column) const {
    return grid->CellStyle(row, column).brush;
}

}  // namespace Corvan
