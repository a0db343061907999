#pragma once
// The parser of host records: turns one record text (from the host, a job or frame file, or a
// built-in record) into a DCSInStruct and answers it; reads frame-file headers; merges a stored
// frame's labels into a record; and reads the label lists of "setup/optionsdcs.ini". Each parse
// keeps its state to itself, so parses on the host link's worker and on the screen's thread
// may overlap.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"

// Result codes of DcsParseLabel besides a status code.
inline constexpr int kDcsParseGoOn = 0;
inline constexpr int kDcsParseAbort = 18;
inline constexpr int kDcsStatusWarning = 10000;

// What one parse answers.
struct DcsParseResult {
    // 1: the record was read whole; 0: a label aborted the parse and there is no record.
    int Code = 0;
    // The record, with the label groups a stored frame supplied (FrameOverrides).
    std::unique_ptr<DCSInStruct> Record;
    // The host's refusal of a job, "<job> (<status text>)", to report; empty when none.
    std::string Refusal;
    // The label at which the parse was aborted (Code 0); empty when none was.
    std::string RefusedLabel;
};

// Parses the record (with or without its leading FS; it must hold the RS that ends its data).
// With mergeStoredFrame, and the frame-library bypass off, the context's frame merger may first
// rewrite the text. Host statuses 2 and 3 go to the context's receiver as the labels are read;
// the record is neither queued nor a refusal reported.
DcsParseResult DcsParseRecord(const DcsContext& context, std::string& text,
                              const std::string& expectedAnswer, bool mergeStoredFrame);

// Queues the result's record on the context's queue and reports the host's refusal it holds;
// answers the result's code.
int DcsQueueParseResult(DcsContext& context, DcsParseResult result);
// Whether a host's refusal is shown to the operator (message 1014) under the context's settings.
bool DcsRefusalIsShown(const DcsContext& context);
// Reports a job the host did not send, "<job> (<why>)", as message 1014 when refusals are shown.
void DcsReportRefusal(const DcsContext& context, const std::string& text);

// Parses the record and queues it on the context's queue: 1. A label that aborts the parse
// queues nothing: 0. A refusal of the host is reported once the parse has ended.
int DcsParseReply(DcsContext& context, std::string& text, const std::string& expectedAnswer,
                  bool mergeStoredFrame);
// The same on the program's context (none installed: 0).
int DcsParseReply(std::string& text, const std::string& expectedAnswer, bool mergeStoredFrame);

// Posts the host's status text to the job screen (host status 3), as a copy.
void DcsParseStatus(const DcsContext& context, const std::string& text);
void DcsParseStatus(const std::string& text);

// Reads "FUPC", "FMFR", "FRAM" (up to 79 characters each) and "EYESIZ" of a record or frame
// text; values the text does not hold are left unchanged.
void DcsReadFrameHeader(std::string_view text, std::string& upc, std::string& manufacturer,
                        std::string& model, int32_t& eyeSize);

// Replaces the record's lines whose labels the frame text holds by the frame text's lines, and
// sets in overrides the flags of the label groups it supplied. A trace header with its radius
// and angle lines is one block: the frame's trace of an eye (and kind, trace or shelf) replaces
// the record's trace of that eye whole; frame trace lines of no eye, or a header without radii,
// are left out. The record keeps its framing (FS, RS, GS, and the CRC line when the context's
// CRC flag is set) and every line its kind (text or binary). A record without the RS that ends
// its data, a result longer than a record, or one whose lines would not read back as merged is
// refused and leaves the record and the flags unchanged (false).
bool DcsMergeFrameText(const DcsContext& context, std::string& record, std::string_view frameText,
                       DcsFrameOverrides& overrides);

// The labels that the device asks for in its definition block (section "Auto-Init"); writes
// the default list into the options file when the section is missing or empty.
void DcsReadParseOptions(const DcsContext& context, std::vector<std::string>& labels);
// The same on the program's context (none installed: the default list, nothing written).
void DcsReadParseOptions(std::vector<std::string>& labels);
const std::vector<std::string>& DcsDefaultAutoInitLabels();

// The labels of section "Ignore" of the options file.
std::vector<std::string> DcsReadIgnoreLabels(const DcsContext& context);

// Path of the options file under the context's data folder.
std::string DcsOptionsPath(const DcsContext& context);
