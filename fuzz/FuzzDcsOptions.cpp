// The host link's options file "setup/optionsdcs.ini": the labels to ignore and the
// auto-initialisation list, which is written into the file once when it is missing. Writing it
// must keep what the file held.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzHostLink.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::PrepareHostLink();
    const std::string path = DcsOptionsPath();
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));

    const std::vector<std::string> ignored = DcsReadIgnoreLabels();
    std::vector<std::string> labels;
    DcsReadParseOptions(labels);
    Check(!labels.empty(), "the device always asks for some labels");
    Check(DcsReadIgnoreLabels() == ignored, "writing the default list keeps the ignored labels");

    const std::string written = fuzzsupport::ReadFile(path);
    std::vector<std::string> again;
    DcsReadParseOptions(again);
    Check(again == labels, "the labels read back as they were read");
    fuzzsupport::CheckEqual(fuzzsupport::ReadFile(path), written,
                            "the default list is written once");
    return 0;
}
