#pragma once
// The record writer: the current job as host-record label lines ("label=value\n", no framing),
// for the frame editor (kinds 1 and 3) and for frame files (kind 2).

#include <string>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsJobView.h"

// Appends the job's label lines.
void DcsWriteJobText(const DcsJob& job, std::string& out, int kind);

// Kinds 1 and 3: writes "temp/hfejob.txt" under the context's data folder; false when it cannot.
bool DcsWriteJobFile(const DcsContext& context, const DcsJob& job, int kind);
// The same under the program's context's data folder (none installed: false).
bool DcsWriteJobFile(const DcsJob& job, int kind);
