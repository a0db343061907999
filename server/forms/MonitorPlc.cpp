/*
 * Passes the windows' PLC calls on to the exchange object that exists at that moment. Each method
 * asks fExchange once, keeps the pointer only for that call and tests it before use, so a
 * restarted runtime is picked up by the next call. Without an object the answers are neutral:
 * false, empty records, -2 for a request, or no action. Two calls in a row may therefore meet
 * different objects, or none the second time.
 */
#include "server/forms/MonitorPlc.h"

#include <initializer_list>

#include "server/pvi/BRStrg.h"

namespace Corvan {

namespace {

// The exchange's items in the order of the window's item captions.
std::vector<TPviDataItem*> FiguredItems(TBRStrg& plc) {
    // The position in this list is the item's position in TMonitorPviFigures::Items, so an item
    // added or moved here needs the same change in the captions, or figures appear under the wrong
    // name. Entries may be null.
    return {plc.BRErrorItem(),       plc.BRErrorSyncItem(),     plc.BRInfoItem(),
            plc.BRInputItem(),       plc.BROutputItem(),        plc.BRAnalogInItem(),
            plc.BRAnalogOutItem(),   plc.BRWatchDogTimerItem(), plc.BRRequestItem(),
            plc.BRRequestSyncItem(), plc.BRRequestStatusItem(), plc.BRAchsenInfoItem(),
            plc.BRConfigDataItem(),  plc.BRProbeConfigItem(),   plc.BRAxesConfigItem(),
            plc.BRToolConfigItem(),  plc.BRTimerDataItem()};
}

}  // namespace

// The function itself must be set: calling an empty std::function throws std::bad_function_call,
// and the methods test only the pointer it returns.
TMonitorPlcOfExchange::TMonitorPlcOfExchange(std::function<TBRStrg*()> exchange)
    : fExchange(std::move(exchange)) {}

bool TMonitorPlcOfExchange::Exists() {
    return fExchange() != nullptr;
}

// Stricter than Exists: an object whose connection is still being set up exists but answers false
// here.
bool TMonitorPlcOfExchange::Connected() {
    TBRStrg* plc = fExchange();
    return plc != nullptr && plc->IsConnectionCompleted();
}

// An empty vector stands for "no exchange" here and in the record getters below, so callers check
// the size before they index, as the tool handler does before it reads info[51].
std::vector<int32_t> TMonitorPlcOfExchange::Info() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRInfo() : std::vector<int32_t>();
}

std::vector<tBRRequestStatus> TMonitorPlcOfExchange::RequestStatus() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRRequestStatus() : std::vector<tBRRequestStatus>();
}

std::vector<tBRAchsInfo> TMonitorPlcOfExchange::Axes() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRAchsenInfo() : std::vector<tBRAchsInfo>();
}

std::vector<bool> TMonitorPlcOfExchange::Inputs() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRInput() : std::vector<bool>();
}

std::vector<bool> TMonitorPlcOfExchange::Outputs() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BROutput() : std::vector<bool>();
}

std::vector<double> TMonitorPlcOfExchange::AnalogIn() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRAnalogIn() : std::vector<double>();
}

std::vector<double> TMonitorPlcOfExchange::ToolConfiguration() {
    TBRStrg* plc = fExchange();
    return plc != nullptr ? plc->BRToolConfig() : std::vector<double>();
}

int32_t TMonitorPlcOfExchange::SendRequest(int32_t request, int32_t p1, double p2,
                                           const std::string& p3, int32_t p4, double p5) {
    TBRStrg* plc = fExchange();
    // The -2 is made here, not by the PLC, and covers an exchange that went away after the
    // caller's own Exists test.
    return plc != nullptr ? plc->SendPLCCommand(request, p1, p2, p3, p4, p5) : -2;
}

void TMonitorPlcOfExchange::DownloadConfiguration() {
    if (TBRStrg* plc = fExchange())
        plc->DownloadBRConfig();
}

TMonitorPviFigures TMonitorPlcOfExchange::PviFigures() {
    TMonitorPviFigures f;
    TBRStrg* plc = fExchange();
    // The figures then hold zeros and Items is empty, so a reader cannot count on one entry per
    // caption.
    if (plc == nullptr)
        return f;
    TPvi& pvi = plc->Pvi();
    f.AnswerThreadCounter = pvi.AnswerThreadCounter();
    f.AnswerThreadId = pvi.AnswerThreadId();
    f.StatusThreadCounter = pvi.StatusThreadCounter();
    f.StatusThreadId = pvi.StatusThreadId();
    f.AnswerItemsCreated = pvi.AnswerItemsCreated();
    f.AnswerItemsDestroyed = pvi.AnswerItemsDestroyed();
    for (TPviDataItem* item : FiguredItems(*plc)) {
        TMonitorItemFigures figures;
        // A missing item still gets an entry, with Exists false and zero figures, to keep the
        // later ones in place: without the third item, Items[2] is blank and Items[3] still
        // belongs to the inputs.
        if (item != nullptr) {
            figures.Exists = true;
            figures.ReadCount = item->ReadCount();
            figures.ReadTime = item->ReadTime();
            figures.WriteCount = item->WriteCount();
            figures.WriteTime = item->WriteTime();
        }
        f.Items.push_back(figures);
    }
    return f;
}

// Clears the items' figures only; the thread counters and the created and destroyed counts that
// PviFigures also reports are not touched here.
void TMonitorPlcOfExchange::ResetPviCounters() {
    TBRStrg* plc = fExchange();
    if (plc == nullptr)
        return;
    // The configuration items other than the machine configuration keep their figures.
    for (TPviDataItem* item : std::initializer_list<TPviDataItem*>{
             plc->BRErrorItem(), plc->BRErrorSyncItem(), plc->BRInfoItem(), plc->BRInputItem(),
             plc->BROutputItem(), plc->BRAnalogInItem(), plc->BRAnalogOutItem(),
             plc->BRWatchDogTimerItem(), plc->BRRequestItem(), plc->BRRequestSyncItem(),
             plc->BRRequestStatusItem(), plc->BRAchsenInfoItem(), plc->BRConfigDataItem(),
             plc->BRTimerDataItem()}) {
        if (item != nullptr)
            item->ResetCounter();
    }
}

}  // namespace Corvan
