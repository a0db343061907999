#pragma once
// TIniTree: a read-only lookup over two ini files, a common file shared by several programs and
// the program's own file, both read into one list of sections sorted for a bisection search.
// The common data object keeps its language texts here.
//
// Lookups may run on any thread while another thread rebuilds the tree (a language change):
// a rebuild reads the files into a new list and swaps it in under the tree's lock, so a lookup
// sees the old texts or the new ones, never a half-built list.

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Corvan {

class TIniTree {
public:
    // Told true before the files are read and false after, also when reading fails: the windows'
    // layer shows the wait cursor meanwhile. Called on the thread that rebuilds the tree.
    using TBusyIndicator = std::function<void(bool busy)>;

    TIniTree() = default;

    void SetBusyIndicator(TBusyIndicator indicator);

    // Nothing when both names equal the stored ones exactly; otherwise stores them and rebuilds.
    void SetIniFiles(const std::string& iniFile, const std::string& commonIniFile);
    // Rebuilds from the stored files: the common file first, then the own file.
    void Update();
    // The value of the key in the section, or `def`. Sections and keys compare with only the
    // letters a to z folded; where a name occurs in both files the own file's entry is found.
    std::string GetItem(const std::string& sec, const std::string& ident,
                        const std::string& def) const;

    std::string IniFile() const;
    std::string CommonIniFile() const;

    // Folds only a..z to upper case, then compares character codes.
    static int CompareNames(const std::string& a, const std::string& b);

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        int fileOrder = 0;  // 0 own file, 1 common file: the own entry sorts first
        std::vector<Key> keys;
    };
    using SectionList = std::vector<Section>;

    static void LoadIniFile(const std::string& path, int fileOrder, SectionList& into);

    mutable std::shared_mutex fLock;  // guards fIniFile, fCommonIniFile, fSections, fBusy
    std::string fIniFile;
    std::string fCommonIniFile;
    std::shared_ptr<const SectionList> fSections = std::make_shared<SectionList>();
    TBusyIndicator fBusy;
};

}  // namespace Corvan
