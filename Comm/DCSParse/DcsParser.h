#pragma once
// The parser of host records: turns one record text (from the host, a job or frame file, or a
// built-in record) into a DCSInStruct and queues it; reads frame-file headers; merges a stored
// frame's labels into a record; and reads the label lists of "setup/optionsdcs.ini".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"

// Result codes of DcsParseLabel besides a status code.
inline constexpr int kDcsParseGoOn = 0;
inline constexpr int kDcsParseAbort = 18;
inline constexpr int kDcsStatusWarning = 10000;

// Which label groups of the last parsed record came from a stored frame (flags 1 to 23, stored
// at index 0 to 22).
struct DcsFrameOverrides {
    std::array<int32_t, 23> Flags{};
    int32_t Get(int number) const { return Flags[static_cast<size_t>(number - 1)]; }
};

DcsFrameOverrides DcsGetFrameOverrides();
// Clears every flag (at the start of each parse).
void DcsClearFrameOverrides();

// Parses the record (with or without its leading FS; it must hold the RS that ends its data)
// and queues it: 1. A label that aborts the parse queues nothing: 0. With mergeStoredFrame the
// frame library may first rewrite the text.
int DcsParseReply(std::string& text, const std::string& expectedAnswer, bool mergeStoredFrame);

// Posts the host's status text to the job screen (host status 3), as a copy.
void DcsParseStatus(const std::string& text);

// Reads "FUPC", "FMFR", "FRAM" (up to 79 characters each) and "EYESIZ" of a record or frame
// text; values the text does not hold are left unchanged.
void DcsReadFrameHeader(std::string_view text, std::string& upc, std::string& manufacturer,
                        std::string& model, int32_t& eyeSize);

// Replaces the record's lines whose labels the frame text holds by the frame text's lines, and
// sets the frame overrides for those labels. A trace header with its radius and angle lines is
// one block: the frame's trace of an eye (and kind, trace or shelf) replaces the record's
// trace of that eye whole; frame trace lines of no eye, or a header without radii, are left
// out. The record keeps its framing (FS, RS, CRC, GS) and every line its kind (text or binary).
// A record without the RS that ends its data, a result longer than a record, or one whose
// lines would not read back as merged is refused and leaves the record unchanged (false).
bool DcsMergeFrameText(std::string& record, std::string_view frameText);

// The labels that the device asks for in its definition block (section "Auto-Init"); writes
// the default list into the options file when the section is missing or empty.
void DcsReadParseOptions(std::vector<std::string>& labels);
const std::vector<std::string>& DcsDefaultAutoInitLabels();

// The labels of section "Ignore" of the options file.
std::vector<std::string> DcsReadIgnoreLabels();

// Path of the options file under the data folder.
std::string DcsOptionsPath();
