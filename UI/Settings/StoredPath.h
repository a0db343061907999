#pragma once
// Paths as the settings and older files store them: written on another system they may use "\"
// between folders and spell a folder in another letter case than the data folder holds it
// ("Jobs" for "jobs"). Such a path is read with "/" and each folder found without regard to
// case.

#include <string>

// The path with "\" read as "/" and, step by step from `base`, each part that does not exist
// as written replaced by the entry of the folder that differs from it only in letter case (the
// first in name order). Parts that exist in no spelling stay as written, so the caller's open
// fails with the path it would expect. An absolute path is resolved from "/".
std::string ResolveStoredPath(const std::string& stored, const std::string& base = ".");
