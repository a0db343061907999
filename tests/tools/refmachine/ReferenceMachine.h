#pragma once
// The reference machine of the shipped data folder ("data/setup"): the calibrated values a
// delivered machine carries in "machine.xml" (its coordinate system), the holders and lengths of
// its tools in "tools.xml", both written by the program's own setup writer, and the simulated
// PLC's configuration "plcsim.conf", whose true geometry equals those settings key by key.

#include <string>

namespace refmachine {

// Writes "machine.xml", "tools.xml" and "plcsim.conf" into the folder (created when missing).
// "scratch" is an empty folder the machine model may use for its own files while the values are
// taken from it. Answers false with the reason.
bool Write(const std::string& folder, const std::string& scratch, std::string& error);

}  // namespace refmachine
