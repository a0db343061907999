#pragma once
// Free routines of the PVI layer: the text of an object path, list answers as text, the parser of
// the PLC's variable list, the PC runtime's control address, and the process-wide reporting of
// PVI errors (410000..410009) with the optional descriptions of "Fehlernummern.txt".

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Corvan {

// PVI object, line, device, station, CPU, (empty), (empty), variable.
using TPviItemPath = std::array<std::string, 8>;

enum class TPviDataType {
    pdtUnknown,
    pdtSINT,
    pdtINT,
    pdtDINT,
    pdtINT64,
    pdtUSINT,
    pdtUINT,
    pdtUDINT,
    pdtUINT64,
    pdtFLOAT,
    pdtDOUBLE,
    pdtBOOL,
    pdtSTRING,
    pdtSTRUCT,
    pdtDATA,
    pdtTIME,
    pdtDATETIME,
};

struct TPviVariableInfo {
    std::string Name;
    TPviDataType DataType = TPviDataType::pdtUnknown;
    int32_t Elements = 0;
    int32_t ElementSize = 0;
};

// The error numbers of the PVI layer.
constexpr int kErrPviCall = 410000;
constexpr int kErrPviNotConnected = 410001;
constexpr int kErrPviNoBuffer = 410003;
constexpr int kErrPviNoAnswer = 410004;
constexpr int kErrPviPlcLost = 410005;
constexpr int kErrPviConnectFailed = 410006;
constexpr int kErrPviDisconnectFailed = 410007;
constexpr int kErrWatchdogBase = 410008;
constexpr int kErrCompensationDownload = 410009;

// The control address when nothing else is configured: the PC runtime runs on this computer.
constexpr const char* kDefaultControlAddress = "127.0.0.1";

// "@" followed by "/" + level for each non-empty level.
std::string PviPathToString(const TPviItemPath& path);
bool SamePath(const TPviItemPath& a, const TPviItemPath& b);
// The buffer's text up to its first NUL, tabs as line breaks, empty lines removed, each line
// ended with CR LF.
std::string ListBufferToText(const char* buffer, size_t size);
TPviVariableInfo ParseVariableInfo(const std::string& line);
TPviDataType PviTypeFromText(const std::string& word);

// The address of the runtime's shared-memory interface from its configuration file, or the
// default control address when the file is missing or names none.
std::string ReadAR010IP(const std::string& configFile);

// The lines of the entry for the number in "Fehlernummern.txt" (current folder), each preceded
// by a CR; empty without file or entry.
std::string ErrorNumberDescription(int number);

// (error number, message)
using TOnPviError = std::function<void(int, const std::string&)>;
// The process-wide receiver of reported PVI errors; `owner` identifies who set it, so that only
// the owner clears it.
void SetPviErrorHandler(const void* owner, TOnPviError handler);
void ClearPviErrorHandler(const void* owner);

// Reports a failed PVI call: 410000 with " (e)" + description and the command text.
void PviErrorMessage(int error, const std::string& commandText);
// Composes the message of a PVI-layer error number and hands it to the handler (410001 is not
// reported); without a handler the message goes to a message box.
void ReportPviError(int number, const std::string& text1, const std::string& text2);

}  // namespace Corvan
