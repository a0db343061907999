#pragma once
// What the simulator programs and the client libraries share around their links: diagnostic
// lines on standard error, the stop signals, and the watch on standard input by which a test
// that started a simulator ends it even when the test dies without a word.

#include <string>

namespace wire {

// One line "<program>: <text>" on standard error; lines of threads never mix.
void LogLine(const char* program, const std::string& text);

// SIGTERM and SIGINT call onStop; SIGPIPE is ignored (a peer gone is seen on the socket).
void CatchStopSignals(void (*onStop)(int));

// True once standard input has reached its end (whoever started the program is gone). Reads
// and drops what is there; never waits.
bool StdinClosed();

}  // namespace wire
