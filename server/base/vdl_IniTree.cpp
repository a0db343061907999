#include "server/base/vdl_IniTree.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"

namespace Corvan {

int TIniTree::CompareNames(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

void TIniTree::LoadIniFile(const std::string& path, int fileOrder, SectionList& into) {
    if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
        return;
    }
    try {
        TVdlMemIniFile ini(path, false);
        // Sections of a repeated header are read through the file's lines, so every entry of the
        // file is kept even where two headers share a name.
        std::vector<std::string> lines;
        ini.GetStrings(lines);
        Section* open = nullptr;
        for (const std::string& line : lines) {
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                into.push_back({line.substr(1, line.size() - 2), fileOrder, {}});
                open = &into.back();
                continue;
            }
            if (open == nullptr)
                continue;
            const size_t eq = line.find('=');
            if (eq == std::string::npos || eq == 0)
                continue;
            open->keys.push_back({line.substr(0, eq), line.substr(eq + 1)});
        }
    } catch (const std::exception&) {
        // An unreadable file adds nothing, as a missing one.
    }
}

void TIniTree::SetIniFiles(const std::string& iniFile, const std::string& commonIniFile) {
    {
        std::unique_lock<std::shared_mutex> guard(fLock);
        if (iniFile == fIniFile && commonIniFile == fCommonIniFile)
            return;
        fIniFile = iniFile;
        fCommonIniFile = commonIniFile;
    }
    Update();
}

void TIniTree::SetBusyIndicator(TBusyIndicator indicator) {
    std::unique_lock<std::shared_mutex> guard(fLock);
    fBusy = std::move(indicator);
}

void TIniTree::Update() {
    std::string own;
    std::string common;
    TBusyIndicator busy;
    {
        std::shared_lock<std::shared_mutex> guard(fLock);
        own = fIniFile;
        common = fCommonIniFile;
        busy = fBusy;
    }
    // Busy for the whole read, and no longer, however it ends.
    struct TBusySpan {
        const TBusyIndicator& indicator;
        explicit TBusySpan(const TBusyIndicator& i) : indicator(i) {
            if (indicator)
                indicator(true);
        }
        ~TBusySpan() {
            if (indicator)
                indicator(false);
        }
        TBusySpan(const TBusySpan&) = delete;
        TBusySpan& operator=(const TBusySpan&) = delete;
    } span(busy);
    // The common file is looked for beside the program when it is not where it was named.
    if (!common.empty() && ::access(common.c_str(), F_OK) != 0) {
        const size_t slash = common.find_last_of('/');
        const std::string besideProgram =
            ExePath() + (slash == std::string::npos ? common : common.substr(slash + 1));
        if (::access(besideProgram.c_str(), F_OK) == 0)
            common = besideProgram;
    }
    auto sections = std::make_shared<SectionList>();
    LoadIniFile(common, 1, *sections);
    LoadIniFile(own, 0, *sections);
    for (Section& s : *sections) {
        std::stable_sort(s.keys.begin(), s.keys.end(), [](const Key& a, const Key& b) {
            return CompareNames(a.name, b.name) < 0;
        });
    }
    std::stable_sort(sections->begin(), sections->end(), [](const Section& a, const Section& b) {
        const int c = CompareNames(a.name, b.name);
        return c != 0 ? c < 0 : a.fileOrder < b.fileOrder;
    });
    std::unique_lock<std::shared_mutex> guard(fLock);
    fSections = std::move(sections);
}

std::string TIniTree::GetItem(const std::string& sec, const std::string& ident,
                              const std::string& def) const {
    std::shared_ptr<const SectionList> sections;
    {
        std::shared_lock<std::shared_mutex> guard(fLock);
        sections = fSections;
    }
    auto s = std::lower_bound(
        sections->begin(), sections->end(), sec,
        [](const Section& a, const std::string& name) { return CompareNames(a.name, name) < 0; });
    if (s == sections->end() || CompareNames(s->name, sec) != 0)
        return def;
    auto k = std::lower_bound(
        s->keys.begin(), s->keys.end(), ident,
        [](const Key& a, const std::string& name) { return CompareNames(a.name, name) < 0; });
    if (k == s->keys.end() || CompareNames(k->name, ident) != 0)
        return def;
    return k->value;
}

std::string TIniTree::IniFile() const {
    std::shared_lock<std::shared_mutex> guard(fLock);
    return fIniFile;
}

std::string TIniTree::CommonIniFile() const {
    std::shared_lock<std::shared_mutex> guard(fLock);
    return fCommonIniFile;
}

}  // namespace Corvan
