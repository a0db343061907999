#include "src/utils/terminal/NTerminalVariable.h"

#include <cstdio>
#include <exception>

#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalPacket.h"
#include "src/utils/terminal/NTerminalProtocol.h"

namespace NUtils {

namespace {

constexpr int kCommCategory = NLogCategory::Comm;
constexpr int kRegistry = NLogCategory::Registry;
constexpr int kFailure = 1;
constexpr int kValueLevel = 4;
constexpr int kStepLevel = 6;
constexpr int kDetailLevel = 7;

int32_t KindOf(const NParam* param) {
    switch (param->GetType()) {
        case NParamType::Bool:
            return NTerminalKind::BoolParam;
        case NParamType::Int:
            return NTerminalKind::IntParam;
        case NParamType::Double:
            return NTerminalKind::DoubleParam;
        case NParamType::String:
            return NTerminalKind::StringParam;
        case NParamType::List:
            return NTerminalKind::ListParam;
        default:
            return NTerminalKind::Object;
    }
}

const char* TypeTag(int32_t type) {
    switch (type) {
        case NParamType::Bool:
            return "<VAR_BOOL>";
        case NParamType::Int:
            return "<VAR_INT>";
        case NParamType::Double:
            return "<VAR_DOUBLE>";
        case NParamType::String:
            return "<VAR_STRING>";
        case NParamType::List:
            return "<VAR_LIST>";
        default:
            return "<VAR_UNKNOWN>";
    }
}

const char* YesNo(bool flag) {
    return flag ? "YES" : "NO";
}

}  // namespace

// ---- NTerminalVariable ----

NTerminalVariable::NTerminalVariable(const std::string& name, NSerializable* data,
                                     NObservable* subject, int32_t masterId)
    : NTerminalVariable(name, NTerminalKind::Data, data, subject, masterId) {}

NTerminalVariable::NTerminalVariable(const std::string& name, int32_t kind, NSerializable* data,
                                     NObservable* subject, int32_t masterId)
    : NTerminalObject(name, kind), mData(data), mSubject(subject), mMasterId(masterId) {
    if (mSubject != nullptr) {
        mSubject->Attach(this);
    }
}

NTerminalVariable::~NTerminalVariable() {
    if (mSubject != nullptr) {
        mSubject->Detach(this);
    }
    // The watcher links are undone by the NTerminalEventObservable part.
}

bool NTerminalVariable::IsParam() const {
    const int32_t kind = GetType();
    return kind >= NTerminalKind::IntParam && kind <= NTerminalKind::ListParam;
}

bool NTerminalVariable::IsVariable() const {
    return IsParam() || GetType() == NTerminalKind::Data;
}

NHint NTerminalVariable::SelfHint() const {
    return reinterpret_cast<NHint>(static_cast<const NTerminalVariable*>(this));
}

std::string NTerminalVariable::Describe() const {
    std::string text = GetName();
    PadTo(text, 20);
    text += "<DATA>";
    PadTo(text, 35);
    return text + "\r\n";
}

std::string NTerminalVariable::GetValueText() const {
    if (IsParam()) {
        const auto* param = dynamic_cast<const NParam*>(mData);
        if (param != nullptr) {
            return param->ToText();
        }
    }
    return "<DATA>";
}

void NTerminalVariable::Answer(NTerminalConnection& connection, NIoStream& output,
                               const NLogSource& log, const std::string& text) {
    NTerminalBinaryCommand_MSG answer(&log, kCommCategory, text);
    answer.Send(output, connection.GetConnectionType());
}

void NTerminalVariable::ReadBinaryValue(NIoStream& input, const NLogSource& /*log*/) {
    if (mData != nullptr) {
        mData->Read(input);
    }
}

void NTerminalVariable::ExecuteSet(NTerminalConnection& connection, NIoStream* input,
                                   NIoStream& /*output*/) {
    const NLogSource log = CurrentLog();
    if (!connection.IsTextMode()) {
        const auto size = static_cast<int>(input != nullptr ? input->GetSize() : 0);
        NLog::Write(log, kCommCategory, kStepLevel, "Updating with new binary data (size=%d)",
                    size);
        try {
            if (input == nullptr) {
                throw NUtilsException(NUtilsException::kStreamEmpty);
            }
            const ApplyingValue applying(*this);
            ReadBinaryValue(*input, log);
        } catch (const std::exception&) {
            NLog::Write(log, kCommCategory, kFailure, "Exception while reading the data stream");
        }
        NLog::Write(log, kRegistry, kValueLevel,
                    "Receiving binary value from client ID#%d via connection #%d = %s",
                    connection.GetDeviceId(), connection.GetConnectionNumber(),
                    GetValueText().c_str());
    }
    try {
        UpdateRemoteObservers(connection.GetConnectionNumber());
    } catch (const std::exception&) {
        NLog::Write(log, kCommCategory, kFailure,
                    "Exception will updating remote observers in NTerminalVariable::ExecuteSet()");
        connection.RequestClose();
    }
    try {
        if (IsParam()) {
            if (auto* param = dynamic_cast<NParam*>(mData)) {
                param->SetChanged(true);
            }
        }
        if (mSubject != nullptr) {
            // Marked as coming from this variable, so Update does not send it out again.
            mSubject->SetChanged(true, SelfHint());
            mSubject->Notify(reinterpret_cast<NHint>(mSubject));
        }
    } catch (const std::exception&) {
        NLog::Write(log, kCommCategory, kFailure,
                    "Exception will updating local observers in NTerminalVariable::ExecuteSet()");
        connection.RequestClose();
    }
}

void NTerminalVariable::ExecutePrint(NTerminalConnection& connection, NIoStream* /*input*/,
                                     NIoStream& output) {
    Answer(connection, output, CurrentLog(), "ExecutePrint(): Function not implemented");
}

void NTerminalVariable::ExecuteConnect(NTerminalConnection& connection, NIoStream* /*input*/,
                                       NIoStream& output) {
    const NLogSource log = CurrentLog();
    try {
        const int32_t deviceId = connection.GetDeviceId();
        if (deviceId == -1) {
            std::fputs("No device ID\n", stdout);
            Answer(connection, output, log, "Command ignored: Need to set DEVICE ID first.");
            return;
        }
        const std::string path = GetPath();
        const int type = connection.GetConnectionType();
        const int32_t master = GetMasterId();
        if (master == -1) {
            Attach(connection.GetWatcher());
            NTerminalBinaryCommand_SET value(&log, kCommCategory, mData, path, GetValueText());
            value.Send(output, type);
            NTerminalBinaryCommand_WATCH watch(&log, kCommCategory, &connection, path, true);
            watch.Send(output, type);
            NLog::Write(log, kCommCategory, kStepLevel, "connected (client+server are master)");
        } else if (master == deviceId) {
            NTerminalBinaryCommand_WATCH watch(&log, kCommCategory, &connection, path, false);
            watch.Send(output, type);
            NLog::Write(log, kCommCategory, kStepLevel, "connected (client is master)");
        } else {
            Attach(connection.GetWatcher());
            NTerminalBinaryCommand_SET value(&log, kCommCategory, mData, path, GetValueText());
            value.Send(output, type);
            NLog::Write(log, kCommCategory, kStepLevel, "connected (server is master)");
        }
    } catch (const std::exception&) {
        NLog::Write(log, kCommCategory, kFailure,
                    "Exception will executing  NTerminalVariable::ExecuteConnect()");
        connection.RequestClose();
    }
}

void NTerminalVariable::ExecuteWatch(NTerminalConnection& connection, NIoStream* /*input*/,
                                     NIoStream& output) {
    const NLogSource log = CurrentLog();
    try {
        Attach(connection.GetWatcher());
        bool silent = false;
        if (!connection.IsTextMode()) {
            NLog::Write(log, kCommCategory, kStepLevel, "is being watch in binary mode");
            const auto* request =
                dynamic_cast<const NTerminalBinaryCommand_WATCH*>(connection.GetCurrentPacket());
            silent = request != nullptr && request->IsSilent();
        } else {
            NLog::Write(log, kCommCategory, kStepLevel, "is being watch in text mode");
            silent = connection.GetCommandLine().GetWord(3) == "silent";
        }
        if (!silent) {
            NTerminalBinaryCommand_SET value(&log, kCommCategory, mData, GetPath(), GetValueText());
            value.Send(output, connection.GetConnectionType());
        }
    } catch (const std::exception&) {
        NLog::Write(log, kCommCategory, kFailure,
                    "Exception will executing  NTerminalVariable::ExecuteWatch()");
        connection.RequestClose();
    }
}

void NTerminalVariable::UpdateRemoteObservers(int32_t excludedId) {
    // Everything that needs the tree is taken before the watcher lists are locked.
    const std::string path = GetPath();
    const NLogSource log(path);
    const std::string value = GetValueText();
    NLog::Write(log, kRegistry, kValueLevel, "Sending new value = %s", value.c_str());
    NLog::Write(log, kCommCategory, kStepLevel, "Updating all remote observers");
    const NTerminalEventMessage event(&log, kCommCategory, "var " + path + " set value " + value);
    NotifyTextEvent(event, excludedId);
    NTerminalBinaryCommand_SET packet(&log, kCommCategory, mData, path, std::string());
    NotifyBinaryEvent(packet, excludedId);
}

NTerminalVariable::ApplyingValue::ApplyingValue(NTerminalVariable& variable) : mVariable(variable) {
    mVariable.mApplyingThread.store(std::this_thread::get_id());
}

NTerminalVariable::ApplyingValue::~ApplyingValue() {
    mVariable.mApplyingThread.store(std::thread::id());
}

void NTerminalVariable::Update(NObservable* source, NHint /*hint*/) {
    if (source != mSubject || mSubject->GetHint() == SelfHint() ||
        mApplyingThread.load() == std::this_thread::get_id()) {
        return;
    }
    try {
        const NLogSource log = CurrentLog();
        if (GetParentFolder() == nullptr) {
            NLog::Write(log, kCommCategory, kFailure,
                        "Can't notify observer: this NParam has no parent folder");
            return;
        }
        NLog::Write(log, kCommCategory, kDetailLevel, "Event received. Updating observers.");
        UpdateRemoteObservers(0);
    } catch (const std::exception& e) {
        // The change was made by the program; a failure to tell the watchers must not reach it.
        NLog::Write(NLogSource(GetName()), kCommCategory, kFailure,
                    "Remote observers not updated: %s", e.what());
    }
}

// ---- NTerminalParam ----

NTerminalParam::NTerminalParam(NParam* param, int32_t masterId)
    : NTerminalVariable(param->GetName(), KindOf(param), param, param, masterId), mParam(param) {
    NLog::Write(CurrentLog(), kCommCategory, kDetailLevel,
                "Param added to registry. Master ID = %d ", masterId);
}

void NTerminalParam::Execute(NTerminalConnection& connection, NIoStream& output) {
    if (!connection.IsTextMode()) {
        return;
    }
    const std::string command = connection.GetCommandLine().GetWord(2);
    if (command == "set") {
        ExecuteSet(connection, nullptr, output);
    } else if (command == "print") {
        ExecutePrint(connection, nullptr, output);
    } else if (command == "watch") {
        ExecuteWatch(connection, nullptr, output);
    } else if (command == "connect") {
        ExecuteConnect(connection, nullptr, output);
    }
}

std::string NTerminalParam::Describe() const {
    std::string text = GetName();
    PadTo(text, 20);
    text += TypeTag(mParam->GetType());
    PadTo(text, 35);
    text += mParam->ToText();
    if (!mParam->IsValid()) {
        text += " (not valid)";
    }
    if (mParam->IsEmpty()) {
        text += " (empty)";
    }
    return text + "\r\n";
}

std::string NTerminalParam::GetValueText() const {
    // Backslashes are escaped as well as blanks: the receiving terminal takes a backslash as
    // the escape of the character after it, so a value like C:\temp would otherwise lose it.
    return NTerminalCommandLine::Escape(mParam->ToText());
}

void NTerminalParam::ExecuteSet(NTerminalConnection& connection, NIoStream* input,
                                NIoStream& output) {
    if (connection.IsTextMode()) {
        const NLogSource log = CurrentLog();
        const NTerminalCommandLine& line = connection.GetCommandLine();
        const std::string field = line.GetWord(3);
        const std::string value = line.GetWord(4);
        NLog::Write(log, kCommCategory, kStepLevel, " NTerminalParam::ExecuteSet text mode");
        NLog::Write(log, kRegistry, kValueLevel,
                    "Receiving text value from client ID#%d via connection #%d = %s",
                    connection.GetDeviceId(), connection.GetConnectionNumber(), value.c_str());
        const int32_t type = mParam->GetType();
        if (field == "value") {
            const ApplyingValue applying(*this);
            mParam->SetFromText(value, false, SelfHint(), false);
            Answer(connection, output, log, "OK: value updated");
        } else if (field == "master") {
            mMasterId.store(ParseLeadingInt(value));
            Answer(connection, output, log, "OK: master updated");
        } else if (type == NParamType::Int) {
            auto* param = static_cast<NIntParam*>(mParam);
            if (field == "min") {
                param->SetLimits(ParseLeadingInt(value), param->GetMax());
                Answer(connection, output, log, "OK: min updated");
            } else if (field == "max") {
                param->SetLimits(param->GetMin(), ParseLeadingInt(value));
                Answer(connection, output, log, "OK: max updated");
            }
        } else if (type != NParamType::Double) {
            Answer(connection, output, log, "ERR: unknown command");
            return;
        } else {
            // Real limits are read as reals: a bound written with decimals keeps them.
            auto* param = static_cast<NDoubleParam*>(mParam);
            if (field == "min") {
                param->SetLimits(ParseLeadingDouble(value), param->GetMax());
                Answer(connection, output, log, "OK: min updated");
            } else if (field == "max") {
                param->SetLimits(param->GetMin(), ParseLeadingDouble(value));
                Answer(connection, output, log, "OK: max updated");
            }
        }
    }
    NTerminalVariable::ExecuteSet(connection, input, output);
}

void NTerminalParam::ReadBinaryValue(NIoStream& input, const NLogSource& log) {
    // Every field is read before anything is applied, so a short stream changes nothing.
    const int32_t type = input.ReadInt();
    input.ReadBool();    // valid
    input.ReadBool();    // empty
    input.ReadBool();    // empty means invalid
    input.ReadString();  // name
    if (type != mParam->GetType()) {
        NLog::Write(log, kCommCategory, kFailure,
                    "Binary value refused: type %d does not match the parameter's type %d", type,
                    mParam->GetType());
        return;
    }
    const NHint hint = SelfHint();
    switch (type) {
        case NParamType::Bool: {
            const bool value = input.ReadBool();
            static_cast<NBoolParam*>(mParam)->SetValue(value, false, hint, false);
            break;
        }
        case NParamType::Int: {
            input.ReadInt();  // the sender's limits: the program keeps its own
            input.ReadInt();
            const int32_t value = input.ReadInt();
            auto* param = static_cast<NIntParam*>(mParam);
            if (value < param->GetMin() || value > param->GetMax()) {
                NLog::Write(log, kCommCategory, kFailure,
                            "Binary value refused: %d is outside the limits %d to %d", value,
                            param->GetMin(), param->GetMax());
                break;
            }
            param->SetValue(value, false, hint, false);
            break;
        }
        case NParamType::Double: {
            input.ReadDouble();
            input.ReadDouble();
            const double value = input.ReadDouble();
            auto* param = static_cast<NDoubleParam*>(mParam);
            // Written so that a value that is not a number is refused too.
            if (!(value >= param->GetMin() && value <= param->GetMax())) {
                NLog::Write(log, kCommCategory, kFailure,
                            "Binary value refused: %f is outside the limits %f to %f", value,
                            param->GetMin(), param->GetMax());
                break;
            }
            param->SetValue(value, false, hint, false);
            break;
        }
        case NParamType::String: {
            input.ReadInt();
            const std::string value = input.ReadString();
            mParam->SetFromText(value, false, hint, false);
            mParam->SetEmpty(false);
            break;
        }
        case NParamType::List: {
            const int32_t position = input.ReadInt();
            auto* list = static_cast<NListParam*>(mParam);
            const NListItem* item = position >= 0 ? list->GetItem(position) : nullptr;
            if (item == nullptr) {
                NLog::Write(log, kCommCategory, kFailure,
                            "Binary value refused: no item at position %d", position);
                break;
            }
            list->SetFromText(FormatC("%d", item->GetId()), false, hint, false);
            break;
        }
        default:
            break;
    }
}

void NTerminalParam::ExecutePrint(NTerminalConnection& connection, NIoStream* /*input*/,
                                  NIoStream& output) {
    const NLogSource log = CurrentLog();
    const int32_t type = mParam->GetType();
    const std::string master = FormatC("%d", GetMasterId());
    std::string report = "OK: ";
    if (type == NParamType::Int || type == NParamType::Double) {
        std::string minimum;
        std::string maximum;
        if (type == NParamType::Int) {
            const auto* param = static_cast<const NIntParam*>(mParam);
            report += " INT PARAM \r\n";
            minimum = FormatC("%d", param->GetMin());
            maximum = FormatC("%d", param->GetMax());
        } else {
            const auto* param = static_cast<const NDoubleParam*>(mParam);
            report += " DOUBLE PARAM\r\n";
            minimum = FormatC("%f", param->GetMin());
            maximum = FormatC("%f", param->GetMax());
        }
        report += " NAME = " + mParam->GetName() + "\r\n";
        report += " VALUE = " + mParam->ToText() + "\r\n";
        report += " MIN = " + minimum + "\r\n";
        report += " MAX = " + maximum + "\r\n";
        report += std::string(" EMPTY = ") + YesNo(mParam->IsEmpty()) + "\r\n";
        report += std::string(" VALID = ") + YesNo(mParam->IsValid()) + "\r\n";
        report += " MASTER = " + master + "\r\n";
    } else {
        report += " PARAM\r\n";
        report += " NAME = " + mParam->GetName() + "\r\n";
        report += " VALUE = " + mParam->ToText() + "\r\n";
        report += " MASTER = " + master + "\r\n";
    }
    Answer(connection, output, log, report);
}

}  // namespace NUtils
