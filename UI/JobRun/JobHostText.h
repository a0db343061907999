#pragma once
// The current job as host-record text: the record writer's view of the job (both eyes, their
// lenses, edges, shelves, drill features and custom frames) filled from the job model, and the
// file of the kind the frame editor and the frame library read (1 the frame editor's job, 2 a
// frame file, 3 the job kept while a frame is loaded over it).

#include <cstdint>
#include <functional>
#include <string>

#include "Comm/DCSParse/DcsJobView.h"

class NJob;

// The ToolID installed at a holder position, -1 when none (the settings' GetToolIdAtPosition);
// empty: none anywhere.
using THostToolUsage = std::function<int32_t(int32_t position)>;

// The job's values as the record writer reads them.
DcsJob HostJobView(const NJob& job, THostToolUsage toolUsage = {});

// Writes the job's host-record text of the kind to the path, replaced whole; false when the
// kind is unknown or the file could not be written.
bool WriteHostJobFile(const NJob& job, int kind, const std::string& path,
                      THostToolUsage toolUsage = {});
