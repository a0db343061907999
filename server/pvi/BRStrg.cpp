/*
 * Extends the common PLC exchange with the machine's own configuration variables and commands.
 * DownloadBRConfig takes one set of values from the installed source, writes it group by group to
 * the connected items, and hands over to the base class only when no write failed. Commands given
 * as separate parameters are logged and then go through the base class handshake. The reference
 * queries work on the data the info items hold, which the read methods refresh. The value source
 * has its own lock and the connection mode is atomic, so both can be replaced while other threads
 * use the object.
 */
#include "server/pvi/BRStrg.h"

#include <unistd.h>

#include <cmath>

#include "server/base/CommonData.h"
#include "server/base/ServerServices.h"
#include "server/base/VdlFormat.h"
#include "server/base/vdl_IniFiles.h"
#include "server/pvi/BRRequestNames.h"

namespace Corvan {

namespace {

// With the default rounding mode nearbyint takes halves to the even neighbour: 102.5 becomes 102
// and 103.5 becomes 104. The result must fit in 32 bits, since the cast does not check the range.
int32_t RoundHalfEvenToInt(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

// With mm 1, z 2, z0 0.5, a factor of 10 and an offset of 100 this gives 2.5 * 10 + 100 = 125. The
// offset is added before rounding, so only the final sum is rounded.
int32_t MMToAnalogUpper(double mm, double z, double z0, double factorUpper, int32_t analog0Upper) {
    return RoundHalfEvenToInt((mm + z - z0) * factorUpper + analog0Upper);
}

void TBRStrg::SetConnectionMode(int mode) {
    fConnectionMode.store(mode);
}

int TBRStrg::ConnectionMode() const {
    return fConnectionMode.load();
}

TBRStrg::TBRStrg() : TBRStrg(ReadRuntimeSettings()) {}

// The 1 is this class's settings extension version. The three items are added before Start(),
// because from then on the PVI threads may call the virtual handlers, which use these pointers.
TBRStrg::TBRStrg(const TRuntimeSettings& runtime) : TBRCommonStrg(runtime, 1) {
    // Clears only the configuration flag; the timer flag from the base class stays set.
    fPVIOptions = static_cast<uint8_t>(fPVIOptions & ~po_AutoDownloadConfigOnArrange);
    fBRProbeConfigItem =
        fPvi->AddDataItem<TDoubleDynArrayItem>("BRProbeConfig", nullptr, nullptr, 0, 64);
    fBRAxesConfigItem =
        fPvi->AddDataItem<TIntegerDynArrayItem>("BRAxesConfig", nullptr, nullptr, 0, 64);
    fBRToolConfigItem =
        fPvi->AddDataItem<TDoubleDynArrayItem>("BRToolConfig", nullptr, nullptr, 0, 64);
    fHostRoot = CD().Folder();
    fSlopeCompFolder = CD().Folder();
    Start();
}

// Finish() has to run here, while this class's members and overrides still exist; in the base
// destructor it would be too late.
TBRStrg::~TBRStrg() {
    Finish();
}

void TBRStrg::LoadBRSettings() {
    TBRCommonStrg::LoadBRSettings();
}

void TBRStrg::SetConfigSource(TBRConfigSource source) {
    std::lock_guard<std::mutex> guard(fSourceLock);
    fConfigSource = std::move(source);
}

// Goes through DoError like other failures, so viewers see a failed download as an ordinary PVI
// error without an axis.
void TBRStrg::RaiseConfigError(int number) {
    tBRFehler f;
    f.Nummer = number;
    f.Text = GetErrorText(number);
    f.Ort = tBRFehlerOrt::fo_pvi;
    f.Achse = 0;
    f.Klasse = tBRFehlerKlasse::fk_Fehler;
    DoError(f);
}

// Each group is written only if its item is connected, and a failed group does not stop the next
// ones. Since they share one error variable, the last failure is the one reported: if both the
// tool (302) and the probe write (305) fail, 305 is raised.
void TBRStrg::DownloadBRConfig() {
    TBRConfigSource source;
    {
        // Only the copy is made under the lock. The source runs after its release, so it may take
        // its time or call SetConfigSource without a deadlock.
        std::lock_guard<std::mutex> guard(fSourceLock);
        source = fConfigSource;
    }
    const TBRConfigValues v = source ? source() : TBRConfigValues{};
    int error = 0;
    if (fBRToolConfigItem->Connected()) {
        TDoubleDynArrayItem& t = *fBRToolConfigItem;
        t.SetElementValue(0, v.Tool1AbsolutePosition.x);
        t.SetElementValue(1, v.Tool1AbsolutePosition.y);
        t.SetElementValue(2, v.Tool1AbsolutePosition.z);
        for (int i = 0; i < 7; ++i)
            t.SetElementValue(3 + i, v.ToolLengths[i]);
        t.SetElementValue(10, v.SensorZPosition);
        t.SetElementValue(11, v.DefaultTool);
        if (!t.UpdateSync())
            error = kErrToolConfigWrite;
    }
    if (fBRAxesConfigItem->Connected()) {
        for (int i = 0; i < 20; ++i) {
            fBRAxesConfigItem->SetElementValue(i, v.AxesBacklashParameters[i]);
        }
        if (!fBRAxesConfigItem->UpdateSync())
            error = kErrAxesConfigWrite;
    }
    if (fBRProbeConfigItem->Connected()) {
        TDoubleDynArrayItem& p = *fBRProbeConfigItem;
        p.SetElementValue(0, v.ProbeElement0);
        p.SetElementValue(1, v.ZMinimumPosition);
        p.SetElementValue(2, v.ZMaximumPosition);
        p.SetElementValue(3, v.ProbesClosedDifference + 50);
        // With an offset of 100 and a spindle offset of 30 the element becomes 100 - 30 + 20 + 45
        // = 135.
        p.SetElementValue(4, v.OffsetX - v.ProbeSpindleOffsetX + 20 + 45);
        p.SetElementValue(5, v.ThinLensThreshold);
        p.SetElementValue(6, v.TipGradientThreshold);
        p.SetElementValue(7, v.ProbeType);
        p.SetElementValue(8, v.CalibPosX);
        p.SetElementValue(9, v.CalibPosY);
        p.SetElementValue(10, v.CalibPosZ);
        p.SetElementValue(11, v.Z0);
        p.SetElementValue(12, v.Analog0Lower);
        p.SetElementValue(13, v.Analog0Upper);
        p.SetElementValue(14, v.FactorZAnalogLower);
        p.SetElementValue(15, v.FactorZAnalogUpper);
        if (!p.UpdateSync())
            error = kErrProbeConfigWrite;
    }
    if (fBRConfigDataItem->Connected()) {
        SetBRConfigValue(50, v.LoaderType);
        SetBRConfigValue(51, v.EOB ? 1 : 0);
        // The array holds integers, so the position is sent in thousandths: 12.5 becomes 12500.
        SetBRConfigValue(52, RoundHalfEvenToInt(v.AutomationResetPositionC * 1000.0));
        SetBRConfigValue(53, v.ValveType);
        SetBRConfigValue(54, v.ToolChangeCheckViceEmpty ? 1 : 0);
        // Mode 0 writes 0 and mode 2 writes 1; in mode 1 element 55 keeps the value it had.
        const int mode = ConnectionMode();
        if (mode == 0)
            SetBRConfigValue(55, 0);
        if (mode == 2)
            SetBRConfigValue(55, 1);
        if (!fBRConfigDataItem->UpdateSync())
            error = kErrConfigWrite;
    }
    // After an error the base class download is skipped, so it never follows a partly written
    // configuration.
    if (error != 0) {
        RaiseConfigError(error);
    } else if (fBRConfigDataItem->Connected()) {
        TBRCommonStrg::DownloadBRConfig();
    }
}

int TBRStrg::SendPLCCommand(int32_t request, int32_t param1, double param2,
                            const tBRNCProgName& param3, int32_t param4, double param5) {
    // Logged before the handshake, so refused and timed-out commands appear too. The program name
    // is cut to the length the request image can carry.
    LogServerMessage(2, 0,
                     FormatText("%s P1=%d P2=%.3f P4=%d P5=%.3f P3=%s",
                                {RequestName(request), int64_t{param1}, param2, int64_t{param4},
                                 param5, param3.substr(0, kBRNCProgNameMax)}));
    return TBRCommonStrg::SendPLCCommand(request, param1, param2, param3, param4, param5);
}

// Passes false instead of the caller's flag and raises its own record, number 304. The event is
// examined after the base call because that call may change it.
void TBRStrg::OnCheckWatchDog(tWatchDogEvent& event, bool) {
    TBRCommonStrg::OnCheckWatchDog(event, false);
    if (event == tWatchDogEvent::wde_expired) {
        tBRFehler f;
        f.Nummer = kErrWatchdog;
        // The 10.0 is kWatchDogIntervalMs in seconds; change both together.
        f.Text = FormatErrorText(kErrWatchdog, {10.0});
        f.Ort = tBRFehlerOrt::fo_PC;
        f.Achse = 0;
        f.Klasse = tBRFehlerKlasse::fk_Fehler;
        DoError(f);
    } else if (event == tWatchDogEvent::wde_recovered) {
        LogServerMessage(2, 0, "Watchdog recovered");
    }
}

void TBRStrg::OnDownload(TPviItem& sender) {
    if (&sender == fBRToolConfigItem || &sender == fBRProbeConfigItem)
        DownloadBRConfig();
}

bool TBRStrg::ReadAllInfoItems() {
    // Always in this order: two threads reading them at once enter the items' semaphores in it.
    return TPviDataItem::ReadSyncInTurn({fBRInfoItem, fBRRequestStatusItem, fBRAchsenInfoItem,
                                         fBRInputItem, fBROutputItem, fBRAnalogInItem});
}

bool TBRStrg::AxisReferenced(uint8_t axis) const {
    return fBRAchsenInfoItem->Record(axis).Referenziert;
}

// Only the low byte of element 2 counts: 0x0101 gives true, 0x0100 gives false.
bool TBRStrg::AllExistingAxesReferenced() const {
    return (fBRInfoItem->Element(2) & 0xFF) != 0;
}

// Not the opposite of AllExistingAxesReferenced: with some axes referenced and others not, both
// return false.
bool TBRStrg::NoAxisReferenced() const {
    if (AllExistingAxesReferenced())
        return false;
    for (uint8_t axis = 0; axis < 5; ++axis) {
        if (AxisReferenced(axis))
            return false;
    }
    return true;
}

std::string TBRStrg::AutomationRuntimeVersion() {
    return fPvi->CPUItem()->GetVersion();
}

// Without the tool file nothing is sent; a file lacking the entry gives tool 20. The path is
// joined without a separator, so the host root must end in "/".
void TBRStrg::SetCurrentTool() {
    const std::string path = fHostRoot + "veliwin/zek/Virel2Zek.ini";
    if (::access(path.c_str(), F_OK) != 0)
        return;
    TVdlMemIniFile ini(path);
    const int32_t tool = ini.ReadInteger("Settings", "Tool_number", 20);
    SendPLCCommand(51, tool, 0.0, "", 0, 0.0);
}

// Request 23 goes out for each axis even if its file is absent or its download fails; Param1 then
// is 0. For axis 1 the file is "SpindleSlopeCompY.ini" and Param3 is "CP_Y;CN_Y".
void TBRStrg::DownloadAxisSlopeCompSettings() {
    static const char kLetters[5] = {'X', 'Y', 'Z', 'A', 'C'};
    for (int axis = 0; axis < 5; ++axis) {
        const std::string letter(1, kLetters[axis]);
        const std::string file = fSlopeCompFolder + "SpindleSlopeComp" + letter + ".ini";
        bool ok = false;
        if (::access(file.c_str(), F_OK) == 0) {
            const std::string modules[2] = {"CP_" + letter, "CN_" + letter};
            ok = DownloadCompensationFile(file, modules);
        }
        tBRRequest r;
        r.Request = 23;
        r.Param1 = ok ? 1 : 0;
        r.Param2 = axis;
        r.Param3 = "CP_" + letter + ";" + "CN_" + letter;
        // The qualified call takes the record form directly, so these requests bypass the logging
        // override above.
        TBRCommonStrg::SendPLCCommand(r);
    }
}

}  // namespace Corvan
