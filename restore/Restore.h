#pragma once
// The restore program's work: a backup archive unpacked into the data folder. Every entry is
// checked before anything is written: an entry with an absolute path, a ".." step, a "\" or a
// control character in its name, or one stored as a link, refuses the whole archive. Each file
// is written under a temporary name beside its place and renamed into it, so a file is either
// the old one or the restored one.

#include <string>

namespace NRestore {

// Checks every entry of the archive; false with the reason when one is refused or the archive
// cannot be read.
bool Check(const std::string& archive, std::string& error);

// Checks the archive, then unpacks it below `root`. False with the reason when the archive was
// refused (nothing written) or a file could not be written (the files before it are restored).
bool Extract(const std::string& archive, const std::string& root, std::string& error);

// Takes the data folder's instance lock ("Tarvo.lock"), waiting up to `timeoutMs` on the program
// clock for the program to end; answers the lock's descriptor (close-on-exec) or -1.
int WaitForInstanceLock(const std::string& dataFolder, unsigned timeoutMs);

}  // namespace NRestore
