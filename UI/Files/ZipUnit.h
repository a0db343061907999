#pragma once
// Writes a zip archive of a list of files, for the system backup. Arguments come as a command
// line: element 0 is not used, element 1 is the archive's path, elements 2 and on are the files
// to add, relative to the current folder; each is stored under its relative path. Progress and
// every failure go to the "ui" log under the source "Zip".
//
// The archive is written to a temporary file beside it and renamed into place only when it is
// complete, so a failure never leaves a partial archive at the path; the file list has no
// fixed size.

#include <functional>

bool ZipCreateArchive(int argc, const char* const* argv);

// The same, telling progress as it writes: the share done, 0 to 1, called on the calling thread
// at steps of about one per cent.
using TZipProgress = std::function<void(double done)>;
bool ZipCreateArchive(int argc, const char* const* argv, const TZipProgress& progress);
