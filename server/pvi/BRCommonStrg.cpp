/*
 * Runs the PC side of the link to a PLC: it holds the connection settings and data items, mirrors
 * the configuration and timer arrays in an ini file, sends commands and passes errors and changes
 * on to viewers. The constructor creates the items and fills them from the file, but the PVI
 * handlers drop their events until Start is called. Finish stores what was changed, disconnects
 * and shuts the handlers again. Commands go one at a time through a record and a sync item that PC
 * and PLC write in turn. Errors from PVI, PLC, watchdog and commands meet in DoError, which keeps
 * the last one and notifies the viewers.
 */
#include "server/pvi/BRCommonStrg.h"

#include <sstream>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/Timer.h"
#include "server/base/procs.h"
#include "server/pvi/BRAchsKomp.h"

namespace Corvan {

namespace {

// guards the poster
std::mutex gPosterLock;
// Empty until SetWindowMessagePoster is called; until then viewers are reached through their
// callbacks only.
TWindowMessagePoster gPoster;

// One SendPLCCommand can use up three waits: 5000 ms for the semaphore, 5000 ms for an idle sync
// item and 5000 ms for the answer, so about 15 seconds plus the time of the transfers.
constexpr int kRequestSemaphoreWaitMs = 5000;
constexpr int kIdleWaitMs = 5000;

}  // namespace

void SetWindowMessagePoster(TWindowMessagePoster poster) {
    std::lock_guard<std::mutex> guard(gPosterLock);
    gPoster = std::move(poster);
}

TRuntimeSettings ReadRuntimeSettings() {
    TRuntimeSettings s;
    TVdlMemIniFile& ini = CD().OpenIniFile();
    s.PviLibrary = ini.ReadString("Runtime", "PviLibrary", ExePath() + "libpvicom.so");
    s.ApplicationTitle =
        ini.ReadString("Runtime", "ApplicationTitle", FileNameWithoutExt(CD().IniFN()));
    CD().CloseIniFile(false);
    return s;
}

TBRCommonStrg::TBRCommonStrg(const TRuntimeSettings& runtime, int extVersion)
    : fExtVersion(extVersion), fApplicationTitle(runtime.ApplicationTitle) {
    // Must come before LoadBRSettings, which uses the present value as the default for a missing
    // ObjDevice key.
    fPviSettings.Obj_DEVICE = fApplicationTitle;
    fBRConfigFileName = CD().Folder() + "BRConfig.ini";
    LoadBRSettings();
    TPvi::THandlers handlers;
    // The handlers capture this and test fReady first, so an event that comes during construction
    // cannot reach items that are not yet created.
    handlers.OnArrange = [this](TPvi&) {
        if (fReady.load())
            DoArrange();
    };
    handlers.OnCheckWatchDog = [this](tWatchDogEvent& event, bool raise) {
        if (fReady.load())
            OnCheckWatchDog(event, raise);
    };
    handlers.OnConnectionStatusChange = [this](TPvi&, tConnectionStati stati,
                                               const std::string& text) {
        if (fReady.load())
            DoConnectionStatusChange(stati, text);
    };
    handlers.OnError = [this](int number, const std::string& text) {
        if (fReady.load())
            DoPviError(number, text);
    };
    handlers.OnPviReceiveData = [this](TPviDataItem& item, uint8_t* data, size_t size) {
        if (fReady.load())
            DoPviReceiveData(item, data, size);
    };
    fPvi = std::make_unique<TPvi>(PviSettings(), runtime.PviLibrary, std::move(handlers),
                                  CD().Emulation());
    fSyncRequestSemaphore = std::make_unique<tVdlSemaphore>("BRRequest", 1, 1);

    auto change = [this](TPviItem& item) {
        if (fReady.load())
            DoItemChange(item);
    };
    TPvi& p = *fPvi;
    fBRRequestSyncItem = p.AddDataItem<TIntegerItem>("BRRequestSync", nullptr, nullptr, 250, 1);
    fBRRequestItem = p.AddDataItem<TBRRequestItem>("BRRequest", nullptr, nullptr, 250, 1);
    fBRRequestStatusItem =
        p.AddDataItem<TBRRequestStatusArrayItem>("BRRequestStatus", nullptr, nullptr, -1, 256);
    fBRConfigDataItem = p.AddDataItem<TIntegerDynArrayItem>("BRConfig", nullptr, nullptr, 0, 256);
    fBRTimerDataItem = p.AddDataItem<TIntegerDynArrayItem>("BRTimer", nullptr, nullptr, -1, 256);
    fBRWatchDogTimerItem = p.AddDataItem<TBooleanItem>("BRWatchDogTimer", nullptr, nullptr, -1, 1);
    fBRInfoItem = p.AddDataItem<TIntegerDynArrayItem>("BRInfo", nullptr, nullptr, -1, 256);
    fBRInputItem = p.AddDataItem<TBooleanDynArrayItem>("BRInput", nullptr, nullptr, 0, 256);
    fBROutputItem = p.AddDataItem<TBooleanDynArrayItem>("BROutput", nullptr, nullptr, -1, 256);
    fBRAnalogInItem = p.AddDataItem<TDoubleDynArrayItem>("BRAnalogIn", nullptr, nullptr, -1, 4);
    fBRAnalogOutItem = p.AddDataItem<TDoubleDynArrayItem>("BRAnalogOut", nullptr, nullptr, -1, 4);
    fBRAchsenInfoItem = p.AddDataItem<TBRAchsenInfoItem>("BRAchsenInfo", nullptr, nullptr, -1, 16);
    fBRErrorSyncItem = p.AddDataItem<TIntegerItem>("BRErrorSync", change, nullptr, 250, 1);
    fBRErrorItem = p.AddDataItem<TBRErrorItem>("BRError", nullptr, nullptr, 250, 1);
    // Buffers exist from the start: a download before the first connection has its values.
    for (int i = 0; i < p.Count(); ++i) {
        if (auto* item = dynamic_cast<TPviDataItem*>(p.Item(i)))
            item->SetLength(item->Length());
    }
    // Both loaders take the number of elements from the items, so they can run only after the
    // items exist and have their lengths.
    LoadBRConfigFromFile();
    LoadBRTimerFromFile();
}

TBRCommonStrg::~TBRCommonStrg() {
    Finish();
}

// Call this once the owner is ready for events: from here on handlers can notify viewers, download
// data and send commands.
void TBRCommonStrg::Start() {
    fReady.store(true);
}

void TBRCommonStrg::Finish() {
    // The exchange lets only the first call through, so an explicit Finish followed by the
    // destructor stores and disconnects once.
    if (fFinished.exchange(true))
        return;
    // A store that throws skips the stores after it, but the exception is logged here, so the
    // disconnect below still happens and nothing escapes into the destructor.
    try {
        StoreBRSettings();
        StoreBRConfigToFile();
        StoreBRTimerToFile();
    } catch (const std::exception& e) {
        LogServerMessage(0, 0, std::string("PLC settings not stored: ") + e.what());
    }
    fPvi->Disconnect();
    // Cleared only after Disconnect, so a status change raised while disconnecting still reaches
    // the observer.
    fReady.store(false);
}

// ---------------------------------------------------------------- connection

bool TBRCommonStrg::IsConnectionCompleted() {
    // Emulation has no PLC to wait for and counts as connected at once.
    if (CD().Emulation())
        return true;
    return Connected() && fPvi->ItemsConnected();
}

bool TBRCommonStrg::Connect() {
    // The lock keeps Connect and Disconnect calls from different threads apart, so dropping the
    // old link and making the new one stay together.
    std::lock_guard<std::mutex> guard(fConnectLock);
    if (Connected())
        fPvi->Disconnect();
    // A ConnectionType of 3 or more leaves the link down. Settings read from the ini file stay
    // within 0 to 2, so such a value can come only through SetPviSettings.
    if (static_cast<int>(PviSettings().ConnectionType) < 3)
        fPvi->Connect();
    // True does not mean that the link is up; Connected and IsConnectionCompleted answer that.
    return true;
}

bool TBRCommonStrg::Connected() {
    return fPvi->Connected();
}

void TBRCommonStrg::Disconnect() {
    std::lock_guard<std::mutex> guard(fConnectLock);
    fPvi->Disconnect();
}

tPviSettings TBRCommonStrg::PviSettings() const {
    // The caller gets a copy made under the lock, so it never sees settings half replaced by
    // SetPviSettings or LoadBRSettings.
    std::lock_guard<std::mutex> guard(fSettingsLock);
    return fPviSettings;
}

void TBRCommonStrg::SetPviSettings(const tPviSettings& settings) {
    std::lock_guard<std::mutex> guard(fSettingsLock);
    fPviSettings = settings;
}

// ---------------------------------------------------------------- settings

void TBRCommonStrg::LoadBRSettings() {
    // The present values serve as defaults, so a key missing from the file leaves its setting as
    // it was.
    TVdlMemIniFile& ini = CD().OpenIniFile();
    {
        std::lock_guard<std::mutex> guard(fSettingsLock);
        tPviSettings& s = fPviSettings;
        fReadExtVersion = ini.ReadInteger("BR", "ExtVersion", fReadExtVersion);
        fReadVersion = ini.ReadInteger("BR", "Version", fReadVersion);
        const int type = ini.ReadInteger("BR", "ConnectType", static_cast<int>(s.ConnectionType));
        // A number outside 0 to 2 falls back to TCP/IP; a stored 7, for instance, is read as
        // pcTCPIP.
        s.ConnectionType =
            type >= 0 && type <= 2 ? static_cast<TPviConnectType>(type) : TPviConnectType::pcTCPIP;
        s.RemoteIP = ini.ReadString("BR", "RemoteIP", s.RemoteIP);
        s.RemotePort = ini.ReadInteger("BR", "RemotePort", s.RemotePort);
        s.StrgIP = ini.ReadString("BR", "ControlIP", s.StrgIP);
        s.StrgPort = ini.ReadInteger("BR", "ControlPort", s.StrgPort);
        s.NodeID = ini.ReadInteger("BR", "NodeID", s.NodeID);
        s.ConnectTimeOut = ini.ReadInteger("BR", "ConnectTimeOut", s.ConnectTimeOut);
        s.CPURespTimeOut = ini.ReadInteger("BR", "CPURespTimeOut", s.CPURespTimeOut);
        s.Obj_PVI = ini.ReadString("BR", "ObjPvi", s.Obj_PVI);
        s.Obj_LINE = ini.ReadString("BR", "ObjLine", s.Obj_LINE);
        s.Obj_DEVICE = ini.ReadString("BR", "ObjDevice", s.Obj_DEVICE);
        s.Obj_STATION = ini.ReadString("BR", "ObjStation", s.Obj_STATION);
        s.Obj_CPU = ini.ReadString("BR", "ObjCpu", s.Obj_CPU);
        // Settings of an older extension take the application title as device name.
        if (fExtVersion > 0 && fReadExtVersion != fExtVersion && fReadExtVersion <= 1) {
            // With fExtVersion at 2, a stored version of 1 gets here, while a stored 2 or 3 keeps
            // the device name from the file.
            s.Obj_DEVICE = fApplicationTitle;
        }
    }
    CD().CloseIniFile(false);
}

void TBRCommonStrg::StoreBRSettings() {
    // LoadBRSettings below overwrites the fields with the contents of the file for the comparison,
    // so the settings and the two version numbers are saved first and put back afterwards.
    const tPviSettings copy = PviSettings();
    int readExt = 0;
    int readVersion = 0;
    {
        std::lock_guard<std::mutex> guard(fSettingsLock);
        readExt = fReadExtVersion;
        readVersion = fReadVersion;
    }
    LoadBRSettings();
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(fSettingsLock);
        // After the reload the fields hold the file's version numbers; if these differ from the
        // current ones, the file is written even when the settings agree.
        changed = CurrentExtVersion() != fReadExtVersion || fReadVersion != fCurrentVersion ||
                  !(copy == fPviSettings);
        fPviSettings = copy;
        fReadExtVersion = readExt;
        fReadVersion = readVersion;
    }
    if (!changed)
        return;
    TVdlMemIniFile& ini = CD().OpenIniFile();
    // The ini file is closed on both ways out: with false after a failure, before the exception
    // goes on to the caller, and with true once all keys are written.
    try {
        ini.WriteInteger("BR", "ExtVersion", CurrentExtVersion());
        ini.WriteInteger("BR", "Version", fCurrentVersion);
        ini.WriteInteger("BR", "ConnectType", static_cast<int>(copy.ConnectionType));
        ini.WriteString("BR", "RemoteIP", copy.RemoteIP);
        ini.WriteInteger("BR", "RemotePort", copy.RemotePort);
        ini.WriteString("BR", "ControlIP", copy.StrgIP);
        ini.WriteInteger("BR", "ControlPort", copy.StrgPort);
        ini.WriteInteger("BR", "NodeID", copy.NodeID);
        ini.WriteInteger("BR", "ConnectTimeOut", copy.ConnectTimeOut);
        ini.WriteInteger("BR", "CPURespTimeOut", copy.CPURespTimeOut);
        ini.WriteString("BR", "ObjPvi", copy.Obj_PVI);
        ini.WriteString("BR", "ObjLine", copy.Obj_LINE);
        ini.WriteString("BR", "ObjDevice", copy.Obj_DEVICE);
        ini.WriteString("BR", "ObjStation", copy.Obj_STATION);
        ini.WriteString("BR", "ObjCpu", copy.Obj_CPU);
    } catch (...) {
        CD().CloseIniFile(false);
        throw;
    }
    CD().CloseIniFile(true);
}

void TBRCommonStrg::LoadBRConfigFromFile() {
    TVdlMemCommentIniFile ini(fBRConfigFileName);
    const int count = fBRConfigDataItem->Length();
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(i);
        const std::string text = ini.ReadString("Config", key, "");
        int32_t value = 0;
        // A 'b' in the text marks binary notation. Any other text, and a missing key, goes through
        // ReadInteger with 0 as the default.
        if (text.find('b') != std::string::npos) {
            int bits = 0;
            value = ini.ReadBinaer("Config", key, fBRConfigDataItem->Element(i), bits);
        } else {
            value = ini.ReadInteger("Config", key, 0);
        }
        SetBRConfigValue(i, value);
    }
    // SetBRConfigValue has raised the flag for each element that changed while loading. The array
    // now mirrors the file, so the flag is lowered; otherwise the next store would rewrite the
    // file for nothing.
    fBRConfigDataModified.store(false);
}

void TBRCommonStrg::StoreBRConfigToFile() {
    if (!fBRConfigDataModified.load())
        return;
    // The file is opened twice because ClearSection removes the entries from the second object,
    // while the first still shows which of them were in binary notation and must be written that
    // way again.
    TVdlMemCommentIniFile old(fBRConfigFileName);
    TVdlMemCommentIniFile ini(fBRConfigFileName);
    ini.ClearSection("Config");
    const std::vector<int32_t> values = fBRConfigDataItem->Value();
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = std::to_string(i);
        if (old.ReadString("Config", key, "").find('b') != std::string::npos) {
            ini.WriteBinaerBl("Config", key, values[i], 32, 4);
        } else {
            ini.WriteInteger("Config", key, values[i]);
        }
    }
    ini.UpdateFile();
    // Lowered only after UpdateFile, so that an exception while writing leaves the array marked as
    // not stored.
    fBRConfigDataModified.store(false);
}

void TBRCommonStrg::LoadBRTimerFromFile() {
    fBRTimerDataModified.store(false);
    TVdlMemCommentIniFile ini(fBRConfigFileName);
    const int count = fBRTimerDataItem->Length();
    for (int i = 0; i < count; ++i) {
        // Writes to the item directly and not through SetBRTimerValue, so loading does not raise
        // the modified flag. The present element is the default for a missing key.
        fBRTimerDataItem->SetElementValue(
            i, ini.ReadInteger("Timer", std::to_string(i), fBRTimerDataItem->Element(i)));
    }
}

void TBRCommonStrg::StoreBRTimerToFile() {
    // An unmodified array leaves the file untouched. Unlike the configuration, timers are written
    // as plain integers without looking at the earlier notation.
    if (!fBRTimerDataModified.load())
        return;
    TVdlMemCommentIniFile ini(fBRConfigFileName);
    ini.ClearSection("Timer");
    const std::vector<int32_t> values = fBRTimerDataItem->Value();
    for (size_t i = 0; i < values.size(); ++i) {
        ini.WriteInteger("Timer", std::to_string(i), values[i]);
    }
    ini.UpdateFile();
    fBRTimerDataModified.store(false);
}

void TBRCommonStrg::SetBRTimerValue(int index, int32_t value) {
    // An index outside the array is ignored without an error; with 256 elements, 0 to 255 are
    // accepted.
    if (index < 0 || index >= fBRTimerDataItem->Length())
        return;
    if (fBRTimerDataItem->Element(index) != value) {
        fBRTimerDataItem->SetElementValue(index, value);
        fBRTimerDataModified.store(true);
    }
}

void TBRCommonStrg::SetBRConfigValue(int index, int32_t value) {
    if (index < 0 || index >= fBRConfigDataItem->Length())
        return;
    // Only a real change raises the flag, so setting the same value again does not cause the file
    // to be written in Finish.
    if (fBRConfigDataItem->Element(index) != value) {
        fBRConfigDataItem->SetElementValue(index, value);
        fBRConfigDataModified.store(true);
    }
}

std::vector<int32_t> TBRCommonStrg::BRConfigData() const {
    // Hands out a copy; changing it has no effect until it is given back through SetBRConfigData.
    return fBRConfigDataItem->Value();
}

std::vector<int32_t> TBRCommonStrg::BRTimerData() const {
    return fBRTimerDataItem->Value();
}

namespace {

void StoreArray(TIntegerDynArrayItem& item, const std::vector<int32_t>& data,
                std::atomic<bool>& modified, const std::function<void(int, int32_t)>& setElement) {
    // Data of the item's own length goes in element by element, so the flag rises only if a value
    // differs. Data of another length replaces the whole value, but only while the item is not
    // connected. For an item of 256 elements, a vector of 100 is taken before the connection and
    // dropped without an error during it.
    if (static_cast<int>(data.size()) == item.Length()) {
        for (size_t i = 0; i < data.size(); ++i)
            setElement(static_cast<int>(i), data[i]);
    } else if (!item.Connected()) {
        // No comparison is made on this path: a new length counts as a modification in itself.
        modified.store(true);
        item.SetValue(data);
    }
}

}  // namespace

void TBRCommonStrg::SetBRConfigData(const std::vector<int32_t>& data) {
    StoreArray(*fBRConfigDataItem, data, fBRConfigDataModified,
               [this](int i, int32_t v) { SetBRConfigValue(i, v); });
}

void TBRCommonStrg::SetBRTimerData(const std::vector<int32_t>& data) {
    StoreArray(*fBRTimerDataItem, data, fBRTimerDataModified,
               [this](int i, int32_t v) { SetBRTimerValue(i, v); });
}

// ---------------------------------------------------------------- downloads

void TBRCommonStrg::DownloadBRConfig() {
    // The order matters: the command goes out only when the array was written, so the PLC is not
    // told to act on data it did not get. A failed command is reported by SendPLCCommand itself.
    if (fBRConfigDataItem->UpdateSync())
        SendPLCCommand(20, 0, 0.0, "", 0, 0.0);
}

void TBRCommonStrg::DownloadBRTimer() {
    // As with the configuration, a failed transfer of the array ends here and no command is sent.
    if (fBRTimerDataItem->UpdateSync())
        SendPLCCommand(21, 0, 0.0, "", 0, 0.0);
}

void TBRCommonStrg::DownloadAR010IP() {
    // The address is split at its dots, and a command is sent only if there are exactly four parts
    // from 0 to 255. "1.2.3" ends with n at 3 and is only logged.
    const std::string address = fPvi->EffectiveControlAddress();
    int32_t parts[4] = {};
    std::istringstream in(address);
    std::string piece;
    int n = 0;
    bool valid = true;
    while (std::getline(in, piece, '.')) {
        int64_t v = 0;
        // Testing n first keeps a fifth part from being written past the end of the array.
        if (n >= 4 || !TryStrToInt(piece, v) || v < 0 || v > 255) {
            valid = false;
            break;
        }
        parts[n++] = static_cast<int32_t>(v);
    }
    if (!valid || n != 4) {
        LogServerMessage(0, 0, "Control address \"" + address + "\" is no IPv4 address; not sent");
        return;
    }
    // The parts travel in order as Param1, Param2, Param4 and Param5, the second and fourth of
    // them as double; Param3 is text and stays empty.
    SendPLCCommand(7, parts[0], parts[1], "", parts[2], parts[3]);
}

bool TBRCommonStrg::DownloadCompensationFile(const std::string& fileName,
                                             const std::string (&moduleNames)[2]) {
    tBRAchsKomp table(fileName);
    // Both directions need at least two points, even when a module name is given for only one of
    // them.
    bool result = table.PosCount(kd_positiv) >= 2 && table.PosCount(kd_negativ) >= 2;
    if (result) {
        for (int dir = 0; dir < 2; ++dir) {
            // An empty module name means that this direction is not wanted; it does not count as a
            // failure.
            if (moduleNames[dir].empty())
                continue;
            const std::string module =
                table.ConvertToBRAxisCompensationFile(static_cast<tBRKorrDir>(dir));
            // A module file that could not be written is not downloaded. A failure in the first
            // direction does not stop the second, and however many fail, one error is reported
            // below.
            if (module.empty() ||
                !fPvi->DownloadModuleSync(moduleNames[dir], module, "BRT MV=1.0", "Ram")) {
                result = false;
            }
        }
    }
    if (!result)
        ReportPviError(kErrCompensationDownload, fileName, "");
    return result;
}

// ---------------------------------------------------------------- versions and copies

bool TBRCommonStrg::BRPLCVersionIsAbove(tBRPLCVersion version) {
    // Emulation passes the version tests for above and for equal alike, whatever version is asked
    // for.
    if (CD().Emulation())
        return true;
    // Unsigned: a major byte of 128 or more is a newer version, not a negative number.
    return static_cast<uint32_t>(fBRInfoItem->Element(0)) > version;
}

bool TBRCommonStrg::BRPLCVersionIsEqual(tBRPLCVersion version) {
    if (CD().Emulation())
        return true;
    return static_cast<uint32_t>(fBRInfoItem->Element(0)) == version;
}

bool TBRCommonStrg::BRPLCVersionIsAboveOrEqual(tBRPLCVersion version) {
    return BRPLCVersionIsAbove(version) || BRPLCVersionIsEqual(version);
}

std::string TBRCommonStrg::BRPLCVersionString() const {
    return PLCVersionText(static_cast<uint32_t>(fBRInfoItem->Element(0)));
}

int32_t TBRCommonStrg::BROverride() const {
    // In emulation no PLC fills BRInfo, so a fixed value stands in for element 3.
    if (CD().Emulation())
        return 10000;
    return fBRInfoItem->Element(3);
}

// This and the getters that follow return copies of the values held in the items and do not call
// ReadSync themselves.
std::vector<tBRRequestStatus> TBRCommonStrg::BRRequestStatus() const {
    return fBRRequestStatusItem->Value();
}
std::vector<int32_t> TBRCommonStrg::BRInfo() const {
    return fBRInfoItem->Value();
}
std::vector<bool> TBRCommonStrg::BRInput() const {
    return fBRInputItem->Value();
}
std::vector<bool> TBRCommonStrg::BROutput() const {
    return fBROutputItem->Value();
}
void TBRCommonStrg::SetBROutput(const std::vector<bool>& value) {
    fBROutputItem->SetValue(value);
}
std::vector<double> TBRCommonStrg::BRAnalogIn() const {
    return fBRAnalogInItem->Value();
}
std::vector<double> TBRCommonStrg::BRAnalogOut() const {
    return fBRAnalogOutItem->Value();
}
std::vector<tBRAchsInfo> TBRCommonStrg::BRAchsenInfo() const {
    return fBRAchsenInfoItem->Value();
}

tBRFehler TBRCommonStrg::BRLastError() const {
    // The error contains text, so it is copied under the lock; another thread may be replacing it
    // in DoError.
    std::lock_guard<std::mutex> guard(fErrorLock);
    return fLastError;
}

tWatchDogEvent TBRCommonStrg::LastWatchDogEvent() const {
    return fLastWatchDogTimerEvent.load();
}

// ---------------------------------------------------------------- viewers and errors

void TBRCommonStrg::AddEventViewer(uintptr_t hwnd, const void* owner, TOnDataChangeEvent proc) {
    // An entry needs a callback or a window, since without either there is nothing to notify.
    if (!proc && hwnd == 0)
        return;
    std::lock_guard<std::mutex> guard(fViewerLock);
    for (const TEventViewer& v : fEventViewerList) {
        // Window and owner together identify a viewer. Adding the same pair again changes nothing,
        // so the first callback stays in force.
        if (v.hwnd == hwnd && v.owner == owner)
            return;
    }
    fEventViewerList.push_back({hwnd, owner, std::move(proc)});
}

void TBRCommonStrg::DeleteEventViewer(uintptr_t hwnd, const void* owner) {
    // A notification already under way works on its own copy of the list, so the viewer may still
    // be called once after this returns.
    std::lock_guard<std::mutex> guard(fViewerLock);
    for (auto it = fEventViewerList.begin(); it != fEventViewerList.end(); ++it) {
        if (it->hwnd == hwnd && it->owner == owner) {
            fEventViewerList.erase(it);
            return;
        }
    }
}

void TBRCommonStrg::NotifyEventViewers(int messageId) {
    std::vector<TEventViewer> viewers;
    {
        std::lock_guard<std::mutex> guard(fViewerLock);
        viewers = fEventViewerList;  // a viewer may leave during the notification
    }
    // The poster is copied like the list, so that callbacks run with neither lock held and may add
    // or remove viewers without a deadlock.
    TWindowMessagePoster poster;
    {
        std::lock_guard<std::mutex> guard(gPosterLock);
        poster = gPoster;
    }
    for (const TEventViewer& v : viewers) {
        try {
            if (v.proc)
                v.proc(this, messageId);
            if (v.hwnd != 0 && poster) {
                poster(v.hwnd, kDataChangeMessage, static_cast<uintptr_t>(messageId), 0);
            }
        } catch (const std::exception& e) {
            // One viewer's exception is logged and the loop goes on, so the viewers after it are
            // still notified.
            LogServerMessage(0, 0, std::string("Event viewer failed: ") + e.what());
        }
    }
}

void TBRCommonStrg::DoError(const tBRFehler& error) {
    {
        std::lock_guard<std::mutex> guard(fErrorLock);
        // Stored before the notification, so a viewer that asks BRLastError finds this error, or a
        // later one if another has come in meanwhile.
        fLastError = error;
    }
    NotifyEventViewers(kMsgError);
}

void TBRCommonStrg::DoPviError(int errorNumber, const std::string& errorString) {
    tBRFehler f;
    f.Nummer = errorNumber;
    f.Text = errorString;
    // Marks the error as coming from PVI, to tell it from errors of the PLC and the PC that take
    // the same way through DoError.
    f.Ort = tBRFehlerOrt::fo_pvi;
    f.Achse = 0;
    f.Klasse = tBRFehlerKlasse::fk_Fehler;
    DoError(f);
}

void TBRCommonStrg::SetOnConnectionStatusChange(std::function<void(tConnectionStati)> observer) {
    std::lock_guard<std::mutex> guard(fViewerLock);
    fStatusObserver = std::move(observer);
}

void TBRCommonStrg::DoConnectionStatusChange(tConnectionStati stati, const std::string&) {
    std::function<void(tConnectionStati)> observer;
    {
        std::lock_guard<std::mutex> guard(fViewerLock);
        // Copied under the lock and called outside it, so the observer may itself call
        // SetOnConnectionStatusChange or add a viewer.
        observer = fStatusObserver;
    }
    if (observer)
        observer(stati);
}

void TBRCommonStrg::DoArrange() {
    // The items are connected first because the downloads below write through them. Viewers are
    // told last, when the chosen downloads have been tried.
    if (!CD().Emulation())
        fPvi->ConnectItems();
    if (fPVIOptions & po_AutoDownloadTimerOnArrange)
        DownloadBRTimer();
    if (fPVIOptions & po_AutoDownloadConfigOnArrange)
        DownloadBRConfig();
    NotifyEventViewers(kMsgArranged);
}

void TBRCommonStrg::DoItemChange(TPviItem& item) {
    if (&item == fBRAchsenInfoItem) {
        NotifyEventViewers(kMsgAxes);
    } else if (&item == fBRInputItem || &item == fBROutputItem) {
        NotifyEventViewers(kMsgInOut);
    } else if (&item == fBRErrorSyncItem) {
        // A 1 in the sync item announces an error record. The change to 0 made below may lead here
        // again and ends at this test.
        if (!fPvi->PLCAvailable() || fBRErrorSyncItem->Value() != 1)
            return;
        fBRErrorItem->ReadSync();
        DoError(PlcErrorToFehler(fBRErrorItem->Value()));
        // The 0 goes back only after the record was read and passed on, so that the PLC does not
        // see it as free too early.
        fBRErrorSyncItem->SetValue(0);
        fBRErrorSyncItem->UpdateSync();
    }
}

void TBRCommonStrg::DoPviReceiveData(TPviDataItem& item, uint8_t* data, size_t size) {
    // Only the axis item's raw bytes are converted, in the buffer they arrived in; data of other
    // items passes unchanged.
    if (&item == fBRAchsenInfoItem)
        ConvertAxisNames(data, size);
}

// ---------------------------------------------------------------- watchdog

void TBRCommonStrg::OnCheckWatchDog(tWatchDogEvent& event, bool raiseError) {
    const tWatchDogEvent last = fLastWatchDogTimerEvent.load();
    // Expired and recovered last for one check and then turn into failed and active. A PLC that
    // stops answering thus gives expired, then failed until it answers, then recovered, then
    // active.
    event = last == tWatchDogEvent::wde_expired     ? tWatchDogEvent::wde_failed
            : last == tWatchDogEvent::wde_recovered ? tWatchDogEvent::wde_active
                                                    : last;
    // The watchdog watches a PLC: before a connection exists, and while it is lost, there is
    // nothing to watch and nothing to report. Its interval starts anew with the connection.
    if (!fPvi->PLCAvailable()) {
        fWatchDogRunning = false;
        fLastWatchDogTimerEvent.store(event);
        return;
    }
    if (fWatchDogRunning) {
        // The PLC answers by clearing the flag. Setting it again starts the next round, and the
        // interval counts from this answer.
        if (fBRWatchDogTimerItem->ReadSync() && !fBRWatchDogTimerItem->Value()) {
            fBRWatchDogTimerItem->SetValue(true);
            fBRWatchDogTimerItem->UpdateSync();
            // Recovered follows only on failed; an answer at the check right after expired leads
            // straight to active.
            event = last == tWatchDogEvent::wde_failed ? tWatchDogEvent::wde_recovered
                                                       : tWatchDogEvent::wde_active;
            fBRWatchDogStartTime = TServerClock::GetTickCount();
        }
    } else {
        // The first check with a PLC present only sets the flag and starts the interval, so it
        // cannot expire at once.
        fWatchDogRunning = true;
        fBRWatchDogStartTime = TServerClock::GetTickCount();
        fBRWatchDogTimerItem->SetValue(true);
        fBRWatchDogTimerItem->UpdateSync();
    }
    if (TServerClock::ElapsedSince(fBRWatchDogStartTime) > kWatchDogIntervalMs) {
        fBRWatchDogStartTime = TServerClock::GetTickCount();
        // An outage raises one error, at the step to expired. Later intervals that pass without an
        // answer stay at failed and raise none.
        if (last == tWatchDogEvent::wde_expired || last == tWatchDogEvent::wde_failed) {
            event = tWatchDogEvent::wde_failed;
        } else {
            event = tWatchDogEvent::wde_expired;
            if (raiseError && !CD().Emulation()) {
                tBRFehler f;
                f.Nummer = kErrWatchdogBase;
                f.Text = GetErrorText(kErrWatchdogBase);
                f.Ort = tBRFehlerOrt::fo_PC;
                f.Klasse = tBRFehlerKlasse::fk_Fehler;
                DoError(f);
            }
        }
    }
    // Stored after DoError, so a viewer that asks LastWatchDogEvent while it is being notified
    // still gets the event before this one.
    fLastWatchDogTimerEvent.store(event);
}

// ---------------------------------------------------------------- handshake

int TBRCommonStrg::IdleWait() {
    TStopUhr stopwatch = TStopUhr::CreateTO(kIdleWaitMs);
    int32_t value = fBRRequestSyncItem->Value();
    // A 1 found here is left from an earlier command, so it counts as idle and is answered as 0.
    // After a new command the item holds 2, and a 1 read in the loop is then the PLC's refusal of
    // that command.
    if (value == 0 || value == 1)
        return 0;
    while (value != 0 && value != 1) {
        const bool read = fBRRequestSyncItem->ReadSync();
        value = fBRRequestSyncItem->Value();
        // A failed read alone does not end the wait; while the PLC is available, reading goes on
        // until the time is up.
        if (!read && !fPvi->PLCAvailable())
            return -2;  // the PLC went away meanwhile
        if (stopwatch.IsTimeOut())
            return -1;
    }
    return value;
}

int TBRCommonStrg::SendPLCCommand(const tBRRequest& request) {
    if (CD().Emulation())
        return 0;
    int result = -1;
    bool semaphoreTimeout = false;
    // Record and sync item exist once for all callers, so a second command must wait here or it
    // would overwrite the first. On a timeout the result stays -1, and the flag tells the report
    // that nothing was sent.
    if (fSyncRequestSemaphore->Enter(kRequestSemaphoreWaitMs) != kWaitObject0) {
        semaphoreTimeout = true;
    } else {
        TVdlSemaphoreHold hold(*fSyncRequestSemaphore);
        if (!fPvi->PLCAvailable()) {
            result = -2;
        } else {
            result = IdleWait();
            // Both 0 and 1 mean that the PLC is done with the previous command, so either lets the
            // new one go ahead.
            if (result == 0 || result == 1) {
                fBRRequestItem->SetValue(request);
                // A request whose record did not reach the PLC is not announced: the PLC would
                // carry out the previous record again.
                if (!fBRRequestItem->UpdateSync()) {
                    result = fPvi->PLCAvailable() ? -1 : -2;
                } else {
                    // The 2 announces the record, so it must follow the record. IdleWait then
                    // waits for the PLC to replace it: 0 for done, 1 for refused.
                    fBRRequestSyncItem->SetValue(2);
                    result = fBRRequestSyncItem->UpdateSync() ? IdleWait()
                             : fPvi->PLCAvailable()           ? -1
                                                              : -2;
                }
            }
            // Read before the report, which takes the status and result of this request from the
            // item.
            fBRRequestStatusItem->ReadSync();
        }
    }
    // Comes after the hold has gone out of scope, because the report notifies viewers, and one of
    // them may send a command of its own.
    ReportRequestError(result, semaphoreTimeout, request);
    return result;
}

int TBRCommonStrg::SendPLCCommand(int32_t request, int32_t param1, double param2,
                                  const tBRNCProgName& param3, int32_t param4, double param5) {
    tBRRequest r;
    r.Request = request;
    r.Param1 = param1;
    r.Param2 = param2;
    // Longer names are cut to the limit without an error; shorter ones pass whole.
    r.Param3 = param3.substr(0, kBRNCProgNameMax);
    r.Param4 = param4;
    r.Param5 = param5;
    return SendPLCCommand(r);
}

void TBRCommonStrg::ReportRequestError(int result, bool semaphoreTimeout,
                                       const tBRRequest& request) {
    int number = 0;
    // A result of 0 means success and leaves through the default branch, so nothing is reported.
    switch (result) {
        case -2:
            number = kErrRequestNoPlc;
            break;
        case -1:
            number = kErrRequestTimeout;
            break;
        case 1:
            number = kErrRequestRefused;
            break;
        default:
            return;
    }
    try {
        // After a semaphore timeout no new status was read in this call, so the text then shows
        // what the item held before.
        const tBRRequestStatus status = fBRRequestStatusItem->GetRequestStatus(request.Request);
        std::string detail = " Request: " + std::to_string(request.Request) +
                             " Params: 1: " + std::to_string(request.Param1) +
                             " ; 2: " + FloatToStrFixed(3, request.Param2) +
                             " ; 3: " + request.Param3 + " ; 4: " + std::to_string(request.Param4) +
                             " ; 5: " + FloatToStrFixed(3, request.Param5) +
                             " Status: " + std::to_string(status.Status) +
                             " Result: " + std::to_string(status.Result);
        if (semaphoreTimeout)
            detail += " Semaphore timeout";
        tBRFehler f;
        f.Nummer = number;
        f.Text = FormatErrorText(number, {detail});
        // Nothing was sent when the semaphore was not obtained, so the PC is named as the place;
        // otherwise it is the PLC.
        f.Ort = semaphoreTimeout ? tBRFehlerOrt::fo_PC : tBRFehlerOrt::fo_SPS;
        f.Achse = 0;
        f.Klasse = tBRFehlerKlasse::fk_Fehler;
        DoError(f);
    } catch (const std::exception& e) {
        // An exception while reporting ends here, so the caller of SendPLCCommand still gets its
        // result.
        LogServerMessage(
            0, 0,
            "Request error " + std::to_string(number) + " could not be reported: " + e.what());
    }
}

namespace {

// Polls `read` and `matches` until they agree or maxTicks have passed on the server clock.
// Every read that does not give the value waited for is followed by a short pause: reading back
// to back would hold the item for the whole wait, and another thread reading the same item
// (the status polling) would find it taken for longer than it may wait. The time is taken
// before each read, so the last read always lies after the limit: a thread that slept long
// still sees a value that came meanwhile.
bool PollUntil(uint32_t maxTicks, const std::function<bool()>& read,
               const std::function<bool()>& matches) {
    const uint32_t start = TServerClock::GetTickCount();
    for (;;) {
        const bool expired = TServerClock::ElapsedSince(start) > maxTicks;
        // A failed read counts as no match, so an old value left in the item cannot end the wait.
        if (read() && matches())
            return true;
        // With maxTicks at 0 there is still at least one read before false is returned.
        if (expired)
            return false;
        TServerClock::Sleep(10);
    }
}

}  // namespace

bool TBRCommonStrg::WaitForPLCCommandResult(int32_t request, int32_t result, uint32_t maxTicks) {
    // Only the exact result ends the wait early. If 0 is awaited and the PLC stays at 5, this
    // returns false after maxTicks, and no error is reported.
    return PollUntil(
        maxTicks, [&] { return fBRRequestStatusItem->ReadSync(); },
        [&] { return fBRRequestStatusItem->GetRequestStatus(request).Result == result; });
}

bool TBRCommonStrg::WaitForPLCCommandStatus(int32_t request, int32_t status, uint32_t maxTicks) {
    // Works like the wait for a result but compares the status field of the same request entry.
    return PollUntil(
        maxTicks, [&] { return fBRRequestStatusItem->ReadSync(); },
        [&] { return fBRRequestStatusItem->GetRequestStatus(request).Status == status; });
}

bool TBRCommonStrg::WaitForPLCInfo(int32_t index, int32_t value, uint32_t maxTicks) {
    // The whole BRInfo array is read anew for each try, though only one element is compared.
    return PollUntil(
        maxTicks, [&] { return fBRInfoItem->ReadSync(); },
        [&] { return fBRInfoItem->Element(index) == value; });
}

}  // namespace Corvan
