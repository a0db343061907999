#include "server/pvi/PviUtils.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/ProcessObject.h"
#include "server/base/ServerServices.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"

namespace Corvan {

std::string PviPathToString(const TPviItemPath& path) {
    std::string text = "@";
    for (const std::string& level : path) {
        if (!level.empty())
            text += "/" + level;
    }
    return text;
}

bool SamePath(const TPviItemPath& a, const TPviItemPath& b) {
    return a == b;
}

std::string ListBufferToText(const char* buffer, size_t size) {
    size_t length = 0;
    while (length < size && buffer[length] != '\0')
        ++length;
    std::string text;
    std::string line;
    auto flush = [&] {
        if (!line.empty())
            text += line + "\r\n";
        line.clear();
    };
    for (size_t i = 0; i < length; ++i) {
        const char c = buffer[i];
        if (c == '\t' || c == '\r' || c == '\n') {
            flush();
        } else {
            line += c;
        }
    }
    flush();
    return text;
}

TPviDataType PviTypeFromText(const std::string& word) {
    static const std::pair<const char*, TPviDataType> kTypes[] = {
        {"i8", TPviDataType::pdtSINT},       {"i16", TPviDataType::pdtINT},
        {"i32", TPviDataType::pdtDINT},      {"i64", TPviDataType::pdtINT64},
        {"u8", TPviDataType::pdtUSINT},      {"u16", TPviDataType::pdtUINT},
        {"u32", TPviDataType::pdtUDINT},     {"u64", TPviDataType::pdtUINT64},
        {"f32", TPviDataType::pdtFLOAT},     {"f64", TPviDataType::pdtDOUBLE},
        {"boolean", TPviDataType::pdtBOOL},  {"string", TPviDataType::pdtSTRING},
        {"struct", TPviDataType::pdtSTRUCT}, {"data", TPviDataType::pdtDATA},
        {"time", TPviDataType::pdtTIME},     {"dt", TPviDataType::pdtDATETIME},
    };
    for (const auto& [text, type] : kTypes) {
        if (word == text)
            return type;
    }
    return TPviDataType::pdtUnknown;
}

TPviVariableInfo ParseVariableInfo(const std::string& line) {
    TPviVariableInfo info;
    std::istringstream words(line);
    std::string word;
    bool first = true;
    while (words >> word) {
        if (first) {
            info.Name = word;
            first = false;
            continue;
        }
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        int64_t number = 0;
        if (key == "VT") {
            info.DataType = PviTypeFromText(value);
        } else if (key == "VN" && TryStrToInt(value, number) && number >= 0 &&
                   number <= INT32_MAX) {
            info.Elements = static_cast<int32_t>(number);
        } else if (key == "VL" && TryStrToInt(value, number) && number >= 0 &&
                   number <= INT32_MAX) {
            info.ElementSize = static_cast<int32_t>(number);
        }
    }
    // A line without a count stands for one element.
    return info;
}

std::string ReadAR010IP(const std::string& configFile) {
    std::string result = kDefaultControlAddress;
    if (configFile.empty())
        return result;
    std::ifstream in(configFile);
    std::string line;
    while (std::getline(in, line)) {
        if (LowerCase(line).find("sharedmemory sm") == std::string::npos)
            continue;
        std::string text = Trim(line);
        auto removeCaseless = [&](const std::string& what) {
            for (;;) {
                const size_t at = LowerCase(text).find(LowerCase(what));
                if (at == std::string::npos)
                    break;
                text.erase(at, what.size());
            }
        };
        removeCaseless("<SharedMemory SM=");
        removeCaseless("/>");
        std::string address;
        for (char c : text) {
            if (c != '"')
                address += c;
        }
        return address;
    }
    return result;
}

std::string ErrorNumberDescription(int number) {
    std::ifstream in("Fehlernummern.txt");
    if (!in)
        return "";
    const std::string header = "#" + std::to_string(number) + "#";
    std::string line;
    std::string description;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool isHeader = line.size() >= 2 && line.front() == '#' && line.back() == '#';
        if (inEntry) {
            if (isHeader)
                break;
            description += "\r" + line;
        } else if (Trim(line) == header) {
            inEntry = true;
        }
    }
    return description;
}

namespace {

// guards the handler and its owner
struct ErrorHandler {
    std::mutex lock;
    const void* owner = nullptr;
    TOnPviError handler;
};

ErrorHandler& Handler() {
    static TProcessObject<ErrorHandler> handler;  // threads may report while the library ends
    return handler.Get();
}

}  // namespace

void SetPviErrorHandler(const void* owner, TOnPviError handler) {
    std::lock_guard<std::mutex> guard(Handler().lock);
    Handler().owner = owner;
    Handler().handler = std::move(handler);
}

void ClearPviErrorHandler(const void* owner) {
    std::lock_guard<std::mutex> guard(Handler().lock);
    if (Handler().owner == owner) {
        Handler().owner = nullptr;
        Handler().handler = nullptr;
    }
}

void PviErrorMessage(int error, const std::string& commandText) {
    std::string description = " (" + std::to_string(error) + ")";
    const std::string more = ErrorNumberDescription(error);
    if (!more.empty())
        description += " " + more;
    ReportPviError(kErrPviCall, description + " (" + commandText + ")", "");
}

void ReportPviError(int number, const std::string& text1, const std::string& text2) {
    if (number == kErrPviNotConnected)
        return;
    std::string message = FormatErrorText(number, {text1, text2});
    if (number >= 410002 && number <= 410007) {
        message = FormatErrorText(kErrPviCall, {message});
    }
    TOnPviError handler;
    {
        std::lock_guard<std::mutex> guard(Handler().lock);
        handler = Handler().handler;
    }
    if (handler) {
        handler(number, message);
    } else {
        ServerMessageBox(number, message + " (" + std::to_string(number) + ")", 16);
    }
}

}  // namespace Corvan
