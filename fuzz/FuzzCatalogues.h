#pragma once
// The material and tool catalogues read their setup files ("materials.xml", "tools.xml",
// "counters.xml") when the tool catalogue is built. The input stands as one of them, the other
// files missing; the catalogue is built, every file saved, the catalogue built again from what
// was saved and saved once more. The two saves of the input's file must be the same.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/setup/NSetupSystem.h"

namespace fuzzsupport {

inline std::string BuildAndSaveCatalogues(const std::string& file) {
    NSetupSystem setup;
    setup.SetBaseFolder(PathIn("setup/"));
    {
        NListOfTools tools(7, &setup);
        setup.SaveFiles(false);
    }
    return ReadFile(PathIn("setup/" + file));
}

inline void CatalogueRoundTrip(const std::string& file, const uint8_t* data, size_t size) {
    std::error_code ec;
    for (const char* name : {"materials.xml", "tools.xml", "counters.xml"}) {
        std::filesystem::remove(PathIn(std::string("setup/") + name), ec);
        std::filesystem::remove(PathIn(std::string("setup/") + name + ".bad"), ec);
    }
    WriteFile(PathIn("setup/" + file), Text(data, size));
    const std::string first = BuildAndSaveCatalogues(file);
    CheckEqual(BuildAndSaveCatalogues(file), first, "a saved catalogue reads back as saved");
}

}  // namespace fuzzsupport
