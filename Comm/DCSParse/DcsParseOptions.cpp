// The options file of the host records, "setup/optionsdcs.ini": labels to ignore and the labels
// the device asks the host for during auto-initialisation.

#include <fstream>
#include <sstream>

#include "Comm/DCSParse/DcsParser.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/io/NAtomicFile.h"

namespace {

// Collects the lines under every header with this name, in file order and with repeats kept. Blank
// lines and lines starting with ';' are left out. A header without ']' ends the section before it.
std::vector<std::string> ReadSection(const std::string& content, const std::string& section) {
    std::vector<std::string> lines;
    std::istringstream in(content);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so std::getline leaves the CR of a line end in place.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // For "[Ignore]" close is 7, and the six characters from offset 1 are compared.
            inside = close != std::string::npos &&
                     DcsEqualsIgnoringCase(line.substr(1, close - 1), section);
            continue;
        }
        if (inside && line.front() != ';')
            lines.push_back(line);
    }
    return lines;
}

std::string ReadWholeFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists)
        return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string DcsOptionsPath(const DcsContext& context) {
    return context.DataPath(std::string(NFolders::kSetup) + "/optionsdcs.ini");
}

// The file is read anew on each call, so DcsParseRecord sees an edited list with the next record.
// A missing file gives an empty list.
std::vector<std::string> DcsReadIgnoreLabels(const DcsContext& context) {
    bool exists = false;
    return ReadSection(ReadWholeFile(DcsOptionsPath(context), exists), "Ignore");
}

const std::vector<std::string>& DcsDefaultAutoInitLabels() {
    static const std::vector<std::string> labels = {
        "BCOCIN",   "BCOCUP", "BCSGIN", "BCSGUP", "BEVC",   "BEVM",     "BEVP",   "BSIZ",
        "CIRC",     "CLIENT", "CPID",   "CRIB",   "CSIZ",   "CTHICK",   "CYL",    "DBL",
        "DIA",      "DRILLE", "ETYP",   "EYESIZ", "FBFCIN", "FBFCUP",   "FBOCIN", "FBOCUP",
        "FBSGIN",   "FBSGUP", "FCOCIN", "FCOCUP", "FCRV",   "FMFR",     "FPINB",  "FRAM",
        "FRNT",     "FTYP",   "GAX",    "GBASE",  "GCROS",  "GDEPTH",   "GPRVA",  "GPRVM",
        "GTHK",     "GWIDTH", "IFRNT",  "IPD",    "LMATID", "LMATTYPE", "LTYP",   "NPD",
        "OCHT",     "PINB",   "PIND",   "POLISH", "PRVA",   "PRVM",     "SBFCIN", "SBFCUP",
        "SBOCIN",   "SBOCUP", "SBSGIN", "SBSGUP", "SDEPTH", "SEGHT",    "_S",     "_SHLFC",
        "_SHLFFMT", "_SHLFM", "_SHLFP", "SWIDTH", "SPH",    "FUPC"};
    return labels;
}

// Takes the labels from the Auto-Init section; when it yields none, the defaults are used and
// written to the file, where they can be edited.
void DcsReadParseOptions(const DcsContext& context, std::vector<std::string>& labels) {
    const std::string path = DcsOptionsPath(context);
    bool exists = false;
    const std::string content = ReadWholeFile(path, exists);
    labels = ReadSection(content, "Auto-Init");
    if (!labels.empty())
        return;
    labels = DcsDefaultAutoInitLabels();
    // The old content goes first, so an Ignore section survives. If an empty Auto-Init header is
    // already there, a second one follows it, and ReadSection gathers the labels of both.
    std::string appended = content + "\r\n[Auto-Init]\r\n";
    for (const std::string& label : labels)
        appended += label + "\r\n";
    NUtils::WriteFileAtomically(path, appended);
}

// Without a program context there is no path to read or write, so the defaults are returned and
// nothing is written here.
void DcsReadParseOptions(std::vector<std::string>& labels) {
    if (const DcsContext* context = DcsProgramContextFor("DcsReadParseOptions"))
        DcsReadParseOptions(*context, labels);
    else
        labels = DcsDefaultAutoInitLabels();
}
