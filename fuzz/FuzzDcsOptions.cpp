// The host link's options file "setup/optionsdcs.ini": the labels to ignore and the
// auto-initialisation list, which is written into the file once when it is missing. Writing it
// must keep what the file held.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzHostLink.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DcsContext& context = fuzzsupport::HostLink();
    const std::string path = DcsOptionsPath(context);
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));

    const std::vector<std::string> ignored = DcsReadIgnoreLabels(context);
    std::vector<std::string> labels;
    DcsReadParseOptions(context, labels);
    Check(!labels.empty(), "the device always asks for some labels");
    Check(DcsReadIgnoreLabels(context) == ignored,
          "writing the default list keeps the ignored labels");

    const std::string written = fuzzsupport::ReadFile(path);
    std::vector<std::string> again;
    DcsReadParseOptions(context, again);
    Check(again == labels, "the labels read back as they were read");
    fuzzsupport::CheckEqual(fuzzsupport::ReadFile(path), written,
                            "the default list is written once");
    return 0;
}
