// Setup files: a file of parameters of every kind is read into registered parameters, saved,
// read into fresh parameters and saved again. The two saves must be the same: what a save
// writes reads back as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr const char* kFile = "fuzz.xml";

// The parameters of the file, registered in a setup system of their own.
struct Owner {
    NSetupSystem setup;
    NBoolParam on;
    NIntParam count;
    NDoubleParam gain;
    NStringParam label;
    NListParam mode;
    NIntParam deep;

    Owner() {
        setup.SetBaseFolder(fuzzsupport::PathIn("setup/"));
        on.Init(true, "On");
        count.Init(3, 0, 9, "Count", false);
        gain.Init(0.5, 0.0, 2.0, "Gain");
        label.Init("two words", "Label");
        mode.SetName("Mode");
        mode.AddItem(new NListItem(0, "ten", 10, true, 0));
        mode.AddItem(new NListItem(0, "twenty", 20, true, 0));
        deep.Init(-1, -100, 100, "Deep", false);
        for (NParam* param :
             {static_cast<NParam*>(&on), static_cast<NParam*>(&count), static_cast<NParam*>(&gain),
              static_cast<NParam*>(&label), static_cast<NParam*>(&mode)}) {
            setup.RegisterParam("fuzz.xml:/hardware/", param);
        }
        setup.RegisterParam("fuzz.xml:/hardware/parts/probe/", &deep);
        setup.Load("fuzz.xml:/");
    }
    ~Owner() {
        for (NParam* param :
             {static_cast<NParam*>(&on), static_cast<NParam*>(&count), static_cast<NParam*>(&gain),
              static_cast<NParam*>(&label), static_cast<NParam*>(&mode)}) {
            setup.UnregisterParam("fuzz.xml:/hardware/", param);
        }
        setup.UnregisterParam("fuzz.xml:/hardware/parts/probe/", &deep);
    }
    std::string Save() {
        setup.SaveFiles(false);
        return fuzzsupport::ReadFile(fuzzsupport::PathIn(std::string("setup/") + kFile));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::PathIn(std::string("setup/") + kFile);
    std::error_code ec;
    std::filesystem::remove(path + ".bad", ec);
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));
    std::string first;
    {
        Owner owner;
        first = owner.Save();
    }
    Owner again;
    fuzzsupport::CheckEqual(again.Save(), first, "a saved setup file reads back as saved");
    return 0;
}
