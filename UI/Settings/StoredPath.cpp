#include "UI/Settings/StoredPath.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "src/utils/io/NXml.h"

std::string ResolveStoredPath(const std::string& stored, const std::string& base) {
    namespace fs = std::filesystem;
    std::string path = stored;
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool absolute = !path.empty() && path.front() == '/';
    fs::path folder = absolute ? fs::path("/") : fs::path(base);
    std::string result = absolute ? "/" : "";
    size_t start = absolute ? 1 : 0;
    bool resolving = true;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (resolving && !part.empty() && part != "." && part != "..") {
            std::error_code ec;
            if (!fs::exists(folder / part, ec)) {
                std::vector<std::string> matches;
                for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
                    const std::string name = entry.path().filename().string();
                    if (NUtils::XmlNamesEqual(name, part)) {
                        matches.push_back(name);
                    }
                }
                if (matches.empty()) {
                    resolving = false;
                } else {
                    part = *std::min_element(matches.begin(), matches.end());
                }
            }
        }
        folder /= part;
        result += part;
        if (end < path.size()) {
            result += '/';
        }
        start = end + 1;
    }
    return result;
}
