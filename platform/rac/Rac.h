#pragma once
// The C interface of librac, our automation-controller client library: the thirteen functions
// the edger resolves by name after loading the library by absolute path. The library keeps one
// connection per process to the controller and exchanges typed parameters named by path with it.
// Watch callbacks run on the library's receive thread without any lock of the library held, so a
// callback may call any function here; a string passed to a callback lives for that call only.
//
// Results: OpenConnection 0 started, 1 bad arguments. StartWatching... 0 registered, 2 bad path.
// Send... 0 sent, 1 not connected (the value is dropped), 2 bad path or a string over 255 bytes.
// ConnectionStatus 0 idle, 1 connecting, 2 handshaking, 3 connected, 4 lost and retrying.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*RacBoolCallback)(unsigned int id, bool value);
typedef void (*RacIntCallback)(unsigned int id, int value);
typedef void (*RacDoubleCallback)(unsigned int id, double value);
typedef void (*RacStringCallback)(unsigned int id, const char* value);

// kind must be 1; host an IPv4 address; port the port number as text. With autoReconnect the
// library retries every second until connected and after every loss.
int OpenConnection(int kind, const char* host, const char* port, int autoReconnect);
int CloseConnection(void);
int ConnectionStatus(void);
// Closes the connection, joins the library's threads and forgets every watch.
int ShutDownDll(void);

// Watches a parameter: the callback gets (id, value) for the current value and every new one.
// A null callback declares a parameter this client publishes. Watches are sent again on every
// connection.
int StartWatchingBool(const char* path, unsigned int id, RacBoolCallback callback);
int StartWatchingDouble(const char* path, unsigned int id, RacDoubleCallback callback);
int StartWatchingInt(const char* path, unsigned int id, RacIntCallback callback);
int StartWatchingString(const char* path, unsigned int id, RacStringCallback callback);
int StopWatchingParameter(const char* path);

int SendBool(const char* path, bool value);
int SendDouble(const char* path, double value);
int SendInt(const char* path, int value);
int SendString(const char* path, const char* value);

#ifdef __cplusplus
}
#endif
