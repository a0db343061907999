#pragma once
// A setup address: a setup file name, ":/" and a path of group names separated by "/", optionally
// ending with "/" ("machine.xml:/parts/probes/upper/", "materials.xml:/"). Every name after the
// file part is a group; a parameter is found by its own name inside the last group.

#include <string>
#include <vector>

class NSetupAddress {
public:
    NSetupAddress(const std::string& text);  // NOLINT: addresses are written as texts
    NSetupAddress(const char* text);         // NOLINT
    virtual ~NSetupAddress() = default;

    const std::string& GetText() const { return mText; }
    // The text before the first ":/"; the whole text when it holds none.
    std::string GetFileName() const { return mFileName; }
    // The number of group names: the "/" after the first character that are not the last one.
    int GetDepth() const { return static_cast<int>(mParts.size()); }
    // The n-th group name (from 0), up to the next "/" or the end; "(none)" past the depth.
    std::string GetPart(int n) const;
    // The group names in order, for walking the tree without copying each name.
    const std::vector<std::string>& GetParts() const { return mParts; }

private:
    void Split();

    std::string mText;
    // Taken apart once: registration and loads walk an address for every parameter.
    std::string mFileName;
    std::vector<std::string> mParts;
};
