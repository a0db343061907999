// The corpus replay: a plain main that feeds every file of the folders (and files) it is given
// to a fuzz target, one file per call, as the fuzzer would. Built with the normal compiler and
// run as a test, so an input that once broke a rule keeps being tried. Folders are walked in
// name order; a path that does not exist is skipped with a note (the shared reference data may
// be absent), but a run that found no input at all fails.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        inputs.push_back(path);
    } else if (fs::is_directory(path, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
            if (entry.is_regular_file(ec)) {
                inputs.push_back(entry.path());
            }
        }
        std::sort(inputs.begin(), inputs.end());
    } else {
        std::printf("replay: %s not found, skipped\n", path.c_str());
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    // Paths first, as the target's set-up may change the current folder.
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const auto found = InputsOf(std::filesystem::absolute(argv[i]));
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    for (const auto& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::printf("replay: cannot read %s\n", input.c_str());
            return 1;
        }
        std::printf("replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        // A copy of exactly the input's size, so a read past its end is seen by the sanitizer.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    }
    std::printf("replay: %zu inputs\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
