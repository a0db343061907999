#pragma once
// The life of the server library: what happens when it is loaded and unloaded, the runtime
// objects a connection creates (command list and thread, status listener, runtime-error
// handler), and the connection itself (OpenConnection, CloseConnection, ShutDownControl).
//
// The shared library calls CorvanLibraryStart when it is loaded and CorvanLibraryFinish when it
// is unloaded; a program that links the runtime itself (the tests) calls them around its use.
// Both, and the three connection operations, are serialised by one lifecycle lock.

#include <cstdint>
#include <memory>

#include "server/runtime/CorvanTypes.h"

namespace Corvan {

class TCorvanCommandList;
class TCorvanCommandThread;
class TCorvanStatusListenerThread;

// The version of this library (compiled in; the platform has no version resources).
constexpr TCorvanSoftwareVersion kCorvanServerVersion{1, 0, 0, 0};
constexpr const char* kCorvanServerVersionText = "1.0.0.0";
// The caption of the server monitor.
constexpr const char* kMonitorCaption = "Tarvo - B&R interface";

// Library start: the server logs, the configuration, the language texts (written to the data
// folder's common text file when it has none), the hooks of the base and PLC layers, and the PLC
// exchange object. Reads [Runtime] ClockSpeed of the common settings file when it is there.
// Does nothing when the library is already started.
void CorvanLibraryStart();
// Unload: ends the connection's objects, empties the NC folder, writes the configuration back,
// frees the PLC exchange, closes the logs.
void CorvanLibraryFinish();
bool CorvanLibraryStarted();

int32_t CorvanOpenConnection(int32_t mode);
int32_t CorvanCloseConnection();
void CorvanShutDownControl();

// The objects of an open connection; null outside one. Each stays alive while the caller holds
// it, even across a CloseConnection.
std::shared_ptr<TCorvanCommandList> CommandList();
std::shared_ptr<TCorvanCommandThread> CommandThread();
std::shared_ptr<TCorvanStatusListenerThread> StatusListener();
bool RuntimeErrorHandlerExists();

// The server's language texts as shipped (the "Msg" and "CommonText" sections).
const char* ShippedServerTexts();

}  // namespace Corvan
